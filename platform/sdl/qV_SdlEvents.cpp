/*
 * Translates SDL events into the engine's Windows-style input. Handle dispatches by event type to
 * the key, text and window handlers, and every engine event ends in Send. Send fills a
 * qV_InputEvent and passes it to OnInput. Keys become virtual-key codes, and text becomes one
 * Character event per code point. Left clicks, motion and wheel turns become pointer events.
 * Window events drive activation, deactivation and quit. Two pieces of state persist between
 * calls: the last pointer position and whether the engine was active before a minimise.
 */
#include "platform/sdl/qV_SdlEvents.h"

#include "engine/bus/qV_Mediator.h"
#include "engine/bus/qV_MessageId.h"
#include "engine/core/qV_Engine.h"
#include "engine/data/qV_Data.h"
#include "engine/scene/qV_Cursor.h"
#include "platform/sdl/Quovix_Impl.h"
#include "platform/sdl/qV_SdlKeys.h"

namespace {

// The Windows virtual-key numbers for Enter, Alt and F10, which the system-key path tests for.
constexpr int kVkEnter = 13;
constexpr int kVkAlt = 18;
constexpr int kVkF10 = 121;

// Decodes one UTF-8 sequence; advances p. Malformed bytes give U+FFFD.
uint32_t NextCodePoint(const unsigned char*& p) {
    const unsigned char c = *p++;
    int extra = 0;
    uint32_t cp = 0;
    // A byte below 0x80 is itself the code point. Otherwise the lead byte's high bits give the
    // number of continuation bytes, and its low bits give the first payload bits.
    if (c < 0x80) return c;
    if ((c & 0xE0) == 0xC0)
        extra = 1, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0)
        extra = 2, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0)
        extra = 3, cp = c & 0x07;
    else
        return 0xFFFD;
    for (int i = 0; i < extra; ++i) {
        // A byte that is not 10xxxxxx ends the sequence with U+FFFD without being consumed, so the
        // next call starts on it. The terminating NUL also fails this test, so a truncated
        // sequence stops there. Example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        if ((*p & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (*p++ & 0x3F);
    }
    return cp;
}

} // namespace

int qV_WheelParam(int notches, uint32_t buttons, uint16_t modifiers) {
    uint32_t low = 0;
    // Each SDL button or modifier sets one flag in the low word: left 0x0001, right 0x0002, Shift
    // 0x0004, Ctrl 0x0008, middle 0x0010.
    if (buttons & SDL_BUTTON_LMASK) low |= 0x0001;
    if (buttons & SDL_BUTTON_RMASK) low |= 0x0002;
    if (modifiers & KMOD_SHIFT) low |= 0x0004;
    if (modifiers & KMOD_CTRL) low |= 0x0008;
    if (buttons & SDL_BUTTON_MMASK) low |= 0x0010;
    // The delta is narrowed through int16_t, so a negative turn keeps its two's-complement form.
    // For example, -1 notch is -120, stored as 0xFF88 in the high word.
    const uint32_t high = static_cast<uint16_t>(static_cast<int16_t>(notches * 120));
    return static_cast<int>((high << 16) | low);
}

void qV_SdlEventTranslator::Send(Quovix_Impl& engine, int type, int code, int param, float x, float y) {
    qV_InputEvent event;
    event.type = type;
    event.code = code;
    event.param = param;
    event.x = x;
    event.y = y;
    engine.OnInput(event);
}

void qV_SdlEventTranslator::Handle(Quovix_Impl& engine, const SDL_Event& event, int clientWidth) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        HandleKey(engine, event.key, event.type == SDL_KEYDOWN);
        break;
    case SDL_TEXTINPUT:
        HandleText(engine, event.text.text);
        break;
    case SDL_MOUSEMOTION:
        // Motion updates the remembered position first, so any wheel or leave event that follows
        // reports where the pointer last was.
        pointerX = static_cast<float>(event.motion.x);
        pointerY = static_cast<float>(event.motion.y);
        Send(engine, qV_InputType::PointerMove, qV_PointerCode, 0, pointerX, pointerY);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // Only the left button reaches the engine as input. The other buttons go to the cursor
        // alone.
        if (event.button.button == SDL_BUTTON_LEFT) {
            pointerX = static_cast<float>(event.button.x);
            pointerY = static_cast<float>(event.button.y);
            Send(engine,
                 event.type == SDL_MOUSEBUTTONDOWN ? qV_InputType::LeftButtonDown
                                                   : qV_InputType::LeftButtonUp,
                 qV_PointerCode, 0, pointerX, pointerY);
        }
        // Right and middle buttons: the system cursor stays hidden while
        // the custom one is in use.
        if (event.button.button != SDL_BUTTON_LEFT) {
            if (qV_Cursor* cursor = qV_Engine().cursor) cursor->OnOtherButton();
        }
        break;
    case SDL_MOUSEWHEEL: {
        int notches = event.wheel.y;
        // A flipped wheel reports y inverted, and negating it restores the sign convention of a
        // normal wheel.
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
        if (notches == 0) break; // a sideways turn
        // Buttons and modifiers are read from SDL's current state rather than from the event. The
        // position is the last one seen by a motion event or a left click.
        Send(engine, qV_InputType::Wheel, 0,
             qV_WheelParam(notches, SDL_GetMouseState(nullptr, nullptr), SDL_GetModState()), pointerX,
             pointerY);
        break;
    }
    case SDL_WINDOWEVENT:
        HandleWindow(engine, event.window, clientWidth);
        break;
    default:
        break;
    }
}

