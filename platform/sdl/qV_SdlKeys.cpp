/*
 * Maps SDL keys to Windows virtual-key numbers and narrows them to the set the engine knows.
 * qV_VirtualKeyFromSdl tries, in order, a fixed scancode table, the function-key ranges, the
 * layout's character through FromCharacter, and finally the key's position for letters and digits.
 * qV_FilterKeyCode is a separate step, applied by the caller to the number found.
 */
#include "platform/sdl/qV_SdlKeys.h"

#include <SDL.h>

int qV_FilterKeyCode(int k) {
    // Codes 44, 45 and 226 from the scancode table are not in this set, so they come through the
    // filter as 0.
    const bool known = k == 8 || k == 9 || k == 13 || k == 16 || k == 17 || k == 19 || k == 20 || k == 27 ||
                       (k >= 32 && k <= 40) || k == 46 || (k >= 48 && k <= 57) || (k >= 65 && k <= 93) ||
                       (k >= 96 && k <= 107) || (k >= 109 && k <= 123) || k == 144 || k == 145 ||
                       (k >= 186 && k <= 192) || (k >= 219 && k <= 222);
    return known ? k : 0;
}

namespace {

// Characters of the layout: what Windows reports for the key that types them.
int FromCharacter(int32_t key) {
    // SDL keycodes for letters are lower case, and each maps to the upper-case code: 'q' gives 'q'
    // - 'a' + 65 = 81.
    if (key >= 'a' && key <= 'z') return key - 'a' + 65;
    // ASCII digits already equal their virtual keys: '7' is 55.
    if (key >= '0' && key <= '9') return key;
    switch (key) {
    // Punctuation maps to the fixed codes in 186..192 and 219..222, the same ones the filter lets
    // through.
    case ';':
        return 186;
    case '=':
        return 187;
    case ',':
        return 188;
    case '-':
        return 189;
    case '.':
        return 190;
    case '/':
        return 191;
    case '`':
        return 192;
    case '[':
        return 219;
    case '\\':
        return 220;
    case ']':
        return 221;
    case '\'':
        return 222;
    default:
        // Any other character gives 0, including every non-ASCII keycode, which sends the caller
        // on to the scancode fallback.
        return 0;
    }
}

struct ScancodeKey {
    SDL_Scancode scancode;
    int vk;
};

// Searched linearly, first match wins. Left and right modifiers share one code, and so do Enter
// and keypad Enter, both 13.
constexpr ScancodeKey kScancodeKeys[] = {
    {SDL_SCANCODE_BACKSPACE, 8},     {SDL_SCANCODE_TAB, 9},
    {SDL_SCANCODE_RETURN, 13},       {SDL_SCANCODE_KP_ENTER, 13},
    {SDL_SCANCODE_LSHIFT, 16},       {SDL_SCANCODE_RSHIFT, 16},
    {SDL_SCANCODE_LCTRL, 17},        {SDL_SCANCODE_RCTRL, 17},
    {SDL_SCANCODE_LALT, 18},         {SDL_SCANCODE_RALT, 18},
    {SDL_SCANCODE_PAUSE, 19},        {SDL_SCANCODE_CAPSLOCK, 20},
    {SDL_SCANCODE_ESCAPE, 27},       {SDL_SCANCODE_SPACE, 32},
    {SDL_SCANCODE_PAGEUP, 33},       {SDL_SCANCODE_PAGEDOWN, 34},
    {SDL_SCANCODE_END, 35},          {SDL_SCANCODE_HOME, 36},
    {SDL_SCANCODE_LEFT, 37},         {SDL_SCANCODE_UP, 38},
    {SDL_SCANCODE_RIGHT, 39},        {SDL_SCANCODE_DOWN, 40},
    {SDL_SCANCODE_PRINTSCREEN, 44},  {SDL_SCANCODE_INSERT, 45},
    {SDL_SCANCODE_DELETE, 46},       {SDL_SCANCODE_LGUI, 91},
    {SDL_SCANCODE_RGUI, 92},         {SDL_SCANCODE_APPLICATION, 93},
    {SDL_SCANCODE_KP_0, 96},         {SDL_SCANCODE_KP_1, 97},
    {SDL_SCANCODE_KP_2, 98},         {SDL_SCANCODE_KP_3, 99},
    {SDL_SCANCODE_KP_4, 100},        {SDL_SCANCODE_KP_5, 101},
    {SDL_SCANCODE_KP_6, 102},        {SDL_SCANCODE_KP_7, 103},
    {SDL_SCANCODE_KP_8, 104},        {SDL_SCANCODE_KP_9, 105},
    {SDL_SCANCODE_KP_MULTIPLY, 106}, {SDL_SCANCODE_KP_PLUS, 107},
    {SDL_SCANCODE_KP_MINUS, 109},    {SDL_SCANCODE_KP_PERIOD, 110},
    {SDL_SCANCODE_KP_DIVIDE, 111},   {SDL_SCANCODE_NUMLOCKCLEAR, 144},
    {SDL_SCANCODE_SCROLLLOCK, 145},  {SDL_SCANCODE_NONUSBACKSLASH, 226},
};

} // namespace

int qV_VirtualKeyFromSdl(int32_t keycode, int scancode) {
    // The keypad and the special keys are positional; letters, digits and
    // punctuation follow the layout as Windows' virtual keys do.
    for (const ScancodeKey& k : kScancodeKeys)
        if (k.scancode == scancode) return k.vk;
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
        return 112 + (scancode - SDL_SCANCODE_F1);
    if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24)
        return 124 + (scancode - SDL_SCANCODE_F13);
    // The layout decides here: a key that types ';' reports 186 wherever it sits.
    if (int vk = FromCharacter(keycode)) return vk;
    // A layout key that types no ASCII character: fall back to its position.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return 65 + (scancode - SDL_SCANCODE_A);
    // In SDL's order 1..9 come before 0, so 0 is handled on its own. Scancode 1 gives 49, and 9
    // gives 57.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return 49 + (scancode - SDL_SCANCODE_1);
    if (scancode == SDL_SCANCODE_0) return 48;
    return 0;
}
