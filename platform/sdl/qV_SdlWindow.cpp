/*
 * Owns the SDL window and its OpenGL 3.3 core context. Create starts video if needed and makes a
 * hidden window. It places and shows the window itself, or hands it to a saver host, and only then
 * creates and binds the context. Destroy undoes these steps in reverse order. NoteWindowEvent
 * keeps minimise and size-change flags, which DeviceState reports as Ready, Lost or NeedsReset.
 * Free functions report display 0's desktop mode and widest listed mode, and the running video
 * driver.
 */
#include "platform/sdl/qV_SdlWindow.h"

#include "engine/core/Log.h"
#include "engine/render/gl/qV_GlBackend.h"
#include "platform/sdl/qV_HostWindowAdapter.h"
#include "platform/sdl/qV_WindowGeometry.h"

#include <SDL.h>

#include <algorithm>

bool qV_SdlWindow::Create(const qV_DisplaySettings& settings, const qV_HostWindowAdapter* host) {
    // A second call keeps the existing window and context and reports success.
    if (Exists()) return true;

    // Termination signals are the program's to handle (a clean Quit), not SDL's.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Video started here is owned by the window: ownsVideo_ marks it, so Destroy stops it again.
    // Video that was already running is left alone.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            Log("Error. Could not initialise the video system: %s", SDL_GetError());
            return false;
        }
        ownsVideo_ = true;
    }

    // SDL reads these attributes when the window and its context are created, so they are set
    // first. No depth or stencil buffer is requested.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

    // The window is created hidden so it can be sized, placed or adopted before it first appears.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (host) flags = qV_HostWindowAdapter::ChildWindowFlags(flags);
    // Non-positive sizes become 1. The real size comes later from ApplyMode, from full screen or
    // from the host.
    const int width = settings.width > 0 ? settings.width : 1;
    const int height = settings.height > 0 ? settings.height : 1;
    // Inside a host's window the place is its origin; SDL remembers where a
    // window was created and goes back there on some calls.
    const int position = host ? 0 : SDL_WINDOWPOS_CENTERED;
    handle_ = SDL_CreateWindow(settings.title.c_str(), position, position, width, height, flags);
    if (!handle_) {
        Log("Error. Could not create the window (%d x %d): %s", width, height, SDL_GetError());
        return false;
    }
    if (host) {
        // Saver hosts: shown as a child of the host's window, at its size.
        if (!host->Adopt(handle_)) return false;
    } else {
        // Full screen was already set through the creation flag. A windowed start is sized and
        // placed by ApplyMode while the window is still hidden.
        if (!settings.fullscreen) ApplyMode(settings);
        SDL_ShowWindow(handle_);
    }

    context_ = SDL_GL_CreateContext(handle_);
    if (!context_) {
        Log("Error. Could not create the OpenGL device. Error: %s. Size: %d x %d.", SDL_GetError(), width,
            height);
        return false;
    }
    SDL_GL_MakeCurrent(handle_, static_cast<SDL_GLContext>(context_));
    // Frames are paced by the loop; presenting waits for the retrace so a
    // frame never tears.
    SDL_GL_SetSwapInterval(1);
    // The GL device is marked available only once the context is current. Destroy clears the mark
    // before deleting the context.
    qV_SetGlDeviceAvailable(true);
    return true;
}

void qV_SdlWindow::Destroy(const qV_HostWindowAdapter* host) {
    if (context_) {
        qV_SetGlDeviceAvailable(false);
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    }
    context_ = nullptr;
    // The host prepares before the window is destroyed and settles after it. PrepareTeardown skips
    // a null handle.
    if (host) host->PrepareTeardown(handle_);
    if (handle_) SDL_DestroyWindow(handle_);
    if (host) host->SettleTeardown();
    handle_ = nullptr;
    // Video is stopped only if Create started it, so video started elsewhere outlives the window.
    if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    ownsVideo_ = false;
}

void qV_SdlWindow::ClientSize(int32_t& width, int32_t& height) const {
    int w = 0, h = 0;
    if (handle_) SDL_GetWindowSize(handle_, &w, &h);
    // With no window, or a zero size from SDL, the outputs are left unchanged and callers keep
    // their previous values.
    if (w > 0 && h > 0) {
        width = w;
        height = h;
    }
}

void qV_SdlWindow::SetClientSize(int width, int height) {
    if (handle_) SDL_SetWindowSize(handle_, width, height);
}

