#pragma once

// The engine's own window: the SDL window with its OpenGL context, its
// place on the desktop, presenting, and the device state its window events
// report. Inside a saver host's window it is made and torn down as the host
// window adapter says. SDL types stay out of this header.

#include "engine/facade/Quovix.h"

#include <array>
#include <cstdint>

struct SDL_Window;
class qV_HostWindowAdapter;

// What the graphics device can do this frame.
enum class qV_DeviceState { Ready, Lost, NeedsReset };

class qV_SdlWindow {
  public:
    qV_SdlWindow() = default;
    ~qV_SdlWindow() { Destroy(nullptr); }
    qV_SdlWindow(const qV_SdlWindow&) = delete;
    qV_SdlWindow& operator=(const qV_SdlWindow&) = delete;

    // Starts SDL's video system when nobody has, makes the window and its
    // OpenGL 3.3 core context and makes the context current. A host (null:
    // none) gets the window as a child of its own. False, logged, on failure;
    // whatever was made stays for Destroy.
    bool Create(const qV_DisplaySettings& settings, const qV_HostWindowAdapter* host);
    // Deletes the context and the window, and stops the video system when
    // Create started it. Everything holding GL names must be gone first.
    void Destroy(const qV_HostWindowAdapter* host);

    bool Exists() const { return handle_ != nullptr; }
    bool HasContext() const { return context_ != nullptr; }
    SDL_Window* Handle() const { return handle_; }

    // The client area's size; width and height stay as they are without a
    // window or while it reports none.
    void ClientSize(int32_t& width, int32_t& height) const;
    void SetClientSize(int width, int height);
    // Style and place for the settings: full screen on its display, or a
    // centred window off the desktop's panels.
    void ApplyMode(const qV_DisplaySettings& settings);
    // x, y, width, height of the outer frame for the settings.
    std::array<float, 4> OuterRect(const qV_DisplaySettings& settings) const;
    // Restores, shows and raises it.
    void Raise();
    // Whether the window system gives it the keyboard focus.
    bool HasInputFocus() const;
    void Present();

    // Device state from the window's events (SDL_WINDOWEVENT_*): a
    // minimised window cannot be drawn; one restored from minimised, or
    // resized away from the engine's size, needs the renderer reset.
    void NoteWindowEvent(uint8_t event, int data1, int data2, int32_t engineWidth, int32_t engineHeight);
    qV_DeviceState DeviceState() const;
    // The renderer was reset for the window's present size.
    void ResetDone() { needsReset_ = false; }

  private:
    SDL_Window* handle_ = nullptr;
    void* context_ = nullptr; // SDL_GLContext
    bool ownsVideo_ = false;  // Create started SDL's video system
    bool minimised_ = false;
    bool needsReset_ = false;
};

// Whether SDL's video system runs.
bool qV_SdlVideoRunning();
// The desktop's mode on the first display, and the widest mode the driver
// lists for it (zero when it lists none). Zero without video.
qV_DisplayMode qV_SdlDesktopMode();
qV_DisplayMode qV_SdlWidestListedMode();
// The running video driver's name, "none" without video.
const char* qV_SdlVideoDriverName();
