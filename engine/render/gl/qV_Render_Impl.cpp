#include "engine/render/gl/qV_Render_Impl.h"

#include "engine/core/Log.h"
#include "engine/math/qV_DrawParams.h"
#include "engine/render/gl/qV_TextureKinds.h"
#include "engine/render/qV_ImageHelper.h"
#include "engine/render/qV_RenderFiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>

uint32_t qV_PackColour(float r, float g, float b, float a) {
    // Clamped rather than wrapped: a colour of 1.2 must not come out dark.
    auto channel = [](float v) {
        return static_cast<uint32_t>(std::clamp(static_cast<int>(v * 255.0f), 0, 255));
    };
    return (channel(a) << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

qV_Render_Impl::qV_Render_Impl() = default;

qV_Render_Impl::~qV_Render_Impl() {
    if (initialised) ReleaseDeviceObjects();
}

void qV_Render_Impl::BindVertexLayout() {
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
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

bool qV_Render_Impl::EnsureCapacity(GLuint& buffer, GLenum target, size_t& capacity, size_t bytes) {
    if (buffer != 0 && capacity >= bytes) {
        glBindBuffer(target, buffer);
        return true;
    }
    const size_t wanted = std::max(capacity, bytes);
    if (buffer) glDeleteBuffers(1, &buffer);
    qV_GlTakeError();
    glGenBuffers(1, &buffer);
    glBindBuffer(target, buffer);
    glBufferData(target, static_cast<GLsizeiptr>(wanted), nullptr, GL_DYNAMIC_DRAW);
    if (qV_GlTakeError() != GL_NO_ERROR) {
        glDeleteBuffers(1, &buffer);
        buffer = 0;
        return false;
    }
    capacity = wanted;
    if (target == GL_ARRAY_BUFFER) BindVertexLayout();
    return true;
}

bool qV_Render_Impl::CreateBuffers() {
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    if (!EnsureCapacity(vertexBuffer, GL_ARRAY_BUFFER, vertexCapacity, 0)) {
        Log("Error. Could not create CreateVertexBuffer.");
        return false;
    }
    if (!EnsureCapacity(indexBuffer, GL_ELEMENT_ARRAY_BUFFER, indexCapacity, 0)) {
        Log("Error. Could not create CreateIndexBuffer.");
        return false;
    }
    return true;
}

void qV_Render_Impl::Init(float width, float height) {
    qV_Render::Init(width, height);
    if (initialised) ReleaseDeviceObjects();
    if (!qV_GlDeviceAvailable()) return;
    if (!CreateBuffers()) return;
    if (!shader.Create()) return;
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
}

void qV_Render_Impl::ReleaseDeviceObjects() {
    if (qV_GlDeviceAvailable()) {
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        if (vertexBuffer) glDeleteBuffers(1, &vertexBuffer);
        if (indexBuffer) glDeleteBuffers(1, &indexBuffer);
        if (vertexArray) glDeleteVertexArrays(1, &vertexArray);
        for (GLuint* s : {&samplerClamp, &samplerWrap, &samplerPoint})
            if (*s) glDeleteSamplers(1, s);
    }
    vertexBuffer = indexBuffer = vertexArray = 0;
    samplerClamp = samplerWrap = samplerPoint = 0;
    shader.Release();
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

void qV_Render_Impl::ApplyClip() {
    const float X = std::floor(clip.x), Y = std::floor(clip.y);
    const float W = std::floor(clip.w), H = std::floor(clip.h);
    // GL counts window rows from the bottom. Render targets are drawn upside
    // down instead, so their row 0 is the top of the picture like any texture.
    float m[16] = {2 / W, 0, 0, 0, 0, -2 / H, 0, 0, 0, 0, 1, 0, -(2 * X + W) / W, (2 * Y + H) / H, 0, 1};
    if (toTexture) {
        m[5] = -m[5];
        m[13] = -m[13];
        glViewport(static_cast<GLint>(X), static_cast<GLint>(Y), static_cast<GLsizei>(W),
                   static_cast<GLsizei>(H));
    } else {
        const float bottom = std::floor(screenHeight) - Y - H;
        glViewport(static_cast<GLint>(X), static_cast<GLint>(bottom), static_cast<GLsizei>(W),
                   static_cast<GLsizei>(H));
    }
    shader.SetProjection(m);
}

void qV_Render_Impl::ApplyBlend(int mode, bool premultiplied) {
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

bool qV_Render_Impl::UploadVertices(const qV_Vertex* list, size_t count, bool premultiplied) {
    const size_t bytes = count * sizeof(DeviceVertex);
    if (!EnsureCapacity(vertexBuffer, GL_ARRAY_BUFFER, vertexCapacity, bytes)) return false;
    staging.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const qV_Vertex& v = list[i];
        // A premultiplied texture needs the vertex colour premultiplied too,
        // so the draw alpha fades colour and coverage alike.
        const float k = premultiplied ? v.a : 1.0f;
        staging[i] = {v.x, v.y, 0.0f, qV_PackColour(v.r * k, v.g * k, v.b * k, v.a), v.u, v.v};
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), staging.data());
    return true;
}

void qV_Render_Impl::DrawBatch() {
    if (!initialised || !(drawing || toTexture) || !batchTexture) return;
    qV_DeviceTexture* texture = batchTexture->GetDeviceTexture(batchFrame);
    if (!texture || std::floor(clip.w) <= 0 || std::floor(clip.h) <= 0) return;
    const auto& list = vertices.vertices;
    const auto& idx = indices.indices;
    if (!idx.empty()) {
        // Indices come from resource files; one naming a vertex that is not
        // there would make the device read past the buffer.
        const bool valid = std::all_of(idx.begin(), idx.end(), [&](uint16_t i) { return i < list.size(); });
        if (!valid) {
            if (!warnedBadIndices) Log("Error. Indexed draw refers to missing vertices; skipped.");
            warnedBadIndices = true;
            return;
        }
    }
    glBindVertexArray(vertexArray);
    shader.Use();
    BindTarget();
    const bool premultiplied = batchTexture->premultipliedAlpha;
    if (!UploadVertices(list.data(), list.size(), premultiplied)) return;
    ApplyClip();
    glActiveTexture(GL_TEXTURE0);
    glBindSampler(0, vertices.wrap ? samplerWrap : samplerClamp);
    glBindTexture(GL_TEXTURE_2D, texture->Id());
    ApplyBlend(batchBlend, premultiplied);
    if (!idx.empty()) {
        const size_t bytes = idx.size() * sizeof(uint16_t);
        if (EnsureCapacity(indexBuffer, GL_ELEMENT_ARRAY_BUFFER, indexCapacity, bytes)) {
            glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), idx.data());
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(idx.size() / 3 * 3), GL_UNSIGNED_SHORT,
                           nullptr);
        }
    } else {
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(list.size() / 3 * 3));
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

void qV_Render_Impl::BeginFrame() {
    qV_Render::BeginFrame();
    if (!initialised) return;
    BindTarget();
    glViewport(0, 0, static_cast<GLsizei>(screenWidth), static_cast<GLsizei>(screenHeight));
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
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
    // Hand the frame to the driver now: a swap of an offscreen surface does
    // not, and a software driver would then pile up frames of drawing and
    // rasterise them all at once, one frame in a hundred taking a second.
    if (initialised) glFlush();
}

bool qV_Render_Impl::BeginRenderTarget(int w, int h) {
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
    qV_Vertex line[2];
    params.matrix.TransformPoint(x1, y1, line[0].x, line[0].y);
    params.matrix.TransformPoint(x2, y2, line[1].x, line[1].y);
    for (qV_Vertex& v : line) {
        v.r = colour.r;
        v.g = colour.g;
        v.b = colour.b;
        v.a = std::clamp(params.alpha, 0.0f, 1.0f);
    }
    glBindVertexArray(vertexArray);
    shader.Use();
    BindTarget();
    if (!UploadVertices(line, 2)) return;
    ApplyClip();
    glActiveTexture(GL_TEXTURE0);
    glBindSampler(0, samplerPoint);
    glBindTexture(GL_TEXTURE_2D, whiteTexture->GetDeviceTexture(0)->Id());
    ApplyBlend(params.blendmode);
    glDrawArrays(GL_LINE_STRIP, 0, 2);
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
    if (static_cast<int>(W) % 2 != 0) W += 1;

    if (!BeginRenderTarget(static_cast<int>(W), static_cast<int>(H))) return nullptr;
    qV_DrawParams fill;
    fill.matrix = qV_Matrix::Scale(W / tw, H / th) * qV_Matrix::Translation(W / 2, H / 2);
    DrawTexture(texture, fill);
    std::shared_ptr<qV_Texture> pass1 = EndRenderTarget();
    if (!pass1) return nullptr;

    if (!BeginRenderTarget(static_cast<int>(W), static_cast<int>(H))) return nullptr;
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
    return EndRenderTarget();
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
