#pragma once

#include "engine/render/qV_Resource.h"

#include <cstdint>

struct qV_DrawParams;
// The graphics device's texture object; only the device back end looks inside.
class qV_DeviceTexture;

struct qV_Rect {
    float x = 0, y = 0, w = 0, h = 0;
    bool operator==(const qV_Rect&) const = default;
};

// What the renderer draws with. Sizes are floats: width/height are the
// image's, texWidth/texHeight the device texture's (which may be larger).
class qV_Texture : public qV_Resource {
  public:
    qV_Texture() : qV_Resource("qv_dummytex") {}
    ~qV_Texture() override = default;

    virtual float GetWidth() const { return width; }
    virtual float GetHeight() const { return height; }
    virtual float GetTexWidth() const { return texWidth; }
    virtual float GetTexHeight() const { return texHeight; }
    // Plain textures are centred on the object's position.
    virtual qV_Rect GetFrameRect(int frame) const;
    virtual qV_Rect GetUVRect(int frame) const;
    // Pixel-exact hit test of a point in the coordinates of params.matrix.
    virtual bool HitTestPixel(float x, float y, const qV_DrawParams& params) const;
    virtual bool IsTransparentAt(int px, int py) const;
    virtual qV_DeviceTexture* GetDeviceTexture(int frame) const = 0;

    bool loadInThread = false;
    float width = 1, height = 1;
    float texWidth = 1, texHeight = 1;
    // Colour already multiplied by alpha (rendered texts): drawn with the
    // premultiplied blend factors so filtered edges do not darken or glow.
    bool premultipliedAlpha = false;

  protected:
    // Steps shared by the pixel tests: the frame rectangle, the polygon test
    // under params (draw offset first), and the point in frame coordinates.
    bool ToFrameLocal(float x, float y, const qV_DrawParams& params, qV_Rect& rect, float& lx,
                      float& ly) const;
};

// A texture made in memory rather than loaded from a file.
class qV_GeneratedTexture : public qV_Texture {
  public:
    // colour: three floats (blue, green, red byte order of the pixel) or null
    // for a transparent texture.
    [[nodiscard]] virtual bool Create(int w, int h, const float* colour) = 0;
    [[nodiscard]] virtual bool CreateFromPixels(const uint8_t* pixels, int w, int h) = 0;
    bool Load(const std::string&) override { return false; }
};
