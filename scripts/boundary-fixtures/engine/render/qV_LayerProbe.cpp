// Fixture of scripts/test-check-boundaries.sh: one include points down (or
// stays home), the other up or sideways.
#include "engine/math/qV_Matrix.h"
#include "engine/scene/qV_Object.h"
// The renderer decodes images.
void Decode() {
    png_create_read_struct(nullptr, nullptr, nullptr, nullptr);
}
