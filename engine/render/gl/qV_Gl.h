#pragma once

// The one place that pulls in OpenGL. Core-profile 3.3 entry points are linked
// directly from libOpenGL (GLVND), which dispatches to whatever context the
// window layer made current (GLX on X11, EGL on the offscreen driver).
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>

#include "engine/render/gl/qV_GlBackend.h"

#include <string>

// Symbolic name of a GL error code for log lines ("GL_OUT_OF_MEMORY").
const char* qV_GlErrorName(GLenum error);

// Drains the GL error queue and returns the first error seen (GL_NO_ERROR if none).
GLenum qV_GlTakeError();

// Bumped each time a context becomes available, so GL names that belong to a
// context that is gone are never deleted in a newer one.
unsigned qV_GlDeviceGeneration();

// Whether textures may have sizes that are not powers of two. GL 3.3 always
// allows them; switching it off reproduces devices that refuse them.
bool qV_GlNonPowerOfTwoAllowed();
void qV_SetGlNonPowerOfTwoAllowed(bool allowed);
