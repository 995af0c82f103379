/*
 * Brings up a hidden SDL window with an OpenGL 3.3 core context, makes it current and then tells
 * the engine a GL device is available; the destructor withdraws that and tears down in reverse. A
 * failure at any step prints the SDL error and leaves the context null, so Ok() reports false. The
 * free helpers read pixels back from the default framebuffer, compare colours within a tolerance
 * and build solid BGRA images.
 */
#include "tests/support/GlTestContext.h"

#include "engine/render/gl/qV_Gl.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace {
// SDL unloads the GL libraries with the last context, and the driver with
// them; keeping the driver mapped lets the leak checker name its frames.
void PinGlDriver() {
    // The static makes the loading run once per process; a library that fails to open is passed
    // over, and RTLD_NODELETE keeps the opened ones mapped after SDL closes them.
    static const bool pinned = [] {
        for (const char* lib :
             {"libEGL_mesa.so.0", "libgallium_dri.so", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
            dlopen(lib, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
        return true;
    }();
    (void)pinned;
}
} // namespace

GlTestContext::GlTestContext(int width, int height, bool depthBuffer) : width_(width), height_(height) {
    // Done first, so the driver is already held before SDL loads GL for this context.
    PinGlDriver();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL video init failed: %s\n", SDL_GetError());
        return;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depthBuffer ? 16 : 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    window_ = SDL_CreateWindow("quovix test", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window_) {
        std::fprintf(stderr, "SDL window failed: %s\n", SDL_GetError());
        return;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        std::fprintf(stderr, "GL context failed: %s\n", SDL_GetError());
        return;
    }
    SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
    // The device is only declared available once a context is current.
    qV_SetGlDeviceAvailable(true);
}

GlTestContext::~GlTestContext() {
    // Withdrawn before the context is deleted, the reverse of the constructor.
    qV_SetGlDeviceAvailable(false);
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

Bgra ReadBackBufferPixel(int x, int y, int screenHeight) {
    uint8_t px[4] = {0, 0, 0, 0};
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL rows count from the bottom: with height 64, y 0 reads row 63.
    glReadPixels(x, screenHeight - 1 - y, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, px);
    return {px[0], px[1], px[2], px[3]};
}

std::string GlRendererName() {
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return name ? name : "";
}

// The uint8_t channels are promoted to int before subtracting, so 3 - 5 gives -2 rather than a
// wrapped value.
bool Near(Bgra a, Bgra e, int tol) {
    return std::abs(a.b - e.b) <= tol && std::abs(a.g - e.g) <= tol && std::abs(a.r - e.r) <= tol &&
           std::abs(a.a - e.a) <= tol;
}

std::vector<uint8_t> SolidImage(int w, int h, Bgra c) {
    // The size is computed in size_t; each pixel's bytes go in B, G, R, A order.
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < out.size(); i += 4) {
        out[i] = c.b;
        out[i + 1] = c.g;
        out[i + 2] = c.r;
        out[i + 3] = c.a;
    }
    return out;
}
