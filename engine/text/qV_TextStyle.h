#pragma once

#include <array>
#include <cstdint>
#include <string>

// How a text looks, copied as a whole by qV_Text::SetStyle. Field order is
// the engine's declared order (the cache key digests it field by field).
struct qV_TextStyle {
    int32_t align = 1;   // 0 left, 1 centre, 2 right
    int32_t align_v = 1; // 0 top, 1 centre, 2 bottom
    float linespacing = 1.0f;
    int32_t fontsize = 20; // pixels
    int32_t fonttype = 0;  // face style 0..3
    float fontcolor_r = 1, fontcolor_g = 1, fontcolor_b = 1;
    bool display_shadow = false;
    float shadow_pos_x = 0, shadow_pos_y = 0;
    float reserved = 0; // a float without a property key
    float shadow_color_r = 0, shadow_color_g = 0, shadow_color_b = 0;
    float shadow_alpha = 1.0f; // property "shadow_aplha"
    bool display_outline = false;
    float outline_color_r = 0, outline_color_g = 0, outline_color_b = 0;
    int32_t outline_size = 1;
    float outline_alpha = 1.0f;
    bool break_words = true;

    // Every field value as text, one after another with separators: two
    // styles give the same string exactly when all fields are equal.
    std::string DigestText() const;
    // Every field's bits, in the same order: equal bits give equal digests,
    // and they are much cheaper to compare (a text keeps its digest while
    // these stay the same).
    using Bits = std::array<uint32_t, 23>;
    Bits FieldBits() const;
};
