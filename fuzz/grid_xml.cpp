// Grid resource documents: parsing, then a grid built on the result that
// plays, loops, jumps between frames, moves vertices and draws into a
// renderer without a device.
#include "engine/core/qV_Engine.h"
#include "engine/core/qV_FrameTime.h"
#include "engine/render/qV_Render.h"
#include "engine/render/qV_ResHub.h"
#include "engine/scene/qV_Grid.h"
#include "engine/scene/qV_GridRes.h"
#include "fuzz/FuzzQuiet.h"

#include <cstddef>
#include <cstdint>

namespace {

// Loads nothing and reports no device texture, so the grid's graphics can be set up without a
// device.
class NullTexture : public qV_Texture {
  public:
    qV_DeviceTexture* GetDeviceTexture(int) const override { return nullptr; }
    bool Load(const std::string&) override { return true; }
};

class NullRender : public qV_Render {
  public:
    void DrawLine(float, float, float, float, qV_Color, const qV_DrawParams&) override {}
    void DrawVertices(const std::shared_ptr<qV_Texture>& texture, const qV_VertexList& list,
                      const qV_DrawParams& state) override {
        qV_Render::DrawVertices(texture, list, state);
        ClearBatch(); // nothing is submitted; keep the batch from growing
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietFuzzLog();
    auto res = std::make_shared<qV_GridRes>();
    if (!res->LoadFromText(reinterpret_cast<const char*>(data), size, "fuzz")) return 0;

    // A local hub holds the parsed resource under the grid's cache key and the texture under the
    // folder the grid's path names.
    qV_ResHub hub;
    hub.Add(qV_Grid::CacheKey("assets/fuzz/grid"), res);
    hub.Add("assets/fuzz/" + res->texture, std::make_shared<NullTexture>());
    // The engine's hub is swapped for the local one during the run and restored before returning.
    qV_ResHub* previous = qV_Engine().resHub;
    qV_Engine().resHub = &hub;
    {
        qV_Grid grid;
        grid.res = "assets/fuzz/grid";
        grid.InitRes();
        grid.LoadGraphics();
        NullRender render;
        render.Init(256, 256);
        qV_DrawParams params;
        qV_DataTable moved;
        moved.SetFloat("pos_x", 3);
        moved.SetFloat("tu", 2);
        const int frames = grid.GetFrameCount();
        // Moves a vertex of the last frame; with no frames this passes -1.
        grid.SetVertex(frames - 1, 0, moved);
        // Jumps before the first frame, to the first, to one past the last and to five past it:
        // with 4 frames, -1, 0, 4 and 9.
        for (int jump : {-1, 0, frames, frames + 5})
            for (int pass = 0; pass < 2; ++pass) {
                grid.SetImage(jump);
                grid.Play(nullptr);
                for (int step = 0; step < 6; ++step) {
                    grid.Update(qV_FrameTime{0.03f, 0.03f, 0.0f});
                    grid.DrawSelf(render, params);
                }
                // The first pass pauses before stopping and the second stops straight from
                // playing; both then draw once after the stop.
                if (pass == 0) grid.Pause(1);
                grid.Stop();
                grid.DrawSelf(render, params);
            }
        grid.FreeRes();
    }
    qV_Engine().resHub = previous;
    return 0;
}
