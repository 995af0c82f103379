/*
 * Packs pictures onto a square page in shelf rows and writes the matching atlas description.
 * PackAtlas places pictures left to right with a kGap border, starting a new row under the tallest
 * picture of the last one; AtlasXml then writes one frame per packed rectangle in that order, so
 * frame indices follow the input order.
 */
#include "qvgen_atlas.h"

#include "qvgen_canvas.h"

#include <algorithm>

namespace {
constexpr int kGap = 2;
}

bool PackAtlas(const std::vector<std::pair<std::string, Canvas>>& pictures, int pageSize, Canvas& page,
               std::vector<AtlasFrame>& frames) {
    page = Canvas(pageSize, pageSize);
    frames.clear();
    int x = kGap, y = kGap, rowHeight = 0;
    for (const auto& [name, picture] : pictures) {
        // For example on a 64 page, a 30-wide picture fits at x 2 (2 + 30 + 2 = 34), but the next
        // at x 34 needs 66 and wraps.
        if (x + picture.Width() + kGap > pageSize) {
            x = kGap;
            y += rowHeight + kGap;
            rowHeight = 0;
        }
        // After wrapping, a picture that is still too wide or runs past the bottom makes the call
        // fail, with the page and frames only partly filled.
        if (x + picture.Width() + kGap > pageSize || y + picture.Height() + kGap > pageSize) return false;
        page.Place(picture, x, y);
        frames.push_back({name, x, y, picture.Width(), picture.Height()});
        x += picture.Width() + kGap;
        rowHeight = std::max(rowHeight, picture.Height());
    }
    return true;
}

std::string AtlasXml(const std::string& pageName, const std::vector<AtlasFrame>& frames) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- made by qvgen -->\n<frametexture>\n";
    for (size_t i = 0; i < frames.size(); ++i) {
        const AtlasFrame& f = frames[i];
        // "widht" is the attribute's name in this format.
        xml += "  <!-- " + std::to_string(i) + ": " + f.name + " -->\n";
        // The pivot uses integer halves, so a 48 x 96 frame gets x 24, y 48 and an odd width
        // rounds down.
        xml += "  <frame texture=\"" + pageName + "\" left=\"" + std::to_string(f.left) + "\" top=\"" +
               std::to_string(f.top) + "\" widht=\"" + std::to_string(f.width) + "\" height=\"" +
               std::to_string(f.height) + "\" x=\"" + std::to_string(f.width / 2) + "\" y=\"" +
               std::to_string(f.height / 2) + "\"/>\n";
    }
    xml += "</frametexture>\n";
    return xml;
}
