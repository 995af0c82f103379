#pragma once

#include "engine/render/gl/qV_GlShader.h"
#include "engine/render/gl/qV_GlStreamBuffer.h"
#include "engine/render/qV_Render.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class qV_GeneratedTexture_Impl;

// The batching renderer on an OpenGL 3.3 core context: one streaming vertex
// buffer every batch appends to in device format, one static index buffer of
// quads, one shader pair, the blend-mode table, viewport and projection from
// the clip, framebuffer objects for render targets.
class qV_Render_Impl : public qV_Render {
  public:
    using StreamMode = qV_GlStreamBuffer::Mode;
    // About 43,000 sprites between orphanings, 10,000 per ring segment.
    static constexpr size_t kStreamBufferBytes = 4u << 20;
    // Quads the shared index buffer covers from the start.
    static constexpr size_t kInitialQuadIndices = 1024;

    qV_Render_Impl();
    ~qV_Render_Impl() override;

    void Init(float width, float height) override;
    void Shutdown() override;
    void BeginFrame() override;
    void EndFrame() override;
    bool BeginRenderTarget(int w, int h) override;
    std::shared_ptr<qV_Texture> EndRenderTarget() override;
    void DrawLine(float x1, float y1, float x2, float y2, qV_Color colour,
                  const qV_DrawParams& params) override;
    std::shared_ptr<qV_Texture> BlurTexture(const std::shared_ptr<qV_Texture>& texture, int w, int h,
                                            float radius) override;
    // Renders the scene into a screen-sized target and writes path + ".jpg".
    void Screenshot(const std::string& path) override;

    bool ReadBackBuffer(std::vector<uint8_t>& pixels, int& width, int& height) const override;

    bool IsInitialised() const { return initialised; }
    // How the vertex stream is kept, and its size, from the next Init on.
    // A ring needs persistent mapping; without it the stream orphans.
    void SetStreamOptions(StreamMode mode, size_t bytes = kStreamBufferBytes);
    StreamMode GetStreamMode() const { return stream.GetMode(); }
    size_t VertexBufferBytes() const { return stream.Capacity(); }
    // Times the stream was orphaned or waited for by the ring.
    unsigned StreamRenewals() const { return stream.Renewals(); }
    // Quads the shared index buffer covers, and whether its indices are 32 bit.
    size_t QuadIndexCapacity() const { return quadIndexCapacity; }
    bool QuadIndicesAre32Bit() const { return quadIndexType == GL_UNSIGNED_INT; }
    // GL draw calls since the last BeginFrame (a batch split by the end of a
    // stream piece costs more than one).
    int GetDeviceDrawCalls() const { return deviceDrawCalls; }

  protected:
    void DrawBatch() override;
    void AppendQuad(const qV_Vertex (&corners)[4]) override;
    void ClearBatch() override;

  private:
    // 24 bytes: position, ARGB colour, texture coordinate.
    struct DeviceVertex {
        float x, y, z;
        uint32_t colour;
        float u, v;
    };
    static_assert(sizeof(DeviceVertex) == 24);

    // A stretch of the mapped stream drawn by one GL call: quads through the
    // shared index buffer, or a plain triangle list. first counts from the
    // start of the current mapping.
    struct Run {
        bool quads;
        size_t first;
        size_t count;
    };

    bool CreateBuffers();
    bool CreateStream(size_t bytes);
    void ReleaseDeviceObjects();
    // Grows the shared quad index buffer to cover quads (uploaded only then).
    bool EnsureQuadIndices(size_t quads);
    void ApplyClip();
    void ApplyBlend(int mode, bool premultiplied = false, bool opaque = false);
    void BindVertexLayout();
    // Maps room for at least count vertices, first submitting what the
    // current mapping holds; false when no room can be had.
    bool OpenStream(size_t count);
    // Ends the mapping; returns the stream index of its first vertex.
    size_t CloseStream();
    // Appends a vertex list in device format; count is cut to whole groups.
    void WriteVertices(const qV_Vertex* list, size_t count, size_t group, bool asQuads);
    // Moves triangles collected by DrawVertices into the stream, so quads
    // appended after them draw after them.
    void StreamPendingTriangles();
    // Draws the runs written so far with the batch's state; the batch goes on.
    void SubmitRuns();
    bool BatchDrawable() const;
    void ApplyBatchState(qV_DeviceTexture* texture);
    void DrawIndexedBatch(qV_DeviceTexture* texture);
    void BindTarget();
    void DrawBrightnessOverlay();
    void DrawFullScreen(const std::shared_ptr<qV_Texture>& texture, int blendmode, float alpha);

    GLuint vertexArray = 0;
    qV_GlStreamBuffer stream;
    // Orphaning measured faster than the fenced persistent ring on Mesa
    // llvmpipe (bench_saver_frame, 10,000 petals, processor per frame over
    // five alternating runs: orphan 2.8-4.5 ms, median 3.1; ring 3.8-4.9 ms,
    // median 4.4): each ring segment ends in a fence, which makes llvmpipe
    // flush its binned scene. The ring stays for drivers where mapping costs.
    StreamMode preferredMode = StreamMode::Orphan;
    size_t streamBytes = kStreamBufferBytes;
    GLuint quadIndexBuffer = 0;
    size_t quadIndexCapacity = 0;
    GLenum quadIndexType = GL_UNSIGNED_SHORT;
    GLuint listIndexBuffer = 0; // explicit index lists, streamed per draw
    GLuint samplerClamp = 0, samplerWrap = 0, samplerPoint = 0;
    qV_GlShader shader;
    std::shared_ptr<qV_GeneratedTexture_Impl> whiteTexture;
    std::shared_ptr<qV_GeneratedTexture_Impl> blackTexture;
    bool initialised = false;
    bool warnedBadIndices = false;
    // The mapped piece of the stream the batch writes into.
    DeviceVertex* streamBegin = nullptr;
    DeviceVertex* streamOut = nullptr;
    DeviceVertex* streamEnd = nullptr;
    std::vector<Run> runs;        // reused: no allocation per batch once warm
    bool batchOpaqueAlpha = true; // every vertex of the batch has alpha 1
    int deviceDrawCalls = 0;

    // Clip state of the screen while a render target is active.
    std::vector<qV_Rect> savedClipStack;
    qV_Rect savedClip;
};

// ARGB with each channel clamped to 0..255 (alpha in the top byte).
uint32_t qV_PackColour(float r, float g, float b, float a);
