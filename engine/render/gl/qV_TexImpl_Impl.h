#pragma once

#include "engine/core/qV_ContentBudget.h"
#include "engine/render/gl/qV_DeviceTexture.h"
#include "engine/render/qV_HitMask.h"

#include <memory>
#include <string>

struct SImageFile;
class qV_Texture;

// Holds a device texture and, for PNG images, the alpha hit mask. Second base
// of the concrete texture kinds.
class qV_TexImpl_Impl {
  public:
    virtual ~qV_TexImpl_Impl() = default;

    // Reads name + ".png", else name + ".jpg", and uploads it.
    [[nodiscard]] bool LoadFromFile(const std::string& name);
    // Uploads a decoded image; the hit mask is built when makeHitMask is set.
    [[nodiscard]] bool CreateFromImage(const SImageFile& image, bool makeHitMask, const std::string& name);
    // colour: bytes 0, 1, 2 of every pixel (blue, green, red) as floats, alpha
    // opaque; null for a transparent texture.
    [[nodiscard]] bool CreateFilled(int w, int h, const float* colour);
    [[nodiscard]] bool CreateFromPixelData(const uint8_t* pixels, int w, int h);
    [[nodiscard]] bool CreateRenderTarget(int w, int h);
    void ReleaseDeviceTexture() {
        deviceTexture.reset();
        contentShare = qV_ContentShare();
    }
    // Copies the recorded sizes into the texture's own fields.
    void PublishSizes(qV_Texture& texture) const;

    float imageWidth = 0, imageHeight = 0;
    float textureWidth = 0, textureHeight = 0;
    std::unique_ptr<qV_HitMask> hitMask;
    std::unique_ptr<qV_DeviceTexture> deviceTexture;
    qV_ContentShare contentShare; // decoded image pixels held by the texture

  private:
    // Exact size first, then each side rounded up to a power of two.
    std::unique_ptr<qV_DeviceTexture> AllocateWithRetry(int w, int h, bool renderTarget, int& triedW,
                                                        int& triedH, GLenum& error);
    // Odd sides grow by one; refused sizes are logged with the size tried.
    bool AllocateEvenSized(int& w, int& h, bool renderTarget);
    void RecordSizes(int w, int h);
};
