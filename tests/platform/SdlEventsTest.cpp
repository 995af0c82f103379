/*
 * Feeds hand-built SDL events through qV_SdlEventTranslator into a windowless facade, then checks
 * what the listener receives and how run and focus state change. The fixture registers one
 * EventLog as both input and draw listener. Each helper zeroes an SDL_Event, fills a few fields
 * and passes it to Handle with a client width. When focus returns, that width is compared with the
 * facade's own width. EventLog stores each input event as a Seen tuple, answers the
 * fullscreen-toggle question from a flag and counts device restores, so whole expected vectors can
 * be compared in delivery order.
 */
#include "engine/bus/qV_Mediator.h"
#include "engine/bus/qV_MessageId.h"
#include "engine/core/qV_Engine.h"
#include "platform/sdl/Quovix_Impl.h"
#include "platform/sdl/qV_SdlEvents.h"
#include "support/FixedWindowApp.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Holds the qV_InputEvent fields the tests compare; the defaulted equality lets EXPECT_EQ compare
// whole vectors element by element.
struct Seen {
    int type, code, param;
    float x, y;
    bool operator==(const Seen&) const = default;
};

class EventLog : public qV_InputListener, public qV_DrawListener {
  public:
    bool OnPreInput(const qV_InputEvent& e) override {
        events.push_back({e.type, e.code, e.param, e.x, e.y});
        return true;
    }
    // Asked on Alt+Enter; tests flip allowToggle to make the translator refuse or carry out the
    // full-screen toggle.
    bool CanToggleFullscreen(bool) override { return allowToggle; }
    void OnDeviceRestored() override { ++restored; }
    std::vector<Seen> events;
    bool allowToggle = true;
    int restored = 0;
};

// A facade without a window whose run flags and size the test sets.
class EventFacade : public Quovix_Impl {
  public:
    // The base is built with a callable that always returns 0.0. Set writes the protected run
    // flags and width directly, so a test can put the facade into running, paused or mid-resize
    // states without opening a window.
    EventFacade() : Quovix_Impl([] { return 0.0; }) {}
    void Set(bool running, bool isActive, int32_t w) {
        engineRunning = running;
        active = isActive;
        width = w;
    }
};

class SdlEventsTest : public testing::Test {
  protected:
    // The listener is registered before any event is handled and removed in TearDown, because log
    // is declared after engine and so is destroyed before it.
    void SetUp() override {
        engine.AddInputListener(&log);
        engine.AddDrawListener(&log);
    }
    void TearDown() override {
        engine.RemoveInputListener(&log);
        engine.RemoveDrawListener(&log);
    }
    void Key(Uint32 type, SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod = 0) {
        // Zero-initialising leaves every field not set below, such as the window id, at 0.
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = scancode;
        e.key.keysym.mod = mod;
        translator.Handle(engine, e, 640);
    }
    // clientWidth defaults to 640 to match the width Set gives the facade; another value simulates
    // focus arriving while the window still has a different size.
    void WindowEvent(Uint8 what, int clientWidth = 640) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        translator.Handle(engine, e, clientWidth);
    }

    EventFacade engine;
    qV_SdlEventTranslator translator;
    EventLog log;
};

} // namespace

// An unlisted key (the ISO extra key) still gives a key-down, with code 0. Enter gives its
// key-down followed by a character event carrying 13 in param. Key-up carries the same filtered
// code as key-down.
TEST_F(SdlEventsTest, KeysBecomeKeyEventsWithFilteredCodes) {
    Key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A);
    Key(SDL_KEYUP, SDLK_a, SDL_SCANCODE_A);
    Key(SDL_KEYDOWN, SDLK_APPLICATION, SDL_SCANCODE_APPLICATION);
    Key(SDL_KEYDOWN, SDLK_LESS, SDL_SCANCODE_NONUSBACKSLASH);
    Key(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN);
    const std::vector<Seen> expected = {
        {0, 65, 0, 0, 0}, {2, 65, 0, 0, 0}, {0, 93, 0, 0, 0},
        {0, 0, 0, 0, 0},  {0, 13, 0, 0, 0}, {1, 0, 13, 0, 0}, // Enter also types a carriage return
    };
    EXPECT_EQ(log.events, expected);
}

// With Alt held, only the Alt key-down itself and F10's key-down reach the listener; the Alt+X
// press and release, the Alt release and F10's release produce nothing.
TEST_F(SdlEventsTest, SystemKeysOnlyReportAltAndF10) {
    Key(SDL_KEYDOWN, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT);
    Key(SDL_KEYDOWN, SDLK_x, SDL_SCANCODE_X, KMOD_LALT);
    Key(SDL_KEYUP, SDLK_x, SDL_SCANCODE_X, KMOD_LALT);
    Key(SDL_KEYUP, SDLK_LALT, SDL_SCANCODE_LALT);
    Key(SDL_KEYDOWN, SDLK_F10, SDL_SCANCODE_F10);
    Key(SDL_KEYUP, SDLK_F10, SDL_SCANCODE_F10);
    const std::vector<Seen> expected = {{0, 18, 0, 0, 0}, {0, 121, 0, 0, 0}};
    EXPECT_EQ(log.events, expected);
}

