// qvgen OUTPUT_FOLDER: draws every picture of the demo into
// OUTPUT_FOLDER/assets/gfx: the sky background, one atlas of shapes, the
// firefly frames with their atlas and the moth's flash-style animation.

#include "qvgen_anims.h"
#include "qvgen_atlas.h"
#include "qvgen_canvas.h"
#include "qvgen_png.h"
#include "tools/common/ToolArgs.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

const ToolCommandLine kCommandLine{
    .program = "qvgen",
    .usage = "Usage: qvgen OUTPUT_FOLDER\n"
             "Draws the demo's pictures into OUTPUT_FOLDER/assets/gfx (created when missing):\n"
             "the sky background, the shapes atlas, the firefly frames with their atlas and the\n"
             "moth's flash-style animation.\n",
    .minOperands = 1,
    .maxOperands = 1,
};

constexpr int kAtlasPage = 512;
constexpr int kFireflyPage = 256;
constexpr int kFireflySize = 48;
// Half the wide design area: the scene shows it at twice the size, which a
// gradient does not mind, and the file stays small.
constexpr int kBackgroundWidth = 683;
constexpr int kBackgroundHeight = 384;

bool WriteText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) std::fprintf(stderr, "qvgen: cannot write %s\n", path.c_str());
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    const ToolArgs args = ParseToolArgs(kCommandLine, argc, argv);
    if (args.done) return args.Report();
    const fs::path gfx = fs::path(args.operands[0]) / "assets" / "gfx";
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
    // The firefly's frames, brightest first (frame numbers of
    // "firefly_anim.xml").
    std::vector<std::pair<std::string, Canvas>> firefly;
    for (float brightness : {1.0f, 0.7f, 0.4f, 0.15f})
        firefly.emplace_back("firefly", DrawFirefly(kFireflySize, brightness));
    if (!PackAtlas(firefly, kFireflyPage, page, frames)) {
        std::fprintf(stderr, "qvgen: the firefly does not fit on a %d page\n", kFireflyPage);
        return 1;
    }
    if (!WritePng(page, (gfx / "firefly_page.png").string())) return 1;
    if (!WriteText(gfx / "firefly.xml", AtlasXml("firefly_page", frames))) return 1;
    if (!WriteText(gfx / "moth.xml", MothAnimationXml(16, 16))) return 1;
    return 0;
}
