#include "engine/render/gl/qV_Render_Impl.h"

#include "engine/core/Log.h"
#include "engine/math/qV_Clamp.h"
#include "engine/math/qV_DrawParams.h"
#include "engine/math/qV_Whole.h"
#include "engine/render/gl/qV_GlSurface.h"
#include "engine/render/gl/qV_TextureKinds.h"
#include "engine/render/qV_ImageHelper.h"
#include "engine/render/qV_RenderFiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>

uint32_t qV_PackColour(float r, float g, float b, float a) {
    // Clamped rather than wrapped: a colour of 1.2 must not come out dark.
    auto channel = [](float v) {
        return static_cast<uint32_t>(std::clamp(qV_TruncateToInt<int>(v * 255.0f), 0, 255));
    };
    return (channel(a) << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

namespace {
// Every live renderer hears of texture changes. Never destroyed: a texture
// may still go during the program's exit.
std::vector<qV_Render_Impl*>& LiveRenderers() {
    static auto* live = new std::vector<qV_Render_Impl*>;
    return *live;
}
} // namespace

qV_Render_Impl::qV_Render_Impl() {
    LiveRenderers().push_back(this);
    qV_DeviceTexture::SetChangeObserver(&qV_Render_Impl::TextureChanged);
}

qV_Render_Impl::~qV_Render_Impl() {
    auto& live = LiveRenderers();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    if (initialised) ReleaseDeviceObjects();
}

void qV_Render_Impl::TextureChanged(const qV_DeviceTexture& texture) {
    for (qV_Render_Impl* render : LiveRenderers())
        render->OnTextureChange(texture);
}

void qV_Render_Impl::BindVertexLayout() {
    glBindBuffer(GL_ARRAY_BUFFER, stream.Id());
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(DeviceVertex), reinterpret_cast<void*>(0));
    // The ARGB word is B,G,R,A in memory; GL_BGRA swizzles it to RGBA.
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(DeviceVertex),
                          reinterpret_cast<void*>(offsetof(DeviceVertex, colour)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(DeviceVertex),
                          reinterpret_cast<void*>(offsetof(DeviceVertex, u)));
}

void qV_Render_Impl::SetStreamOptions(StreamMode mode, size_t bytes) {
    preferredMode = mode;
    streamBytes = bytes;
}

bool qV_Render_Impl::CreateStream(size_t bytes) {
    const bool ring =
        preferredMode == StreamMode::PersistentRing && qV_GlStreamBuffer::PersistentMappingAvailable();
    const StreamMode mode = ring ? StreamMode::PersistentRing : StreamMode::Orphan;
    if (!stream.Create(bytes, sizeof(DeviceVertex), mode)) return false;
    glBindVertexArray(vertexArray);
    BindVertexLayout();
    return true;
}

bool qV_Render_Impl::EnsureQuadIndices(size_t quads) {
    if (quadIndexBuffer && quads <= quadIndexCapacity) return true;
    // Grown rarely and by doubling; between growths it is never uploaded again.
    const size_t wanted = std::max({quads, quadIndexCapacity * 2, kInitialQuadIndices});
    const bool wide = wanted * 4 > 65536;
    std::vector<uint8_t> data(wanted * 6 * (wide ? 4 : 2));
    // (0, 1, 2) and (3, 2, 1): the same two triangles, in the same vertex
    // order, as the six-vertex quad, so pictures stay identical to the bit.
    for (size_t q = 0; q < wanted; ++q) {
        const uint32_t b = static_cast<uint32_t>(q * 4);
        const uint32_t six[6] = {b, b + 1, b + 2, b + 3, b + 2, b + 1};
        for (int i = 0; i < 6; ++i) {
            if (wide)
                std::memcpy(&data[(q * 6 + i) * 4], &six[i], 4);
            else {
                const auto narrow = static_cast<uint16_t>(six[i]);
                std::memcpy(&data[(q * 6 + i) * 2], &narrow, 2);
            }
        }
    }
    glBindVertexArray(vertexArray);
    qV_GlTakeError();
    if (!quadIndexBuffer) glGenBuffers(1, &quadIndexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size()), data.data(), GL_STATIC_DRAW);
    if (qV_GlTakeError() != GL_NO_ERROR) return false;
    quadIndexCapacity = wanted;
    quadIndexType = wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    return true;
}

