#include "engine/media/openal/qV_OggDecoder.h"

#include "engine/core/Log.h"

#include <vorbis/vorbisfile.h>

#include <cstdio>

namespace {

// Holes in a damaged stream are skipped, but only this many in a row: a
// stream of nothing but holes ends instead of spinning.
constexpr int kMaxHolesInARow = 64;
// Sample rates OpenAL mixes sensibly.
constexpr long kMinRate = 1000;
constexpr long kMaxRate = 192000;

} // namespace

struct qV_OggDecoder::Vorbis {
    OggVorbis_File file{};
};

struct qV_OggDecoder::Callbacks {
    static size_t Read(void* ptr, size_t size, size_t count, void* source) {
        auto* self = static_cast<qV_OggDecoder*>(source);
        if (size == 0 || count == 0) return 0;
        return self->stream_->Read(size * count, ptr) / size;
    }
    static int Seek(void* source, ogg_int64_t offset, int whence) {
        auto* self = static_cast<qV_OggDecoder*>(source);
        int64_t base = 0;
        if (whence == SEEK_CUR)
            base = self->stream_->Tell();
        else if (whence == SEEK_END)
            base = static_cast<int64_t>(self->size_);
        else if (whence != SEEK_SET)
            return -1;
        if (base < 0) return -1;
        const int64_t target = base + offset;
        if (target < 0 || static_cast<uint64_t>(target) > self->size_) return -1;
        return self->stream_->Seek(target) ? 0 : -1;
    }
    static long Tell(void* source) {
        return static_cast<long>(static_cast<qV_OggDecoder*>(source)->stream_->Tell());
    }
};

qV_OggDecoder::qV_OggDecoder() : vorbis_(std::make_unique<Vorbis>()) {}

qV_OggDecoder::~qV_OggDecoder() {
    if (open_) ov_clear(&vorbis_->file);
}

bool qV_OggDecoder::Open(std::shared_ptr<qV_InStreamInterface> stream, uint64_t size) {
    if (open_ || !stream) return false;
    stream_ = std::move(stream);
    size_ = size ? size : stream_->GetSize();
    if (!stream_->Seek(0)) return false;
    // The stream is ours to keep; vorbisfile never closes it.
    // Without a known size the stream cannot be searched from its end:
    // vorbisfile then reads it front to back only.
    ov_callbacks callbacks{&Callbacks::Read, &Callbacks::Seek, nullptr, &Callbacks::Tell};
    if (size_ == 0) callbacks.seek_func = nullptr;
    if (ov_open_callbacks(this, &vorbis_->file, nullptr, 0, callbacks) != 0) {
        stream_.reset();
        return false;
    }
    open_ = true;
    const vorbis_info* info = ov_info(&vorbis_->file, -1);
    if (!info || info->channels < 1 || info->channels > 2 || info->rate < kMinRate || info->rate > kMaxRate) {
        ov_clear(&vorbis_->file);
        open_ = false;
        stream_.reset();
        return false;
    }
    channels_ = info->channels;
    rate_ = info->rate;
    return true;
}

size_t qV_OggDecoder::Read(char* buffer, size_t capacity) {
    if (!open_) return 0;
    const size_t frameBytes = static_cast<size_t>(FrameBytes());
    capacity -= capacity % frameBytes;
    size_t filled = 0;
    int holes = 0;
    while (filled < capacity) {
        int section = 0;
        const long got =
            ov_read(&vorbis_->file, buffer + filled, static_cast<int>(capacity - filled), 0, 2, 1, &section);
        if (got == OV_HOLE && ++holes <= kMaxHolesInARow) continue;
        if (got <= 0) break;
        holes = 0;
        // A chained stream that changes its layout midway cannot go on
        // into the same output: it ends here.
        const vorbis_info* info = ov_info(&vorbis_->file, section);
        if (!info || info->channels != channels_ || info->rate != rate_) break;
        filled += static_cast<size_t>(got);
    }
    return filled - filled % frameBytes;
}

int64_t qV_OggDecoder::TellFrame() {
    return open_ ? static_cast<int64_t>(ov_pcm_tell(&vorbis_->file)) : 0;
}

bool qV_OggDecoder::SeekFrame(int64_t frame) {
    if (!open_) return false;
    if (frame == 0) return ov_raw_seek(&vorbis_->file, 0) == 0 || ov_pcm_seek(&vorbis_->file, 0) == 0;
    return ov_pcm_seek(&vorbis_->file, static_cast<ogg_int64_t>(frame)) == 0;
}
