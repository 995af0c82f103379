#pragma once

// The pointer position on the desktop, in screen pixels. Answers false (and
// leaves x and y alone) when no display reports one.
bool ReadSystemPointer(int& x, int& y);
