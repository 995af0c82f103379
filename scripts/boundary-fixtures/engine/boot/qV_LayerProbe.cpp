// Fixture of scripts/test-check-boundaries.sh: one include points down (or
// stays home), the other up or sideways.
#include "app/qG_Application.h"
#include "platform/sdl/Quovix_Impl.h"
