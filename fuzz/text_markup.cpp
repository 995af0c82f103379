// Arbitrary UTF-8 with markup through decoding, markup, measuring, line
// breaking and rasterising (no device: the image stays in memory). The first
// byte picks the size and options; the face is DejaVu Sans from the system.
#include "engine/core/Log.h"
#include "engine/text/qV_Font.h"
#include "engine/text/qV_TextStyle.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

namespace {
std::shared_ptr<qV_Font> LoadFont() {
    SetLogSink([](std::string_view) {});
    auto font = std::make_shared<qV_Font>();
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!font->AddFace(0, std::move(bytes))) return nullptr;
    font->name = "/nonexistent/fuzz"; // symbol pictures are looked for and not found
    return font;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::shared_ptr<qV_Font> font = LoadFont();
    if (!font || size < 1 || size > 4096) return 0;
    const uint8_t options = data[0];
    qV_TextStyle style;
    style.fontsize = 4 + (options & 15) * 3;
    style.break_words = (options & 16) != 0;
    style.display_outline = (options & 32) != 0;
    style.display_shadow = (options & 64) != 0;
    style.fonttype = (options & 128) ? 1 : 0; // bold has no face here: the regular one is used
    style.align = options % 3;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const int maxwidth = (options & 3) == 0 ? -1 : 40 + (options & 63) * 5;
    qV_TextImage image;
    (void)font->RenderImage(text, maxwidth, style, (options & 8) != 0, (options & 4) != 0, image);
    return 0;
}
