#include "app/qG_FpsOverlay.h"

#include "engine/core/qV_Engine.h"
#include "engine/math/qV_DrawParams.h"
#include "engine/render/qV_ResHub.h"
#include "engine/render/qV_Texture.h"

#include <algorithm>
#include <cstdio>

namespace {

// 3 x 5 glyphs, one row of three bits per line, the top row first.
struct Glyph {
    char character;
    uint8_t rows[qG_FpsOverlay::kGlyphHeight];
};

constexpr Glyph kGlyphs[] = {
    {'0', {7, 5, 5, 5, 7}},
    {'1', {2, 6, 2, 2, 7}},
    {'2', {7, 1, 7, 4, 7}},
    {'3', {7, 1, 7, 1, 7}},
    {'4', {5, 5, 7, 1, 1}},
    {'5', {7, 4, 7, 1, 7}},
    {'6', {7, 4, 7, 5, 7}},
    {'7', {7, 1, 1, 1, 1}},
    {'8', {7, 5, 7, 5, 7}},
    {'9', {7, 5, 7, 1, 7}},
    {'.', {0, 0, 0, 0, 2}},
    {':', {0, 2, 0, 2, 0}},
    {'F', {7, 4, 6, 4, 4}},
    {'P', {6, 5, 6, 4, 4}},
    {'S', {3, 4, 2, 1, 6}},
    // The rest of the capitals and the punctuation of file names and
    // messages, for the developer overlay; small letters show as capitals.
    {'A', {2, 5, 7, 5, 5}},
    {'B', {6, 5, 6, 5, 6}},
    {'C', {3, 4, 4, 4, 3}},
    {'D', {6, 5, 5, 5, 6}},
    {'E', {7, 4, 6, 4, 7}},
    {'G', {3, 4, 5, 5, 3}},
    {'H', {5, 5, 7, 5, 5}},
    {'I', {7, 2, 2, 2, 7}},
    {'J', {1, 1, 1, 5, 2}},
    {'K', {5, 5, 6, 5, 5}},
    {'L', {4, 4, 4, 4, 7}},
    {'M', {5, 7, 7, 5, 5}},
    {'N', {6, 5, 5, 5, 5}},
    {'O', {2, 5, 5, 5, 2}},
    {'Q', {2, 5, 5, 6, 3}},
    {'R', {6, 5, 6, 5, 5}},
    {'T', {7, 2, 2, 2, 2}},
    {'U', {5, 5, 5, 5, 7}},
    {'V', {5, 5, 5, 5, 2}},
    {'W', {5, 5, 7, 7, 5}},
    {'X', {5, 5, 2, 5, 5}},
    {'Y', {5, 5, 2, 2, 2}},
    {'Z', {7, 1, 2, 4, 7}},
    {',', {0, 0, 0, 2, 4}},
    {';', {0, 2, 0, 2, 4}},
    {'-', {0, 0, 7, 0, 0}},
    {'_', {0, 0, 0, 0, 7}},
    {'/', {1, 1, 2, 4, 4}},
    {'\'', {2, 2, 0, 0, 0}},
    {'"', {5, 5, 0, 0, 0}},
    {'(', {1, 2, 2, 2, 1}},
    {')', {4, 2, 2, 2, 4}},
    {'[', {3, 2, 2, 2, 3}},
    {']', {6, 2, 2, 2, 6}},
    {'?', {6, 1, 2, 0, 2}},
    {'!', {2, 2, 2, 0, 2}},
    {'=', {0, 7, 0, 7, 0}},
    {'<', {1, 2, 4, 2, 1}},
    {'>', {4, 2, 1, 2, 4}},
    {'+', {0, 2, 7, 2, 0}},
    {'*', {5, 2, 5, 0, 0}},
    {'#', {5, 7, 5, 7, 5}},
    {'%', {5, 1, 2, 4, 5}},
    {'{', {3, 2, 6, 2, 3}},
    {'}', {6, 2, 3, 2, 6}},
    {'@', {7, 5, 7, 4, 7}},
};

const Glyph* FindGlyph(char c) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (const Glyph& glyph : kGlyphs)
        if (glyph.character == c) return &glyph;
    return nullptr;
}