bool qV_Render_Impl::CreateBuffers() {
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    if (!CreateStream(streamBytes)) {
        Log("Error. Could not create CreateVertexBuffer.");
        return false;
    }
    if (!EnsureQuadIndices(kInitialQuadIndices)) {
        Log("Error. Could not create CreateIndexBuffer.");
        return false;
    }
    return true;
}

void qV_Render_Impl::Init(float width, float height) {
    qV_Render::Init(width, height);
    if (initialised) ReleaseDeviceObjects();
    ResetFrames();
    if (!qV_GlDeviceAvailable()) return;
    if (!CreateBuffers()) return;
    if (!shader.Create(true) || !plainShader.Create(false)) return;
    activeShader = &shader;
    glGenSamplers(1, &samplerClamp);
    glGenSamplers(1, &samplerWrap);
    glGenSamplers(1, &samplerPoint);
    for (GLuint s : {samplerClamp, samplerWrap, samplerPoint}) {
        const GLint filter = (s == samplerPoint) ? GL_NEAREST : GL_LINEAR;
        const GLint address = (s == samplerWrap) ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, filter);
        glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, filter);
        glSamplerParameteri(s, GL_TEXTURE_WRAP_S, address);
        glSamplerParameteri(s, GL_TEXTURE_WRAP_T, address);
    }
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    ApplyBlend(0);
    const float white[3] = {1, 1, 1}, black[3] = {0, 0, 0};
    whiteTexture = std::make_shared<qV_GeneratedTexture_Impl>();
    blackTexture = std::make_shared<qV_GeneratedTexture_Impl>();
    if (!whiteTexture->Create(1, 1, white) || !blackTexture->Create(1, 1, black)) return;
    initialised = true;
    SettleDevice();
    inPlace = partialWanted == PartialMode::InPlace && qV_GlBackBufferPreserved();
    if (partialWanted == PartialMode::Kept) CreateKeptFramebuffer();
    damage.Resize(inPlace || keptFramebuffer ? static_cast<int>(std::floor(width)) : 0,
                  inPlace || keptFramebuffer ? static_cast<int>(std::floor(height)) : 0);
}

void qV_Render_Impl::SettleDevice() {
    // Mesa llvmpipe decides when a batch of work starts (a frame starts with
    // its clear) whether whole tiles may take its 8-bit fast paths, from the
    // framebuffer its last draw went to; before any draw it says no. The
    // first frame would then come out a colour step apart here and there
    // from the same frame drawn later, and partial redraws would keep those
    // pixels for good. A triangle of no area settles it.
    if (!OpenStream(3)) return;
    for (int i = 0; i < 3; ++i)
        *streamOut++ = {-8.0f, -8.0f, 0.0f, 0u, 0.0f, 0.0f};
    const GLint first = static_cast<GLint>(CloseStream());
    glBindVertexArray(vertexArray);
    UseShader(plainShader);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    ApplyClip(qV_Rect{0, 0, screenWidth, screenHeight}, false);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, whiteTexture->GetDeviceTexture(0)->Id());
    glDrawArrays(GL_TRIANGLES, first, 3);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void qV_Render_Impl::ReleaseDeviceObjects() {
    if (qV_GlDeviceAvailable()) {
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        if (quadIndexBuffer) glDeleteBuffers(1, &quadIndexBuffer);
        if (vertexArray) glDeleteVertexArrays(1, &vertexArray);
        for (GLuint* s : {&samplerClamp, &samplerWrap, &samplerPoint})
            if (*s) glDeleteSamplers(1, s);
    }
    ReleaseKeptFramebuffer();
    stream.Release();
    streamBegin = streamOut = streamEnd = nullptr;
    ResetFrames();
    quadIndexBuffer = vertexArray = 0;
    quadIndexCapacity = 0;
    samplerClamp = samplerWrap = samplerPoint = 0;
    shader.Release();
    plainShader.Release();
    activeShader = &shader;
    initialised = false;
}

void qV_Render_Impl::Shutdown() {
    targetTexture.reset();
    toTexture = false;
    if (initialised) ReleaseDeviceObjects();
    qV_Render::Shutdown();
}

void qV_Render_Impl::BindTarget() {
    qV_DeviceTexture* target = (toTexture && targetTexture) ? targetTexture->GetDeviceTexture(0) : nullptr;
    glBindFramebuffer(GL_FRAMEBUFFER, target ? target->Framebuffer() : 0);
}

