#pragma once

#include "support/GlTestContext.h"

#include "engine/render/gl/qV_Render_Impl.h"

// The graphics tests' screen: an offscreen GL context of w x h pixels with
// the engine's renderer set up for it. The renderer is made only when the
// context was; a test asserts Ok() first.
class GlScreen {
  public:
    GlScreen(int w, int h) : gl(w, h) {
        if (gl.Ok()) render.Init(static_cast<float>(w), static_cast<float>(h));
    }

    bool Ok() const { return gl.Ok() && render.IsInitialised(); }
    // Pixel (x, y) of what was presented, y counted from the top.
    Bgra Pixel(int x, int y) const { return ReadBackBufferPixel(x, y, gl.Height()); }

    GlTestContext gl; // made first, gone last: the renderer needs it
    qV_Render_Impl render;
};
