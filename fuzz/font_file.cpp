// ".qvfnt" files: deciphering, then FreeType opening the result as a face
// and drawing a short text with it.
#include "engine/core/Log.h"
#include "engine/text/qV_Font.h"
#include "engine/text/qV_FontCipher.h"
#include "engine/text/qV_TextStyle.h"
#include "fuzz/FuzzQuiet.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietFuzzLog();
    const std::vector<uint8_t> file(data, data + size);
    qV_Font font;
    if (!font.AddFace(0, qV_FontCipher::Decipher(file))) return 0;
    qV_TextStyle style;
    style.fontsize = 16;
    style.display_outline = true;
    qV_TextImage image;
    (void)font.RenderImage("Ag <b>x</b>", 100, style, false, false, image);
    return 0;
}
