// Fixture of scripts/test-check-boundaries.sh: one include points down (or
// stays home), the other up or sideways.
#include "engine/media/qV_VideoImpl.h"
#include "platform/sdl/Quovix_Impl.h"
#include <zlib.h>
// The video decoder inflates alpha frames.
void Inflate() {
    uncompress(nullptr, nullptr, nullptr, 0);
}
