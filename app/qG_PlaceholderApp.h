#pragma once

#include "engine/core/Quovix.h"

// Stands in for the screen-saver application until it exists: it asks for a
// display and does nothing else, so the program shows that the loop runs.
class qG_PlaceholderApp : public qV_Application {
public:
    explicit qG_PlaceholderApp(qV_DisplaySettings settings) : settings_(std::move(settings)) {}

    void GetSettings(qV_DisplaySettings& settings) override { settings = settings_; }
    void GetDisplaySettings(qV_DisplaySettings& settings, bool fullscreen) override {
        settings = settings_;
        settings.fullscreen = fullscreen;
    }

private:
    qV_DisplaySettings settings_;
};
