#pragma once

// The checks before the saver runs: one instance per window title and
// display (and per target window when drawing into a host's window), and
// the game content.

#include "engine/facade/Quovix.h"

#include <memory>
#include <string>
#include <vector>

class Quovix_Impl;
class qV_SingleInstance;

// Holds the instance locks for the whole run and raises the engine's window
// when a later start asks for it (polled every frame).
class qG_InstanceGuard : public qV_ProcessListener {
  public:
    // `display` names the window system the saver draws on (empty when
    // none): window ids and titles repeat between X servers, so instances
    // on different servers never meet.
    explicit qG_InstanceGuard(Quovix_Impl& engine, std::string display = {});
    ~qG_InstanceGuard() override;

    // Takes the lock for one window title; false when another instance holds
    // it (that instance has been asked to come to the front).
    [[nodiscard]] bool Claim(const std::string& title, unsigned long targetWindow);

    void OnProcess(const qV_FrameTime& frameTime) override;

  private:
    Quovix_Impl& engine_;
    std::string display_;
    std::vector<std::unique_ptr<qV_SingleInstance>> locks_;
};

// The localized text of `id` (the id itself while there are no strings).
std::string qG_LocalizedText(const std::string& id);

// Whether "assets/config.json" is in one of the file providers.
bool qG_GameAssetsPresent();

enum class qG_Preflight {
    Run,             // go on
    AnotherInstance, // the running one was raised: a normal end
    Corrupted,       // the game content is unusable: the program fails
};

// The message of a game without "assets/config.json".
constexpr char kCorruptedCaption[] = "Loading Error";
constexpr char kCorruptedText[] = "Game assets is corrupted.\nPlease reinstall the game to fix the problem.";

// Runs the pre-flight check. `targetWindow` is the host's window the saver
// draws into, 0 for its own window. Unusable content is shown in a message
// box, or logged where boxes are off.
[[nodiscard]] qG_Preflight qG_RunPreflightCheck(qG_InstanceGuard& guard, unsigned long targetWindow);
