/*
 * Animates a textured triangle mesh by keyframes and draws it. InitRes loads the shared mesh
 * resource once, copies its frames into the grid, and keeps only the triangle indices that every
 * frame can serve. Update advances the frame clock and fires the end trigger when a non-looping
 * run ends. RecomputeVertices turns the current frame and the time left into the vertices to draw,
 * eased toward the next frame while playing. DrawSelf maps those vertices into screen space and
 * the texture's frame rectangle, then sends them as separate triangles.
 */
#include "engine/scene/qV_Grid.h"
#include "engine/scene/qV_Registries.h"

#include "engine/core/qV_Engine.h"
#include "engine/core/qV_FrameTime.h"
#include "engine/render/qV_ResHub.h"
#include "engine/scene/qV_FieldTable.h"
#include "engine/scene/qV_KeyTrack.h"
#include "engine/scene/qV_SceneCallbacks.h"
#include "engine/scene/qV_SceneCensus.h"

#include <algorithm>
#include <cstdint>

qV_Grid::qV_Grid() = default;
qV_Grid::~qV_Grid() = default;

// --- properties ------------------------------------------------------------------

// playing comes after endtrig: starting calls the handler given with it.
std::span<const qV_Field<qV_Grid>> qV_Grid::Fields() {
    // SetParams and GetParams walk this array in order, and PropertyDocs builds its docs from the
    // same array.
    static const qV_Field<qV_Grid> kFields[] = {
        qV_SetterField<qV_Grid>(
            "frame", [](const qV_Grid& g) -> int32_t { return g.ClampedFrame(); },
            [](qV_Grid& g, int32_t frame) {
                // Clamped to the frames loaded, so with 5 frames a request for 9 gives 4; with no
                // frames it gives 0.
                g.currentFrame = g.frames.empty() ? 0 : std::clamp(frame, 0, g.GetFrameCount() - 1);
            },
            "The grid frame shown."),
        qV_PlainField<qV_Grid>(
            "endtrig", [](qV_Grid & g) -> auto& { return g.endtrig; },
            "Called when the frames have played to the end."),
        qV_SetterField<qV_Grid>(
            "playing", [](const qV_Grid& g) { return g.playing; },
            [](qV_Grid& g, bool play) {
                // Turning play on always restarts from frame 0 with the current endtrig; turning
                // it off only clears the flag, and SetParams then recomputes the vertices.
                if (play)
                    g.Play(g.endtrig);
                else
                    g.playing = false;
            },
            "Whether the grid's frames play."),
    };
    return kFields;
}

void qV_Grid::SetParams(const qV_DataTable& table) {
    qV_Object::SetParams(table);
    qV_ReadFields(Fields(), table, *this);
    // Recomputed here so a frame or playing change made by the table shows without waiting for an
    // Update.
    RecomputeVertices();
}

void qV_Grid::GetParams(qV_DataTable& table, bool full) {
    qV_Object::GetParams(table, full);
    qV_WriteFields(Fields(), table, *this);
}

int qV_Grid::ClampedFrame() const {
    // currentFrame may lie outside the frames because SetImage does not clamp; with 3 frames, -2
    // reads as 0 and 7 reads as 2.
    return frames.empty() ? 0 : std::clamp(currentFrame, 0, GetFrameCount() - 1);
}

void qV_Grid::ResetDefaults() {
    qV_Object::ResetDefaults();
    playing = false;
    currentFrame = 0;
    loop = false;
    remaining = frameDuration = 0;
    frames.clear();
    currentVertices.clear();
    dirty = false;
    startFrame = 0;
    scratch = qV_VertexList{};
}

void qV_Grid::OnDeviceRestored(bool recursive) {
    qV_Object::OnDeviceRestored(recursive);
    RecomputeVertices();
}

// --- resource and graphics -----------------------------------------------------

