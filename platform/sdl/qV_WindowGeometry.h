#pragma once

// Where the window goes: full screen at the display's origin; windowed
// centred on the display, moved off the desktop's panels (the strips the
// usable bounds leave out) the way it is moved off a taskbar.
struct qV_ScreenRect {
    int x = 0, y = 0, w = 0, h = 0;
};

struct qV_WindowPlacement {
    float x = 0, y = 0, width = 0, height = 0;
};

struct qV_WindowFrame {
    int borderWidth = 0;   // each side
    int borderHeight = 0;  // top and bottom edge each
    int captionHeight = 0; // title bar
};

qV_WindowPlacement qV_ComputeWindowRect(bool fullscreen, int width, int height, const qV_ScreenRect& display,
                                        const qV_ScreenRect& usable, const qV_WindowFrame& frame);
