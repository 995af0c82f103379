#pragma once

#include "engine/render/gl/qV_FrameDamage.h"
#include "engine/render/gl/qV_FrameRecord.h"
#include "engine/render/gl/qV_GlShader.h"
#include "engine/render/gl/qV_GlStreamBuffer.h"
#include "engine/render/qV_Render.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class qV_GeneratedTexture_Impl;

// The batching renderer on an OpenGL 3.3 core context: one streaming vertex
// buffer, one static index buffer of quads, two programs (tinted, and plain
// for opaque-white vertices), the blend-mode table, viewport and projection
// from the clip, framebuffer objects for render targets.
//
// Batches for the screen are recorded during a frame (vertices in device
// format, one record of state per batch) and drawn from the record. While a
// frame repeats the last presented one record by record, nothing reaches the
// device; if it ends equal, it is not drawn at all and FrameUnchanged tells
// the caller not to present it. Anything else (render targets, lines,
// reading pixels, texture changes under a pending record) first draws what is
// pending, in order, and the frame is then drawn as usual. Explicit index
// lists are recorded as triangle runs, like the rest.
//
// With partial redraw on, a frame whose record could all be kept until its
// end is compared with the presented one, and only the rectangles where the
// two differ are cleared and drawn again, scissored, over the presented
// picture in the back buffer: the same pixels as a full redraw (drawn into
// the same buffer by the same device), at the cost of the changed pixels.
// The presented picture is there when the surface keeps its back buffer
// across swaps (in place); otherwise a copy kept in a framebuffer of its own
// is copied into the back buffer first and the redrawn rectangles back into
// it (kept), which costs two copies of the screen. Anything that must draw
// before the frame ends (see above) makes it a full frame.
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

    // Reads what the last frame shows, also when that frame was not drawn
    // again (it then draws it into the back buffer first).
    bool ReadBackBuffer(std::vector<uint8_t>& pixels, int& width, int& height) const override;

    bool FrameUnchanged() const override { return frameUnchanged; }
    void ForceRedraw() override;

    // Off: every changed frame is drawn in full. InPlace: partial redraw
    // where the surface keeps its back buffer, full frames elsewhere. Kept:
    // partial redraw through a kept copy of the picture, on any surface (on
    // a software device the copies cost more than they save, so it is not
    // the default). Takes effect at the next Init.
    enum class PartialMode { Off, InPlace, Kept };
    void SetPartialRedraw(PartialMode mode) { partialWanted = mode; }
    // The mode in use since Init (Off when the surface or device allows no other).
    PartialMode ActivePartialMode() const {
        return keptFramebuffer ? PartialMode::Kept : inPlace ? PartialMode::InPlace : PartialMode::Off;
    }
    // Pixels the last frame drew again, and whether it drew only part of
    // the screen; a full frame counts every pixel.
    size_t RedrawnPixels() const override { return redrawnPixels; }
    bool LastFramePartial() const { return lastFramePartial; }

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
    void AppendQuads(const qV_Vertex* corners, size_t quads) override;
    void ClearBatch() override;

  private:
    using DeviceVertex = qV_DeviceVertex;

    // A piece of a record's run copied into the mapped stream; first counts
    // from the start of the mapping.
    struct PieceDraw {
        size_t record;
        size_t first;
        size_t count;
        bool quads;
    };

    bool CreateBuffers();
    bool CreateStream(size_t bytes);
    // One draw into the window that covers no pixel, before the first frame.
    void SettleDevice();
    void ReleaseDeviceObjects();
    // Grows the shared quad index buffer to cover quads (uploaded only then).
    bool EnsureQuadIndices(size_t quads);
    void UseShader(const qV_GlShader& program);
    void ApplyClip(const qV_Rect& rect, bool intoTarget);
    void ApplyBlend(int mode, bool premultiplied = false, bool opaque = false);
    void ApplyState(const qV_DrawState& state, const qV_DeviceTexture& texture);
    void BindVertexLayout();
    // Maps room for at least count vertices; false when no room can be had.
    bool OpenStream(size_t count);
    // Ends the mapping; returns the stream index of its first vertex.
    size_t CloseStream();
    // A vertex in device format; clears batchOpaqueAlpha for a translucent one
    // and sets batchTinted for any colour but opaque white.
    DeviceVertex ToDevice(const qV_Vertex& v, bool premultiplied);
    // Appends a vertex list to the frame record; count is cut to whole groups.
    void WriteVertices(const qV_Vertex* list, size_t count, size_t group, bool asQuads);
    // Moves triangles collected by DrawVertices into the record, so quads
    // appended after them draw after them.
    void StagePendingTriangles();
    bool BatchDrawable() const;
    // The state the open batch draws with.
    qV_DrawState BatchState(const qV_DeviceTexture& texture) const;
    // An explicit index list: its triangles into the frame record as a run.
    void RecordIndexedBatch(const qV_DeviceTexture& texture);
    void BindTarget();
    void ClearScreen();
    void DrawBrightnessOverlay();
    void DrawFullScreen(const std::shared_ptr<qV_Texture>& texture, int blendmode, float alpha);

    // Frames (qV_Render_ImplFrames.cpp).
    // Records the flushed batch; draws it now unless the frame still repeats
    // the presented one.
    void RecordBatch(const qV_DeviceTexture& texture);
    // Stops deferring: clears the screen the frame began with and draws every
    // pending record.
    void DrawPending();
    // Before device work outside the record: what is pending is drawn first,
    // and a back buffer left old by a skipped frame is drawn again when the
    // work is for the screen. recordable: the work leaves the frame's
    // picture what its record says (reading pixels).
    void PrepareImmediateWork(bool recordable, bool onScreen);
    void ScreenDrawnOutsideFrames();
    // Draws records [from, to) of a frame record through the stream.
    // With cull, only primitives that reach into it.
    void Replay(const qV_FrameRecord& frame, size_t from, size_t to, const qV_PixelRect* cull = nullptr);
    // Copies count vertices of record i's run into the stream.
    bool CopyToStream(const qV_FrameRecord& frame, size_t i, bool quads, const DeviceVertex* source,
                      size_t count, size_t& remaining);
    void SubmitPiece(const qV_FrameRecord& frame);
    // Ends the frame: nothing drawn when it repeats the presented one.
    void FinishFrame();
    // Draws the presented frame into the back buffer again (after a frame
    // that was not drawn, the back buffer may hold anything).
    void RestoreBackBuffer();
    void ResetFrames();
    // Partial redraw (qV_Render_ImplFrames.cpp).
    bool CreateKeptFramebuffer();
    void ReleaseKeptFramebuffer();
    // Clears and draws again, scissored, the rectangles damage found.
    void DrawDamaged();
    // Copies the rectangle (rows from the top) between the kept picture and
    // the window's back buffer, either way.
    void CopyKept(const qV_PixelRect& rect, bool toWindow);
    qV_PixelRect WholeScreen() const;
    // A texture is about to change or go.
    void OnTextureChange(const qV_DeviceTexture& texture);
    static void TextureChanged(const qV_DeviceTexture& texture);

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
    GLuint samplerClamp = 0, samplerWrap = 0, samplerPoint = 0;
    qV_GlShader shader;      // texture x vertex colour
    qV_GlShader plainShader; // texture alone, for opaque-white vertices
    const qV_GlShader* activeShader = &shader;
    std::shared_ptr<qV_GeneratedTexture_Impl> whiteTexture;
    std::shared_ptr<qV_GeneratedTexture_Impl> blackTexture;
    bool initialised = false;
    bool warnedBadIndices = false;
    // The mapped piece of the stream being written.
    DeviceVertex* streamBegin = nullptr;
    DeviceVertex* streamOut = nullptr;
    DeviceVertex* streamEnd = nullptr;
    bool batchOpaqueAlpha = true; // every vertex of the batch has alpha 1
    bool batchTinted = false;     // some vertex of the batch is not opaque white
    int deviceDrawCalls = 0;

    // The frame being drawn and the last one presented (swapped, so both
    // keep their storage); reused: no allocation per frame once warm.
    qV_FrameRecord frame;
    qV_FrameRecord shown;
    std::vector<PieceDraw> pieceDraws;
    std::vector<DeviceVertex> indexedVertices; // an index list's vertices, converted
    size_t replayed = 0;                       // records of frame already drawn
    bool inFrame = false;                      // between BeginFrame and EndFrame
    bool deferring = false;                    // frame repeats shown so far; nothing drawn yet
    bool frameRecordable = true;               // the frame's picture is its record alone
    bool frameTexturesChanged = false;
    bool shownValid = false;      // shown describes the presented picture
    bool shownReplayable = false; // and its textures are still as they were
    bool forceRedraw = true;
    bool frameUnchanged = false;
    bool backBufferStale = false; // a frame was skipped: the back buffer may be old
    bool warnedStaleRead = false;

    // Partial redraw.
    PartialMode partialWanted = PartialMode::Off;
    bool inPlace = false; // the back buffer keeps the presented picture
    GLuint keptFramebuffer = 0, keptColour = 0;
    // The kept framebuffer (kept) or the back buffer (in place) shows
    // shown's picture.
    bool holdsShown = false;
    bool partial = false; // this frame is kept whole until its end, for comparing
    qV_FrameDamage damage;
    size_t redrawnPixels = 0;
    bool lastFramePartial = false;

    // Clip state of the screen while a render target is active.
    std::vector<qV_Rect> savedClipStack;
    qV_Rect savedClip;
};

// ARGB with each channel clamped to 0..255 (alpha in the top byte).
uint32_t qV_PackColour(float r, float g, float b, float a);
