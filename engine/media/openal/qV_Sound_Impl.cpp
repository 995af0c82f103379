/*
 * Streams one Ogg sound through an OpenAL source with kBufferCount rotating buffers. Open builds
 * the decoder, the source and the buffers and queues the first PCM; Process refills drained
 * buffers, applies a pending position and saves the position about every half second. Each queued
 * buffer's start frame is kept in queued, so GetPosition is that start plus the source's sample
 * offset. Detach and Reopen carry a sound across an output restart: the position is kept, the AL
 * objects are rebuilt, and playback resumes there on the next Process.
 */
#include "engine/media/openal/qV_Sound_Impl.h"

#include "engine/core/Log.h"
#include "engine/core/qV_Engine.h"
#include "engine/fs/qV_FileManager.h"
#include "engine/media/openal/qV_OggDecoder.h"
#include "engine/media/openal/qV_SoundHub_Impl.h"

#include <AL/al.h>

#include <filesystem>
#include <system_error>

namespace {

// Positions are saved when more than this many milliseconds have passed.
constexpr double kSaveIntervalMs = 499.0;

// The stream of an engine file with its size; loose files report none, so
// their size comes from the folder. The archive streams nothing: its entry's
// (still compressed) bytes are read into memory and decoded from there.
std::shared_ptr<qV_InStreamInterface> OpenSoundStream(const std::string& name, uint64_t& size) {
    qV_FileManager* files = qV_Engine().fileManager;
    if (!files) return nullptr;
    std::shared_ptr<qV_InStreamInterface> stream;
    if (files->OpenReadStream(name, stream) != 0) return nullptr;
    size = stream->GetSize();
    std::string native;
    // A stream size of 0 triggers the filesystem lookup; if the size stays 0, the decoder opens
    // without seeking.
    if (size == 0 && files->ResolvePath(name, native) == 0) {
        std::error_code error;
        const auto bytes = std::filesystem::file_size(native, error);
        if (!error) size = bytes;
    }
    return stream;
}

} // namespace

qV_Sound_Impl::qV_Sound_Impl(qV_SoundHub_Impl& owner, std::string file, std::string tag, bool flag)
    : qV_Sound(std::move(file), std::move(tag)), hub(owner), flag(flag) {}

qV_Sound_Impl::~qV_Sound_Impl() {
    Release();
}

bool qV_Sound_Impl::Open() {
    uint64_t size = 0;
    std::shared_ptr<qV_InStreamInterface> stream = OpenSoundStream(file + ".ogg", size);
    auto opened = std::make_unique<qV_OggDecoder>();
    if (!stream || !opened->Open(std::move(stream), size)) return false;
    // Clears any stale AL error so the next check sees only alGenSources.
    alGetError();
    ALuint newSource = 0;
    alGenSources(1, &newSource);
    if (alGetError() != AL_NO_ERROR) return false;
    alGenBuffers(kBufferCount, buffers.data());
    if (alGetError() != AL_NO_ERROR) {
        alDeleteSources(1, &newSource);
        buffers.fill(0);
        return false;
    }
    source = newSource;
    decoder = std::move(opened);
    // pcm holds one buffer's worth: kBufferFrames frames of 2 bytes (mono) or 4 bytes (stereo).
    pcm.resize(kBufferFrames * static_cast<size_t>(decoder->FrameBytes()));
    decoderEnded = false;
    UpdateVolume(current);
    // The stored volume reaches the new source here; StartFill then queues as many buffers as the
    // decoder can fill.
    StartFill();
    return true;
}

void qV_Sound_Impl::StartFill() {
    // Stops at the first buffer the decoder cannot fill, so a short sound queues fewer than
    // kBufferCount buffers.
    for (unsigned buffer : buffers)
        if (!FillAndQueue(buffer)) break;
}

