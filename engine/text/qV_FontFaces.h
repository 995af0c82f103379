#pragma once

// Internal to the text subsystem's own .cpp files: the FreeType side of
// qV_Font. Nothing outside engine/text includes this.
#include "engine/text/qV_Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>

struct qV_Font::Faces {
    struct Face {
        FT_Face face = nullptr;
        std::vector<uint8_t> bytes; // FreeType reads from these while the face lives
    };
    std::array<Face, kStyles> styles;
    int sizedTo = -1; // pixel size every face is set to

    ~Faces() {
        for (Face& f : styles)
            if (f.face) FT_Done_Face(f.face);
    }
    FT_Face Get(int style) const {
        return style >= 0 && style < kStyles ? styles[static_cast<size_t>(style)].face : nullptr;
    }
};

// A measured glyph's place while rasterising.
struct qV_GlyphPlace {
    FT_Face face = nullptr;
    FT_UInt index = 0;
    int x = 0, baseline = 0;
};

// The pixel size asked of FreeType for a text's font size.
int qV_TextPixelSize(int fontsize);
