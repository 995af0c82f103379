/*
 * Plays one Theora video plus an optional alpha track, stepping the colour and alpha readers in
 * lockstep. Open finds name.ogg, then name.zalpha or, failing that, name.oggalpha through the file
 * manager, and OpenStreams builds the readers; a missing or unusable alpha track leaves the video
 * playing opaque. Every frame consumed goes through NextFrame, which keeps the count that Seek
 * relies on, and GetFrameRGBA converts only a frame that was decoded, not one that was skipped.
 */
#include "engine/media/video/qV_VideoImpl_Ogg.h"
#include "engine/fs/qV_MissingFileText.h"

#include "engine/core/Log.h"
#include "engine/core/qV_Engine.h"
#include "engine/fs/qV_FileManager.h"
#include "engine/fs/qV_InStream.h"
#include "engine/media/video/qV_TheoraStream.h"
#include "engine/media/video/qV_ZAlphaReader.h"

qV_VideoImpl_Ogg::qV_VideoImpl_Ogg(std::string owner) : owner_(std::move(owner)) {}
qV_VideoImpl_Ogg::~qV_VideoImpl_Ogg() = default;

bool qV_VideoImpl_Ogg::Open(const std::string& name) {
    Close();
    qV_FileManager* files = qV_Engine().fileManager;
    std::shared_ptr<qV_InStreamInterface> video, zalpha, oggalpha;
    // A nonzero result and a null stream both count as a missing file.
    if (!files || files->OpenStream(name + ".ogg", video) != 0 || !video) {
        Log("Error: video %s could not find \"%s\" ogg file!%s", owner_.c_str(), name.c_str(),
            qV_MissingFileText(name, {".ogg"}).c_str());
        return false;
    }
    std::string alphaFile = name + ".zalpha";
    // zalpha is tried first; alphaFile ends up naming the alpha file tried last, and later log
    // lines use it.
    if (files->OpenStream(alphaFile, zalpha) != 0) {
        zalpha.reset();
        alphaFile = name + ".oggalpha";
        if (files->OpenStream(alphaFile, oggalpha) != 0) oggalpha.reset();
    }
    return OpenStreams(std::move(video), name + ".ogg", std::move(zalpha), std::move(oggalpha), alphaFile);
}

bool qV_VideoImpl_Ogg::OpenStreams(std::shared_ptr<qV_InStreamInterface> video, const std::string& videoFile,
                                   std::shared_ptr<qV_InStreamInterface> zalpha,
                                   std::shared_ptr<qV_InStreamInterface> oggalpha,
                                   const std::string& alphaFile) {
    Close();
    video_ = std::make_unique<qV_TheoraStream>();
    if (!video_->Open(std::move(video), videoFile)) {
        video_.reset();
        return false;
    }
    if (zalpha) {
        zalpha_ = std::make_unique<qV_ZAlphaReader>(std::move(zalpha), GetWidth(), GetHeight(), alphaFile);
        // Starts fully opaque until the first record is read.
        alpha_.assign(static_cast<size_t>(GetWidth()) * GetHeight(), 255);
    } else if (oggalpha) {
        alphaVideo_ = std::make_unique<qV_TheoraStream>();
        // A broken alpha video is dropped without failing the open, and the colour video still
        // plays.
        if (!alphaVideo_->Open(std::move(oggalpha), alphaFile)) {
            alphaVideo_.reset();
        } else if (alphaVideo_->Width() != GetWidth() || alphaVideo_->Height() != GetHeight()) {
            Log("Error: video alpha \"%s\" is %d x %d, the video %d x %d; it plays without transparency.",
                alphaFile.c_str(), alphaVideo_->Width(), alphaVideo_->Height(), GetWidth(), GetHeight());
            alphaVideo_.reset();
        }
    }
    consumed_ = 0;
    ended_ = false;
    return true;
}

void qV_VideoImpl_Ogg::Close() {
    video_.reset();
    zalpha_.reset();
    alphaVideo_.reset();
    alpha_.clear();
    havePicture_ = false;
    consumed_ = 0;
    ended_ = false;
}

bool qV_VideoImpl_Ogg::NextFrame(bool picture) {
    bool ok = video_ && video_->NextFrame(picture);
    // Each frame also reads or skips one alpha record or alpha frame, so all tracks stay on the
    // same frame number; any track running out ends playback.
    if (ok && zalpha_) ok = picture ? zalpha_->Read(alpha_.data()) : zalpha_->Skip();
    if (ok && alphaVideo_) ok = alphaVideo_->NextFrame(picture);
    if (!ok) {
        ended_ = true;
        havePicture_ = false;
        return false;
    }
    // After a skip this is false, so GetFrameRGBA writes nothing until a frame is decoded.
    havePicture_ = picture;
    ++consumed_;
    ended_ = false;
    return true;
}

bool qV_VideoImpl_Ogg::SkipFrame() {
    return NextFrame(false);
}

bool qV_VideoImpl_Ogg::DecodeFrame() {
    return NextFrame(true);
}

bool qV_VideoImpl_Ogg::Rewind() {
    consumed_ = 0;
    havePicture_ = false;
    // All tracks go back to their first frame; ended_ reports whether any of them failed.
    bool ok = video_ && video_->Rewind();
    if (ok && zalpha_) ok = zalpha_->Rewind();
    if (ok && alphaVideo_) ok = alphaVideo_->Rewind();
    ended_ = !ok;
    return ok;
}

void qV_VideoImpl_Ogg::Seek(int frame) {
    if (!video_) return;
    // Going back replays from the start: with 10 consumed, Seek(4) rewinds and skips 4 frames,
    // Seek(12) skips 2 and Seek(10) does nothing. A failure stops early with ended_ set and
    // consumed_ short of frame.
    if (frame < consumed_ && !Rewind()) return;
    while (consumed_ < frame)
        if (!SkipFrame()) return; // ended
}

void qV_VideoImpl_Ogg::GetFrameRGBA(uint8_t* buffer, int stride) {
    if (!buffer || !video_ || !havePicture_) return;
    qV_ConvertPicture(video_->Picture(), zalpha_ ? alpha_.data() : nullptr,
                      alphaVideo_ ? &alphaVideo_->Picture() : nullptr, buffer,
                      stride > 0 ? stride : GetWidth());
}

float qV_VideoImpl_Ogg::GetFPS() const {
    return video_ ? video_->FPS() : 0.0f;
}

int qV_VideoImpl_Ogg::GetWidth() const {
    return video_ ? video_->Width() : 0;
}

int qV_VideoImpl_Ogg::GetHeight() const {
    return video_ ? video_->Height() : 0;
}
