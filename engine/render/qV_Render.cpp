/*
 * Implements the device-independent batching: draw calls append vertices to one shared list under
 * a batch state of texture, frame, blend, grayscale and blur. SetBatchState flushes whenever that
 * state changes, and ChangeClip flushes when the clip rectangle changes. Flush sets the shader
 * mode, hands a batch that has a texture and contents to the virtual DrawBatch, counts it and
 * clears the batch. Here ReadBackBuffer always fails, so SaveBackBuffer writes a file only for a
 * renderer that overrides it.
 */
#include "engine/render/qV_Render.h"

#include "engine/core/Log.h"
#include "engine/math/qV_Clamp.h"
#include "engine/math/qV_DrawParams.h"
#include "engine/render/qV_ImageHelper.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {
// One draw call counter for the whole process, shared by every qV_Render and reset by each
// BeginFrame.
int g_drawCalls = 0;
}

void qV_VertexList::Add(const qV_Vertex& vertex) {
    qV_Vertex v = vertex;
    v.a = qV_Clamp01(v.a);
    // Checked on the stored copy. One coordinate beyond magnitude 1 turns on repeating textures
    // for the whole list, and only Clear turns it off.
    if (std::fabs(v.u) > 1.0f || std::fabs(v.v) > 1.0f) wrap = true;
    vertices.push_back(v);
}

qV_Render::qV_Render() {
    vertices.vertices.reserve(kInitialVertexReserve);
}
qV_Render::~qV_Render() = default;

int qV_Render::GetNumDrawCalls() {
    return g_drawCalls;
}

void qV_Render::Init(float width, float height) {
    screenWidth = width;
    screenHeight = height;
    drawing = false;
    toTexture = false;
    // The clip is rebuilt for the new screen size; the clip stack is kept.
    clip = ComputeClip();
}

void qV_Render::Shutdown() {
    ClearBatch();
}

void qV_Render::BeginFrame() {
    g_drawCalls = 0;
    drawnQuads = drawnTriangles = 0;
}

void qV_Render::EndFrame() {
    // A frame that left rectangles pushed must not clip the next one.
    clipStack.clear();
    clip = ComputeClip();
}

void qV_Render::BeginDraw() {
    drawing = true;
}

void qV_Render::EndDraw() {
    Flush();
    drawing = false;
}

// This base version ignores the size and makes no target; it flushes what was batched before and
// reports success.
bool qV_Render::BeginRenderTarget(int, int) {
    toTexture = true;
    Flush();
    return true;
}

// Flushes what was drawn for the target and returns targetTexture, which this class never sets.
std::shared_ptr<qV_Texture> qV_Render::EndRenderTarget() {
    Flush();
    toTexture = false;
    ClearBatch();
    return targetTexture;
}

qV_Rect qV_Render::ComputeClip() const {
    qV_Rect c{0, 0, screenWidth, screenHeight};
    if (toTexture && targetTexture) c = {0, 0, targetTexture->GetWidth(), targetTexture->GetHeight()};
    for (const qV_Rect& r : clipStack) {
        const float x = std::max(r.x, c.x);
        const float y = std::max(r.y, c.y);
        // Each stacked rectangle narrows the clip by intersection, and disjoint ones give a zero
        // size, never a negative one. Screen 800 x 600 with (700, 500, 200, 200) gives (700, 500,
        // 100, 100).
        const float w = std::min(r.x + r.w, c.x + c.w) - x;
        const float h = std::min(r.y + r.h, c.y + c.h) - y;
        c = {x, y, std::max(w, 0.0f), std::max(h, 0.0f)};
    }
    return c;
}

void qV_Render::ChangeClip(const qV_Rect& next) {
    // An unchanged clip keeps the batch open; otherwise the pending triangles are drawn under the
    // old clip first.
    if (next == clip) return;
    Flush();
    clip = next;
}

bool qV_Render::PushClipRect(float x, float y, float w, float h) {
    // Only an exact zero side is refused; negative sizes are pushed.
    if (w == 0 || h == 0) return false;
    clipStack.push_back({x, y, w, h});
    ChangeClip(ComputeClip());
    return true;
}

void qV_Render::PopClipRect() {
    if (clipStack.empty()) return;
    clipStack.pop_back();
    ChangeClip(ComputeClip());
}

void qV_Render::SetBatchState(const std::shared_ptr<qV_Texture>& texture, const qV_DrawParams& state) {
    // The same texture and frame as the batch's name the same device texture:
    // the common case (sprites of one picture) asks the texture nothing.
    const bool continues =
        batchTexture && texture &&
        ((texture == batchTexture && state.frame == batchFrame) ||
         texture->GetDeviceTexture(state.frame) == batchTexture->GetDeviceTexture(batchFrame)) &&
        state.blur == batchBlur && state.blendmode == batchBlend && state.grayscale == batchGrayscale &&
        indices.indices.empty();
    // A batch continues only when both textures exist and give the same device texture, blur,
    // blend and grayscale match, and no indices are pending.
    if (continues) return;
    // Flushing before the fields are overwritten draws the old batch with its own state.
    Flush();
    batchTexture = texture;
    batchFrame = state.frame;
    batchBlend = state.blendmode;
    batchGrayscale = state.grayscale;
    batchBlur = state.blur;
}

void qV_Render::Flush() {
    // Blur wins over grayscale: mode 1 for any blur, 2 for grayscale without blur, else 0. The
    // mode is set even when nothing is submitted.
    SetShaderMode(batchBlur > 0 ? 1 : batchGrayscale != 0 ? 2 : 0);
    // Nothing is submitted without a texture, so vertices collected under a null texture are
    // dropped by ClearBatch.
    if (batchTexture && (vertices.Size() > 0 || batchQuads > 0)) {
        DrawBatch();
        ++g_drawCalls;
    }
    ClearBatch();
}

