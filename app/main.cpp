// quovix-saver: the screen-saver program.

#include "app/qG_Application.h"
#include "app/qG_CensusOnExit.h"
#include "app/qG_CommandLine.h"
#include "app/qG_DevMode.h"
#include "app/qG_FpsOverlay.h"
#include "app/qG_FrameLimit.h"
#include "app/qG_GameFolder.h"
#include "app/qG_HostWindowFollower.h"
#include "app/qG_Language.h"
#include "app/qG_LiveReload.h"
#include "app/qG_Preflight.h"
#include "app/qG_ScreenshotOnExit.h"
#include "engine/boot/qV_EngineCore.h"
#include "engine/boot/qV_SafetyLimits.h"
#include "engine/core/Log.h"
#include "engine/core/qV_Engine.h"
#include "engine/data/qV_StringTable.h"
#include "engine/script/qV_ScriptHub.h"
#include "platform/sdl/Quovix_Impl.h"
#include "platform/sdl/qV_DisplayCheck.h"
#include "platform/sdl/qV_HostWindow.h"
#include "platform/sdl/qV_MessageBox.h"
#include "platform/sdl/qV_Process.h"
#include "platform/sdl/qV_QuitWatchdog.h"
#include "platform/sdl/qV_SingleInstance.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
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

// Exit codes besides 0: 1 unusable content, display or folder, 2 a bad
// command line, 3 the watchdog's forced exit (qV_QuitWatchdog), and this one
// for a start refused because another instance runs when the caller waits
// for a result (a screenshot, a number of frames) that will not come.
constexpr int kRefusedExitCode = 4;

// Savers are stopped with SIGTERM: leave through Quit() so everything shuts
// down in order, and within a bounded time whatever gets stuck.
void HandleTerminationSignal(int signalNumber) {
    // The main thread leaves at its next frame; if native work holds it
    // longer, the watchdog's thread leaves for it.
    qV_ArmTerminationExit();
    Quovix_Impl::RequestQuitFromSignal();
    // A script caught in a loop never returns to the main loop: stop it.
    qV_ScriptHub::RequestInterrupt();
    // A message box (or a helper being started) holds the main thread until
    // its child ends: ended with us.
    qV_SignalChildren(signalNumber);
}

// Refusals reach the user whatever the options: one line on stderr (the
// log's own copy when the log goes there anyway).
void ReportRefusal(const std::string& line) {
    Log("%s", line.c_str());
    if (!IsLogMirroredToStderr()) std::fprintf(stderr, "quovix-saver: %s\n", line.c_str());
}

// Every start differs (time and process), so monitors side by side and
// nights one after another do not repeat; "--seed N" repeats a run exactly.
void SeedRandomGenerator(const qG_Options& options) {
    unsigned seed = options.seed;
    if (!options.hasSeed) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        seed = static_cast<unsigned>(now.tv_nsec) ^ static_cast<unsigned>(now.tv_sec) * 2654435761u ^
               static_cast<unsigned>(getpid()) * 40503u;
    }
    // The engine's random spread and the scripts' math.random share it.
    std::srand(seed);
    Log("Quovix: random seed %u.", seed);
}

void RemoveLockFilesOnForcedExit() {
    qV_SingleInstance::RemoveHeldLockFiles();
}

bool g_printProfile = false;

// A saver host that sends SIGTERM wants the process gone at once. The
// orderly shutdown frees everything the game made, which a hostile game can
// make take seconds; the system frees memory, windows, sockets and the sound
// device of an ending process anyway. So only what outlives the process is
// cleaned up: the log is flushed and the instance locks go.
[[noreturn]] void LeaveAfterTerminationSignal() {
    // Log lines are written as they come (stderr is unbuffered, the log file
    // gets whole lines); only a profile waits in stdout's buffer. The watchdog
    // stays armed in case even this gets stuck.
    if (Quovix* facade = g_printProfile ? qV_Facade() : nullptr) {
        std::fputs(facade->GetFrameProfile().Report().c_str(), stdout);
        std::fflush(stdout);
    }
    qV_SingleInstance::RemoveHeldLockFiles();
    _exit(0);
}

// Limits the user gave on the command line; a game may only lower them.
void ApplyUserLimits(const qG_Options& options) {
    qV_SafetyLimits limits;
    if (options.scriptTimeLimit > 0.0) limits.scriptTimeLimit = options.scriptTimeLimit;
    if (options.contentMemoryLimit > 0) limits.contentMemoryLimit = options.contentMemoryLimit;
    qV_SetUserSafetyLimits(limits);
}

