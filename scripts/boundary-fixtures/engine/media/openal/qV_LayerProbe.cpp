// Fixture of scripts/test-check-boundaries.sh: one include points down (or
// stays home), the other up or sideways.
#include "engine/media/qV_SoundHub.h"
#include "engine/media/video/qV_VideoImpl_Ogg.h"
