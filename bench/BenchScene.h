#pragma once
// Stand-ins for the device in scene benchmarks: the CPU side of drawing is
// measured, nothing is submitted.

#include "engine/render/qV_Render.h"
#include "engine/render/qV_Texture.h"

#include <string>

// Batches as the real renderer does but submits nothing.
class CountingRender : public qV_Render {
  public:
    void DrawLine(float, float, float, float, qV_Color, const qV_DrawParams&) override {}
};

// A 16 x 16 texture without device storage.
class PlainTexture : public qV_Texture {
  public:
    PlainTexture() { width = height = texWidth = texHeight = 16; }
    bool Load(const std::string&) override { return true; }
    qV_DeviceTexture* GetDeviceTexture(int) const override { return nullptr; }
};
