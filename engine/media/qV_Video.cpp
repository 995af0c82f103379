#include "engine/media/qV_Video.h"
#include "engine/scene/qV_Registries.h"

#include "engine/core/qV_Engine.h"
#include "engine/core/qV_FrameTime.h"
#include "engine/fs/qV_FileManager.h"
#include "engine/media/qV_Subtitles.h"
#include "engine/media/qV_VideoImpl.h"
#include "engine/render/qV_Render.h"
#include "engine/render/qV_ResHub.h"
#include "engine/scene/qV_FieldTable.h"
#include "engine/scene/qV_SceneCallbacks.h"
#include "engine/scene/qV_SceneCensus.h"

#include <cmath>

qV_Video::qV_Video() = default;

qV_Video::~qV_Video() {
    // Hides a shown subtitle; the decoder and texture go with the members.
    if (subtitles) subtitles->Clear();
}

// playing comes after endtrig (starting calls the handler given with it)
// and frame after playing (a seek in the same call holds).
std::span<const qV_Field<qV_Video>> qV_Video::Fields() {
    static const qV_Field<qV_Video> kFields[] = {
        qV_SetterField<qV_Video>(
            "looped", [](const qV_Video& v) { return v.looped; },
            [](qV_Video& v, bool loop) { v.SetLooped(loop); }, "Whether the video starts again at its end."),
        qV_PlainField<qV_Video>(
            "endtrig", [](qV_Video & v) -> auto& { return v.endtrig; }, "Called at the end of the video."),
        qV_SetterField<qV_Video>(
            "playing", [](const qV_Video& v) { return v.playing; },
            [](qV_Video& v, bool play) {
                if (play)
                    v.Play(v.endtrig);
                else
                    v.Pause(true);
            },
            "Whether the video plays; res names the .ogg file (Theora) without extension."),
        qV_SetterField<qV_Video>(
            "frame", [](const qV_Video& v) { return v.currentFrame; },
            [](qV_Video& v, int32_t frame) { v.SetFrame(frame); }, "The current frame; set it to seek."),
    };
    return kFields;
}

void qV_Video::SetParams(const qV_DataTable& table) {
    qV_Object::SetParams(table);
    qV_ReadFields(Fields(), table, *this);
}

void qV_Video::GetParams(qV_DataTable& table, bool full) {
    qV_Object::GetParams(table, full);
    qV_WriteFields(Fields(), table, *this);
}

qV_Rect qV_Video::GetDrawRect() const {
    return texture ? texture->GetFrameRect(0) : qV_Rect{};
}

void qV_Video::ResetDefaults() {
    qV_Object::ResetDefaults();
    decoder.reset();
    frameShare_.Release();
    subtitles.reset();
    playTime = frameDuration = 0;
    currentFrame = 0;
    playing = looped = false;
}

void qV_Video::LoadGraphics() {
    if (graphicsLoaded) return;
    graphicsLoaded = true;
    if (res.empty()) return;
    decoder = qV_CreateVideoDecoder(GetName());
    if (!decoder || !decoder->Open(res)) { // logged
        decoder.reset();
        return;
    }
    // The converted frame and the alpha plane (the texture and the decoder
    // charge their own).
    const size_t frameBytes = static_cast<size_t>(decoder->GetWidth()) * decoder->GetHeight() * 5;
    if (!frameShare_.Grow(frameBytes, "the frames of video " + GetName())) {
        decoder.reset();
        return;
    }
    frameDuration = 1.0f / decoder->GetFPS();
    decoder->Seek(currentFrame > 0 ? currentFrame - 1 : 0);
    UploadFrame();
    playTime = static_cast<float>(currentFrame) * frameDuration;
    qV_FileManager* files = qV_Engine().fileManager;
    if (files && files->Exists(res + ".srt")) {
        auto track = std::make_shared<qV_SubtitleTrack>();
        if (track->Load(res, false)) subtitles = std::move(track);
    }
    if (!inputRectSet && texture) inputRect = texture->GetFrameRect(0);
}

void qV_Video::UnloadGraphics() {
    if (!graphicsLoaded) return;
    graphicsLoaded = false;
    texture.reset();
    if (decoder) decoder->Close();
    decoder.reset();
    std::vector<uint8_t>().swap(pixels_);
    frameShare_.Release();
    if (subtitles) {
        // Kept alive until Clear returns: its message may reach a listener
        // that unloads this video again.
        const std::shared_ptr<qV_SubtitleTrack> track = std::move(subtitles);
        track->Clear();
    }
}

