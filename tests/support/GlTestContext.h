#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SDL_Window;

// An offscreen SDL window with an OpenGL 3.3 core context for graphics tests
// (SDL_VIDEODRIVER=offscreen: EGL on llvmpipe, no X server). While alive the
// context is current and the renderer and textures see a usable device.
class GlTestContext {
  public:
    // depthBuffer false: colour alone, as the program's window is made
    // (which lets Mesa llvmpipe take its fast paths for whole tiles).
    GlTestContext(int width = 64, int height = 64, bool depthBuffer = true);
    ~GlTestContext();
    GlTestContext(const GlTestContext&) = delete;
    GlTestContext& operator=(const GlTestContext&) = delete;

    bool Ok() const { return context_ != nullptr; }
    int Width() const { return width_; }
    int Height() const { return height_; }

  private:
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    int width_;
    int height_;
};

// One pixel's bytes in blue, green, red, alpha order (the engine's layout).
struct Bgra {
    uint8_t b, g, r, a;
};

// Reads the default framebuffer's pixel (x, y) with y counted from the top.
Bgra ReadBackBufferPixel(int x, int y, int screenHeight);
// The current context's GL_RENDERER string ("" without a context).
std::string GlRendererName();

// Whether every channel of a is within tolerance of the expected value.
bool Near(Bgra a, Bgra expected, int tolerance = 2);

// Makes a top-to-bottom B,G,R,A image of w x h filled with one colour.
std::vector<uint8_t> SolidImage(int w, int h, Bgra colour);
