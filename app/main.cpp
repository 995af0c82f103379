// quovix-saver: the screen-saver program.

#include "app/qG_Application.h"
#include "app/qG_CommandLine.h"
#include "app/qG_FrameLimit.h"
#include "app/qG_HostWindowFollower.h"
#include "app/qG_Language.h"
#include "app/qG_Preflight.h"
#include "app/qG_ScreenshotOnExit.h"
#include "engine/core/Log.h"
#include "engine/core/qV_Engine.h"
#include "engine/core/qV_EngineCore.h"
#include "engine/script/qV_ScriptHub.h"
#include "engine/script/qV_StringTable.h"
#include "platform/sdl/Quovix_Impl.h"
#include "platform/sdl/qV_HostWindow.h"
#include "platform/sdl/qV_MessageBox.h"
#include "platform/sdl/qV_Process.h"
#include "platform/sdl/qV_QuitWatchdog.h"
#include "platform/sdl/qV_SingleInstance.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace {

// The longest an orderly shutdown may take after a termination signal
// before the process leaves anyway. Sanitizer builds run several times
// slower (and check for leaks at exit), so they get more time.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kShutdownLimitSeconds = 5.0;
#else
constexpr double kShutdownLimitSeconds = 1.0;
#endif

// Savers are stopped with SIGTERM: leave through Quit() so everything shuts
// down in order, and within a bounded time whatever gets stuck.
void HandleTerminationSignal(int) {
    qV_ArmQuitWatchdog();
    Quovix_Impl::RequestQuitFromSignal();
    // A script caught in a loop never returns to the main loop: stop it.
    qV_ScriptHub::RequestInterrupt();
}

void RemoveLockFilesOnForcedExit() {
    qV_SingleInstance::RemoveHeldLockFiles();
}

void InstallTerminationHandlers() {
    qV_StartQuitWatchdog(kShutdownLimitSeconds, RemoveLockFilesOnForcedExit);
    struct sigaction action = {};
    action.sa_handler = HandleTerminationSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// The game content lies next to the program unless a folder is named.
// Answers the folder made current, empty when none could be.
std::string EnterGameFolder(const qG_Options& options) {
    const std::string folder = options.gameDir.empty() ? ExecutableFolder() : options.gameDir;
    if (folder.empty() || chdir(folder.c_str()) != 0) {
        if (!options.gameDir.empty()) {
            std::fprintf(stderr, "quovix-saver: cannot enter the game folder '%s': %s\n", folder.c_str(),
                         std::strerror(errno));
            return {};
        }
        Log("Warning: could not make the program's folder the current directory.");
        return {};
    }
    char buffer[4096];
    return getcwd(buffer, sizeof(buffer)) ? std::string(buffer) : folder;
}

// The user's language replaces the game's own texts where the game has them.
void ApplyUserLanguage() {
    const std::string language = qG_UserLanguage();
    qG_LoadLanguageStrings(language);
    if (qV_Engine().facade) qV_Engine().facade->SetLanguage(language);
}

// "/c": the settings text in a message box.
int ShowSettings() {
    if (!CreateEngineCore()) return 1;
    ApplyUserLanguage();
    const std::string title = qG_LocalizedText("setting_title");
    const std::string message = qG_LocalizedText("setting_message");
    ShowMessageBox(title, message, qV_MessageBoxIcon::Information);
    DestroyEngineCore();
    return 0;
}

int RunSaver(const qG_Options& options, const std::string& gameFolder) {
    // A host's window decides the size; without it there is nothing to draw in.
    int hostWidth = 0, hostHeight = 0;
    if (options.windowId != 0 && !qV_QueryHostWindowSize(options.windowId, hostWidth, hostHeight)) {
        std::fprintf(stderr,
                     "quovix-saver: cannot draw into the window 0x%lx: no X display or no such window\n",
                     options.windowId);
        return 1;
    }
    if (options.windowId != 0) qV_FollowHostWindowScreen(options.windowId);
    if (options.headless) SelectHeadlessDrivers();
    InstallTerminationHandlers();
    if (options.windowId != 0) qV_KeepRunningOnXErrors();
    // Measuring the desktop needs the video system before the window exists.
    StartVideo();
    if (!CreateEngineCore()) {
        StopVideo();
        return 1;
    }
    ApplyUserLanguage();
    Quovix_Impl& engine = *qV_Engine().facade;
    if (options.fixedDt > 0.0f) engine.SetFixedDT(options.fixedDt);
    engine.SetFPS(static_cast<float>(options.fps));
    if (options.windowId != 0) engine.SetForeignWindow(options.windowId);
    engine.GetFrameProfile().SetEnabled(options.profile);

    int exitCode = 0;
    {
        qG_Application app(engine);
        app.SetGameFolder(gameFolder);
        app.SetPreferWindowed(options.windowed);
        if (options.width > 0) app.SetDisplaySize(options.width, options.height);
        if (options.windowId != 0) app.SetDisplaySize(hostWidth, hostHeight);
        // The host watches the user and stops its saver itself.
        if (options.windowId != 0) app.SetQuitOnInput(false);

        qG_InstanceGuard guard(engine);
        const qG_Preflight preflight = qG_RunPreflightCheck(guard, options.windowId);
        if (preflight == qG_Preflight::Corrupted) exitCode = 1;
        if (preflight == qG_Preflight::Run) {
            qG_FrameLimit frameLimit(engine, options.frames);
            qG_HostWindowFollower follower(engine);
            qG_ScreenshotOnExit screenshot(engine, options.screenshot);
            // Before the application's own OnStop, which removes the scene.
            if (!options.screenshot.empty()) engine.AddApplicationListener(&screenshot);
            engine.AddProcessListener(&guard);
            if (options.windowId != 0) engine.AddProcessListener(&follower);
            if (options.frames > 0) engine.AddProcessListener(&frameLimit);
            engine.Run(&app);
            if (options.profile) std::fputs(engine.GetFrameProfile().Report().c_str(), stdout);
            engine.RemoveProcessListener(&frameLimit);
            engine.RemoveProcessListener(&follower);
            engine.RemoveProcessListener(&guard);
            engine.RemoveApplicationListener(&screenshot);
            engine.DetachApplication(&app);
            if (screenshot.Failed()) exitCode = 1;
        }
    }
    DestroyEngineCore();
    StopVideo();
    qV_DisarmQuitWatchdog();
    return exitCode;
}

} // namespace

int main(int argc, char** argv) {
    qG_Options options =
        ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), std::getenv("XSCREENSAVER_WINDOW"));
    switch (options.action) {
    case qG_Options::Action::Error:
        std::fprintf(stderr, "quovix-saver: %s (try 'quovix-saver --help')\n", options.error.c_str());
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
    // File names on the command line mean the user's folder, not the game's.
    if (!options.screenshot.empty())
        options.screenshot = std::filesystem::absolute(options.screenshot).lexically_normal().string();
    const std::string gameFolder = EnterGameFolder(options);
    if (gameFolder.empty() && !options.gameDir.empty()) return 1;
    if (options.action == qG_Options::Action::Configure) return ShowSettings();
    return RunSaver(options, gameFolder);
}