void InstallTerminationHandlers() {
    qV_StartQuitWatchdog(kShutdownLimitSeconds, RemoveLockFilesOnForcedExit);
    struct sigaction action = {};
    action.sa_handler = HandleTerminationSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// Modes in which nobody can answer a message box: the saver is inside a
// host's window (a daemon's, a lock screen's), on the root window, or has
// no display at all.
bool WithoutMessageBoxes(const qG_Options& options) {
    return options.windowId != 0 || options.root || options.headless;
}

// Saver modes: a daemon runs the saver and restarts it when it fails, so a
// game that cannot run gives way to the demo instead of a black screen.
bool FallsBackToTheDemo(const qG_Options& options) {
    return options.windowId != 0 || options.root;
}

// The game content lies next to the program unless a folder is named; a
// program named for a scene (a link "quovix-harbour") shows that scene.
// Answers the folder made current, empty when none could be.
std::string EnterGameFolder(const qG_Options& options, const std::string& scene) {
    std::string programFolder = ExecutableFolder();
    if (!scene.empty()) {
        const std::string sceneFolder = qG_SceneFolder(programFolder, scene);
        if (qG_GameContentIn(sceneFolder))
            programFolder = sceneFolder;
        else
            Log("Warning: no scene '%s' beside the program (%s); showing the demo.", scene.c_str(),
                sceneFolder.c_str());
    }
    const char* home = std::getenv("HOME");
    qG_GameFolderChoice choice = qG_ChooseGameFolder(options.gameDir, programFolder, home ? home : "");
    if (!choice.problem.empty() && FallsBackToTheDemo(options) && !options.gameDir.empty()) {
        Log("Warning: %s; showing the demo instead.", choice.problem.c_str());
        choice = qG_ChooseGameFolder({}, programFolder, {});
    } else if (choice.problem.empty() && FallsBackToTheDemo(options) && !options.gameDir.empty() &&
               !qG_GameContentIn(choice.folder)) {
        Log("Warning: the game in %s has no assets/config.json; showing the demo instead.",
            choice.folder.c_str());
        choice = qG_ChooseGameFolder({}, programFolder, {});
    }
    if (!choice.problem.empty() || chdir(choice.folder.c_str()) != 0) {
        const std::string problem =
            !choice.problem.empty()
                ? choice.problem
                : "cannot enter the game folder '" + choice.folder + "': " + std::strerror(errno);
        if (!options.gameDir.empty()) {
            ReportRefusal(problem);
            return {};
        }
        // The demo's folder, which the preflight check then finds empty.
        Log("Warning: %s.", problem.c_str());
    }
    char buffer[4096];
    return getcwd(buffer, sizeof(buffer)) ? std::string(buffer) : choice.folder;
}

// The user's language replaces the game's own texts where the game has them.
void ApplyUserLanguage() {
    const std::string language = qG_UserLanguage();
    qG_LoadLanguageStrings(language);
    if (Quovix* facade = qV_Facade()) facade->SetLanguage(language);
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
    // Without a display SDL would pick its offscreen driver and the saver
    // would run unseen until killed, holding the instance lock.
    if (!options.headless) {
        std::string problem;
        if (!qV_SelectReachableDisplay(problem)) {
            std::fprintf(stderr, "quovix-saver: %s\n", problem.c_str());
            return 1;
        }
    }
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
    KeepLargeBlocksMapped();
    if (options.mute) SelectSilentAudio();
    InstallTerminationHandlers();
    if (options.windowId != 0) qV_KeepRunningOnXErrors();
    // Measuring the desktop needs the video system before the window exists.
    StartVideo();
    ApplyUserLimits(options);
    // Before the engine: the configuration's own errors belong to the game.
    std::unique_ptr<qG_DevMode> devMode;
    if (options.dev) devMode = std::make_unique<qG_DevMode>(gameFolder);
    if (!CreateEngineCore()) {
        StopVideo();
        return 1;
    }
    ApplyUserLanguage();
    Quovix_Impl& engine = *EngineFacade();
    if (options.dev && qV_Engine().scriptHub) qV_Engine().scriptHub->EnableDebugGlobals();
    g_printProfile = options.profile;
    Quovix_Impl::SetTerminationExit(&LeaveAfterTerminationSignal);
    if (options.fixedDt > 0.0f) engine.SetFixedDT(options.fixedDt);
    engine.SetUnpaced(options.unpaced);
    engine.SetFPS(static_cast<float>(options.fps));
    if (options.windowId != 0) engine.SetForeignWindow(options.windowId);
    engine.GetFrameProfile().SetEnabled(options.profile);
    engine.SetPartialRedraw(options.partialRedraw);

    int exitCode = 0;
    {
        qG_Application app(engine);
        app.SetGameFolder(gameFolder);
        // A developer's game runs in a window unless a host's window is given.
        const bool devWindow = options.dev && options.windowId == 0 && !options.root;
        app.SetPreferWindowed(options.windowed || devWindow);
        if (options.width > 0) app.SetDisplaySize(options.width, options.height);
        if (options.windowId != 0) app.SetDisplaySize(hostWidth, hostHeight);
        // The host watches the user and stops its saver itself.
        if (options.windowId != 0) app.SetQuitOnInput(false);
        // The author clicks and hovers to try the game.
        if (options.dev) {
            app.SetQuitOnInput(false);
            app.SetSceneInput(true);
        }
        // A script call that runs long keeps the loop from seeing input: it
        // looks now and then from inside the call, and a quit stops the call.
        const auto watchLongCalls = [&app, &engine] {
            if (qV_ScriptHub* hub = qV_Engine().scriptHub)
                hub->SetLongCallWatch([&app, &engine] {
                    if (!app.QuitAskedMeanwhile()) return;
                    engine.Quit();
                    qV_ScriptHub::RequestInterrupt();
                });
        };
        watchLongCalls();
        // Developer mode: an edited file starts the game again, with a new
        // script host that needs what the first one got.
        std::optional<qG_LiveReload> liveReload;
        if (options.dev)
            liveReload.emplace(gameFolder, [&] {
                if (devMode) devMode->Clear();
                app.RestartGame();
                ApplyUserLanguage();
                if (qV_Engine().scriptHub) qV_Engine().scriptHub->EnableDebugGlobals();
                watchLongCalls();
                if (devMode) devMode->CheckGameFolder();
            });

        qG_InstanceGuard guard(engine, options.headless ? "headless" : qV_WindowSystemIdentity());
        const qG_Preflight preflight = qG_RunPreflightCheck(guard, options.windowId);
        if (preflight == qG_Preflight::AnotherInstance) {
            ReportRefusal("another instance is running; it was asked to come to the front.");
            // Daemons take a refused start as a normal end; a caller waiting
            // for a picture or a number of frames learns it will not come.
            if (!options.screenshot.empty() || options.frames > 0) exitCode = kRefusedExitCode;
        }
        if (preflight == qG_Preflight::Corrupted) {
            exitCode = 1;
            // The box said it; without boxes the log did, maybe unseen.
            if (!MessageBoxesShown() && !IsLogMirroredToStderr())
                std::fprintf(stderr, "quovix-saver: %s\n",
                             MessageBoxLine(kCorruptedCaption, kCorruptedText).c_str());
        }
        if (preflight == qG_Preflight::Run) {
            qG_FrameLimit frameLimit(engine, options.frames);
            qG_FpsOverlay fpsOverlay(engine);
            qG_HostWindowFollower follower(engine);
            qG_ScreenshotOnExit screenshot(engine, options.screenshot);
            qG_CensusOnExit census(engine);
            // Before the application's own OnStop, which removes the scene.
            if (!options.screenshot.empty()) engine.AddApplicationListener(&screenshot);
            if (options.profile) {
                engine.AddApplicationListener(&census);
                engine.AddProcessListener(&census);
            }
            engine.AddProcessListener(&guard);
            if (options.windowId != 0) engine.AddProcessListener(&follower);
            if (options.frames > 0) engine.AddProcessListener(&frameLimit);
            if (options.showFps) engine.AddDrawListener(&fpsOverlay);
            if (devMode) {
                devMode->AttachTo(engine);
                devMode->CheckGameFolder();
                engine.AddDrawListener(devMode.get());
                if (liveReload) engine.AddProcessListener(&*liveReload);
            }
            engine.Run(&app);
            if (devMode) {
                if (liveReload) engine.RemoveProcessListener(&*liveReload);
                engine.RemoveDrawListener(devMode.get());
                devMode->ReleaseGraphics();
            }
            if (options.profile) {
                std::fputs(engine.GetFrameProfile().Report().c_str(), stdout);
                std::fputs(census.Report().c_str(), stdout);
            }
            engine.RemoveDrawListener(&fpsOverlay);
            engine.RemoveProcessListener(&census);
            engine.RemoveApplicationListener(&census);
            engine.RemoveProcessListener(&frameLimit);
            engine.RemoveProcessListener(&follower);
            engine.RemoveProcessListener(&guard);
            engine.RemoveApplicationListener(&screenshot);
            engine.DetachApplication(&app);
            if (screenshot.Failed()) exitCode = 1;
        }
        if (qV_ScriptHub* hub = qV_Engine().scriptHub) hub->SetLongCallWatch(nullptr);
    }
    Quovix_Impl::SetTerminationExit(nullptr);
    DestroyEngineCore();
    devMode.reset();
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
        // One line: daemons keep their savers' stderr in their own logs.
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
    // Before anything forks: no child of ours outlives us.
    qV_TieChildrenToProcess();
    SeedRandomGenerator(options);
    if (options.action == qG_Options::Action::Run && WithoutMessageBoxes(options))
        SetMessageBoxesShown(false);
    // File names on the command line mean the user's folder, not the game's.
    if (!options.screenshot.empty())
        options.screenshot = std::filesystem::absolute(options.screenshot).lexically_normal().string();
    const std::string gameFolder = EnterGameFolder(options, qG_SceneOfProgramName(argv[0]));
    if (gameFolder.empty()) return 1;
    if (options.action == qG_Options::Action::Configure) return ShowSettings();
    return RunSaver(options, gameFolder);
}
