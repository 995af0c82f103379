#pragma once

#include "engine/core/Quovix.h"
#include "engine/core/qV_Engine.h"
#include "engine/render/qV_Render.h"
#include "engine/scene/qV_Scene.h"
#include "engine/scene/qV_SceneCensus.h"
#include "platform/sdl/Quovix_Impl.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

// "--profile": what moves in the scene when the engine stops, what its last
// frame drew, and how many of the last frames showed a new picture (a frame
// that repeats the one shown is not presented). Long-run tests compare
// these between runs.
class qG_CensusOnExit : public qV_ApplicationListener, public qV_ProcessListener {
  public:
    static constexpr int kWindowFrames = 60;

    explicit qG_CensusOnExit(Quovix_Impl& engine) : engine_(engine) {}

    // Before the frame: the count of presented frames so far.
    void OnProcess(const qV_FrameTime& /*frameTime*/) override {
        presented_[static_cast<size_t>(frames_ % kWindowFrames)] = engine_.PresentedFrames();
        ++frames_;
    }

    // Before the application's own OnStop, which removes the scene.
    void OnStop() override {
        if (qV_Engine().scene) qV_TakeCensus(*qV_Engine().scene->GetRoot(), census_);
        if (const qV_Render* render = engine_.GetRender()) {
            quads_ = render->DrawnQuads();
            triangles_ = render->DrawnTriangles();
        }
        const int window = frames_ < kWindowFrames ? static_cast<int>(frames_) : kWindowFrames;
        // The oldest entry of the window: presented before that frame ran.
        const uint64_t before = presented_[static_cast<size_t>((frames_ - window) % kWindowFrames)];
        changed_ = window > 0 ? static_cast<int>(engine_.PresentedFrames() - before) : 0;
        window_ = window;
    }

    std::string Report() const {
        char line[160];
        std::snprintf(line, sizeof line,
                      "drawn: %d pictures, %d triangles in the last frame\n"
                      "frames: %d of the last %d changed the picture\n",
                      quads_, triangles_, changed_, window_);
        return qV_DescribeCensus(census_) + "\n" + line;
    }

  private:
    Quovix_Impl& engine_;
    std::array<uint64_t, kWindowFrames> presented_{};
    int64_t frames_ = 0;
    qV_SceneCensus census_;
    int changed_ = 0, window_ = 0;
    int quads_ = 0, triangles_ = 0;
};
