#include "engine/text/qV_TextStyle.h"

#include <cstdio>

std::string qV_TextStyle::DigestText() const {
    // %a writes floats exactly, so distinct values never print alike.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer,
                  "%d|%d|%a|%d|%d|%a|%a|%a|%d|%a|%a|%a|%a|%a|%a|%a|%d|%a|%a|%a|%d|%a|%d", align, align_v,
                  linespacing, fontsize, fonttype, fontcolor_r, fontcolor_g, fontcolor_b,
                  display_shadow ? 1 : 0, shadow_pos_x, shadow_pos_y, reserved, shadow_color_r,
                  shadow_color_g, shadow_color_b, shadow_alpha, display_outline ? 1 : 0, outline_color_r,
                  outline_color_g, outline_color_b, outline_size, outline_alpha, break_words ? 1 : 0);
    return buffer;
}
