#pragma once

// Whether the drawing surface of the current context keeps its back buffer
// from frame to frame (a swap leaves what was drawn), so a frame may be
// drawn only where it changed: a pbuffer (the offscreen driver's surface,
// never swapped) or an EGL window surface set to preserve its buffer (asked
// here when its configuration allows). False for GLX and anything unknown.
bool qV_GlBackBufferPreserved();
