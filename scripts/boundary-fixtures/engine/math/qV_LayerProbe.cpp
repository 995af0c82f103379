// Fixture of scripts/test-check-boundaries.sh: one include points down (or
// stays home), the other up or sideways.
#include "engine/core/Log.h"
#include "engine/math/qV_Matrix.h"
