// Fixture of scripts/test-check-boundaries.sh: one include points down (or
// stays home), the other up or sideways.
#include "engine/boot/qV_EngineCore.h"
#include "engine/script/qV_ScriptHub.h"
