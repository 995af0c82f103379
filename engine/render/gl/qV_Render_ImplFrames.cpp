#include "engine/core/Log.h"
#include "engine/render/gl/qV_DeviceTexture.h"
#include "engine/render/gl/qV_Render_Impl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// Frames drawn from their record, and frames that repeat the presented one
// and are not drawn at all.

void qV_Render_Impl::ResetFrames() {
    frame.Clear();
    shown.Clear();
    pieceDraws.clear();
    replayed = 0;
    inFrame = deferring = false;
    frameRecordable = true;
    frameTexturesChanged = false;
    shownValid = shownReplayable = false;
    forceRedraw = true;
    frameUnchanged = false;
    backBufferStale = false;
    partial = false;
    holdsShown = false;
    redrawnPixels = 0;
    lastFramePartial = false;
}

void qV_Render_Impl::ForceRedraw() {
    forceRedraw = true;
}

void qV_Render_Impl::BeginFrame() {
    qV_Render::BeginFrame();
    deviceDrawCalls = 0;
    frameUnchanged = false;
    // A frame begun again before it ended is abandoned with what it deferred.
    frame.ClearRecords();
    replayed = 0;
    inFrame = true;
    frameRecordable = !toTexture;
    frameTexturesChanged = false;
    deferring = initialised && shownValid && !forceRedraw && !toTexture && (!keptFramebuffer || holdsShown);
    // The whole record is kept to its end and compared then.
    partial = deferring && (keptFramebuffer || inPlace) && holdsShown;
    forceRedraw = false;
    if (initialised && !deferring) ClearScreen();
}

void qV_Render_Impl::ClearScreen() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, static_cast<GLsizei>(screenWidth), static_cast<GLsizei>(screenHeight));
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    backBufferStale = false;
}

void qV_Render_Impl::RecordBatch(const qV_DeviceTexture& texture) {
    if (!frame.CommitBatch(BatchState(texture), &texture)) return;
    // Still record for record the presented frame: nothing to draw yet.
    if (deferring && (partial || frame.SameRecord(frame.records.size() - 1, shown))) return;
    if (!inFrame && !toTexture) {
        if (backBufferStale) RestoreBackBuffer();
        ScreenDrawnOutsideFrames();
    }
    DrawPending();
    // Only a frame its record describes is kept, to compare the next with.
    if (!inFrame || !frameRecordable) {
        frame.ClearRecords();
        replayed = 0;
    }
}

void qV_Render_Impl::DrawPending() {
    // Drawing before the frame ends: it is drawn in full.
    partial = false;
    if (deferring) {
        deferring = false;
        ClearScreen();
    }
    if (replayed >= frame.records.size()) return;
    Replay(frame, replayed, frame.records.size());
    replayed = frame.records.size();
}

void qV_Render_Impl::ScreenDrawnOutsideFrames() {
    // The back buffer no longer shows the presented picture alone.
    if (inPlace) holdsShown = false;
}

void qV_Render_Impl::PrepareImmediateWork(bool recordable, bool onScreen) {
    if (!initialised) return;
    if (inFrame) {
        DrawPending();
        if (!recordable) {
            frameRecordable = false;
            frame.ClearRecords();
            replayed = 0;
        }
    } else if (onScreen) {
        if (backBufferStale) RestoreBackBuffer();
        if (!recordable) ScreenDrawnOutsideFrames();
    }
}

void qV_Render_Impl::Replay(const qV_FrameRecord& from, size_t first, size_t end, const qV_PixelRect* cull) {
    if (first >= end) return;
    pieceDraws.clear();
    const qV_DrawRecord& last = from.records[end - 1];
    size_t remaining = last.firstVertex + last.vertexCount - from.records[first].firstVertex;
    for (size_t i = first; i < end; ++i) {
        const qV_DrawRecord& record = from.records[i];
        for (size_t r = record.firstRun; r < record.firstRun + record.runCount; ++r) {
            const qV_VertexRun& run = from.runs[r];
            const DeviceVertex* source = from.Vertices() + run.first;
            if (!cull) {
                if (!CopyToStream(from, i, run.quads, source, run.count, remaining)) return;
                continue;
            }
            // Stretches of primitives that reach into the rectangle.
            const size_t group = run.quads ? 4 : 3;
            for (size_t k = 0; k + group <= run.count;) {
                if (!qV_FrameDamage::Touches(source + k, group, *cull)) {
                    k += group;
                    continue;
                }
                size_t stop = k + group;
                while (stop + group <= run.count && qV_FrameDamage::Touches(source + stop, group, *cull))
                    stop += group;
                if (!CopyToStream(from, i, run.quads, source + k, stop - k, remaining)) return;
                k = stop;
            }
        }
    }
    SubmitPiece(from);
}

