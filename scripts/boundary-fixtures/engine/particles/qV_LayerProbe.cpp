// Fixture of scripts/test-check-boundaries.sh: one include points down (or
// stays home), the other up or sideways.
#include "engine/serial/qV_ByteReader.h"
#include "engine/text/qV_Text.h"