// Size of one cell against the picture's height: readable on a monitor,
// still small in a settings dialog's preview.
constexpr int kPictureHeightPerCell = 180;
constexpr int kMinCell = 2;

} // namespace

std::string qG_FpsText(float fps) {
    char text[32];
    std::snprintf(text, sizeof(text), "FPS: %.1f", static_cast<double>(std::clamp(fps, 0.0f, 9999.0f)));
    return text;
}

int qG_ForEachFpsCell(const std::string& text, const std::function<void(qG_FpsCell)>& lit) {
    constexpr int kAdvance = qG_FpsOverlay::kGlyphWidth + 1;
    int x = 0;
    for (char c : text) {
        if (const Glyph* glyph = FindGlyph(c)) {
            for (int row = 0; row < qG_FpsOverlay::kGlyphHeight; ++row)
                for (int column = 0; column < qG_FpsOverlay::kGlyphWidth; ++column)
                    if (glyph->rows[row] & (1 << (qG_FpsOverlay::kGlyphWidth - 1 - column)))
                        lit({x + column, row});
        }
        x += kAdvance;
    }
    return text.empty() ? 0 : x - 1;
}

qG_FpsOverlay::qG_FpsOverlay(Quovix& engine) : engine_(engine) {}

// The texture is the window's: released while its context still exists
// (the program removes the overlay before the engine goes).
qG_FpsOverlay::~qG_FpsOverlay() = default;

std::shared_ptr<qV_GeneratedTexture> qG_CreateWhiteTexture() {
    // Made by the device back end, as texts and video frames are.
    qV_ResHub* hub = qV_Engine().resHub;
    std::shared_ptr<qV_GeneratedTexture> texture = hub ? hub->CreateGeneratedTexture() : nullptr;
    const float white[3] = {1.0f, 1.0f, 1.0f};
    if (!texture || !texture->Create(1, 1, white)) return nullptr;
    return texture;
}

void qG_AddOverlayRect(qV_VertexList& quads, float x, float y, float w, float h, float grey, float alpha) {
    qV_Vertex corners[4];
    const float xs[4] = {x, x + w, x, x + w}, ys[4] = {y, y, y + h, y + h};
    for (int i = 0; i < 4; ++i) {
        corners[i].x = xs[i];
        corners[i].y = ys[i];
        corners[i].u = 0.5f;
        corners[i].v = 0.5f;
        corners[i].r = corners[i].g = corners[i].b = grey;
        corners[i].a = alpha;
    }
    for (int i : {0, 1, 2, 3, 2, 1})
        quads.Add(corners[i]);
}

void qG_FpsOverlay::AddRect(float x, float y, float w, float h, float grey, float alpha) {
    qG_AddOverlayRect(quads_, x, y, w, h, grey, alpha);
}

void qG_FpsOverlay::OnPostDraw(qV_Render* render) {
    if (!render) return;
    if (!white_) white_ = qG_CreateWhiteTexture();
    if (!white_) return;
    const int cell = std::max(kMinCell, engine_.GetHeight() / kPictureHeightPerCell);
    const std::string text = qG_FpsText(engine_.GetFPS());
    quads_.Clear();
    // A dark box behind the text, one cell of margin around it, in the
    // bottom-left corner as XScreenSaver's hacks show theirs.
    const int widthCells = qG_ForEachFpsCell(text, [](qG_FpsCell) {});
    const float boxWidth = static_cast<float>((widthCells + 2) * cell);
    const float boxHeight = static_cast<float>((kGlyphHeight + 2) * cell);
    const float left = static_cast<float>(cell);
    const float top = static_cast<float>(engine_.GetHeight()) - boxHeight - static_cast<float>(cell);
    AddRect(left, top, boxWidth, boxHeight, 0.0f, 0.6f);
    const float size = static_cast<float>(cell);
    qG_ForEachFpsCell(text, [&](qG_FpsCell lit) {
        AddRect(left + size * static_cast<float>(lit.x + 1), top + size * static_cast<float>(lit.y + 1), size,
                size, 1.0f, 1.0f);
    });
    render->DrawVertices(white_, quads_, qV_DrawParams{});
}