void qV_Render_Impl::ApplyClip(const qV_Rect& rect, bool intoTarget) {
    const float X = std::floor(rect.x), Y = std::floor(rect.y);
    const float W = std::floor(rect.w), H = std::floor(rect.h);
    // GL counts window rows from the bottom. Render targets are drawn upside
    // down instead, so their row 0 is the top of the picture like any texture.
    float m[16] = {2 / W, 0, 0, 0, 0, -2 / H, 0, 0, 0, 0, 1, 0, -(2 * X + W) / W, (2 * Y + H) / H, 0, 1};
    if (intoTarget) {
        m[5] = -m[5];
        m[13] = -m[13];
        glViewport(static_cast<GLint>(X), static_cast<GLint>(Y), static_cast<GLsizei>(W),
                   static_cast<GLsizei>(H));
    } else {
        const float bottom = std::floor(screenHeight) - Y - H;
        glViewport(static_cast<GLint>(X), static_cast<GLint>(bottom), static_cast<GLsizei>(W),
                   static_cast<GLsizei>(H));
    }
    activeShader->SetProjection(m);
}

void qV_Render_Impl::UseShader(const qV_GlShader& program) {
    activeShader = &program;
    program.Use();
}

void qV_Render_Impl::ApplyBlend(int mode, bool premultiplied, bool opaque) {
    // Normal blending of opaque pixels gives the source exactly (colour and
    // the alpha of 1); skipping it spares the read of every covered pixel.
    const bool normal = mode != 2 && mode != 3 && mode != 4;
    if (normal && opaque) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    GLenum src = premultiplied ? GL_ONE : GL_SRC_ALPHA, dst = GL_ONE_MINUS_SRC_ALPHA;
    switch (mode) {
    case 2:
        dst = GL_ONE;
        break;
    case 3:
        src = GL_ZERO;
        dst = GL_ONE_MINUS_SRC_COLOR;
        break;
    case 4:
        src = GL_ZERO;
        dst = GL_SRC_COLOR;
        break;
    default:
        break;
    }
    glBlendFuncSeparate(src, dst, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

bool qV_Render_Impl::OpenStream(size_t count) {
    const size_t bytes = count * sizeof(DeviceVertex);
    size_t available = 0;
    // Callers ask for at most one piece of the stream (a frame's record is
    // replayed piece by piece).
    uint8_t* memory = stream.Map(bytes, available);
    if (!memory) {
        streamBegin = streamOut = streamEnd = nullptr;
        return false;
    }
    streamBegin = streamOut = reinterpret_cast<DeviceVertex*>(memory);
    streamEnd = streamBegin + available / sizeof(DeviceVertex);
    return true;
}

size_t qV_Render_Impl::CloseStream() {
    const size_t written = static_cast<size_t>(streamOut - streamBegin);
    streamBegin = streamOut = streamEnd = nullptr;
    return stream.Unmap(written * sizeof(DeviceVertex));
}

qV_DeviceVertex qV_Render_Impl::ToDevice(const qV_Vertex& v, bool premultiplied) {
    // A premultiplied texture needs the vertex colour premultiplied too, so
    // the draw alpha fades colour and coverage alike.
    const float k = premultiplied ? v.a : 1.0f;
    const uint32_t colour = qV_PackColour(v.r * k, v.g * k, v.b * k, v.a);
    if (colour < 0xFF000000u) batchOpaqueAlpha = false;
    if (colour != 0xFFFFFFFFu) batchTinted = true;
    return {v.x, v.y, 0.0f, colour, v.u, v.v};
}

void qV_Render_Impl::WriteVertices(const qV_Vertex* list, size_t count, size_t group, bool asQuads) {
    const bool premultiplied = batchTexture && batchTexture->premultipliedAlpha;
    count -= count % group;
    if (count == 0) return;
    const size_t at = frame.VertexCount();
    DeviceVertex* out = frame.Extend(count);
    for (size_t i = 0; i < count; ++i)
        out[i] = ToDevice(list[i], premultiplied);
    frame.AddRun(at, count, asQuads);
}

void qV_Render_Impl::StagePendingTriangles() {
    auto& list = vertices.vertices;
    if (list.empty()) return;
    WriteVertices(list.data(), list.size(), 3, false);
    list.clear(); // the wrap flag stays with the batch
}

void qV_Render_Impl::AppendQuad(const qV_Vertex (&corners)[4]) {
    AppendQuads(corners, 1);
}

void qV_Render_Impl::AppendQuads(const qV_Vertex* corners, size_t quads) {
    if (!initialised) {
        for (size_t q = 0; q < quads; ++q)
            qV_Render::AppendQuad(*reinterpret_cast<const qV_Vertex(*)[4]>(corners + q * 4));
        return;
    }
    StagePendingTriangles();
    const bool premultiplied = batchTexture && batchTexture->premultipliedAlpha;
    const size_t at = frame.VertexCount();
    DeviceVertex* out = frame.Extend(quads * 4);
    for (size_t q = 0; q < quads; ++q, corners += 4) {
        // All four corners share one colour: packed once, with the first corner.
        const DeviceVertex first = ToDevice(corners[0], premultiplied);
        *out++ = first;
        for (int i = 1; i < 4; ++i) {
            const qV_Vertex& v = corners[i];
            *out++ = {v.x, v.y, 0.0f, first.colour, v.u, v.v};
        }
    }
    frame.AddRun(at, quads * 4, true);
}

void qV_Render_Impl::ClearBatch() {
    // Vertices of a batch that was not recorded (nothing drawable) go.
    frame.DropOpenBatch();
    batchOpaqueAlpha = true;
    batchTinted = false;
    qV_Render::ClearBatch();
}

bool qV_Render_Impl::BatchDrawable() const {
    return initialised && (drawing || toTexture) && batchTexture &&
           batchTexture->GetDeviceTexture(batchFrame) && std::floor(clip.w) > 0 && std::floor(clip.h) > 0;
}

qV_DrawState qV_Render_Impl::BatchState(const qV_DeviceTexture& texture) const {
    qV_DrawState state;
    state.textureSerial = texture.Serial();
    state.textureVersion = texture.Version();
    state.clip = clip;
    const qV_DeviceTexture* target =
        (toTexture && targetTexture) ? targetTexture->GetDeviceTexture(0) : nullptr;
    state.framebuffer = target ? target->Framebuffer() : 0;
    state.blend = batchBlend;
    state.premultiplied = batchTexture->premultipliedAlpha;
    state.opaque = batchOpaqueAlpha && texture.IsOpaque();
    state.wrap = vertices.wrap;
    state.tinted = batchTinted;
    return state;
}

void qV_Render_Impl::ApplyState(const qV_DrawState& state, const qV_DeviceTexture& texture) {
    glBindVertexArray(vertexArray);
    UseShader(state.tinted ? shader : plainShader);
    glBindFramebuffer(GL_FRAMEBUFFER, state.framebuffer);
    ApplyClip(state.clip, state.framebuffer != 0);
    glActiveTexture(GL_TEXTURE0);
    glBindSampler(0, state.wrap ? samplerWrap : samplerClamp);
    glBindTexture(GL_TEXTURE_2D, texture.Id());
    ApplyBlend(state.blend, state.premultiplied, state.opaque);
}

void qV_Render_Impl::RecordIndexedBatch(const qV_DeviceTexture& texture) {
    const auto& list = vertices.vertices;
    const auto& idx = indices.indices;
    // Indices come from resource files; one naming a vertex that is not
    // there would read past the list.
    const bool valid = std::all_of(idx.begin(), idx.end(), [&](uint16_t i) { return i < list.size(); });
    if (!valid) {
        if (!warnedBadIndices) Log("Error. Indexed draw refers to missing vertices; skipped.");
        warnedBadIndices = true;
        return;
    }
    // Laid out triangle by triangle, the list becomes a plain triangle run,
    // recorded and compared like any other batch: a frame of still grids or
    // particles is not drawn again. Each vertex is converted once.
    const bool premultiplied = batchTexture->premultipliedAlpha;
    indexedVertices.resize(list.size());
    for (size_t i = 0; i < list.size(); ++i)
        indexedVertices[i] = ToDevice(list[i], premultiplied);
    const size_t count = idx.size() / 3 * 3;
    if (count == 0) return;
    const size_t at = frame.VertexCount();
    DeviceVertex* out = frame.Extend(count);
    for (size_t k = 0; k < count; ++k)
        out[k] = indexedVertices[idx[k]];
    frame.AddRun(at, count, false);
    RecordBatch(texture);
}

void qV_Render_Impl::DrawBatch() {
    if (!BatchDrawable()) return;
    qV_DeviceTexture* texture = batchTexture->GetDeviceTexture(batchFrame);
    if (!indices.indices.empty()) {
        RecordIndexedBatch(*texture);
        return;
    }
    StagePendingTriangles();
    RecordBatch(*texture);
}

void qV_Render_Impl::DrawFullScreen(const std::shared_ptr<qV_Texture>& texture, int blendmode, float alpha) {
    const qV_Rect rect = texture->GetFrameRect(0);
    if (rect.w <= 0 || rect.h <= 0) return;
    qV_DrawParams params;
    params.blendmode = blendmode;
    params.alpha = alpha;
    params.matrix = qV_Matrix::Translation(-(rect.x + rect.w / 2), -(rect.y + rect.h / 2)) *
                    qV_Matrix::Scale(screenWidth / rect.w, screenHeight / rect.h) *
                    qV_Matrix::Translation(screenWidth / 2, screenHeight / 2);
    DrawTexture(texture, params);
}

void qV_Render_Impl::DrawBrightnessOverlay() {
    if (brightness == 1.0f) return;
    BeginDraw();
    if (brightness > 1.0f)
        DrawFullScreen(whiteTexture, 2, (brightness - 1.0f) * 0.15f * 2.0f);
    else
        DrawFullScreen(blackTexture, 0, 1.0f - brightness);
    EndDraw();
}

void qV_Render_Impl::EndFrame() {
    if (initialised) {
        DrawBrightnessOverlay();
        if (cursorDrawer) cursorDrawer(*this);
    }
    qV_Render::EndFrame();
    FinishFrame();
    // Hand the frame to the driver now: a swap of an offscreen surface does
    // not, and a software driver would then pile up frames of drawing and
    // rasterise them all at once, one frame in a hundred taking a second.
    // A frame that only cleared piles nothing up (the next clear replaces it).
    if (initialised && deviceDrawCalls > 0) glFlush();
}

bool qV_Render_Impl::BeginRenderTarget(int w, int h) {
    // The batch collected so far belongs to the current target, under its
    // projection; once toTexture is set it would land in the new one.
    Flush();
    PrepareImmediateWork(false, false);
    // The screen's clip rectangles do not apply inside the target; they come
    // back when the target ends.
    if (!toTexture) {
        savedClipStack = std::move(clipStack);
        savedClip = clip;
    }
    clipStack.clear();
    qV_Render::BeginRenderTarget(w, h);
    targetTexture.reset();
    auto target = std::make_shared<qV_RenderTargetTexture_Impl>();
    if (!initialised || !target->Create(w, h, nullptr)) {
        EndRenderTarget();
        targetTexture.reset();
        return false;
    }
    targetTexture = target;
    clip = ComputeClip();
    BindTarget();
    glViewport(0, 0, target->GetDeviceTexture(0)->Width(), target->GetDeviceTexture(0)->Height());
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    return true;
}

std::shared_ptr<qV_Texture> qV_Render_Impl::EndRenderTarget() {
    const bool wasTarget = toTexture;
    auto result = qV_Render::EndRenderTarget();
    if (wasTarget) {
        clipStack = std::move(savedClipStack);
        savedClipStack.clear();
        clip = savedClip;
    }
    if (initialised) BindTarget();
    return result;
}

void qV_Render_Impl::DrawLine(float x1, float y1, float x2, float y2, qV_Color colour,
                              const qV_DrawParams& params) {
    Flush();
    if (!initialised || !(drawing || toTexture) || std::floor(clip.w) <= 0 || std::floor(clip.h) <= 0) return;
    PrepareImmediateWork(false, !toTexture);
    qV_Vertex line[2];
    params.matrix.TransformPoint(x1, y1, line[0].x, line[0].y);
    params.matrix.TransformPoint(x2, y2, line[1].x, line[1].y);
    for (qV_Vertex& v : line) {
        v.r = colour.r;
        v.g = colour.g;
        v.b = colour.b;
        v.a = qV_Clamp01(params.alpha);
    }
    if (!OpenStream(2)) return;
    for (const qV_Vertex& v : line)
        *streamOut++ = {v.x, v.y, 0.0f, qV_PackColour(v.r, v.g, v.b, v.a), v.u, v.v};
    const GLint first = static_cast<GLint>(CloseStream());
    glBindVertexArray(vertexArray);
    UseShader(shader);
    BindTarget();
    ApplyClip(clip, toTexture);
    glActiveTexture(GL_TEXTURE0);
    glBindSampler(0, samplerPoint);
    glBindTexture(GL_TEXTURE_2D, whiteTexture->GetDeviceTexture(0)->Id());
    ApplyBlend(params.blendmode);
    glDrawArrays(GL_LINE_STRIP, first, 2);
    ++deviceDrawCalls;
    glBindTexture(GL_TEXTURE_2D, 0);
}

std::shared_ptr<qV_Texture> qV_Render_Impl::BlurTexture(const std::shared_ptr<qV_Texture>& texture, int w,
                                                        int h, float radius) {
    if (!texture) return nullptr;
    const qV_Rect frame = texture->GetFrameRect(0);
    const float tw = frame.w, th = frame.h;
    if (tw <= 0 || th <= 0) return nullptr;
    float W = w ? static_cast<float>(w) : tw;
    const float H = h ? static_cast<float>(h) : th;
    if (qV_TruncateToInt<int>(W) % 2 != 0) W += 1;
    const int targetW = qV_TruncateToInt<int>(W), targetH = qV_TruncateToInt<int>(H);

    if (!BeginRenderTarget(targetW, targetH)) return nullptr;
    qV_DrawParams fill;
    fill.matrix = qV_Matrix::Scale(W / tw, H / th) * qV_Matrix::Translation(W / 2, H / 2);
    DrawTexture(texture, fill);
    std::shared_ptr<qV_Texture> pass1 = EndRenderTarget();
    if (!pass1) return nullptr;
    // Drawn over transparent black, a target holds colour already
    // multiplied by alpha; blending it as straight colour again would
    // darken every soft edge.
    pass1->premultipliedAlpha = true;

    if (!BeginRenderTarget(targetW, targetH)) return nullptr;
    const float r = radius;
    const struct {
        float ox, oy, alpha;
    } taps[] = {{0, 0, 1.0f},  {-r, -r, 0.2f}, {r, -r, 0.2f}, {-r, r, 0.2f}, {r, r, 0.2f},
                {-r, 0, 0.1f}, {r, 0, 0.1f},   {0, -r, 0.1f}, {0, r, 0.1f}};
    for (const auto& tap : taps) {
        qV_DrawParams p;
        p.alpha = tap.alpha;
        p.matrix = qV_Matrix::Translation(W / 2 + tap.ox, H / 2 + tap.oy);
        DrawTexture(pass1, p);
    }
    std::shared_ptr<qV_Texture> blurred = EndRenderTarget();
    if (blurred) blurred->premultipliedAlpha = true;
    return blurred;
}

void qV_Render_Impl::Screenshot(const std::string& path) {
    if (!initialised) return;
    const int w = static_cast<int>(screenWidth), h = static_cast<int>(screenHeight);
    if (!BeginRenderTarget(w, h)) return;
    if (sceneDrawer) sceneDrawer(*this);
    std::shared_ptr<qV_Texture> shot = EndRenderTarget();
    qV_DeviceTexture* device = shot ? shot->GetDeviceTexture(0) : nullptr;
    std::vector<uint8_t> full;
    if (!device || !device->ReadPixels(full)) {
        Log("Error: could not read the screenshot back");
        return;
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        std::memcpy(&pixels[static_cast<size_t>(y) * w * 4],
                    &full[static_cast<size_t>(y) * device->Width() * 4], static_cast<size_t>(w) * 4);
    std::vector<uint8_t> jpeg;
    if (!qV_ImageHelper::EncodeJPEG(pixels.data(), w, h, jpeg) || !qV_RenderFiles::Write(path + ".jpg", jpeg))
        Log("Error: could not write the screenshot %s.jpg", path.c_str());
}

bool qV_Render_Impl::ReadBackBuffer(std::vector<uint8_t>& pixels, int& width, int& height) const {
    width = static_cast<int>(screenWidth);
    height = static_cast<int>(screenHeight);
    pixels.clear();
    if (!qV_GlDeviceAvailable() || width <= 0 || height <= 0) return false;
    // Reading may first have to finish the picture (pending records, or a
    // frame that was not drawn); what the renderer shows does not change.
    const_cast<qV_Render_Impl*>(this)->PrepareImmediateWork(true, true);
    std::vector<uint8_t> bottomUp(static_cast<size_t>(width) * height * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, bottomUp.data());
    if (qV_GlTakeError() != GL_NO_ERROR) return false;
    const size_t row = static_cast<size_t>(width) * 4;
    pixels.resize(bottomUp.size());
    for (int y = 0; y < height; ++y)
        std::memcpy(&pixels[y * row], &bottomUp[(static_cast<size_t>(height) - 1 - y) * row], row);
    return true;
}
