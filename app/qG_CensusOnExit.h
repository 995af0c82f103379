#pragma once

#include "engine/core/qV_Engine.h"
#include "engine/facade/Quovix.h"
#include "engine/render/qV_Render.h"
#include "engine/scene/qV_Scene.h"
#include "engine/scene/qV_SceneCensus.h"
#include "platform/sdl/Quovix_Impl.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

// "--profile": what moves in the scene when the engine stops, what its last
// frame drew and what its last frames drew on average, and how many of the
// last frames showed a new picture (a frame that repeats the one shown is
// not presented). Long-run tests compare these between runs: a single frame
// catches twinkles and captions in or out of view, the average over a
// minute of saver time (at 0.1 s a frame) does not.
class qG_CensusOnExit : public qV_ApplicationListener, public qV_ProcessListener {
  public:
    static constexpr int kWindowFrames = 60;
    static constexpr int kAverageFrames = 600;

    explicit qG_CensusOnExit(Quovix_Impl& engine) : engine_(engine) {}

    // Before the frame: the count of presented frames so far, and what the
    // frame before drew.
    void OnProcess(const qV_FrameTime& /*frameTime*/) override {
        presented_[static_cast<size_t>(frames_ % kWindowFrames)] = engine_.PresentedFrames();
        if (frames_ > 0) RecordDrawn(frames_ - 1);
        ++frames_;
    }

    // Before the application's own OnStop, which removes the scene.
    void OnStop() override {
        if (qV_Engine().scene) qV_TakeCensus(*qV_Engine().scene->GetRoot(), census_);
        if (const qV_Render* render = engine_.GetRender()) {
            quads_ = render->DrawnQuads();
            triangles_ = render->DrawnTriangles();
        }
        if (frames_ > 0) RecordDrawn(frames_ - 1);
        averaged_ = frames_ < kAverageFrames ? static_cast<int>(frames_) : kAverageFrames;
        if (averaged_ > 0) {
            int64_t quads = 0, triangles = 0;
            for (int i = 0; i < averaged_; ++i) {
                quads += drawnQuads_[static_cast<size_t>(i)];
                triangles += drawnTriangles_[static_cast<size_t>(i)];
            }
            averageQuads_ = static_cast<double>(quads) / averaged_;
            averageTriangles_ = static_cast<double>(triangles) / averaged_;
        }
        const int window = frames_ < kWindowFrames ? static_cast<int>(frames_) : kWindowFrames;
        // The oldest entry of the window: presented before that frame ran.
        const uint64_t before = presented_[static_cast<size_t>((frames_ - window) % kWindowFrames)];
        changed_ = window > 0 ? static_cast<int>(engine_.PresentedFrames() - before) : 0;
        window_ = window;
    }

    std::string Report() const {
        char line[256];
        std::snprintf(line, sizeof line,
                      "drawn: %d pictures, %d triangles in the last frame\n"
                      "drawn on average: %.1f pictures, %.1f triangles a frame over the last %d frames\n"
                      "frames: %d of the last %d changed the picture\n",
                      quads_, triangles_, averageQuads_, averageTriangles_, averaged_, changed_, window_);
        return qV_DescribeCensus(census_) + "\n" + line;
    }

  private:
    void RecordDrawn(int64_t frame) {
        const qV_Render* render = engine_.GetRender();
        if (!render) return;
        const auto slot = static_cast<size_t>(frame % kAverageFrames);
        drawnQuads_[slot] = render->DrawnQuads();
        drawnTriangles_[slot] = render->DrawnTriangles();
    }

    Quovix_Impl& engine_;
    std::array<uint64_t, kWindowFrames> presented_{};
    int64_t frames_ = 0;
    qV_SceneCensus census_;
    int changed_ = 0, window_ = 0;
    int quads_ = 0, triangles_ = 0;
    std::array<int, kAverageFrames> drawnQuads_{}, drawnTriangles_{};
    int averaged_ = 0;
    double averageQuads_ = 0, averageTriangles_ = 0;
};
