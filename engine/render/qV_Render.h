#pragma once

#include "engine/render/qV_Texture.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct qV_DrawParams;

// One vertex as the batches keep it: position, texture coordinate, colour.
struct qV_Vertex {
    float x = 0, y = 0, u = 0, v = 0, r = 1, g = 1, b = 1, a = 1;
};

// Vertices plus the wrap flag, set once a coordinate leaves -1..1 (the
// texture must then repeat instead of clamping).
struct qV_VertexList {
    std::vector<qV_Vertex> vertices;
    bool wrap = false;

    // Alpha is clamped to 0..1 here; colours are kept as given.
    void Add(const qV_Vertex& vertex);
    void Clear() {
        vertices.clear();
        wrap = false;
    }
    size_t Size() const { return vertices.size(); }
};

struct qV_IndexList {
    std::vector<uint16_t> indices;
};

struct qV_Color {
    float r = 1, g = 1, b = 1;
};

// The device-independent half of the batching renderer: textured triangles
// collect in one list that is submitted when texture, blend state or clip
// changes, or when drawing ends.
class qV_Render {
  public:
    static constexpr size_t kInitialVertexReserve = 160;

    qV_Render();
    virtual ~qV_Render();
    qV_Render(const qV_Render&) = delete;
    qV_Render& operator=(const qV_Render&) = delete;

    virtual void Init(float width, float height);
    virtual void Shutdown();
    virtual void BeginFrame();
    virtual void EndFrame();
    virtual void BeginDraw();
    virtual void EndDraw();
    // Renders into a new w x h texture until EndRenderTarget; false when the
    // target could not be made (drawing then goes nowhere).
    virtual bool BeginRenderTarget(int w, int h);
    virtual std::shared_ptr<qV_Texture> EndRenderTarget();

    virtual void DrawVertices(const std::shared_ptr<qV_Texture>& texture, const qV_VertexList& list,
                              const qV_DrawParams& state);
    // Always starts a batch of its own.
    virtual void DrawIndexed(const std::shared_ptr<qV_Texture>& texture, const qV_VertexList& list,
                             const qV_IndexList& indices, const qV_DrawParams& state);
    // `quads` quads of four corners each (left-top, right-top, left-bottom,
    // right-bottom; one colour per quad, the first corner's; alpha already
    // clamped to 0..1), continuing the batch as sprites do: the device back
    // end writes them as indexed quads.
    void DrawQuads(const std::shared_ptr<qV_Texture>& texture, const qV_Vertex* corners, size_t quads,
                   const qV_DrawParams& state);
    // A quad for a whole texture or one atlas frame.
    virtual void DrawTexture(const std::shared_ptr<qV_Texture>& texture, const qV_DrawParams& params);
    virtual void DrawLine(float x1, float y1, float x2, float y2, qV_Color colour,
                          const qV_DrawParams& params) = 0;

    // False (nothing pushed, the caller must not pop) for a zero side.
    virtual bool PushClipRect(float x, float y, float w, float h);
    virtual void PopClipRect();
    qV_Rect GetClipRect() const { return clip; }

    virtual std::shared_ptr<qV_Texture> BlurTexture(const std::shared_ptr<qV_Texture>&, int, int, float) {
        return nullptr;
    }
    virtual void Screenshot(const std::string&) {}
    // The back buffer as B,G,R,A rows top to bottom; false (and no pixels)
    // when the device cannot read it.
    virtual bool ReadBackBuffer(std::vector<uint8_t>& pixels, int& width, int& height) const;
    // The back buffer as a PNG (name ending ".png") or JPEG file of the
    // operating system ("--screenshot").
    bool SaveBackBuffer(const std::string& path) const;
    // Blur and grayscale only separate batches; they have no visible effect.
    virtual void SetShaderMode(int) {}

    // Whether the frame EndFrame just ended repeats the presented picture
    // exactly and was not drawn: presenting it again is not needed.
    virtual bool FrameUnchanged() const { return false; }
    // The next frame is drawn and presented in full even when it repeats the
    // last one (the window was exposed, shown or resized).
    virtual void ForceRedraw() {}
    // Pixels the last frame drew (a frame drawn only where it changed counts
    // those), 0 for a frame that was not drawn.
    virtual size_t RedrawnPixels() const {
        return FrameUnchanged() ? 0 : static_cast<size_t>(screenWidth) * static_cast<size_t>(screenHeight);
    }

    void SetBatchState(const std::shared_ptr<qV_Texture>& texture, const qV_DrawParams& state);
    void Flush();

    // Submitted batches since the last BeginFrame (process-wide).
    static int GetNumDrawCalls();
    // What reached the renderer since the last BeginFrame: quads of
    // pictures (DrawTexture) and triangles of vertex lists (particles,
    // grids, complex animations). Culled and transparent pictures never do.
    int DrawnQuads() const { return drawnQuads; }
    int DrawnTriangles() const { return drawnTriangles; }

    // The engine's brightness (1 neutral), applied as an overlay by EndFrame.
    void SetBrightness(float value) { brightness = value; }
    float GetBrightness() const { return brightness; }
    // Draws the scene root (screenshots) and the software cursor (EndFrame);
    // the engine core installs them.
    void SetSceneDrawer(std::function<void(qV_Render&)> drawer) { sceneDrawer = std::move(drawer); }
    void SetCursorDrawer(std::function<void(qV_Render&)> drawer) { cursorDrawer = std::move(drawer); }

    float GetScreenWidth() const { return screenWidth; }
    float GetScreenHeight() const { return screenHeight; }
    bool IsDrawing() const { return drawing; }
    bool IsRenderingToTexture() const { return toTexture; }

  protected:
    // Submits the collected batch; only the device back end knows how.
    virtual void DrawBatch() {}
    // Appends one quad (corners left-top, right-top, left-bottom,
    // right-bottom; alpha already clamped) to the batch. Here as the two
    // triangles (lt, rt, lb) and (rb, lb, rt); a device back end may write
    // the four corners straight into its own vertex memory instead.
    virtual void AppendQuad(const qV_Vertex (&corners)[4]);
    // Appends `quads` quads of four corners each, as AppendQuad does.
    virtual void AppendQuads(const qV_Vertex* corners, size_t quads);
    // Forgets the collected batch (texture, vertices, indices, quads).
    virtual void ClearBatch();
    // The target's rectangle intersected with every stacked rectangle.
    qV_Rect ComputeClip() const;
    // Adopts a new clip, flushing under the old one when it differs.
    void ChangeClip(const qV_Rect& next);

    float screenWidth = 0, screenHeight = 0;
    int drawnQuads = 0, drawnTriangles = 0;
    std::vector<qV_Rect> clipStack;
    qV_Rect clip;
    std::shared_ptr<qV_Texture> batchTexture;
    int batchFrame = 0;
    int batchBlend = 0;
    float batchAlpha = 1;
    int batchGrayscale = 0;
    float batchBlur = 0;
    qV_VertexList vertices;
    qV_IndexList indices;
    size_t batchQuads = 0; // quads appended through AppendQuad
    bool drawing = false;
    bool toTexture = false;
    std::shared_ptr<qV_Texture> targetTexture;

    float brightness = 1;
    std::function<void(qV_Render&)> sceneDrawer;
    std::function<void(qV_Render&)> cursorDrawer;
};
