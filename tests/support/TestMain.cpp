#include <gtest/gtest.h>

#include <cstdlib>

// Graphics and sound tests run without a display or a sound card: SDL's
// offscreen driver gives an OpenGL context on llvmpipe, OpenAL plays to null.
// Values already set in the environment win.
int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    // Save folders and log files of engines created by tests (and of the
    // programs they start) stay in the build tree, never in the user's data.
    setenv("XDG_DATA_HOME", QV_BINARY_DIR "/test-data-home", 1);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