bool qV_Sound_Impl::FillAndQueue(unsigned buffer) {
    if (decoderEnded || !decoder) return false;
    // start is read before decoding so that queued records the frame this buffer begins at.
    int64_t start = decoder->TellFrame();
    size_t bytes = decoder->Read(pcm.data(), pcm.size());
    // At the end a looping sound seeks to frame 0 and reads again; start > 0 keeps a stream that
    // decodes nothing from looping on empty reads.
    if (bytes == 0 && loop && start > 0 && decoder->SeekFrame(0)) {
        start = 0;
        bytes = decoder->Read(pcm.data(), pcm.size());
    }
    if (bytes == 0) {
        decoderEnded = true;
        return false;
    }
    const ALenum format = decoder->Channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    alBufferData(buffer, format, pcm.data(), static_cast<ALsizei>(bytes),
                 static_cast<ALsizei>(decoder->Rate()));
    ALuint id = buffer;
    alSourceQueueBuffers(source, 1, &id);
    // Frames are bytes / FrameBytes; 8192 bytes of stereo make 2048 frames.
    queued.push_back({start, static_cast<int64_t>(bytes) / decoder->FrameBytes()});
    return true;
}

void qV_Sound_Impl::Refill() {
    // A lost device has stopped every source: its queue stays as it is, so
    // the position is not run through.
    if (!source || !hub.IsOutputConnected()) return;
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    // Each processed buffer leaves the front of the queue, so its record is dropped and the same
    // buffer is refilled and queued at the back.
    for (ALint i = 0; i < processed; ++i) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source, 1, &buffer);
        if (!queued.empty()) queued.pop_front();
        FillAndQueue(buffer);
    }
    // A long frame can drain the queue before it is refilled: the source
    // stops although there is more to hear, so it starts again.
    ALint stateNow = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &stateNow);
    // No restart while paused, or while a saved position waits for Process to apply it.
    if (stateNow == AL_STOPPED && !queued.empty() && !paused && !restorePending) alSourcePlay(source);
}

bool qV_Sound_Impl::IsChannelActive() const {
    if (!source) return false;
    ALint stateNow = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &stateNow);
    // A paused sound or one with buffers still queued counts as active, so a source that stopped
    // only for a moment is not finished.
    return stateNow == AL_PLAYING || stateNow == AL_PAUSED || paused || !queued.empty();
}

void qV_Sound_Impl::Play(bool shouldLoop, float fadeIn) {
    loop = shouldLoop;
    // On failure the sound has no source, so its next Process finishes it.
    if (!Open()) {
        Log("qV_Sound_Impl::Load (m_stream == 0) m_sFilename = \"%s\" error code = %d", file.c_str(),
            static_cast<int>(alGetError()));
        return;
    }
    alSourcePlay(source);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) Log("qV_Sound_Impl::Play error code = %d", static_cast<int>(error));
    lastSaveMs = hub.Now();
    BeginFadeIn(fadeIn);
}

void qV_Sound_Impl::SetPaused(bool p) {
    // The base state is updated before the source check, so a sound without a source still records
    // the pause.
    qV_Sound::SetPaused(p);
    if (!source) return;
    alGetError();
    if (p) {
        alSourcePause(source);
        const ALenum error = alGetError();
        if (error != AL_NO_ERROR) Log("qV_Sound_Impl::Pause true error code = %d", static_cast<int>(error));
        return;
    }
    // A sound waiting for its position to be restored starts playing there.
    if (!queued.empty() && !restorePending) alSourcePlay(source);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) Log("qV_Sound_Impl::Pause false error code = %d", static_cast<int>(error));
    lastSaveMs = hub.Now();
}