TEST_F(SdlEventsTest, AltEnterTogglesAndRestoresOnlyWhenAllowed) {
    LogCapture quiet;
    struct Counter : qV_Listener {
        void OnMessage(qV_MessageId*, qV_DataTable*) override { ++sent; }
        int sent = 0;
    } toggled;
    qV_Mediator bus;
    // The global mediator is pointed at a local bus so the toggle announcement can be counted; it
    // is reset to nullptr at the end so later code does not publish into a destroyed bus.
    qV_Engine().mediator = &bus;
    bus.Subscribe(&qV_Msg::Event_AltEnterToggled, &toggled);
    FixedWindowApp app(qV_DisplaySettings{false, 640, 480, "t"});
    engine.AttachApplication(&app);
    log.allowToggle = false;
    // Left Alt with Enter while the listener refuses: the window stays windowed and no restore is
    // reported.
    Key(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);
    EXPECT_FALSE(engine.IsFullscreen());
    EXPECT_EQ(log.restored, 0);
    EXPECT_EQ(toggled.sent, 1); // a refused toggle is still announced
    log.allowToggle = true;
    // Right Alt works as well as left.
    Key(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_RALT);
    EXPECT_TRUE(engine.IsFullscreen());
    // Once from the mode change, once after the toggle.
    EXPECT_EQ(log.restored, 2);
    EXPECT_EQ(toggled.sent, 2);
    // Neither Alt+Enter press reaches input listeners as a key or character event.
    EXPECT_TRUE(log.events.empty());
    engine.DetachApplication(&app);
    bus.Unsubscribe(&qV_Msg::Event_AltEnterToggled, &toggled);
    qV_Engine().mediator = nullptr;
}

TEST_F(SdlEventsTest, TextInputGivesOneCharacterEventPerCodePoint) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // SDL_strlcpy copies at most the buffer size including its terminator. The expected list has
    // one character event per code point, code point in param and code 0, whatever its encoded
    // byte length.
    SDL_strlcpy(e.text.text, "a\xC3\xA9\xF0\x9F\x98\x80", sizeof(e.text.text));
    translator.Handle(engine, e, 640);
    const std::vector<Seen> expected = {{1, 0, 'a', 0, 0}, {1, 0, 0xE9, 0, 0}, {1, 0, 0x1F600, 0, 0}};
    EXPECT_EQ(log.events, expected);
}

TEST_F(SdlEventsTest, PointerEvents) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 10;
    e.motion.y = 20;
    translator.Handle(engine, e, 640);
    e = {};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 11;
    e.button.y = 21;
    translator.Handle(engine, e, 640);
    e.type = SDL_MOUSEBUTTONUP;
    translator.Handle(engine, e, 640);
    e.button.button = SDL_BUTTON_RIGHT;
    translator.Handle(engine, e, 640);
    e = {};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = -1;
    translator.Handle(engine, e, 640);
    WindowEvent(SDL_WINDOWEVENT_LEAVE);
    // -120 as uint16_t is 65416; shifting it into the high 16 bits gives the param for one notch
    // of wheel.y = -1, with the low bits 0. Wheel and leave events report 11, 21, the last button
    // position.
    const int down = static_cast<int>(static_cast<uint32_t>(static_cast<uint16_t>(-120)) << 16);
    const std::vector<Seen> expected = {
        {5, 3840, 0, 10, 20}, {3, 3840, 0, 11, 21}, {4, 3840, 0, 11, 21},
        {7, 0, down, 11, 21}, {6, 0, 0, 11, 21},
    };
    EXPECT_EQ(log.events, expected);
    // One notch up puts 1 × 120 in the high 16 bits, and a value built from the button mask and
    // modifiers in the low bits.
    EXPECT_EQ(qV_WheelParam(1, SDL_BUTTON_LMASK, KMOD_LSHIFT), (120 << 16) | 0x5);
}

// While not running, focus changes only update the static window-active flag and send no events.
// Once running, focus loss pauses. A focus gain whose client width (320) differs from the facade's
// width (640) is ignored until one arrives at the matching width.
TEST_F(SdlEventsTest, FocusPausesAndResumesOnlyOnceRunning) {
    engine.Set(false, false, 640);
    Quovix_Impl::SetWindowActive(true);
    WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_FALSE(Quovix_Impl::IsWindowActive());
    WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_TRUE(log.events.empty());

    engine.Set(true, true, 640);
    WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_FALSE(engine.IsActive());
    WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED, 320); // mid mode change: not yet
    EXPECT_FALSE(engine.IsActive());
    WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED, 640);
    EXPECT_TRUE(engine.IsActive());
    EXPECT_TRUE(translator.wasActiveBeforeMinimize);
    // The pause event comes before the resume event; the ignored focus gain adds nothing.
    const std::vector<Seen> expected = {{9, 0, 0, 0, 0}, {8, 0, 0, 0, 0}};
    EXPECT_EQ(log.events, expected);
}

// wasActiveBeforeMinimize is captured at the minimise, so a later restore resumes only if the
// engine was active then; a focus loss after minimising does not clear it.
TEST_F(SdlEventsTest, RestoringAWindowThatWasActiveResumes) {
    engine.Set(true, true, 640);
    WindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    EXPECT_TRUE(translator.wasActiveBeforeMinimize);
    WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_FALSE(engine.IsActive());
    WindowEvent(SDL_WINDOWEVENT_RESTORED);
    EXPECT_TRUE(engine.IsActive());

    // Minimised while paused: restoring does not resume.
    WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    // Focus is lost before this minimise, so it records an inactive engine and the restore below
    // leaves it paused.
    WindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    EXPECT_FALSE(translator.wasActiveBeforeMinimize);
    WindowEvent(SDL_WINDOWEVENT_RESTORED);
    EXPECT_FALSE(engine.IsActive());
}
