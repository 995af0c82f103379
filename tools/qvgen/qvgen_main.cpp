// qvgen OUTPUT_FOLDER: draws every picture of the demo into
// OUTPUT_FOLDER/assets/gfx: the sky background and one atlas of shapes.

#include "qvgen_atlas.h"
#include "qvgen_canvas.h"
#include "qvgen_png.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

constexpr int kAtlasPage = 512;
// Half the wide design area: the scene shows it at twice the size, which a
// gradient does not mind, and the file stays small.
constexpr int kBackgroundWidth = 683;
constexpr int kBackgroundHeight = 384;

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: qvgen OUTPUT_FOLDER\n");
        return 2;
    }
    const fs::path gfx = fs::path(argv[1]) / "assets" / "gfx";
    std::error_code error;
    fs::create_directories(gfx, error);
    if (error) {
        std::fprintf(stderr, "qvgen: cannot create %s: %s\n", gfx.c_str(), error.message().c_str());
        return 1;
    }

    if (!WritePng(DrawBackground(kBackgroundWidth, kBackgroundHeight), (gfx / "sky.png").string())) return 1;

    // Frame order is the frame numbers the scripts use.
    const std::vector<std::pair<std::string, Canvas>> shapes = {
        {"glow", DrawGlow(192)},      {"bokeh", DrawBokeh(128)}, {"petal", DrawPetal(48, 96)},
        {"sparkle", DrawSparkle(64)}, {"ring", DrawRing(128)},
    };
    Canvas page(1, 1);
    std::vector<AtlasFrame> frames;
    if (!PackAtlas(shapes, kAtlasPage, page, frames)) {
        std::fprintf(stderr, "qvgen: the shapes do not fit on a %d page\n", kAtlasPage);
        return 1;
    }
    if (!WritePng(page, (gfx / "shapes_page.png").string())) return 1;
    std::ofstream xml(gfx / "shapes.xml", std::ios::binary);
    xml << AtlasXml("shapes_page", frames);
    if (!xml) {
        std::fprintf(stderr, "qvgen: cannot write %s\n", (gfx / "shapes.xml").c_str());
        return 1;
    }
    return 0;
}