void qV_Render::ClearBatch() {
    batchTexture.reset();
    vertices.Clear();
    indices.indices.clear();
    batchQuads = 0;
}

void qV_Render::AppendQuad(const qV_Vertex (&c)[4]) {
    // Six vertices per quad: triangle (0, 1, 2), then (3, 2, 1).
    for (int i : {0, 1, 2, 3, 2, 1})
        vertices.vertices.push_back(c[i]);
}

void qV_Render::AppendQuads(const qV_Vertex* corners, size_t quads) {
    for (size_t q = 0; q < quads; ++q)
        AppendQuad(*reinterpret_cast<const qV_Vertex(*)[4]>(corners + q * 4));
}

void qV_Render::DrawQuads(const std::shared_ptr<qV_Texture>& texture, const qV_Vertex* corners, size_t quads,
                          const qV_DrawParams& state) {
    if (quads == 0 || !texture) return;
    SetBatchState(texture, state);
    // The scan stops once wrap is set, since one coordinate outside the range is enough.
    for (size_t i = 0; i < quads * 4 && !vertices.wrap; ++i)
        if (std::fabs(corners[i].u) > 1.0f || std::fabs(corners[i].v) > 1.0f) vertices.wrap = true;
    // Counted for the batch only; DrawQuads does not add to drawnQuads.
    batchQuads += quads;
    AppendQuads(corners, quads);
}

void qV_Render::DrawVertices(const std::shared_ptr<qV_Texture>& texture, const qV_VertexList& list,
                             const qV_DrawParams& state) {
    SetBatchState(texture, state);
    vertices.vertices.insert(vertices.vertices.end(), list.vertices.begin(), list.vertices.end());
    if (list.wrap) vertices.wrap = true;
    // Only whole triangles are counted, so 7 vertices count 2.
    drawnTriangles += static_cast<int>(list.vertices.size() / 3);
}

void qV_Render::DrawIndexed(const std::shared_ptr<qV_Texture>& texture, const qV_VertexList& list,
                            const qV_IndexList& indexList, const qV_DrawParams& state) {
    // Flushing first leaves the index list empty, so these indices refer to this list alone; the
    // now non-empty index list also keeps later draws out of this batch.
    Flush();
    SetBatchState(texture, state);
    // After the flush the vertex list is empty, so base is 0 and the indices are stored unchanged.
    const auto base = static_cast<uint16_t>(vertices.Size());
    for (uint16_t i : indexList.indices)
        indices.indices.push_back(static_cast<uint16_t>(i + base));
    vertices.vertices.insert(vertices.vertices.end(), list.vertices.begin(), list.vertices.end());
    if (list.wrap) vertices.wrap = true;
    drawnTriangles += static_cast<int>(indexList.indices.size() / 3);
}

void qV_Render::DrawTexture(const std::shared_ptr<qV_Texture>& texture, const qV_DrawParams& params) {
    // Transparent calls return before SetBatchState, so they never break a batch.
    if (params.alpha <= 0 || !texture) return;
    SetBatchState(texture, params);
    const qV_Rect rect = texture->GetFrameRect(params.frame);
    const qV_Rect uv = texture->GetUVRect(params.frame);
    const float left = rect.x + params.drawoff_x, top = rect.y + params.drawoff_y;
    const float right = left + rect.w, bottom = top + rect.h;
    const qV_Matrix& m = params.matrix;
    const float u0 = uv.x, u1 = uv.x + uv.w, v0 = uv.y, v1 = uv.y + uv.h;
    const float alpha = qV_Clamp01(params.alpha);
    qV_Vertex c[4];
    // Corners in the order left-top, right-top, left-bottom, right-bottom, as AppendQuad expects;
    // positions go through the matrix, while u and v come straight from the UV rectangle.
    const float xs[4] = {left, right, left, right}, ys[4] = {top, top, bottom, bottom};
    const float us[4] = {u0, u1, u0, u1}, vs[4] = {v0, v0, v1, v1};
    for (int i = 0; i < 4; ++i) {
        m.TransformPoint(xs[i], ys[i], c[i].x, c[i].y);
        c[i].u = us[i];
        c[i].v = vs[i];
        c[i].r = params.color_r;
        c[i].g = params.color_g;
        c[i].b = params.color_b;
        c[i].a = alpha;
    }
    // Repeating textures are switched on for the batch when any UV edge lies beyond magnitude 1.
    if (std::fabs(u0) > 1.0f || std::fabs(u1) > 1.0f || std::fabs(v0) > 1.0f || std::fabs(v1) > 1.0f)
        vertices.wrap = true;
    ++batchQuads;
    ++drawnQuads;
    AppendQuad(c);
}

// Always fails here, leaving empty pixels and zero sizes.
bool qV_Render::ReadBackBuffer(std::vector<uint8_t>& pixels, int& width, int& height) const {
    // Only a device back end can read its picture.
    pixels.clear();
    width = height = 0;
    return false;
}

bool qV_Render::SaveBackBuffer(const std::string& path) const {
    std::vector<uint8_t> pixels;
    int w = 0, h = 0;
    if (!ReadBackBuffer(pixels, w, h)) {
        Log("Error: could not read the back buffer for %s", path.c_str());
        return false;
    }
    std::string lower = path;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    // The match is case-insensitive, so "SHOT.PNG" writes a PNG; every other name, including one
    // without an extension, is written as JPEG.
    const bool png = lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".png") == 0;
    const bool ok = png ? qV_ImageHelper::WritePNG(pixels.data(), w, h, path)
                        : qV_ImageHelper::WriteJPEG(pixels.data(), w, h, path);
    if (!ok) Log("Error: could not write the screenshot %s", path.c_str());
    return ok;
}
