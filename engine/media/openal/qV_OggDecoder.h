#pragma once
// Ogg Vorbis decoding through vorbisfile's callbacks over the engine's own
// input streams, so sounds inside the encrypted archive play without being
// extracted. 16-bit little-endian PCM, mono or stereo.

#include "engine/fs/qV_InStream.h"

#include <cstdint>
#include <memory>

class qV_OggDecoder {
  public:
    qV_OggDecoder();
    ~qV_OggDecoder();
    qV_OggDecoder(const qV_OggDecoder&) = delete;
    qV_OggDecoder& operator=(const qV_OggDecoder&) = delete;

    // Opens the stream of size bytes (0: the stream's own size). False for
    // anything that is not Ogg Vorbis with one or two channels.
    [[nodiscard]] bool Open(std::shared_ptr<qV_InStreamInterface> stream, uint64_t size);
    bool IsOpen() const { return open_; }
    int Channels() const { return channels_; }
    long Rate() const { return rate_; }
    int FrameBytes() const { return channels_ * 2; }

    // Decodes up to capacity bytes (whole frames); 0 at the end of the
    // stream or on an error that ends it.
    size_t Read(char* buffer, size_t capacity);
    // PCM frame position of the next Read, and a seek to one.
    int64_t TellFrame();
    bool SeekFrame(int64_t frame);

  private:
    struct Callbacks;
    std::shared_ptr<qV_InStreamInterface> stream_;
    uint64_t size_ = 0;
    struct Vorbis;
    std::unique_ptr<Vorbis> vorbis_;
    bool open_ = false;
    int channels_ = 0;
    long rate_ = 0;
};
