#include "engine/text/qV_Md5.h"
#include "engine/text/qV_TextStyle.h"

#include <gtest/gtest.h>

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

TEST(TextCacheKeyTest, StyleDigestTellsEveryFieldApart) {
    const qV_TextStyle base;
    // Each change must give a different digest text; the float changes are
    // below what two decimals would show.
    const auto changes = {
        +[](qV_TextStyle& s) { s.align = 2; },
        +[](qV_TextStyle& s) { s.linespacing = 1.0001f; },
        +[](qV_TextStyle& s) { s.fontsize = 21; },
        +[](qV_TextStyle& s) { s.fontcolor_g = 0.9999f; },
        +[](qV_TextStyle& s) { s.display_shadow = true; },
        +[](qV_TextStyle& s) { s.reserved = 1; },
        +[](qV_TextStyle& s) { s.shadow_alpha = 0.5f; },
        +[](qV_TextStyle& s) { s.outline_size = 2; },
        +[](qV_TextStyle& s) { s.outline_color_b = 0.001f; },
        +[](qV_TextStyle& s) { s.break_words = false; },
    };
    for (auto change : changes) {
        qV_TextStyle s;
        change(s);
        EXPECT_NE(s.DigestText(), base.DigestText());
    }
    EXPECT_EQ(qV_TextStyle{}.DigestText(), base.DigestText());
}

} // namespace
