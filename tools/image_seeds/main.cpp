// image_seeds DIR: writes small PNG and JPEG files, each behind the selector
// byte of the image fuzz target (0 = PNG decoder, 1 = JPEG decoder).
#include "engine/render/qV_ImageHelper.h"
#include "tests/support/TestImages.h"
#include "tools/common/ToolArgs.h"

#include <png.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {
// The selector byte comes first and the image's bytes follow it unchanged.
void WriteSeed(const std::string& path, char selector, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.put(selector);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
} // namespace

int main(int argc, char** argv) {
    const ToolCommandLine commandLine{
        .program = "image_seeds",
        .usage = "Usage: image_seeds DIR\n"
                 "Writes small PNG and JPEG files into DIR, each behind the byte that selects the\n"
                 "decoder of the image fuzz target (0 PNG, 1 JPEG).\n",
        .minOperands = 1,
        .maxOperands = 1};
    const ToolArgs args = ParseToolArgs(commandLine, argc, argv);
    if (args.done) return args.Report();
    const std::string dir = args.operands[0];
    // An 8 x 6 picture with four bytes per pixel: 192 bytes, filled with i * 7 wrapping past 255
    // so neighbouring bytes differ.
    std::vector<uint8_t> px(8 * 6 * 4);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = static_cast<uint8_t>(i * 7);
    WriteSeed(dir + "/rgba.png.bin", 0, TestImages::PngFromBgra(8, 6, px));
    // A 3 x 3 RGB picture of 8-bit samples needs 3 * 3 * 3 = 27 bytes, here all 5.
    WriteSeed(dir + "/rgb.png.bin", 0,
              TestImages::Png(3, 3, PNG_COLOR_TYPE_RGB, 8, std::vector<uint8_t>(27, 5)));
    std::vector<uint8_t> jpeg;
    // A failed JPEG encoding exits with 1, after both PNG seeds have already been written.
    if (!qV_ImageHelper::EncodeJPEG(px.data(), 8, 6, jpeg)) return 1;
    WriteSeed(dir + "/colour.jpg.bin", 1, jpeg);
    WriteSeed(dir + "/gray.jpg.bin", 1, TestImages::GrayJpeg(8, 8));
    return 0;
}
