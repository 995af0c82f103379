#pragma once

#include "engine/data/qV_Utf8.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct SImageFile;

// One decoded character while a text is laid out and drawn.
struct qV_TextChar {
    int32_t code = 0;   // code point; 0 for a symbol picture
    int32_t style = -1; // face style; -1 = the text's fonttype
    float r = 1, g = 1, b = 1;
    bool hasColour = false;
    std::shared_ptr<const SImageFile> symbol;
    int32_t advance = 0; // whole pixels, measured before layout
};

struct qV_TextLines {
    int count = 1;
    int maxWidth = 0;
    std::vector<int> widths; // one per line
};

// Picture for a "sym" tag (the tag's text), or null when it cannot be read.
using qV_SymbolLoader = std::function<std::shared_ptr<const SImageFile>(const std::string& tag)>;

// Inline markup: <b>, <i>, <bi>, </...>, <color r="1" g="0" b="0">, </color>,
// <sym...> pictures and <<> for a literal "<". Tags are removed; an unclosed
// "<" stays as text.
std::vector<qV_TextChar> ApplyMarkup(const std::vector<int32_t>& codes, const qV_SymbolLoader& symbols);

// Japanese line-breaking classes.
bool MayNotStartLine(int32_t code);
bool MayNotEndLine(int32_t code);

// Word wrapping at `limit` pixels (<= 0: no limit). Line feeds are inserted
// into (or replace spaces of) `chars`; the advances must be measured.
qV_TextLines LayoutText(std::vector<qV_TextChar>& chars, int limit, bool breakWords, bool ulist,
                        bool japanese);
