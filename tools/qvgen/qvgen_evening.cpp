// The "Evening Sky" scene: the sky background, one atlas of shapes, the
// firefly frames with their atlas and the moth's flash-style animation.

#include "qvgen_anims.h"
#include "qvgen_atlas.h"
#include "qvgen_canvas.h"
#include "qvgen_png.h"
#include "qvgen_scenes.h"

#include <cstdio>
#include <fstream>

namespace fs = std::filesystem;

namespace {

constexpr int kAtlasPage = 512;
constexpr int kFireflyPage = 256;
constexpr int kFireflySize = 48;
// Half the wide design area: the scene shows it at twice the size, which a
// gradient does not mind, and the file stays small.
constexpr int kBackgroundWidth = 683;
constexpr int kBackgroundHeight = 384;

} // namespace

bool WriteText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) std::fprintf(stderr, "qvgen: cannot write %s\n", path.c_str());
    return static_cast<bool>(out);
}

bool MakeFolder(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) std::fprintf(stderr, "qvgen: cannot create %s: %s\n", folder.c_str(), error.message().c_str());
    return !error;
}

bool WriteAtlas(const fs::path& folder, const std::string& name,
                const std::vector<std::pair<std::string, Canvas>>& pictures, int pageSize) {
    Canvas page(1, 1);
    std::vector<AtlasFrame> frames;
    if (!PackAtlas(pictures, pageSize, page, frames)) {
        std::fprintf(stderr, "qvgen: the %s pictures do not fit on a %d page\n", name.c_str(), pageSize);
        return false;
    }
    return WritePng(page, (folder / (name + "_page.png")).string()) &&
           WriteText(folder / (name + ".xml"), AtlasXml(name + "_page", frames));
}

bool DrawEvening(const fs::path& stage) {
    const fs::path gfx = stage / "assets" / "gfx";
    if (!MakeFolder(gfx)) return false;
    if (!WritePng(DrawBackground(kBackgroundWidth, kBackgroundHeight), (gfx / "sky.png").string()))
        return false;

    // Frame order is the frame numbers the scripts use.
    const std::vector<std::pair<std::string, Canvas>> shapes = {
        {"glow", DrawGlow(192)},      {"bokeh", DrawBokeh(128)}, {"petal", DrawPetal(48, 96)},
        {"sparkle", DrawSparkle(64)}, {"ring", DrawRing(128)},
    };
    if (!WriteAtlas(gfx, "shapes", shapes, kAtlasPage)) return false;
    // The firefly's frames, brightest first (frame numbers of
    // "firefly_anim.xml").
    std::vector<std::pair<std::string, Canvas>> firefly;
    for (float brightness : {1.0f, 0.7f, 0.4f, 0.15f})
        firefly.emplace_back("firefly", DrawFirefly(kFireflySize, brightness));
    if (!WriteAtlas(gfx, "firefly", firefly, kFireflyPage)) return false;
    return WriteText(gfx / "moth.xml", MothAnimationXml(16, 16));
}
