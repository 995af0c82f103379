#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// A video decoder as the video object drives it: frames are consumed in
// order, each either decoded to a picture or skipped.
class qV_VideoImpl {
  public:
    virtual ~qV_VideoImpl() = default;
    // Opens name + ".ogg" and its alpha companion; false (logged) without.
    [[nodiscard]] virtual bool Open(const std::string& name) = 0;
    virtual void Close() = 0;
    // The next frame without a picture; false when there is none.
    [[nodiscard]] virtual bool SkipFrame() = 0;
    // Positions so that the next frame consumed is frame.
    virtual void Seek(int frame) = 0;
    // The next frame with its picture; false when there is none.
    [[nodiscard]] virtual bool DecodeFrame() = 0;
    // The last decoded picture as B,G,R,A; stride in pixels (0: the width).
    virtual void GetFrameRGBA(uint8_t* buffer, int stride = 0) = 0;
    virtual float GetFPS() const = 0;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    // Whether the frames come with an alpha channel of their own.
    virtual bool HasAlpha() const = 0;
};

// Makes the decoder of a video object (owner: its name, for log lines). The
// decoding back end registers its maker at boot; without one no video plays.
using qV_VideoDecoderFactory = std::function<std::unique_ptr<qV_VideoImpl>(const std::string& owner)>;
void qV_SetVideoDecoderFactory(qV_VideoDecoderFactory factory);
// A new decoder, or null (logged once) while no back end is registered.
std::unique_ptr<qV_VideoImpl> qV_CreateVideoDecoder(const std::string& owner);