void qV_Grid::InitRes() {
    // The flag is set before any early return, so a failed load is not retried until FreeRes
    // clears it.
    if (resPrepared) return;
    resPrepared = true;
    if (res.empty()) return;
    qV_ResHub* hub = qV_Engine().resHub;
    const std::string key = CacheKey(res);
    // Every grid with the same res shares one resource under CacheKey(res). An entry of another
    // type casts to null, and a fresh load then goes into the hub under the same key.
    resource = hub ? std::dynamic_pointer_cast<qV_GridRes>(hub->Find(key)) : nullptr;
    if (!resource) {
        auto loaded = std::make_shared<qV_GridRes>();
        if (!loaded->Load(res)) return; // no mesh: the grid draws nothing
        resource = loaded;
        if (hub) hub->Add(key, resource);
    }

    std::string folder = res;
    std::replace(folder.begin(), folder.end(), '\\', '/');
    const size_t slash = folder.rfind('/');
    // The texture is named relative to the resource's folder: "ui\\fx\\wave" gives "ui/fx/" plus
    // the texture, and a name without a slash gives the texture name alone.
    folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
    texturePath = folder + resource->texture;

    startFrame = resource->startFrame;
    loop = resource->loop;
    // An fps of 0 or less leaves frameDuration unchanged, and with a duration of 0 the blend
    // factor in RecomputeVertices is 1.
    if (resource->fps > 0) frameDuration = 1.0f / resource->fps;
    // startFrame is the texture atlas frame passed on to drawing, not a mesh frame.
    localParams.frame = startFrame;

    indices.indices.clear();
    // Only drawable triangles are kept. IsDrawable bounds each index below 65536, so the 16-bit
    // cast cannot wrap.
    for (size_t t = 0; t < resource->TriangleCount(); ++t)
        if (resource->IsDrawable(t))
            for (size_t k = t * 3; k < t * 3 + 3; ++k)
                indices.indices.push_back(static_cast<uint16_t>(resource->triangles[k]));
    // The grid gets its own copy of the frames, so SetVertex never alters the shared resource.
    frames = resource->frames;
    // The first Update or DrawSelf then builds currentVertices.
    dirty = true;
}

void qV_Grid::FreeRes() {
    frames.clear();
    indices.indices.clear();
    currentVertices.clear();
    resource.reset();
    texturePath.clear();
    resPrepared = false;
}

void qV_Grid::LoadGraphics() {
    if (graphicsLoaded) return;
    graphicsLoaded = true;
    qV_ResHub* hub = qV_Engine().resHub;
    // Without a hub or a path the texture stays null, and DrawSelf then draws nothing.
    texture = hub && !texturePath.empty() ? hub->GetTexture(texturePath) : nullptr;
}

void qV_Grid::UnloadGraphics() {
    if (!graphicsLoaded) return;
    texture.reset();
    graphicsLoaded = false;
}

void qV_Grid::SetTexturePath(const std::string& path) {
    // The texture is reloaded only when graphics were loaded; otherwise the new path waits for
    // LoadGraphics.
    const bool wasLoaded = graphicsLoaded;
    if (wasLoaded) UnloadGraphics();
    texturePath = path;
    if (wasLoaded) LoadGraphics();
}

// --- playback ----------------------------------------------------------------------

void qV_Grid::SetVertex(int frame, int vertex, const qV_DataTable& values) {
    // Indices outside the frames or the frame's vertices are ignored. Keys absent from values
    // leave that component as it was.
    if (frame < 0 || frame >= GetFrameCount()) return;
    auto& vertices = frames[static_cast<size_t>(frame)].vertices;
    if (vertex < 0 || static_cast<size_t>(vertex) >= vertices.size()) return;
    qV_GridVertex& v = vertices[static_cast<size_t>(vertex)];
    values.ReadFloat("pos_x", v.x);
    values.ReadFloat("pos_y", v.y);
    values.ReadFloat("tu", v.tu);
    values.ReadFloat("tv", v.tv);
    dirty = true;
}

void qV_Grid::SetImage(int frame) {
    currentFrame = frame;
    dirty = true;
}

void qV_Grid::Play(const qV_ScriptHandle& endTrigger) {
    // Playback restarts at mesh frame 0 with a full frame's time, whatever frame was shown.
    remaining = frameDuration;
    playing = true;
    currentFrame = 0;
    endtrig = endTrigger;
    dirty = true;
}

void qV_Grid::Stop() {
    playing = false;
    RecomputeVertices();
}

void qV_Grid::Pause(int value) {
    // A value of 1 or more stops playback, and 0 or less sets playing even if Play was never
    // called.
    playing = value < 1;
}

void qV_Grid::AddToCensus(qV_SceneCensus& census) const {
    if (playing) ++census.playing;
}

