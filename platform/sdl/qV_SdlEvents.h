#pragma once

// Turns SDL events into the engine's input events and pause/resume decisions,
// row by row as the window procedure of the Windows build does.

#include <SDL.h>

class Quovix_Impl;

class qV_SdlEventTranslator {
  public:
    // clientWidth: the window's current client width (activation is refused
    // while the window is not at the engine's size, e.g. mid mode change).
    void Handle(Quovix_Impl& engine, const SDL_Event& event, int clientWidth);

    // Set when the window was minimised while the engine was active, so
    // restoring it resumes.
    bool wasActiveBeforeMinimize = false;
    // Last pointer position, for events that carry none (leave, wheel).
    float pointerX = 0, pointerY = 0;

  private:
    void HandleKey(Quovix_Impl& engine, const SDL_KeyboardEvent& key, bool down);
    void HandleText(Quovix_Impl& engine, const char* utf8);
    void HandleWindow(Quovix_Impl& engine, const SDL_WindowEvent& window, int clientWidth);
    void Send(Quovix_Impl& engine, int type, int code, int param, float x, float y);
};

// The raw Windows wheel parameter for a wheel turn: the delta (120 per notch,
// positive away from the user) in the high word, button and modifier flags
// in the low word.
int qV_WheelParam(int notches, uint32_t mouseButtons, uint16_t modifiers);

// Whether a window event (SDL_WINDOWEVENT_*) may have cost the window its
// picture, so the next frame must be drawn and presented even if unchanged:
// shown, exposed, resized, restored or maximised.
bool qV_WindowEventNeedsRedraw(uint8_t windowEvent);
