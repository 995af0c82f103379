#pragma once

#include "engine/media/video/qV_VideoColour.h"

#include <memory>
#include <string>

class qV_InStreamInterface;

// The first Theora stream of an Ogg file, decoded packet by packet from an
// engine input stream. Keeps libogg and libtheora out of every header.
class qV_TheoraStream {
  public:
    // Pictures beyond this many pixels a side are refused before the decoder
    // allocates anything for them.
    static constexpr int kMaxSide = 4096;

    qV_TheoraStream();
    ~qV_TheoraStream();
    qV_TheoraStream(const qV_TheoraStream&) = delete;
    qV_TheoraStream& operator=(const qV_TheoraStream&) = delete;

    // Reads the headers from the start of stream; false, with one log line
    // naming file, when it holds no playable Theora stream.
    [[nodiscard]] bool Open(std::shared_ptr<qV_InStreamInterface> stream, const std::string& file);
    void Close();
    // Back to the first frame; false when the stream cannot be read again.
    [[nodiscard]] bool Rewind();
    // Decodes the next frame; with picture, Picture() shows it afterwards.
    // False at the end of the stream or on a damaged packet.
    [[nodiscard]] bool NextFrame(bool picture);

    const qV_YCbCrPicture& Picture() const { return picture_; }
    bool IsOpen() const;
    int Width() const { return width_; }
    int Height() const { return height_; }
    float FPS() const { return fps_; }

  private:
    struct State;
    bool ReadHeaders();
    std::unique_ptr<State> state_;
    std::shared_ptr<qV_InStreamInterface> stream_;
    std::string file_;
    qV_YCbCrPicture picture_;
    int width_ = 0, height_ = 0;
    float fps_ = 0;
};
