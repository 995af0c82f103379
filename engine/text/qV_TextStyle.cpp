/*
 * Turns a style into two comparable forms: a text that prints every field in declaration order,
 * and an array holding each field's raw 32 bits in that same order. DigestText writes ints and
 * bools in decimal and floats with %a. FieldBits reinterprets each value without conversion, so
 * two styles whose arrays match also print the same text.
 */
#include "engine/text/qV_TextStyle.h"

#include <bit>
#include <cstdio>

std::string qV_TextStyle::DigestText() const {
    // %a writes floats exactly, so distinct values never print alike.
    char buffer[512];
    // The format has 23 conversions, one per field; bools are passed as 0 or 1 so that %d receives
    // an int.
    std::snprintf(buffer, sizeof buffer,
                  "%d|%d|%a|%d|%d|%a|%a|%a|%d|%a|%a|%a|%a|%a|%a|%a|%d|%a|%a|%a|%d|%a|%d", align, align_v,
                  linespacing, fontsize, fonttype, fontcolor_r, fontcolor_g, fontcolor_b,
                  display_shadow ? 1 : 0, shadow_pos_x, shadow_pos_y, reserved, shadow_color_r,
                  shadow_color_g, shadow_color_b, shadow_alpha, display_outline ? 1 : 0, outline_color_r,
                  outline_color_g, outline_color_b, outline_size, outline_alpha, break_words ? 1 : 0);
    return buffer;
}

qV_TextStyle::Bits qV_TextStyle::FieldBits() const {
    // A cast to uint32_t keeps the two's-complement bits, so -1 becomes 0xFFFFFFFF.
    const auto i = [](int32_t v) { return static_cast<uint32_t>(v); };
    // bit_cast keeps the exact pattern, so 0.0f and -0.0f give different bits here even though
    // they compare equal as floats.
    const auto f = [](float v) { return std::bit_cast<uint32_t>(v); };
    const auto b = [](bool v) { return v ? 1u : 0u; };
    // The list fills the 23 slots in field order; a new field needs an entry here, one in
    // DigestText's format and a larger Bits size.
    return {i(align),        i(align_v),         f(linespacing),     i(fontsize),        i(fonttype),
            f(fontcolor_r),  f(fontcolor_g),     f(fontcolor_b),     b(display_shadow),  f(shadow_pos_x),
            f(shadow_pos_y), f(reserved),        f(shadow_color_r),  f(shadow_color_g),  f(shadow_color_b),
            f(shadow_alpha), b(display_outline), f(outline_color_r), f(outline_color_g), f(outline_color_b),
            i(outline_size), f(outline_alpha),   b(break_words)};
}