bool qV_Video::UploadFrame() {
    if (!decoder || !decoder->DecodeFrame()) return false;
    const int w = decoder->GetWidth(), h = decoder->GetHeight();
    pixels_.resize(static_cast<size_t>(w) * h * 4);
    decoder->GetFrameRGBA(pixels_.data(), w);
    ++framesConverted_;
    // The previous frame's texture goes before the next one is made.
    texture.reset();
    qV_ResHub* hub = qV_Engine().resHub;
    std::shared_ptr<qV_GeneratedTexture> next = hub ? hub->CreateGeneratedTexture() : nullptr;
    // Without a device there is nothing to show; the video's clock runs on.
    if (!next) return true;
    // A frame the budget has no room for ends the video with one line,
    // instead of a line every frame.
    if (!qV_ContentBudget::Fits(static_cast<size_t>(w + 1) * static_cast<size_t>(h + 1) * 4,
                                "a frame of video " + GetName())) {
        decoder.reset();
        return false;
    }
    qV_GuardedLoad("a frame of video " + GetName(), [&] {
        if (!next->CreateFromPixels(pixels_.data(), w, h)) return false;
        next->name = GetName() + "_tex";
        texture = std::move(next);
        return true;
    });
    return true;
}

void qV_Video::Play(const qV_ScriptHandle& endTrigger) {
    if (playing) return;
    playing = true;
    endtrig = endTrigger;
    currentFrame = 0;
    playTime = 0;
    if (decoder) decoder->Seek(0);
    // Every pass of the video shows its subtitles from the first.
    if (const std::shared_ptr<qV_SubtitleTrack> track = subtitles) track->Clear();
}

void qV_Video::Stop() {
    playing = false;
    currentFrame = 0;
    playTime = 0;
    if (!decoder) return;
    decoder->Seek(0);
    if (const std::shared_ptr<qV_SubtitleTrack> track = subtitles) track->Clear();
    if (!decoder) return; // a subtitle listener unloaded the video
    UploadFrame();
}

void qV_Video::Pause(bool pause) {
    playing = !pause;
}

void qV_Video::SetFrame(int frame) {
    if (frame < 0) frame = 0; // no frame lies before the first
    if (frame == currentFrame) return;
    playing = false;
    currentFrame = frame;
    // Resuming plays on from the frame shown, not from the start's clock.
    playTime = static_cast<float>(frame) * frameDuration;
    if (!decoder) return;
    decoder->Seek(frame);
    UploadFrame();
}

void qV_Video::OnDeviceRestored(bool recursive) {
    qV_Object::OnDeviceRestored(recursive);
    if (!decoder) return;
    decoder->Seek(currentFrame);
    UploadFrame();
    if (playing) ++currentFrame;
    playTime = static_cast<float>(currentFrame) * frameDuration;
}

bool qV_Video::OnEnded() {
    playing = false;
    const qV_ScriptHandle trigger = endtrig;
    const std::string sender = GetName();
    CallSceneHandler(trigger, sender);
    if (IsDestroyed() || !decoder) return false;
    if (looped && !playing) {
        Play(trigger);
        UploadFrame();
    }
    return !IsDestroyed() && decoder;
}

void qV_Video::AddToCensus(qV_SceneCensus& census) const {
    if (playing) ++census.playing;
}

void qV_Video::Update(const qV_FrameTime& frameTime) {
    qV_Object::Update(frameTime);
    if (!playing || !decoder || IsDestroyed()) return;
    // Video keeps real time after a stall: it runs on the unclamped time.
    playTime += frameTime.rawDt;
    const double target = std::trunc(static_cast<double>(playTime) / frameDuration);
    while (currentFrame < target - 1) {
        if (!decoder->SkipFrame()) {
            OnEnded();
            return;
        }
        ++currentFrame;
    }
    if (const std::shared_ptr<qV_SubtitleTrack> track = subtitles) {
        track->Update(playTime);
        if (IsDestroyed() || !decoder || !playing) return;
    }
    if (target - currentFrame == 1) {
        if (UploadFrame())
            ++currentFrame;
        else
            OnEnded();
    }
}

void qV_Video::DrawSelf(qV_Render& render, const qV_DrawParams& params) {
    if (!texture || params.alpha <= 0) return;
    render.DrawTexture(texture, params);
}

std::span<const qV_PropertyDoc> qV_Video::PropertyDocs() {
    static const std::vector<qV_PropertyDoc> docs = qV_FieldDocs(Fields());
    return docs;
}
