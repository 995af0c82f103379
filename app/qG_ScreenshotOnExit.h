#pragma once

#include "engine/core/Log.h"
#include "engine/facade/Quovix.h"
#include "platform/sdl/Quovix_Impl.h"

#include <string>

// "--screenshot FILE": when the engine stops, the last frame's scene is drawn
// once more into the back buffer and saved from there, before the game's
// objects go. (After a present the back buffer's content is undefined, so
// the frame shown last cannot be read back directly.)
class qG_ScreenshotOnExit : public qV_ApplicationListener {
  public:
    qG_ScreenshotOnExit(Quovix_Impl& engine, std::string path) : engine_(engine), path_(std::move(path)) {}

    void OnStop() override {
        engine_.Draw();
        failed_ = !engine_.SaveScreenshot(path_); // a failure is logged where it happens
        if (!failed_) Log("Quovix: screenshot written to %s", path_.c_str());
    }
    // The program fails when the picture asked for was not written.
    bool Failed() const { return failed_; }

  private:
    Quovix_Impl& engine_;
    std::string path_;
    bool failed_ = false;
};
