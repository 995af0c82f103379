#pragma once

#include "engine/facade/Quovix.h"

// An application that asks for a fixed display and does nothing else, for
// tests of the facade and the window.
class FixedWindowApp : public qV_Application {
  public:
    explicit FixedWindowApp(qV_DisplaySettings settings) : settings_(std::move(settings)) {}
    void GetSettings(qV_DisplaySettings& settings) override { settings = settings_; }
    void GetDisplaySettings(qV_DisplaySettings& settings, bool fullscreen) override {
        settings = settings_;
        settings.fullscreen = fullscreen;
    }

  private:
    qV_DisplaySettings settings_;
};
