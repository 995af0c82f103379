#pragma once

#include "engine/render/gl/qV_GlShader.h"
#include "engine/render/qV_Render.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class qV_GeneratedTexture_Impl;

// The batching renderer on an OpenGL 3.3 core context: dynamic vertex and
// index buffers that grow, one shader pair, the blend-mode table, viewport and
// projection from the clip, framebuffer objects for render targets.
class qV_Render_Impl : public qV_Render {
  public:
    static constexpr size_t kInitialVertexBufferBytes = 96;
    static constexpr size_t kInitialIndexBufferBytes = 8;

    qV_Render_Impl();
    ~qV_Render_Impl() override;

    void Init(float width, float height) override;
    void Shutdown() override;
    void BeginFrame() override;
    void EndFrame() override;
    bool BeginRenderTarget(int w, int h) override;
    std::shared_ptr<qV_Texture> EndRenderTarget() override;
    void DrawLine(float x1, float y1, float x2, float y2, qV_Color colour,
                  const qV_DrawParams& params) override;
    std::shared_ptr<qV_Texture> BlurTexture(const std::shared_ptr<qV_Texture>& texture, int w, int h,
                                            float radius) override;
    // Renders the scene into a screen-sized target and writes path + ".jpg".
    void Screenshot(const std::string& path) override;

    bool ReadBackBuffer(std::vector<uint8_t>& pixels, int& width, int& height) const override;

    bool IsInitialised() const { return initialised; }
    size_t VertexBufferBytes() const { return vertexCapacity; }
    size_t IndexBufferBytes() const { return indexCapacity; }

  protected:
    void DrawBatch() override;

  private:
    // 24 bytes: position, ARGB colour, texture coordinate.
    struct DeviceVertex {
        float x, y, z;
        uint32_t colour;
        float u, v;
    };
    static_assert(sizeof(DeviceVertex) == 24);

    bool CreateBuffers();
    void ReleaseDeviceObjects();
    // Grows a buffer to hold bytes; false when it cannot be made.
    bool EnsureCapacity(GLuint& buffer, GLenum target, size_t& capacity, size_t bytes);
    void ApplyClip();
    void ApplyBlend(int mode, bool premultiplied = false);
    bool UploadVertices(const qV_Vertex* list, size_t count, bool premultiplied = false);
    void BindVertexLayout();
    void BindTarget();
    void DrawBrightnessOverlay();
    void DrawFullScreen(const std::shared_ptr<qV_Texture>& texture, int blendmode, float alpha);

    GLuint vertexArray = 0;
    GLuint vertexBuffer = 0;
    size_t vertexCapacity = kInitialVertexBufferBytes;
    GLuint indexBuffer = 0;
    size_t indexCapacity = kInitialIndexBufferBytes;
    GLuint samplerClamp = 0, samplerWrap = 0, samplerPoint = 0;
    qV_GlShader shader;
    std::shared_ptr<qV_GeneratedTexture_Impl> whiteTexture;
    std::shared_ptr<qV_GeneratedTexture_Impl> blackTexture;
    bool initialised = false;
    bool warnedBadIndices = false;
    std::vector<DeviceVertex> staging; // reused: no allocation per batch once warm

    // Clip state of the screen while a render target is active.
    std::vector<qV_Rect> savedClipStack;
    qV_Rect savedClip;
};

// ARGB with each channel clamped to 0..255 (alpha in the top byte).
uint32_t qV_PackColour(float r, float g, float b, float a);
