#pragma once

#include "engine/core/qV_ContentBudget.h"
#include "engine/scene/qV_Object.h"

#include <memory>
#include <string>
#include <vector>

class qV_VideoImpl;
class qV_SubtitleTrack;
struct qV_FrameTime;

// "video": an Ogg Theora video shown as a texture, with optional alpha,
// frame-exact seeking, looping, an end trigger and ".srt" subtitles
// announced on the message bus. It decodes only while its graphics are
// loaded; frames behind the clock are skipped without colour conversion.
template <class T> struct qV_Field;

class qV_Video : public qV_Object {
  public:
    // What each property of this kind does (docs/api.md).
    static std::span<const qV_PropertyDoc> PropertyDocs();
    qV_Video();
    ~qV_Video() override;

    virtual void Play(const qV_ScriptHandle& endTrigger);
    virtual void Stop();
    virtual void Pause(bool pause);
    virtual void SetFrame(int frame);
    virtual bool IsPlaying() const { return playing; }
    virtual bool IsLooped() const { return looped; }
    virtual void SetLooped(bool loop) { looped = loop; }

    std::shared_ptr<qV_Texture> GetTexture() const override { return texture; }
    void SetParams(const qV_DataTable& table) override;
    void GetParams(qV_DataTable& table, bool full) override;
    std::string GetTypeName() const override { return "video"; }
    qV_Rect GetDrawRect() const override;
    void OnDeviceRestored(bool recursive) override;
    void ResetDefaults() override;
    void LoadGraphics() override;
    void UnloadGraphics() override;
    void AddToCensus(qV_SceneCensus& census) const override;
    void Update(const qV_FrameTime& frameTime) override;
    void DrawSelf(qV_Render& render, const qV_DrawParams& params) override;

    int GetCurrentFrame() const { return currentFrame; }
    float GetPlayTime() const { return playTime; }
    const qV_VideoImpl* GetDecoder() const { return decoder.get(); }
    const qV_SubtitleTrack* GetSubtitles() const { return subtitles.get(); }
    // Frames converted to colour and uploaded since the object was made.
    int FramesConverted() const { return framesConverted_; }

    // Fields, in the engine's declared order.
    std::unique_ptr<qV_VideoImpl> decoder;
    // Shared so that a listener of the subtitle messages that unloads the
    // video cannot free the track while it is sending.
    std::shared_ptr<qV_SubtitleTrack> subtitles;
    float playTime = 0;
    float frameDuration = 0;
    int32_t currentFrame = 0;
    bool playing = false;
    bool looped = false;
    std::shared_ptr<qV_Texture> texture;
    qV_ScriptHandle endtrig;

  private:
    // The properties scripts set and read, in the order they are set.
    static std::span<const qV_Field<qV_Video>> Fields();
    // Decodes the next frame and shows it as a new texture.
    bool UploadFrame();
    // The end of the video: stops, calls the end trigger and, when looped,
    // starts over. False when the object went away meanwhile.
    bool OnEnded();

    std::vector<uint8_t> pixels_; // the converted frame, reused
    qV_ContentShare frameShare_;  // the converted frame and the alpha plane
    int framesConverted_ = 0;
};
