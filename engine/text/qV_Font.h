#pragma once

#include "engine/render/qV_Resource.h"
#include "engine/text/qV_TextLayout.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class qV_Texture;
class qV_FontLibrary;
struct qV_TextStyle;

// A rendered text before it becomes a texture: straight-alpha pixels in
// blue, green, red, alpha order, rows top to bottom.
struct qV_TextImage {
    int width = 0, height = 0;
    int lines = 0;
    std::vector<uint8_t> pixels;
};

// Up to four FreeType faces (0 regular, 1 bold, 2 italic, 3 bold italic)
// read from enciphered ".qvfnt" files; named "dummyfont" until loaded.
class qV_Font : public qV_Resource {
  public:
    static constexpr int kStyles = 4;
    // Texts are cut to this many pixels on either side.
    static constexpr int kMaxTextSide = 4096;

    qV_Font();
    ~qV_Font() override;

    // name, name + "_b", name + "_i", name + "_bi", each + ".qvfnt".
    [[nodiscard]] bool Load(const std::string& resourceName) override;
    // Opens plain TrueType/OpenType bytes as one style's face.
    [[nodiscard]] bool AddFace(int style, std::vector<uint8_t> fontBytes);
    bool HasFace(int style) const;
    bool HasKerning(int style) const;
    // Whether glyphs rendered and measured for one text are kept for the
    // next (the default); off, each text loads and renders its glyphs anew.
    // Both give the same pixels.
    void SetGlyphCache(bool on);
    // Bytes and masks the glyph cache holds.
    size_t GlyphCacheBytes() const;
    size_t GlyphCacheCount() const;

    // Decodes, applies markup, measures and lays out at style.fontsize.
    // False when there is no face for style.fonttype.
    bool LayoutChars(const std::string& text, int maxwidth, const qV_TextStyle& style, bool ulist,
                     bool japanese, std::vector<qV_TextChar>& chars, qV_TextLines& lines);
    // The size RenderImage would give, without rasterising.
    bool Measure(const std::string& text, int maxwidth, const qV_TextStyle& style, bool ulist, bool japanese,
                 int& width, int& height, int& lines);
    // Lays out and rasterises: shadow, outline, glyphs.
    bool RenderImage(const std::string& text, int maxwidth, const qV_TextStyle& style, bool ulist,
                     bool japanese, qV_TextImage& out);
    // The rendered text as a texture (premultiplied for drawing); null when
    // there is no face for the style. Japanese line rules follow the
    // engine's current language.
    std::shared_ptr<qV_Texture> RenderText(const std::string& text, int maxwidth, const qV_TextStyle& style,
                                           int& lines, bool ulist);

  private:
    struct Faces;
    std::shared_ptr<qV_FontLibrary> library_;
    std::unique_ptr<Faces> faces_;
};

// Whether the engine's current language is Japanese ("ja").
bool qV_TextLanguageIsJapanese();
