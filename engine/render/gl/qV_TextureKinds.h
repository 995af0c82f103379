#pragma once

#include "engine/render/gl/qV_GlBackend.h"
#include "engine/render/gl/qV_TexImpl_Impl.h"
#include "engine/render/qV_FrameTexture.h"
#include "engine/render/qV_Texture.h"

// Texture loaded from name + ".png" or name + ".jpg".
class qV_Texture_Impl : public qV_Texture, public qV_TexImpl_Impl {
  public:
    [[nodiscard]] bool Load(const std::string& resourceName) override;
    // Uploads an image decoded elsewhere (the hit mask only for PNG images).
    [[nodiscard]] bool LoadFromImage(const SImageFile& image, bool fromPng, const std::string& resourceName);
    bool IsTransparentAt(int px, int py) const override;
    qV_DeviceTexture* GetDeviceTexture(int) const override { return deviceTexture.get(); }
};

// Texture made in memory, filled with a colour or from pixels.
class qV_GeneratedTexture_Impl : public qV_TexImpl_Impl, public qV_GeneratedTexture {
  public:
    [[nodiscard]] bool Create(int w, int h, const float* colour) override;
    [[nodiscard]] bool CreateFromPixels(const uint8_t* pixels, int w, int h) override;
    qV_DeviceTexture* GetDeviceTexture(int) const override { return deviceTexture.get(); }
};

// Render-target texture. Every live instance is listed process-wide so a
// device reset can release their device textures first.
class qV_RenderTargetTexture_Impl : public qV_TexImpl_Impl, public qV_GeneratedTexture {
  public:
    qV_RenderTargetTexture_Impl();
    ~qV_RenderTargetTexture_Impl() override;

    // Makes a render target; the colour is ignored.
    [[nodiscard]] bool Create(int w, int h, const float* colour) override;
    bool CreateFromPixels(const uint8_t*, int, int) override { return false; }
    qV_DeviceTexture* GetDeviceTexture(int) const override { return deviceTexture.get(); }

    static size_t LiveCount();
};

// The atlas kind the resource hub makes; its pages hold the device textures.
class qV_FrameTexture_Impl : public qV_FrameTexture {};
