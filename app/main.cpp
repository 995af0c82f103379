#include "engine/core/Log.h"

#include <cstdio>

int main(int, char**) {
    SetLogMirrorToStderr(true);
    Log("Quovix " QV_VERSION);
    return 0;
}
