#pragma once

// "--fps" without a number (XScreenSaver's switch): the measured frame rate
// in the bottom-left corner, over the scene. Drawn with a small built-in
// block font, so any game shows it, fonts or not.

#include "engine/facade/Quovix.h"
#include "engine/render/qV_Render.h"

#include <functional>
#include <memory>
#include <string>

class qV_GeneratedTexture;

// One lit cell of the text: x and y in cells from the text's top-left.
struct qG_FpsCell {
    int x = 0;
    int y = 0;
};

// The overlay's text for a measured rate: "FPS: 59.9".
std::string qG_FpsText(float fps);

// Calls `lit` for every lit cell of `text`; characters without a glyph are
// blank. Answers the text's width in cells.
int qG_ForEachFpsCell(const std::string& text, const std::function<void(qG_FpsCell)>& lit);

// A 1 x 1 white texture that overlays draw flat rectangles with; null
// without a device.
std::shared_ptr<qV_GeneratedTexture> qG_CreateWhiteTexture();

// Adds a flat rectangle (two triangles) in picture pixels to `quads`.
void qG_AddOverlayRect(qV_VertexList& quads, float x, float y, float w, float h, float grey, float alpha);

class qG_FpsOverlay : public qV_DrawListener {
  public:
    // Glyphs are this many cells high and this many wide, plus one between.
    static constexpr int kGlyphWidth = 3;
    static constexpr int kGlyphHeight = 5;

    explicit qG_FpsOverlay(Quovix& engine);
    ~qG_FpsOverlay() override;
    qG_FpsOverlay(const qG_FpsOverlay&) = delete;
    qG_FpsOverlay& operator=(const qG_FpsOverlay&) = delete;

    void OnPostDraw(qV_Render* render) override;

  private:
    void AddRect(float x, float y, float w, float h, float grey, float alpha);

    Quovix& engine_;
    std::shared_ptr<qV_GeneratedTexture> white_;
    qV_VertexList quads_; // kept between frames: no allocation per frame
};