void qV_Grid::Update(const qV_FrameTime& frameTime) {
    qV_Object::Update(frameTime);
    const float dt = frameTime.dt;
    if (IsDestroyed()) return;
    if (playing) {
        dirty = true;
        // The clock advances at most one frame per Update and carries the overshoot. With a
        // duration of 0.1, remaining 0.02 and dt 0.05, remaining becomes -0.03, the frame advances
        // and remaining becomes 0.07.
        remaining -= dt;
        if (remaining <= 0) {
            const int next = currentFrame + 1;
            if (next >= 0 && next < GetFrameCount()) {
                currentFrame = next;
                remaining += frameDuration;
            } else if (loop) {
                currentFrame = 0;
                remaining += frameDuration;
            } else {
                // A run that ends without looping rests on the last frame, or on 0 when there are
                // none.
                currentFrame = std::max(GetFrameCount() - 1, 0);
                playing = false;
                RecomputeVertices();
                // The handle and the name are copied: the script may change
                // the trigger or delete the grid.
                const qV_ScriptHandle trigger = endtrig;
                const std::string sender = name;
                CallSceneHandler(trigger, sender);
                // The handler may have destroyed the grid, so no member is touched after that.
                if (IsDestroyed()) return;
            }
        }
    }
    if (dirty) RecomputeVertices();
}

void qV_Grid::RecomputeVertices() {
    dirty = false;
    if (frames.empty()) {
        currentVertices.clear();
        return;
    }
    const int count = GetFrameCount();
    const int a = ClampedFrame();
    // b is the frame being eased toward. With 4 frames, a = 3 gives b = 0 when looping and b = 3
    // otherwise, and b = 3 means no blend.
    const int b = a + 1 < count ? a + 1 : (loop ? 0 : a);
    const std::vector<qV_GridVertex>& from = frames[static_cast<size_t>(a)].vertices;
    currentVertices.assign(from.begin(), from.end());
    if (!playing || a == b) return;

    const qV_GridFrame& to = frames[static_cast<size_t>(b)];
    const float t =
        frameDuration > 0 ? std::clamp(1.0f - std::max(remaining, 0.0f) / frameDuration, 0.0f, 1.0f) : 1.0f;
    const float e = ApplyEase(to.interp, t);
    // Vertices pair up by position; a vertex the next frame lacks stays.
    const size_t n = std::min(from.size(), to.vertices.size());
    for (size_t i = 0; i < n; ++i) {
        const qV_GridVertex& va = from[i];
        const qV_GridVertex& vb = to.vertices[i];
        qV_GridVertex& out = currentVertices[i];
        // Only components that differ are blended; the others keep the value copied from frame a.
        if (va.x != vb.x) out.x = va.x + e * (vb.x - va.x);
        if (va.y != vb.y) out.y = va.y + e * (vb.y - va.y);
        if (va.tu != vb.tu) out.tu = va.tu + e * (vb.tu - va.tu);
        if (va.tv != vb.tv) out.tv = va.tv + e * (vb.tv - va.tv);
    }
}

// --- drawing -------------------------------------------------------------------------

void qV_Grid::DrawSelf(qV_Render& render, const qV_DrawParams& params) {
    if (dirty) RecomputeVertices();
    if (currentVertices.empty() || !texture) return;
    const qV_Rect uv = texture->GetUVRect(params.frame);
    const auto& m = params.matrix.m;
    transformed.resize(currentVertices.size());
    for (size_t i = 0; i < currentVertices.size(); ++i) {
        const qV_GridVertex& v = currentVertices[i];
        qV_Vertex& out = transformed[i];
        // A vertex is a row vector times the matrix, so row 3 holds the translation.
        out.x = m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z + m[3][0];
        out.y = m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z + m[3][1];
        // tu and tv in 0..1 map into the texture frame's rectangle: with uv.x 0.5 and uv.w 0.25,
        // tu 1 gives 0.75.
        out.u = uv.x + v.tu * uv.w;
        out.v = uv.y + v.tv * uv.h;
        out.r = params.color_r;
        out.g = params.color_g;
        out.b = params.color_b;
        out.a = params.alpha;
    }
    // The indexed mesh goes out as separate triangles.
    scratch.Clear();
    const auto& list = indices.indices;
    // Any triangle whose index falls outside the transformed vertices is skipped instead of read.
    for (size_t i = 0; i + 2 < list.size(); i += 3) {
        if (list[i] >= transformed.size() || list[i + 1] >= transformed.size() ||
            list[i + 2] >= transformed.size())
            continue;
        for (size_t k = i; k < i + 3; ++k)
            scratch.Add(transformed[list[k]]);
    }
    if (scratch.Size() > 0) render.DrawVertices(texture, scratch, params);
}

std::span<const qV_PropertyDoc> qV_Grid::PropertyDocs() {
    // The docs are built once, on first use, from the same field table.
    static const std::vector<qV_PropertyDoc> docs = qV_FieldDocs(Fields());
    return docs;
}
