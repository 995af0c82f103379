#pragma once
// Checks the demo scenes' tests share.

#include "support/PngRead.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <algorithm>
#include <string>

// The frames of an atlas description lie on their page with something drawn
// in each (alpha above `drawn` somewhere) and a transparent border around
// it, so linear filtering never picks up a neighbour; their pivots are their
// centres. Counts the frames.
inline void ExpectFramesApart(const std::string& atlasPath, int& frames, int drawn = 150) {
    tinyxml2::XMLDocument atlas;
    ASSERT_EQ(atlas.LoadFile(atlasPath.c_str()), tinyxml2::XML_SUCCESS) << atlasPath;
    const tinyxml2::XMLElement* root = atlas.FirstChildElement("frametexture");
    ASSERT_NE(root, nullptr) << atlasPath;
    const std::string folder = atlasPath.substr(0, atlasPath.rfind('/') + 1);
    RgbaPicture page;
    frames = 0;
    for (const tinyxml2::XMLElement* f = root->FirstChildElement("frame"); f;
         f = f->NextSiblingElement("frame")) {
        SCOPED_TRACE(atlasPath + " frame " + std::to_string(frames));
        ++frames;
        const char* texture = f->Attribute("texture");
        ASSERT_NE(texture, nullptr);
        if (page.width == 0) {
            ASSERT_TRUE(ReadPngFile(folder + texture + ".png", page));
        }
        const int left = f->IntAttribute("left"), top = f->IntAttribute("top");
        const int width = f->IntAttribute("widht"), height = f->IntAttribute("height");
        ASSERT_GT(width, 0);
        ASSERT_GT(height, 0);
        ASSERT_GE(left, 1);
        ASSERT_GE(top, 1);
        ASSERT_LE(left + width, page.width - 1);
        ASSERT_LE(top + height, page.height - 1);
        EXPECT_EQ(f->IntAttribute("x"), width / 2);
        EXPECT_EQ(f->IntAttribute("y"), height / 2);
        int strongest = 0;
        for (int y = top; y < top + height; ++y)
            for (int x = left; x < left + width; ++x)
                strongest = std::max<int>(strongest, page.Alpha(x, y));
        EXPECT_GT(strongest, drawn);
        for (int x = left - 1; x <= left + width; ++x) {
            EXPECT_EQ(page.Alpha(x, top - 1), 0);
            EXPECT_EQ(page.Alpha(x, top + height), 0);
        }
    }
}
