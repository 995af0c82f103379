#pragma once
// "grid" objects over a fresh scene, a resource hub and a file manager on a
// temporary game folder; draws go to a renderer that keeps what it is given.

#include "scene/SceneTestSupport.h"

#include "tests/support/TestImages.h"

#include "engine/fs/qV_FileManager.h"
#include "engine/render/qV_ResHub.h"
#include "engine/scene/qV_Grid.h"

#include <array>
#include <string>
#include <vector>

// A texture without a device: what the grid reads of it is its UV rectangle.
class GridFakeTexture : public qV_Texture {
  public:
    explicit GridFakeTexture(qV_Rect uvRect = {0, 0, 1, 1}) : uv(uvRect) {}
    qV_Rect GetUVRect(int) const override { return uv; }
    qV_DeviceTexture* GetDeviceTexture(int) const override { return nullptr; }
    bool Load(const std::string&) override { return true; }
    qV_Rect uv;
};

// Keeps every vertex list handed to DrawVertices.
class GridCaptureRender : public qV_Render {
  public:
    void DrawLine(float, float, float, float, qV_Color, const qV_DrawParams&) override {}
    void DrawVertices(const std::shared_ptr<qV_Texture>& texture, const qV_VertexList& list,
                      const qV_DrawParams& state) override {
        draws.push_back(list);
        qV_Render::DrawVertices(texture, list, state);
    }
    std::vector<qV_VertexList> draws;
};

// One "frame" element: interp, then the vertices as (x, y, tu, tv).
struct GridFrameText {
    int interp;
    std::vector<std::array<float, 4>> vertices;
};

inline std::string GridXml(const std::string& attributes, const std::vector<GridFrameText>& frames,
                           const std::string& triangles) {
    std::string xml = "<grid " + attributes + "><frames>";
    for (const auto& frame : frames) {
        xml += "<frame interp=\"" + std::to_string(frame.interp) + "\">";
        int id = 0;
        for (const auto& v : frame.vertices)
            xml += "<vertex id=\"" + std::to_string(id++) + "\" pos_x=\"" + std::to_string(v[0]) +
                   "\" pos_y=\"" + std::to_string(v[1]) + "\" tu=\"" + std::to_string(v[2]) + "\" tv=\"" +
                   std::to_string(v[3]) + "\"/>";
        xml += "</frame>";
    }
    return xml + "</frames>" + triangles + "</grid>";
}

// A game folder, file manager and resource hub installed as the engine's
// while alive; the hub holds a device-less texture as "assets/g/tex".
struct GridServices {
    GridServices() {
        files.Mount(dir.Path("game"));
        qV_Engine().fileManager = &files;
        qV_Engine().resHub = &hub;
        hub.Add("assets/g/tex", texture);
    }
    ~GridServices() {
        qV_Engine().resHub = nullptr;
        qV_Engine().fileManager = nullptr;
    }
    GridServices(const GridServices&) = delete;
    GridServices& operator=(const GridServices&) = delete;
    // path is relative to the game folder ("assets/...").
    void Write(const std::string& path, const std::string& text) { dir.Write("game/" + path, text); }

    TestImages::TempDir dir;
    qV_FileManager files;
    qV_ResHub hub;
    std::shared_ptr<GridFakeTexture> texture = std::make_shared<GridFakeTexture>();
};

class GridFixture : public SceneFixture {
  protected:
    void SetUp() override {
        SceneFixture::SetUp();
        render.Init(1024, 768);
    }
    void TearDown() override {
        scene->GetRoot()->DeleteChildren();
        SceneFixture::TearDown();
    }
    void Write(const std::string& path, const std::string& text) { content.Write(path, text); }

    // A grid on the visible root with res set.
    qV_Grid* MakeGrid(const std::string& name, const std::string& res) {
        auto* grid = static_cast<qV_Grid*>(Make(name, "grid"));
        qV_DataTable t;
        t.SetString("res", res);
        grid->SetParams(t);
        return grid;
    }
    const std::vector<qV_VertexList>& DrawOnce() {
        render.draws.clear();
        render.BeginFrame();
        render.BeginDraw();
        scene->Draw(render);
        render.EndDraw();
        render.EndFrame();
        return render.draws;
    }

    GridServices content;
    qV_ResHub& hub = content.hub;
    std::shared_ptr<GridFakeTexture>& texture = content.texture;
    GridCaptureRender render;
};
