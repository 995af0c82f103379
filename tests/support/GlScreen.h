#pragma once

#include "support/GlTestContext.h"

#include "engine/render/gl/qV_Render_Impl.h"

// The graphics tests' screen: an offscreen GL context of w x h pixels with
// the engine's renderer set up for it. The renderer is made only when the
// context was; a test asserts Ok() first. A test that watches what reaches
// the renderer names its subclass of qV_Render_Impl as Renderer. Options
// that take effect at Init (stream, partial redraw) are set on `render`,
// followed by render.Init again.
template <class Renderer = qV_Render_Impl> class GlScreenOf {
  public:
    GlScreenOf(int w, int h) : gl(w, h) {
        if (gl.Ok()) render.Init(static_cast<float>(w), static_cast<float>(h));
    }

    bool Ok() const { return gl.Ok() && render.IsInitialised(); }
    // Pixel (x, y) of what was presented, y counted from the top.
    Bgra Pixel(int x, int y) const { return ReadBackBufferPixel(x, y, gl.Height()); }

    GlTestContext gl; // made first, gone last: the renderer needs it
    Renderer render;
};

using GlScreen = GlScreenOf<>;
