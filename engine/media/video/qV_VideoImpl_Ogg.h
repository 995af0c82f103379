#pragma once

#include "engine/media/qV_VideoImpl.h"

#include <memory>
#include <string>
#include <vector>

class qV_InStreamInterface;
class qV_TheoraStream;
class qV_ZAlphaReader;

// Ogg Theora through the file manager's streams, with transparency from a
// ".zalpha" file (preferred) or a second Theora video ".oggalpha".
class qV_VideoImpl_Ogg : public qV_VideoImpl {
  public:
    // owner names the video object in log lines.
    explicit qV_VideoImpl_Ogg(std::string owner);
    ~qV_VideoImpl_Ogg() override;

    bool Open(const std::string& name) override;
    void Close() override;
    bool SkipFrame() override;
    void Seek(int frame) override;
    bool DecodeFrame() override;
    void GetFrameRGBA(uint8_t* buffer, int stride = 0) override;
    float GetFPS() const override;
    int GetWidth() const override;
    int GetHeight() const override;

    // The same over streams already open (the file manager's, or bytes in
    // memory); alpha streams may be null. False, logged, without a video.
    [[nodiscard]] bool OpenStreams(std::shared_ptr<qV_InStreamInterface> video, const std::string& videoFile,
                                   std::shared_ptr<qV_InStreamInterface> zalpha,
                                   std::shared_ptr<qV_InStreamInterface> oggalpha,
                                   const std::string& alphaFile);

    int FramesConsumed() const { return consumed_; }
    bool Ended() const { return ended_; }
    bool HasAlpha() const override { return zalpha_ || alphaVideo_; }

  private:
    bool NextFrame(bool picture);
    bool Rewind();

    std::string owner_;
    std::unique_ptr<qV_TheoraStream> video_;
    std::unique_ptr<qV_ZAlphaReader> zalpha_;
    std::unique_ptr<qV_TheoraStream> alphaVideo_;
    std::vector<uint8_t> alpha_; // the current ".zalpha" picture
    bool havePicture_ = false;
    int consumed_ = 0;
    bool ended_ = false;
};
