// Fixture of scripts/test-check-boundaries.sh: one include points down (or
// stays home), the other up or sideways.
#include "engine/data/qV_Data.h"
#include "engine/render/qV_Render.h"