std::array<float, 4> qV_SdlWindow::OuterRect(const qV_DisplaySettings& settings) const {
    // A negative display index, which is SDL's error result, falls back to display 0.
    const int display = handle_ ? std::max(SDL_GetWindowDisplayIndex(handle_), 0) : 0;
    SDL_Rect bounds{0, 0, 0, 0}, usable{0, 0, 0, 0};
    SDL_GetDisplayBounds(display, &bounds);
    // When the usable bounds cannot be read, the full display bounds are used instead.
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0) usable = bounds;
    qV_WindowFrame frame;
    int top = 0, left = 0, bottom = 0, right = 0;
    if (handle_ && SDL_GetWindowBordersSize(handle_, &top, &left, &bottom, &right) == 0) {
        // Left gives the side width and bottom the bottom edge. Whatever the top exceeds the
        // bottom by is taken as the caption: top 30 and bottom 5 give a caption of 25.
        frame.borderWidth = left;
        frame.borderHeight = bottom;
        frame.captionHeight = std::max(top - bottom, 0);
    }
    const qV_WindowPlacement r = qV_ComputeWindowRect(settings.fullscreen, settings.width, settings.height,
                                                      {bounds.x, bounds.y, bounds.w, bounds.h},
                                                      {usable.x, usable.y, usable.w, usable.h}, frame);
    return {r.x, r.y, r.width, r.height};
}

void qV_SdlWindow::ApplyMode(const qV_DisplaySettings& settings) {
    if (!handle_) return;
    // Leaving full screen comes first. In full screen nothing more is done, since the desktop mode
    // sets the size.
    SDL_SetWindowFullscreen(handle_, settings.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (settings.fullscreen) return;
    SDL_SetWindowBordered(handle_, SDL_TRUE);
    if (settings.width > 0 && settings.height > 0)
        SDL_SetWindowSize(handle_, settings.width, settings.height);
    const std::array<float, 4> rect = OuterRect(settings);
    int top = 0, left = 0;
    SDL_GetWindowBordersSize(handle_, &top, &left, nullptr, nullptr);
    // SDL places the client area; the rectangle is the outer frame's.
    SDL_SetWindowPosition(handle_, static_cast<int>(rect[0]) + left, static_cast<int>(rect[1]) + top);
}

void qV_SdlWindow::Raise() {
    if (!handle_) return;
    // Restoring first brings a minimised window back before it is shown and raised.
    SDL_RestoreWindow(handle_);
    SDL_ShowWindow(handle_);
    SDL_RaiseWindow(handle_);
}

bool qV_SdlWindow::HasInputFocus() const {
    return handle_ && (SDL_GetWindowFlags(handle_) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

void qV_SdlWindow::Present() {
    // Nothing is presented without both a window and a context.
    if (handle_ && context_) SDL_GL_SwapWindow(handle_);
}

void qV_SdlWindow::NoteWindowEvent(uint8_t event, int data1, int data2, int32_t engineWidth,
                                   int32_t engineHeight) {
    switch (event) {
    case SDL_WINDOWEVENT_MINIMIZED:
        minimised_ = true;
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
        // Only a restore that follows a minimise asks for a reset.
        if (minimised_) needsReset_ = true;
        minimised_ = false;
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // data1 and data2 carry the new width and height. Any difference from the engine's size,
        // such as 1280 x 720 against 1024 x 768, asks for a reset.
        if (data1 != engineWidth || data2 != engineHeight) needsReset_ = true;
        break;
    default:
        break;
    }
}

qV_DeviceState qV_SdlWindow::DeviceState() const {
    // Without a context there is no device to lose, so the state is Ready.
    if (!context_) return qV_DeviceState::Ready;
    // Minimised takes precedence over a pending reset: Lost until restored, then NeedsReset.
    if (minimised_) return qV_DeviceState::Lost;
    return needsReset_ ? qV_DeviceState::NeedsReset : qV_DeviceState::Ready;
}

qV_DisplayMode qV_SdlDesktopMode() {
    SDL_DisplayMode mode;
    // Display 0 only. When video is not running, or the query fails, the result is a
    // default-constructed mode.
    if (!SDL_WasInit(SDL_INIT_VIDEO) || SDL_GetDesktopDisplayMode(0, &mode) != 0) return {};
    float orientation = 0;
    // Orientations are numbered 0 to 3: landscape or unknown 0, portrait 1, flipped landscape 2,
    // flipped portrait 3.
    switch (SDL_GetDisplayOrientation(0)) {
    case SDL_ORIENTATION_PORTRAIT:
        orientation = 1;
        break;
    case SDL_ORIENTATION_LANDSCAPE_FLIPPED:
        orientation = 2;
        break;
    case SDL_ORIENTATION_PORTRAIT_FLIPPED:
        orientation = 3;
        break;
    default:
        break;
    }
    return {static_cast<float>(mode.w), static_cast<float>(mode.h), orientation};
}

qV_DisplayMode qV_SdlWidestListedMode() {
    qV_DisplayMode best;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return best;
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(0, i, &mode) != 0) continue;
        // Only a strictly wider mode replaces the best, so among equal widths the first listed
        // wins. Its height comes with it, and orientation is always 0.
        if (static_cast<float>(mode.w) > best.width)
            best = {static_cast<float>(mode.w), static_cast<float>(mode.h), 0};
    }
    return best;
}

bool qV_SdlVideoRunning() {
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

const char* qV_SdlVideoDriverName() {
    const char* driver = qV_SdlVideoRunning() ? SDL_GetCurrentVideoDriver() : nullptr;
    // Gives "none" when video is not running or SDL names no driver, so the result is never null.
    return driver ? driver : "none";
}
