#pragma once

#include <cstdint>

// Key codes as the engine sees them: the Windows virtual-key numbers
// (A = 65, F1 = 112, Enter = 13, ...), passed through the engine's filter.

// The virtual-key number of an SDL key (keycode for the layout's letters,
// digits and punctuation, scancode for the rest); 0 when it has none.
int qV_VirtualKeyFromSdl(int32_t sdlKeycode, int sdlScancode);

// The filter: k itself for the keys the engine knows (8, 9, 13, 16, 17, 19,
// 20, 27, 32..40, 46, 48..57, 65..93, 96..107, 109..123, 144, 145,
// 186..192, 219..222), 0 for every other code.
int qV_FilterKeyCode(int virtualKey);