void qV_Sound_Impl::Process(float dt) {
    qV_Sound::Process(dt);
    // Refill runs before the activity check, so a source that stopped with buffers still to queue
    // is started again first.
    if (state == qV_SoundState::Finished) return;
    Refill();
    if (!IsChannelActive()) {
        // A lost device keeps its sounds: the hub restarts them.
        if (!source || hub.IsOutputConnected()) Finish();
        return;
    }
    if (!enabled) return;
    if (restorePending) {
        restorePending = false;
        // The saved position is applied on the first Process after Reopen, and that Process saves
        // nothing.
        if (!SetPosition(savedPosition))
            Log("qV_Sound_Impl::SetPosition m_sFilename = %s error code = %d", file.c_str(),
                static_cast<int>(alGetError()));
        return;
    }
    // A lost device's position means nothing; the last saved one stays.
    const double now = hub.Now();
    // A gap above 499 ms triggers a save; at 60 frames a second (16.7 ms each) that is about every
    // 30th frame.
    if (now - lastSaveMs > kSaveIntervalMs && hub.IsOutputConnected()) {
        lastSaveMs = now;
        const int64_t position = GetPosition();
        if (position < 0)
            Log("qV_Sound_Impl::Process m_sFilename = %s error code = %d", file.c_str(),
                static_cast<int>(alGetError()));
        else
            savedPosition = position;
    }
}

void qV_Sound_Impl::ClearQueue() {
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, 0); // unqueues everything of a stopped source
    queued.clear();
}

void qV_Sound_Impl::Release() {
    if (source) {
        alGetError();
        alSourceStop(source);
        ALenum error = alGetError();
        if (error != AL_NO_ERROR) Log("qV_Sound_Impl::Release stop error code = %d", static_cast<int>(error));
        // Detaches the buffers from the stopped source so that none is still queued when they are
        // deleted.
        alSourcei(source, AL_BUFFER, 0);
        ALuint id = source;
        alDeleteSources(1, &id);
        alDeleteBuffers(kBufferCount, buffers.data());
        error = alGetError();
        if (error != AL_NO_ERROR) Log("qV_Sound_Impl::Release free error code = %d", static_cast<int>(error));
        source = 0;
        buffers.fill(0);
    }
    queued.clear();
    decoder.reset();
    // savedPosition is reset here, so Detach reads it before calling Release.
    savedPosition = 0;
}

void qV_Sound_Impl::UpdateVolume(float v) {
    if (!source) return;
    alGetError();
    alSourcef(source, AL_GAIN, v);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR)
        Log("qV_Sound_Impl::UpdateVolume m_sFilename = %s error code = %d", file.c_str(),
            static_cast<int>(error));
}

int64_t qV_Sound_Impl::GetPosition() const {
    if (!source || !decoder) return -1;
    const int64_t frameBytes = decoder->FrameBytes();
    if (queued.empty()) return decoder->TellFrame() * frameBytes;
    ALint offset = 0;
    alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
    // Stereo with the front buffer starting at frame 44100 and an offset of 100 gives (44100 +
    // 100) * 4 = 176800 bytes.
    return (queued.front().startFrame + offset) * frameBytes;
}

bool qV_Sound_Impl::SetPosition(int64_t bytes) {
    if (!source || !decoder || bytes < 0) return false;
    ClearQueue();
    // Bytes become frames, rounded down to a whole frame.
    if (!decoder->SeekFrame(bytes / decoder->FrameBytes())) return false;
    decoderEnded = false;
    StartFill();
    if (!paused && !queued.empty()) alSourcePlay(source);
    lastSaveMs = hub.Now();
    return true;
}

int64_t qV_Sound_Impl::Detach() {
    // A live channel knows where it is; a lost one stopped somewhere after
    // the last saved position, which is what it goes on from.
    const int64_t live = hub.IsOutputConnected() ? GetPosition() : -1;
    // A disconnected output or a failed GetPosition falls back to the last saved position.
    const int64_t position = live >= 0 ? live : savedPosition;
    Release();
    return position;
}

void qV_Sound_Impl::Reopen(int64_t position) {
    if (!Open()) {
        Log("qV_Sound_Impl::Load (m_stream == 0) m_sFilename = \"%s\" error code = %d", file.c_str(),
            static_cast<int>(alGetError()));
        return;
    }
    savedPosition = position;
    // The seek waits for Process, which sends it through SetPosition once the sound is enabled.
    restorePending = true;
}
