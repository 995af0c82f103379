// Fixture of scripts/test-check-boundaries.sh: one include points down (or
// stays home), the other up or sideways.
#include "engine/core/Log.h"
#include "engine/data/qV_Data.h"
// The file manager opens archives.
void Open() {
    zip_open("a.zip", 0, nullptr);
}
