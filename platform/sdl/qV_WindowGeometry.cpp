/*
 * Places the window's outer frame: full screen takes the display's origin at the given size, and a
 * window grows the client size by the frame, is centred on the display and moves off one panel per
 * axis.
 */
#include "platform/sdl/qV_WindowGeometry.h"

qV_WindowPlacement qV_ComputeWindowRect(bool fullscreen, int width, int height, const qV_ScreenRect& display,
                                        const qV_ScreenRect& usable, const qV_WindowFrame& frame) {
    // Full screen ignores the frame and the usable bounds.
    if (fullscreen) return {float(display.x), float(display.y), float(width), float(height)};
    const float outerW = float(width + 2 * frame.borderWidth);
    const float outerH = float(height + 2 * frame.borderHeight + frame.captionHeight);
    float x = (display.w - outerW) * 0.5f;
    float y = (display.h - outerH) * 0.5f;
    // Panels: the strips of the display that the usable bounds leave out.
    const int left = usable.x - display.x;
    const int right = (display.x + display.w) - (usable.x + usable.w);
    const int top = usable.y - display.y;
    const int bottom = (display.y + display.h) - (usable.y + usable.h);
    // With no usable bounds the plain centre stands. A left panel wins over a right one, and a top
    // panel over a bottom one. Example: a 1920-wide display, an outer width of 808 and a left
    // panel of 48 give x = 556 + 48 = 604.
    if (usable.w > 0 && usable.h > 0) {
        if (left > 0)
            x = (display.w - outerW) * 0.5f + left;
        else if (right > 0)
            x = ((display.w - right) - outerW) * 0.5f;
        if (top > 0)
            y = (display.h - outerH) * 0.5f + top;
        else if (bottom > 0)
            y = ((display.h - bottom) - outerH) * 0.5f;
    }
    return {display.x + x, display.y + y, outerW, outerH};
}
