/*
 * Process-wide GL state: a device-available flag, a generation counter that advances each time the
 * device comes back, and a switch for non-power-of-two textures. It also names GL error codes and
 * drains the error queue.
 */
#include "engine/render/gl/qV_Gl.h"

namespace {
bool g_deviceAvailable = false;
unsigned g_generation = 0;
bool g_nonPowerOfTwo = true;
} // namespace

const char* qV_GlErrorName(GLenum error) {
    switch (error) {
    case GL_NO_ERROR:
        return "GL_NO_ERROR";
    case GL_INVALID_ENUM:
        return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE:
        return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION:
        return "GL_INVALID_OPERATION";
    case GL_INVALID_FRAMEBUFFER_OPERATION:
        return "GL_INVALID_FRAMEBUFFER_OPERATION";
    case GL_OUT_OF_MEMORY:
        return "GL_OUT_OF_MEMORY";
    default:
        return "GL_UNKNOWN_ERROR";
    }
}

GLenum qV_GlTakeError() {
    GLenum first = GL_NO_ERROR;
    // Bounded: a lost context can report errors forever.
    for (int i = 0; i < 32; ++i) {
        GLenum e = glGetError();
        if (e == GL_NO_ERROR) break;
        if (first == GL_NO_ERROR) first = e;
    }
    return first;
}

bool qV_GlDeviceAvailable() {
    return g_deviceAvailable;
}
void qV_SetGlDeviceAvailable(bool available) {
    // Advances only on a change from false to true: true, false, true moves the generation from 0
    // to 2, while true twice moves it only once.
    if (available && !g_deviceAvailable) ++g_generation;
    g_deviceAvailable = available;
}

unsigned qV_GlDeviceGeneration() {
    return g_generation;
}
bool qV_GlNonPowerOfTwoAllowed() {
    return g_nonPowerOfTwo;
}
void qV_SetGlNonPowerOfTwoAllowed(bool allowed) {
    g_nonPowerOfTwo = allowed;
}
