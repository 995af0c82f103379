/*
 * Keeps one saver instance per window title, display and target window, and checks for game
 * content before the run. qG_RunPreflightCheck claims a lock for the localized "window_title" and
 * for "window_title_ce" when that text is not empty, then looks for "assets/config.json". The
 * guard holds its locks for the whole run and is polled each frame to raise the engine's window
 * when a later start asked for it.
 */
#include "app/qG_Preflight.h"

#include "engine/core/Log.h"
#include "engine/core/qV_Engine.h"
#include "engine/data/qV_StringTable.h"
#include "engine/fs/qV_FileManager.h"
#include "platform/sdl/Quovix_Impl.h"
#include "platform/sdl/qV_MessageBox.h"
#include "platform/sdl/qV_SingleInstance.h"

#include <unistd.h>

namespace {

// The engine's window class: part of every instance name.
constexpr char kWindowClass[] = "Quovix";

} // namespace

qG_InstanceGuard::qG_InstanceGuard(Quovix_Impl& engine, std::string display)
    : engine_(engine), display_(std::move(display)) {}

qG_InstanceGuard::~qG_InstanceGuard() = default;

bool qG_InstanceGuard::Claim(const std::string& title, unsigned long targetWindow) {
    // Parts are joined with line feeds, for example "Quovix\nTitle\nwindow 42\ndisplay :0".
    std::string name = std::string(kWindowClass) + "\n" + title;
    // Hosts start one saver per monitor, each in its own window.
    if (targetWindow != 0) name += "\nwindow " + std::to_string(targetWindow);
    if (!display_.empty()) name += "\ndisplay " + display_;
    auto lock = std::make_unique<qV_SingleInstance>(name);
    // Only a Running result refuses; the unkept lock is then destroyed.
    if (lock->Acquire() == qV_SingleInstance::Result::Running) return false;
    locks_.push_back(std::move(lock));
    return true;
}

void qG_InstanceGuard::OnProcess(const qV_FrameTime& /*frameTime*/) {
    bool raise = false;
    for (auto& lock : locks_)
        raise = lock->TakeRaiseRequest() || raise;
    if (raise) {
        Log("Quovix: a second start asked for the window.");
        engine_.RaiseWindow();
    }
}

std::string qG_LocalizedText(const std::string& id) {
    const qV_StringTable* strings = qV_Engine().strings;
    return strings ? strings->Get(id) : id;
}

bool qG_GameAssetsPresent() {
    qV_FileManager* files = qV_Engine().fileManager;
    return files && files->Exists("assets/config.json");
}

qG_Preflight qG_RunPreflightCheck(qG_InstanceGuard& guard, unsigned long targetWindow) {
    // Locks are claimed before content is checked, so a second start raises the first instance
    // even when the content is broken.
    if (!guard.Claim(qG_LocalizedText("window_title"), targetWindow)) return qG_Preflight::AnotherInstance;
    const std::string other = qG_LocalizedText("window_title_ce");
    if (!other.empty() && !guard.Claim(other, targetWindow)) return qG_Preflight::AnotherInstance;
    if (!qG_GameAssetsPresent()) {
        // The box is for users; the author learns where the saver looked.
        char folder[4096];
        Log("Error: there is no assets/config.json in %s (nor in its assets/data.pck): a game folder holds "
            "assets/config.json; give the game with --game-dir or as the first argument.",
            getcwd(folder, sizeof(folder)) ? folder : ".");
        ShowMessageBox(kCorruptedCaption, kCorruptedText, qV_MessageBoxIcon::Error);
        return qG_Preflight::Corrupted;
    }
    return qG_Preflight::Run;
}