void qV_SdlEventTranslator::HandleKey(Quovix_Impl& engine, const SDL_KeyboardEvent& key, bool down) {
    const int vk = qV_VirtualKeyFromSdl(key.keysym.sym, key.keysym.scancode);
    // Keys with Alt held, Alt itself and F10 are "system keys": they never
    // arrive as ordinary key events.
    const bool system = (key.keysym.mod & KMOD_ALT) != 0 || vk == kVkAlt || vk == kVkF10;
    // For system keys only key-downs count. Alt+Enter without auto-repeat toggles full screen, Alt
    // and F10 alone go to the engine as KeyDown, and every other Alt combination is dropped.
    if (system) {
        if (!down) return;
        if (vk == kVkEnter && key.repeat == 0) {
            // Asks for the opposite of the current mode. The device is reset only when the mode
            // really changed, after the mediator has been told.
            const bool toggled = engine.ToggleFullscreen(!engine.IsFullscreen());
            // Sent whether or not the mode changed: scripts learn of the request.
            if (qV_Mediator* bus = qV_Engine().mediator) {
                qV_DataTable empty;
                bus->Send(&qV_Msg::Event_AltEnterToggled, &empty);
            }
            if (toggled) engine.AfterDeviceReset();
        } else if (vk == kVkAlt || vk == kVkF10) {
            Send(engine, qV_InputType::KeyDown, vk, 0, 0, 0);
        }
        return;
    }
    // Codes outside the engine's set arrive as 0, because qV_FilterKeyCode maps them there.
    Send(engine, down ? qV_InputType::KeyDown : qV_InputType::KeyUp, qV_FilterKeyCode(vk), 0, 0, 0);
    // The control characters that typing produces on Windows but SDL's text
    // events leave out.
    if (down && (vk == 8 || vk == 9 || vk == 13 || vk == 27) && !(key.keysym.mod & KMOD_CTRL))
        Send(engine, qV_InputType::Character, 0, vk, 0, 0);
}

void qV_SdlEventTranslator::HandleText(Quovix_Impl& engine, const char* utf8) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    // The end comes from the byte length, so decoding stops at the terminator even after a
    // malformed sequence.
    const auto* end = p + SDL_strlen(utf8);
    while (p < end) {
        const uint32_t cp = NextCodePoint(p);
        // Code points below 0x20 are dropped. The control characters that typing needs come from
        // HandleKey instead.
        if (cp >= 0x20) Send(engine, qV_InputType::Character, 0, static_cast<int>(cp), 0, 0);
    }
}

void qV_SdlEventTranslator::HandleWindow(Quovix_Impl& engine, const SDL_WindowEvent& window,
                                         int clientWidth) {
    // Focus is always recorded through SetWindowActive, but activation and deactivation happen
    // only while the engine runs.
    const bool running = Quovix_Impl::IsEngineRunning();
    switch (window.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST:
        Quovix_Impl::SetWindowActive(false);
        if (running && engine.IsActive()) engine.RunDeactivation();
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        Quovix_Impl::SetWindowActive(true);
        if (running) {
            // Activation on focus needs the window at the engine's width, or the engine without a
            // width yet and the window with a positive one. Client 800 against engine 1024, as
            // during a mode change, refuses it; 800 against 0 allows it.
            const bool atSize =
                clientWidth == engine.GetWidth() || (engine.GetWidth() == 0 && clientWidth > 0);
            if (atSize && !engine.IsActive()) {
                engine.RunActivation();
                // Activation here also arms resuming, so a later restore brings the engine back
                // even if no minimise recorded its state.
                wasActiveBeforeMinimize = true;
            }
        }
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        // A full-screen minimise leaves the flag untouched. In a window, it records whether
        // restoring should resume the engine.
        if (running && !engine.IsFullscreen()) wasActiveBeforeMinimize = engine.IsActive();
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
        // Resumes only an engine that was active before the minimise and is not active now, so
        // restoring a paused engine keeps it paused.
        if (running && !engine.IsFullscreen() && wasActiveBeforeMinimize && !engine.IsActive())
            engine.RunActivation();
        break;
    case SDL_WINDOWEVENT_LEAVE:
        if (qV_Cursor* cursor = qV_Engine().cursor) cursor->SetOutside();
        // A leave event carries no coordinates, so the last known ones go with it.
        Send(engine, qV_InputType::PointerLeft, 0, 0, pointerX, pointerY);
        break;
    case SDL_WINDOWEVENT_CLOSE:
        engine.Quit();
        break;
    default:
        break;
    }
}

// Every other window event returns false, including focus changes, minimising and moves.
bool qV_WindowEventNeedsRedraw(uint8_t windowEvent) {
    switch (windowEvent) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
        return true;
    default:
        return false;
    }
}
