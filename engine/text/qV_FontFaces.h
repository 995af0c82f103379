#pragma once

// Internal to the text subsystem's own .cpp files: the FreeType side of
// qV_Font. Nothing outside engine/text includes this.
#include "engine/text/qV_Font.h"
#include "engine/text/qV_GlyphCache.h"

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
    // Glyphs rendered and measured before; released with the font. Off,
    // every text loads and renders its glyphs anew (the reference the
    // cached path is tested against).
    qV_GlyphCache glyphs;
    bool cacheGlyphs = true;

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
    int style = 0; // the slot of face
    FT_UInt index = 0;
    int x = 0, baseline = 0;
};

// The pixel size asked of FreeType for a text's font size.
int qV_TextPixelSize(int fontsize);
