/*
 * Checks that XmlPathOf adds .xml to a name unless it already ends in that extension in any letter
 * case. A file name that is only .xml counts as having none and gets a second one, and an empty
 * name becomes .xml.
 */
#include "engine/fs/qV_PathRules.h"

#include <gtest/gtest.h>

TEST(PathRulesTest, XmlPathOfAppendsTheExtensionOnlyWhenItIsMissing) {
    const struct {
        const char* name;
        const char* path;
    } cases[] = {
        {"fx/snow", "fx/snow.xml"},
        {"fx/snow.xml", "fx/snow.xml"},
        {"fx/Snow.XML", "fx/Snow.XML"},
        {"gfx/atlas.png", "gfx/atlas.png.xml"},
        {"fx/.xml", "fx/.xml.xml"},
        {".xml", ".xml.xml"},
        {"", ".xml"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qV_PathRules::XmlPathOf(c.name), c.path) << c.name;
}
