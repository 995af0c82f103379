// quovix-saver: the screen-saver program.

#include "app/qG_CommandLine.h"
#include "app/qG_FrameLimit.h"
#include "app/qG_PlaceholderApp.h"
#include "engine/core/Log.h"
#include "engine/core/qV_Engine.h"
#include "engine/core/qV_EngineCore.h"
#include "engine/script/qV_StringTable.h"
#include "platform/sdl/Quovix_Impl.h"
#include "platform/sdl/qV_MessageBox.h"
#include "platform/sdl/qV_Process.h"

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// Savers are stopped with SIGTERM: leave through Quit() so everything shuts
// down in order.
void HandleTerminationSignal(int) {
    Quovix_Impl::RequestQuitFromSignal();
}

void InstallTerminationHandlers() {
    struct sigaction action = {};
    action.sa_handler = HandleTerminationSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// The game content lies next to the program.
void EnterExecutableFolder() {
    const std::string folder = ExecutableFolder();
    if (folder.empty() || chdir(folder.c_str()) != 0)
        Log("Warning: could not make the program's folder the current directory.");
}

int RunSaver(const qG_Options& options) {
    if (options.headless) SelectHeadlessDrivers();
    InstallTerminationHandlers();
    if (!CreateEngineCore()) return 1;
    Quovix_Impl& engine = *qV_Engine().facade;
    if (options.fixedDt > 0.0f) engine.SetFixedDT(options.fixedDt);

    qV_DisplaySettings settings;
    settings.width = options.width > 0 ? options.width : 1024;
    settings.height = options.height > 0 ? options.height : 768;
    settings.title = "Quovix";
    qG_PlaceholderApp app(settings);

    qG_FrameLimit frameLimit(engine, options.frames);
    if (options.frames > 0) engine.AddProcessListener(&frameLimit);
    engine.Run(&app);
    engine.RemoveProcessListener(&frameLimit);
    engine.DetachApplication(&app);
    DestroyEngineCore();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const qG_Options options = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (options.action) {
    case qG_Options::Action::Error:
        std::fprintf(stderr, "quovix-saver: %s\nTry 'quovix-saver --help'.\n", options.error.c_str());
        return 2;
    case qG_Options::Action::Help:
        std::fputs(CommandLineUsage().c_str(), stdout);
        return 0;
    case qG_Options::Action::Version:
        std::printf("quovix-saver %s\n", QV_VERSION);
        return 0;
    case qG_Options::Action::Preview:
        return 0;
    case qG_Options::Action::Configure:
    case qG_Options::Action::Run:
        break;
    }

    if (options.logStderr) SetLogMirrorToStderr(true);
    EnterExecutableFolder();
    if (options.action == qG_Options::Action::Configure) {
        // The settings text comes from the localized strings.
        if (!CreateEngineCore()) return 1;
        if (qV_StringTable* strings = qV_Engine().strings)
            ShowMessageBox(strings->Get("setting_title"), strings->Get("setting_message"));
        DestroyEngineCore();
        return 0;
    }
    return RunSaver(options);
}
