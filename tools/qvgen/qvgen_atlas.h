#pragma once

#include <string>
#include <vector>

class Canvas;

// One picture placed on an atlas page, with its pivot (the point that sits
// on the sprite's position) at its centre.
struct AtlasFrame {
    std::string name; // for the comment in the description only
    int left = 0, top = 0, width = 0, height = 0;
};

// Packs the pictures in rows onto one page of `pageSize` (square), in the
// given order, with a transparent gap around each so filtering never bleeds
// between neighbours. Returns false when they do not fit.
bool PackAtlas(const std::vector<std::pair<std::string, Canvas>>& pictures, int pageSize, Canvas& page,
               std::vector<AtlasFrame>& frames);

// The engine's atlas description: root "frametexture", one "frame" per
// picture naming the page image (without extension) beside it.
std::string AtlasXml(const std::string& pageName, const std::vector<AtlasFrame>& frames);
