/*
 * Wrappers on std::rand; qV_Spread maps draws 0 and 9999 to -d and d - d/5000.
 */
#include "engine/math/qV_Random.h"

#include <cstdlib>

int qV_Random() {
    return std::rand();
}

int qV_RandomBelow(int n) {
    return qV_Random() % n;
}

float qV_Spread(float d) {
    return static_cast<float>(qV_RandomBelow(10000)) * 2 * d / 10000 - d;
}
