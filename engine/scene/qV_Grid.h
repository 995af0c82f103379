#pragma once

#include "engine/render/qV_Render.h"
#include "engine/scene/qV_GridRes.h"
#include "engine/scene/qV_Object.h"

#include <memory>
#include <string>
#include <vector>

// "grid": a textured triangle mesh whose vertices move by keyframes. Each
// mesh frame gives every vertex a position and texture coordinate; playback
// eases from one frame into the next with the curves of property
// animations. Scripts may move single vertices of the grid's own copy.
template <class T> struct qV_Field;

class qV_Grid : public qV_Object {
  public:
    // What each property of this kind does (docs/api.md).
    static std::span<const qV_PropertyDoc> PropertyDocs();
    using qV_GridRes = ::qV_GridRes;

    qV_Grid();
    ~qV_Grid() override;

    std::shared_ptr<qV_Texture> GetTexture() const override { return texture; }
    void SetParams(const qV_DataTable& table) override;
    void GetParams(qV_DataTable& table, bool full) override;
    std::string GetTypeName() const override { return "grid"; }
    void OnDeviceRestored(bool recursive) override;
    void ResetDefaults() override;
    void InitRes() override;
    void FreeRes() override;
    void LoadGraphics() override;
    void UnloadGraphics() override;
    void AddToCensus(qV_SceneCensus& census) const override;
    void Update(const qV_FrameTime& frameTime) override;
    void DrawSelf(qV_Render& render, const qV_DrawParams& params) override;

    // Overwrites the keys "pos_x", "pos_y", "tu", "tv" found in values on one
    // vertex of this grid's frames; out-of-range indices do nothing.
    void SetVertex(int frame, int vertex, const qV_DataTable& values);
    // Shows mesh frame n (not clamped: drawing reads the nearest frame).
    void SetImage(int frame);
    void Play(const qV_ScriptHandle& endTrigger);
    // Stops and shows the current frame at once.
    void Stop();
    // 1 or more pauses, 0 or less resumes.
    void Pause(int value);
    // A new texture, reloaded at once when the graphics are loaded.
    void SetTexturePath(const std::string& path);

    // The vertices the grid draws, worked out from the frames and the clock.
    void RecomputeVertices();

    bool HasMesh() const { return resource != nullptr; }
    int GetFrameCount() const { return static_cast<int>(frames.size()); }
    int GetCurrentFrame() const { return currentFrame; }
    bool IsPlaying() const { return playing; }
    const std::string& GetTexturePath() const { return texturePath; }
    const std::vector<qV_GridVertex>& GetCurrentVertices() const { return currentVertices; }
    const std::vector<qV_GridFrame>& GetFrames() const { return frames; }

    // The key under which the resource of resName is shared.
    static std::string CacheKey(const std::string& resName) { return resName + "_grd"; }

  private:
    // The properties scripts set and read, in the order they are set.
    static std::span<const qV_Field<qV_Grid>> Fields();
    int ClampedFrame() const;

    std::shared_ptr<qV_Texture> texture;
    std::string texturePath;
    std::shared_ptr<qV_GridRes> resource;
    int startFrame = 0;
    bool playing = false;
    int currentFrame = 0;
    bool loop = false;
    float remaining = 0;     // seconds left of the current frame
    float frameDuration = 0; // 1 / fps
    qV_ScriptHandle endtrig;
    bool dirty = false; // the drawn vertices must be recomputed
    std::vector<qV_GridFrame> frames;
    std::vector<qV_GridVertex> currentVertices;
    qV_IndexList indices;
    // Per-draw storage, kept between frames so drawing allocates nothing
    // once warm: the vertices in screen space, then the expanded triangles.
    std::vector<qV_Vertex> transformed;
    qV_VertexList scratch;
};
