#pragma once

#include "engine/facade/Quovix.h"
#include "platform/sdl/Quovix_Impl.h"

// Checks a few times a second whether the saver host's window changed size
// (or went away) and lets the engine follow it.
class qG_HostWindowFollower : public qV_ProcessListener {
  public:
    static constexpr float kCheckSeconds = 0.25f;

    explicit qG_HostWindowFollower(Quovix_Impl& engine) : engine_(engine) {}

    void OnProcess(const qV_FrameTime& frameTime) override {
        sinceCheck_ += frameTime.rawDt;
        if (sinceCheck_ < kCheckSeconds) return;
        sinceCheck_ = 0.0f;
        engine_.FollowHostWindow();
    }

  private:
    Quovix_Impl& engine_;
    float sinceCheck_ = 0.0f;
};
