// Fixture of scripts/test-check-boundaries.sh: one include points down (or
// stays home), the other up or sideways.
#include "engine/bus/qV_Mediator.h"
#include "engine/data/qV_Data.h"
