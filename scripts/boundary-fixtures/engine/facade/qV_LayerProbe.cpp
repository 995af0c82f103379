// Fixture of scripts/test-check-boundaries.sh: one include points down (or
// stays home), the other up or sideways.
#include "engine/scene/qV_Object.h"
#include "engine/text/qV_Text.h"
