#pragma once

#include "engine/core/Log.h"
#include "engine/facade/Quovix.h"

// Quits the engine once a number of frames has run (developer option
// "--frames N"): the frame that reaches the limit still completes.
class qG_FrameLimit : public qV_ProcessListener {
  public:
    qG_FrameLimit(Quovix& engine, int frames) : engine_(engine), frames_(frames) {}

    void OnProcess(const qV_FrameTime& /*frameTime*/) override {
        if (++count_ != frames_) return;
        Log("Quovix: %d frames run; quitting.", frames_);
        engine_.Quit();
    }
    int Count() const { return count_; }

  private:
    Quovix& engine_;
    int frames_;
    int count_ = 0;
};