bool qV_Render_Impl::CopyToStream(const qV_FrameRecord& from, size_t i, bool quads,
                                  const DeviceVertex* source, size_t count, size_t& remaining) {
    const size_t group = quads ? 4 : 3;
    const size_t largest = std::max<size_t>(stream.LargestPiece() / sizeof(DeviceVertex), 4);
    size_t left = count;
    while (left > 0) {
        if (static_cast<size_t>(streamEnd - streamOut) < group) {
            SubmitPiece(from);
            // As much as the rest of the frame needs, in one piece when the
            // stream has one that large.
            if (!OpenStream(std::max(std::min(remaining, largest), group))) {
                pieceDraws.clear();
                return false;
            }
        }
        const size_t room = static_cast<size_t>(streamEnd - streamOut);
        const size_t n = std::min(left, room - room % group);
        const size_t at = static_cast<size_t>(streamOut - streamBegin);
        std::memcpy(streamOut, source, n * sizeof(DeviceVertex));
        PieceDraw* open = pieceDraws.empty() ? nullptr : &pieceDraws.back();
        if (open && open->record == i && open->quads == quads && open->first + open->count == at)
            open->count += n;
        else
            pieceDraws.push_back({i, at, n, quads});
        streamOut += n;
        source += n;
        left -= n;
        remaining -= std::min(remaining, n);
    }
    return true;
}

void qV_Render_Impl::SubmitPiece(const qV_FrameRecord& from) {
    if (!stream.IsMapped()) return;
    const size_t base = CloseStream();
    size_t applied = std::numeric_limits<size_t>::max();
    for (const PieceDraw& draw : pieceDraws) {
        const qV_DrawRecord& record = from.records[draw.record];
        if (draw.record != applied) {
            ApplyState(record.state, *record.texture);
            applied = draw.record;
        }
        const GLint firstVertex = static_cast<GLint>(base + draw.first);
        if (!draw.quads) {
            glDrawArrays(GL_TRIANGLES, firstVertex, static_cast<GLsizei>(draw.count));
        } else if (EnsureQuadIndices(draw.count / 4)) {
            glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(draw.count / 4 * 6), quadIndexType,
                                     nullptr, firstVertex);
        }
        ++deviceDrawCalls;
    }
    pieceDraws.clear();
    glBindTexture(GL_TEXTURE_2D, 0);
}

void qV_Render_Impl::FinishFrame() {
    if (!inFrame) return;
    inFrame = false;
    lastFramePartial = false;
    bool unchanged = deferring && !forceRedraw && frame.records.size() == shown.records.size();
    if (partial) {
        partial = false;
        unchanged = false;
        const size_t screen = static_cast<size_t>(std::floor(screenWidth) * std::floor(screenHeight));
        if (forceRedraw || !frameRecordable) {
            // drawn in full below
        } else if (!damage.Compute(frame, shown)) {
            unchanged = true;
        } else if (damage.Area() * 5 < screen * 4) {
            // Most of the screen changed: one full frame costs less than
            // the rectangles' clears and culled replays.
            DrawDamaged();
            deferring = false;
            replayed = frame.records.size();
            lastFramePartial = true;
        }
    }
    if (unchanged) {
        // Record for record the presented frame: the screen shows it already.
        deferring = false;
        frameUnchanged = true;
        // Not presented: a preserved back buffer still holds the picture.
        backBufferStale = !inPlace;
        redrawnPixels = 0;
        frame.ClearRecords();
        replayed = 0;
        return;
    }
    redrawnPixels = lastFramePartial
                        ? damage.Area()
                        : static_cast<size_t>(std::floor(screenWidth) * std::floor(screenHeight));
    DrawPending();
    forceRedraw = false;
    if (frameRecordable) {
        std::swap(frame, shown);
        shownValid = true;
        shownReplayable = !frameTexturesChanged;
    } else {
        shownValid = false;
    }
    holdsShown = (keptFramebuffer || inPlace) && frameRecordable;
    if (holdsShown && keptFramebuffer) {
        if (lastFramePartial) {
            for (const qV_PixelRect& rect : damage.Rects())
                CopyKept(rect, false);
        } else {
            CopyKept(WholeScreen(), false);
        }
    }
    frame.ClearRecords();
    replayed = 0;
}

