#include "platform/sdl/Quovix_Impl_Window.h"

#include "engine/core/Log.h"
#include "engine/render/gl/qV_GlBackend.h"
#include "engine/render/qV_Render.h"
#include "platform/sdl/qV_HostWindow.h"
#include "platform/sdl/qV_WindowGeometry.h"

#include <cstring>

// The window side of the facade: the SDL window with its OpenGL context,
// window placement, display modes, the device reset path and event pumping.

bool Quovix_Impl::HasWindow() const {
    return window_ && window_->handle;
}

bool Quovix_Impl::CreateSdlWindow(const qV_DisplaySettings& settings) {
    if (HasWindow()) return true;
    if (!window_) window_ = std::make_unique<Window>();

    // Termination signals are the program's to handle (a clean Quit), not SDL's.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            Log("Error. Could not initialise the video system: %s", SDL_GetError());
            return false;
        }
        window_->ownsVideo = true;
    }

    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (DrawsIntoForeignWindow()) flags = HostChildWindowFlags(flags);
    const int width = settings.width > 0 ? settings.width : 1;
    const int height = settings.height > 0 ? settings.height : 1;
    // Inside a host's window the place is its origin; SDL remembers where a
    // window was created and goes back there on some calls.
    const int position = DrawsIntoForeignWindow() ? 0 : SDL_WINDOWPOS_CENTERED;
    window_->handle = SDL_CreateWindow(settings.title.c_str(), position, position, width, height, flags);
    if (!window_->handle) {
        Log("Error. Could not create the window (%d x %d): %s", width, height, SDL_GetError());
        return false;
    }
    if (DrawsIntoForeignWindow()) {
        // Saver hosts: shown as a child of the host's window, at its size.
        if (!AdoptHostWindow()) return false;
    } else {
        if (!settings.fullscreen) ApplyWindowMode(settings);
        SDL_ShowWindow(window_->handle);
    }

    window_->context = SDL_GL_CreateContext(window_->handle);
    if (!window_->context) {
        Log("Error. Could not create the OpenGL device. Error: %s. Size: %d x %d.", SDL_GetError(), width,
            height);
        return false;
    }
    SDL_GL_MakeCurrent(window_->handle, window_->context);
    // Frames are paced by the loop; presenting waits for the retrace so a
    // frame never tears.
    SDL_GL_SetSwapInterval(1);
    qV_SetGlDeviceAvailable(true);
    return true;
}

void Quovix_Impl::DestroySdlWindow() {
    if (!window_) return;
    // Everything that holds GL names goes while the context still exists.
    render.reset();
    ReleaseRenderTargets();
    if (window_->context) {
        qV_SetGlDeviceAvailable(false);
        SDL_GL_DeleteContext(window_->context);
    }
    window_->context = nullptr;
    if (DrawsIntoForeignWindow() && window_->handle) qV_PrepareHostChildTeardown(window_->handle);
    if (window_->handle) SDL_DestroyWindow(window_->handle);
    if (DrawsIntoForeignWindow()) qV_SettleHostChildTeardown();
    window_->handle = nullptr;
    if (window_->ownsVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    window_->ownsVideo = false;
}

std::array<float, 4> Quovix_Impl::WindowRect(const qV_DisplaySettings& settings) const {
    const int display = HasWindow() ? std::max(SDL_GetWindowDisplayIndex(window_->handle), 0) : 0;
    SDL_Rect bounds{0, 0, 0, 0}, usable{0, 0, 0, 0};
    SDL_GetDisplayBounds(display, &bounds);
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0) usable = bounds;
    qV_WindowFrame frame;
    int top = 0, left = 0, bottom = 0, right = 0;
    if (HasWindow() && SDL_GetWindowBordersSize(window_->handle, &top, &left, &bottom, &right) == 0) {
        frame.borderWidth = left;
        frame.borderHeight = bottom;
        frame.captionHeight = std::max(top - bottom, 0);
    }
    const qV_WindowPlacement r = qV_ComputeWindowRect(settings.fullscreen, settings.width, settings.height,
                                                      {bounds.x, bounds.y, bounds.w, bounds.h},
                                                      {usable.x, usable.y, usable.w, usable.h}, frame);
    return {r.x, r.y, r.width, r.height};
}

