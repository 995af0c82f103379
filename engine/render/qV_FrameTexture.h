#pragma once

#include "engine/render/qV_Texture.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

// One <frame> element of a "frametexture" document, as written.
struct SFrameDesc {
    bool hasTexture = false;
    std::string texture;
    int left = 0, top = 0, width = 0, height = 0, x = 0, y = 0;
    bool hasAlias = false;
    int alias = 0;
};

// Parses a "frametexture" document; false when it is not XML or the root is
// not "frametexture".
// A parse error is logged with file and line when `file` is given.
[[nodiscard]] bool ParseFrameTextureXml(const char* text, size_t size, std::vector<SFrameDesc>& frames,
                                        const std::string& file = {});

// An atlas: frames cut from page textures, addressed by index or alias.
class qV_FrameTexture : public qV_Texture {
  public:
    struct SFrame {
        float left = 0, top = 0, width = 0, height = 0;
        float pivotX = 0, pivotY = 0;
        std::shared_ptr<qV_Texture> page;
    };

    // Reads name + ".xml"; pages come through the resource hub.
    [[nodiscard]] bool Load(const std::string& resourceName) override;
    // Builds the frames from parsed descriptions; pages are looked up in
    // directory + "/" + texture.
    void BuildFrames(const std::vector<SFrameDesc>& descs, const std::string& directory);

    // (-x, -y, width, height): the frame's pivot sits on the object's position.
    qV_Rect GetFrameRect(int frame) const override;
    qV_Rect GetUVRect(int frame) const override;
    qV_DeviceTexture* GetDeviceTexture(int frame) const override;
    bool HitTestPixel(float x, float y, const qV_DrawParams& params) const override;
    bool IsTransparentAt(int, int) const override { return false; }

    // The frame a selector names (alias first), or null when out of range.
    const SFrame* ResolveFrame(int selector) const;

    std::vector<SFrame> frames;
    std::map<int, int> aliases;
};
