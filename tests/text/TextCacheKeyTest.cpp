#include "engine/text/qV_Md5.h"
#include "engine/text/qV_TextStyle.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>

namespace {

TEST(TextCacheKeyTest, Md5MatchesTheRfc1321Vectors) {
    struct Case {
        const char* input;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qV_Md5Hex(c.input), c.digest) << c.input;
}

// How many fields an aggregate has: the most values it can be built from.
struct AnyField {
    template <typename T> operator T() const { return T{}; }
};
template <typename T, typename... Fields> constexpr size_t FieldCount() {
    if constexpr (requires { T{Fields{}..., AnyField{}}; })
        return FieldCount<T, Fields..., AnyField>();
    else
        return sizeof...(Fields);
}

TEST(TextCacheKeyTest, StyleDigestTellsEveryFieldApart) {
    // One change per field: a field left out of the digest would let two
    // different pictures share a cache key. The float changes are below
    // what two decimals would show.
    struct Change {
        const char* field;
        void (*apply)(qV_TextStyle&);
    };
    const Change changes[] = {
        {"align", [](qV_TextStyle& s) { s.align = 2; }},
        {"align_v", [](qV_TextStyle& s) { s.align_v = 0; }},
        {"linespacing", [](qV_TextStyle& s) { s.linespacing = 1.0001f; }},
        {"fontsize", [](qV_TextStyle& s) { s.fontsize = 21; }},
        {"fonttype", [](qV_TextStyle& s) { s.fonttype = 1; }},
        {"fontcolor_r", [](qV_TextStyle& s) { s.fontcolor_r = 0.9999f; }},
        {"fontcolor_g", [](qV_TextStyle& s) { s.fontcolor_g = 0.9999f; }},
        {"fontcolor_b", [](qV_TextStyle& s) { s.fontcolor_b = 0.9999f; }},
        {"display_shadow", [](qV_TextStyle& s) { s.display_shadow = true; }},
        {"shadow_pos_x", [](qV_TextStyle& s) { s.shadow_pos_x = 0.001f; }},
        {"shadow_pos_y", [](qV_TextStyle& s) { s.shadow_pos_y = 0.001f; }},
        {"reserved", [](qV_TextStyle& s) { s.reserved = 1; }},
        {"shadow_color_r", [](qV_TextStyle& s) { s.shadow_color_r = 0.001f; }},
        {"shadow_color_g", [](qV_TextStyle& s) { s.shadow_color_g = 0.001f; }},
        {"shadow_color_b", [](qV_TextStyle& s) { s.shadow_color_b = 0.001f; }},
        {"shadow_alpha", [](qV_TextStyle& s) { s.shadow_alpha = 0.5f; }},
        {"display_outline", [](qV_TextStyle& s) { s.display_outline = true; }},
        {"outline_color_r", [](qV_TextStyle& s) { s.outline_color_r = 0.001f; }},
        {"outline_color_g", [](qV_TextStyle& s) { s.outline_color_g = 0.001f; }},
        {"outline_color_b", [](qV_TextStyle& s) { s.outline_color_b = 0.001f; }},
        {"outline_size", [](qV_TextStyle& s) { s.outline_size = 2; }},
        {"outline_alpha", [](qV_TextStyle& s) { s.outline_alpha = 0.9999f; }},
        {"break_words", [](qV_TextStyle& s) { s.break_words = false; }},
    };
    static_assert(FieldCount<qV_TextStyle>() == 23,
                  "a new style field needs a change in this table (and a place "
                  "in DigestText)");
    ASSERT_EQ(std::size(changes), FieldCount<qV_TextStyle>());
    const qV_TextStyle base;
    std::set<std::string> digests{base.DigestText()};
    std::set<qV_TextStyle::Bits> bits{base.FieldBits()};
    for (const Change& change : changes) {
        qV_TextStyle s;
        change.apply(s);
        // Apart from the default and from every other single change, so two
        // fields cannot share one place in the digest either. The field
        // bits a text keeps its digest by tell them apart too.
        EXPECT_TRUE(digests.insert(s.DigestText()).second) << change.field;
        EXPECT_TRUE(bits.insert(s.FieldBits()).second) << change.field;
    }
    EXPECT_EQ(qV_TextStyle{}.DigestText(), base.DigestText());
}

} // namespace