void qV_Render_Impl::DrawDamaged() {
    // The presented picture first: the swap may have left anything behind.
    if (keptFramebuffer) CopyKept(WholeScreen(), true);
    const GLint height = static_cast<GLint>(std::floor(screenHeight));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glClearColor(0, 0, 0, 1);
    glEnable(GL_SCISSOR_TEST);
    for (const qV_PixelRect& rect : damage.Rects()) {
        glScissor(rect.x0, height - rect.y1, rect.x1 - rect.x0, rect.y1 - rect.y0);
        glClear(GL_COLOR_BUFFER_BIT);
        Replay(frame, 0, frame.records.size(), &rect);
    }
    glDisable(GL_SCISSOR_TEST);
    backBufferStale = false;
}

qV_PixelRect qV_Render_Impl::WholeScreen() const {
    return {0, 0, static_cast<int>(std::floor(screenWidth)), static_cast<int>(std::floor(screenHeight))};
}

void qV_Render_Impl::CopyKept(const qV_PixelRect& rect, bool toWindow) {
    const GLint height = static_cast<GLint>(std::floor(screenHeight));
    const GLint x0 = rect.x0, y0 = height - rect.y1, x1 = rect.x1, y1 = height - rect.y0;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, toWindow ? keptFramebuffer : 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, toWindow ? 0 : keptFramebuffer);
    glBlitFramebuffer(x0, y0, x1, y1, x0, y0, x1, y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    ++deviceDrawCalls;
}

bool qV_Render_Impl::CreateKeptFramebuffer() {
    const GLint w = static_cast<GLint>(std::floor(screenWidth)),
                h = static_cast<GLint>(std::floor(screenHeight));
    if (w <= 0 || h <= 0) return false;
    qV_GlTakeError();
    // Only copied to and from, never drawn into: the device may round a
    // blended colour differently in a buffer of another layout than the
    // window's, so every frame is drawn where a full redraw would be.
    glGenRenderbuffers(1, &keptColour);
    glBindRenderbuffer(GL_RENDERBUFFER, keptColour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &keptFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, keptFramebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, keptColour);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        // A window the copies cannot reach (another format, multisampled)
        // has every frame drawn in full.
        CopyKept(WholeScreen(), false);
        CopyKept(WholeScreen(), true);
    }
    if (!complete || qV_GlTakeError() != GL_NO_ERROR) {
        Log("Warning: the frame cannot be kept between frames; every frame is drawn in full.");
        ReleaseKeptFramebuffer();
        return false;
    }
    deviceDrawCalls = 0;
    return true;
}

void qV_Render_Impl::ReleaseKeptFramebuffer() {
    if (qV_GlDeviceAvailable()) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (keptFramebuffer) glDeleteFramebuffers(1, &keptFramebuffer);
        if (keptColour) glDeleteRenderbuffers(1, &keptColour);
    }
    keptFramebuffer = keptColour = 0;
    holdsShown = false;
    inPlace = false;
}

void qV_Render_Impl::RestoreBackBuffer() {
    if (keptFramebuffer && holdsShown) {
        CopyKept(WholeScreen(), true);
        backBufferStale = false;
        return;
    }
    if (!shownValid || !shownReplayable) {
        // A texture of that frame changed or went since: it cannot be drawn
        // as it was shown.
        if (!warnedStaleRead)
            Log("Warning: the last frame cannot be drawn again; the back buffer may be older.");
        warnedStaleRead = true;
        backBufferStale = false;
        return;
    }
    ClearScreen();
    Replay(shown, 0, shown.records.size());
}

void qV_Render_Impl::OnTextureChange(const qV_DeviceTexture& texture) {
    // Pending records must draw the pixels they were recorded with.
    if (frame.UsesTexture(texture, replayed)) DrawPending();
    if (frame.UsesTexture(texture)) frameTexturesChanged = true;
    if (shownReplayable && shown.UsesTexture(texture)) shownReplayable = false;
}
