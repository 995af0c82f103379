// qvgen OUTPUT_FOLDER [SCENE]: draws every picture of a demo scene
// ("evening", the default, "harbour" or "snowfall") into
// OUTPUT_FOLDER/assets/gfx, with the atlas descriptions and the animation
// descriptions made from them.

#include "qvgen_scenes.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "Usage: qvgen OUTPUT_FOLDER [evening|harbour|snowfall]\n");
        return 2;
    }
    const std::string scene = argc == 3 ? argv[2] : "evening";
    bool drawn = false;
    if (scene == "evening") {
        drawn = DrawEvening(argv[1]);
    } else if (scene == "harbour") {
        drawn = DrawHarbour(argv[1]);
    } else if (scene == "snowfall") {
        drawn = DrawSnowfall(argv[1]);
    } else {
        std::fprintf(stderr, "qvgen: no scene '%s' (evening, harbour, snowfall)\n", scene.c_str());
        return 2;
    }
    return drawn ? 0 : 1;
}