void Quovix_Impl::ApplyWindowMode(const qV_DisplaySettings& settings) {
    // Inside a host's window the host decides place and size.
    if (!HasWindow() || DrawsIntoForeignWindow()) return;
    SDL_SetWindowFullscreen(window_->handle, settings.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (settings.fullscreen) return;
    SDL_SetWindowBordered(window_->handle, SDL_TRUE);
    if (settings.width > 0 && settings.height > 0)
        SDL_SetWindowSize(window_->handle, settings.width, settings.height);
    const std::array<float, 4> rect = WindowRect(settings);
    int top = 0, left = 0;
    SDL_GetWindowBordersSize(window_->handle, &top, &left, nullptr, nullptr);
    // SDL places the client area; the rectangle is the outer frame's.
    SDL_SetWindowPosition(window_->handle, static_cast<int>(rect[0]) + left, static_cast<int>(rect[1]) + top);
}

bool Quovix_Impl::ChangeDisplayMode(const qV_DisplaySettings& settings) {
    ApplyWindowMode(settings);
    qV_DisplaySettings actual = settings;
    if (window_) window_->ClientSize(actual.width, actual.height);
    (void)ResetDevice(actual);
    AfterDeviceReset();
    NotifySceneDeviceRestored();
    Quovix::CreateDisplay(actual);
    return true;
}

qV_DeviceState Quovix_Impl::QueryDeviceState() {
    if (!window_ || !window_->context) return qV_DeviceState::Ready;
    if (window_->minimised) return qV_DeviceState::Lost;
    return window_->needsReset ? qV_DeviceState::NeedsReset : qV_DeviceState::Ready;
}

bool Quovix_Impl::ResetDevice(const qV_DisplaySettings& settings) {
    ReleaseRenderTargets();
    if (render) render->Shutdown();
    if (!window_ || !window_->context) {
        Log("Error. Could not reset the OpenGL device.");
        return false;
    }
    int32_t w = settings.width, h = settings.height;
    window_->ClientSize(w, h);
    window_->needsReset = false;
    if (render) render->Init(static_cast<float>(w), static_cast<float>(h));
    return true;
}

void Quovix_Impl::Present() {
    if (HasWindow() && window_->context) SDL_GL_SwapWindow(window_->handle);
}

void Quovix_Impl::CreateRenderer() {
    if (!window_ || !window_->context) return;
    std::unique_ptr<qV_Render> renderer = qV_CreateGlRender(GetPartialRedraw());
    renderer->Init(static_cast<float>(width), static_cast<float>(height));
    render.reset(renderer.release());
}

bool Quovix_Impl::SaveScreenshot(const std::string& path) const {
    if (!render) {
        Log("Error: no picture to save in %s", path.c_str());
        return false;
    }
    return render->SaveBackBuffer(path);
}

qV_DisplayMode Quovix_Impl::GetDesktopMode() const {
    SDL_DisplayMode mode;
    if (!SDL_WasInit(SDL_INIT_VIDEO) || SDL_GetDesktopDisplayMode(0, &mode) != 0) return {};
    float orientation = 0;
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

qV_DisplayMode Quovix_Impl::GetMaxDisplayMode() const {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return {};
    qV_DisplayMode best;
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(0, i, &mode) != 0) continue;
        if (static_cast<float>(mode.w) > best.width)
            best = {static_cast<float>(mode.w), static_cast<float>(mode.h), 0};
    }
    // Drivers without a mode list (offscreen, some virtual displays) still
    // have the mode they run in.
    if (best.width == 0) {
        best = GetDesktopMode();
        best.orientation = 0;
    }
    return best;
}

void Quovix_Impl::Quit() {
    // Closing goes through the event queue like a close from the window
    // manager; without a window there is no queue, so the loop checks a flag.
    if (SDL_WasInit(SDL_INIT_EVENTS)) {
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_QUIT;
        if (SDL_PushEvent(&event) == 1) return;
    }
    quitRequested_ = true;
}

bool Quovix_Impl::HasPendingQuit() {
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return quitRequested_;
    SDL_PumpEvents();
    return quitRequested_ || SDL_HasEvent(SDL_QUIT);
}

bool Quovix_Impl::HasPendingUserInput() {
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return false;
    SDL_PumpEvents();
    return SDL_HasEvent(SDL_KEYDOWN) || SDL_HasEvent(SDL_MOUSEBUTTONDOWN) || SDL_HasEvent(SDL_MOUSEWHEEL);
}

qV_PumpResult Quovix_Impl::PumpOneEvent() {
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return qV_PumpResult::None;
    SDL_Event event;
    if (SDL_PollEvent(&event) == 0) return qV_PumpResult::None;
    if (event.type == SDL_QUIT) return qV_PumpResult::Quit;
    if (!window_) window_ = std::make_unique<Window>();
    if (event.type == SDL_WINDOWEVENT) {
        // The window system may have lost what the window showed; a frame
        // that repeats the last one must still be drawn and presented.
        if (render && qV_WindowEventNeedsRedraw(event.window.event)) render->ForceRedraw();
        switch (event.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
            window_->minimised = true;
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            if (window_->minimised) window_->needsReset = true;
            window_->minimised = false;
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            if (event.window.data1 != width || event.window.data2 != height) window_->needsReset = true;
            break;
        default:
            break;
        }
    }
    int32_t clientWidth = 0, clientHeight = 0;
    window_->ClientSize(clientWidth, clientHeight);
    window_->translator.Handle(*this, event, clientWidth);
    return qV_PumpResult::Handled;
}

bool Quovix_Impl::IsEngineWindowForeground() const {
    if (!HasWindow()) return false;
    // A saver host keeps the focus on its own window; the saver stays active.
    if (DrawsIntoForeignWindow()) return true;
    // The offscreen driver has no window system to hand the focus to anyone:
    // its window counts as the foreground one.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "offscreen") == 0) return true;
    return (SDL_GetWindowFlags(window_->handle) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

bool Quovix_Impl::WaitForWindowEvent(int milliseconds) {
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return false;
    // Only window systems with an event connection can wake a wait; for the
    // others (offscreen, dummy) SDL polls every millisecond, which wakes the
    // process a dozen times a frame and overshoots while the driver's threads
    // are busy. The caller's plain sleep is exact there.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || (std::strcmp(driver, "x11") != 0 && std::strcmp(driver, "wayland") != 0)) return false;
    // Leaves the event in the queue for the next pass.
    SDL_WaitEventTimeout(nullptr, milliseconds);
    return true;
}

std::string Quovix_Impl::VideoDriverName() const {
    const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
    return driver ? driver : "none";
}
