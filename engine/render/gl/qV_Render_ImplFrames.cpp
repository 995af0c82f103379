#include "engine/core/Log.h"
#include "engine/render/gl/qV_DeviceTexture.h"
#include "engine/render/gl/qV_Render_Impl.h"

#include <algorithm>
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
    deferring = initialised && shownValid && !forceRedraw && !toTexture;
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
    if (deferring && frame.SameRecord(frame.records.size() - 1, shown)) return;
    if (!inFrame && !toTexture && backBufferStale) RestoreBackBuffer();
    DrawPending();
    // Only a frame its record describes is kept, to compare the next with.
    if (!inFrame || !frameRecordable) {
        frame.ClearRecords();
        replayed = 0;
    }
}

void qV_Render_Impl::DrawPending() {
    if (deferring) {
        deferring = false;
        ClearScreen();
    }
    if (replayed >= frame.records.size()) return;
    Replay(frame, replayed, frame.records.size());
    replayed = frame.records.size();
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
    } else if (onScreen && backBufferStale) {
        RestoreBackBuffer();
    }
}

void qV_Render_Impl::Replay(const qV_FrameRecord& from, size_t first, size_t end) {
    if (first >= end) return;
    pieceDraws.clear();
    const size_t largest = std::max<size_t>(stream.LargestPiece() / sizeof(DeviceVertex), 4);
    const qV_DrawRecord& last = from.records[end - 1];
    size_t remaining = last.firstVertex + last.vertexCount - from.records[first].firstVertex;
    for (size_t i = first; i < end; ++i) {
        const qV_DrawRecord& record = from.records[i];
        for (size_t r = record.firstRun; r < record.firstRun + record.runCount; ++r) {
            const qV_VertexRun& run = from.runs[r];
            const size_t group = run.quads ? 4 : 3;
            const DeviceVertex* source = from.Vertices() + run.first;
            size_t left = run.count;
            while (left > 0) {
                if (static_cast<size_t>(streamEnd - streamOut) < group) {
                    SubmitPiece(from);
                    // As much as the rest of the frame needs, in one piece
                    // when the stream has one that large.
                    if (!OpenStream(std::max(std::min(remaining, largest), group))) {
                        pieceDraws.clear();
                        return;
                    }
                }
                const size_t room = static_cast<size_t>(streamEnd - streamOut);
                const size_t n = std::min(left, room - room % group);
                const size_t at = static_cast<size_t>(streamOut - streamBegin);
                std::memcpy(streamOut, source, n * sizeof(DeviceVertex));
                PieceDraw* open = pieceDraws.empty() ? nullptr : &pieceDraws.back();
                if (open && open->record == i && open->quads == run.quads && open->first + open->count == at)
                    open->count += n;
                else
                    pieceDraws.push_back({i, at, n, run.quads});
                streamOut += n;
                source += n;
                left -= n;
                remaining -= n;
            }
        }
    }
    SubmitPiece(from);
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
    if (deferring && !forceRedraw && frame.records.size() == shown.records.size()) {
        // Record for record the presented frame: the screen shows it already.
        deferring = false;
        frameUnchanged = true;
        backBufferStale = true;
        frame.ClearRecords();
        replayed = 0;
        return;
    }
    DrawPending();
    forceRedraw = false;
    if (frameRecordable) {
        std::swap(frame, shown);
        shownValid = true;
        shownReplayable = !frameTexturesChanged;
    } else {
        shownValid = false;
    }
    frame.ClearRecords();
    replayed = 0;
}

void qV_Render_Impl::RestoreBackBuffer() {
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
