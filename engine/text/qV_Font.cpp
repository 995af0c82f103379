/*
 * Loads up to four style faces of a font from enciphered files or raw font bytes, measures text
 * into per-character advances, and turns a rendered image into a premultiplied texture.
 * LayoutChars is the shared first step: it sizes the faces to the text's pixel size, expands
 * markup and symbol pictures, and settles each character's advance with kerning before line
 * breaking; Measure and RenderImage build on it. The faces, the glyph cache and the current pixel
 * size live in faces_ and are shared by all calls, so replacing a face clears the cache and resets
 * the size. The FreeType library is held by shared pointer so faces are freed before it.
 */
#include "engine/text/qV_Font.h"
#include "engine/fs/qV_MissingFileText.h"

#include "engine/core/Log.h"
#include "engine/core/qV_Engine.h"
#include "engine/facade/Quovix.h"
#include "engine/render/qV_ImageHelper.h"
#include "engine/render/qV_RenderFiles.h"
#include "engine/render/qV_ResHub.h"
#include "engine/render/qV_Texture.h"
#include "engine/text/qV_FontCipher.h"
#include "engine/text/qV_FontFaces.h"
#include "engine/text/qV_FontLibrary.h"
#include "engine/text/qV_TextStyle.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {
// Indexed by style slot; Load appends each suffix to the resource name before ".qvfnt".
constexpr const char* kStyleSuffix[qV_Font::kStyles] = {"", "_b", "_i", "_bi"};
// Sizes outside this range are not asked of FreeType.
constexpr int kMinPixelSize = 1, kMaxPixelSize = 1024;
} // namespace

// Clamps a markup font size to the pixel size used everywhere: 0 or a negative size gives 1, and
// 5000 gives 1024.
int qV_TextPixelSize(int fontsize) {
    return std::clamp(fontsize, kMinPixelSize, kMaxPixelSize);
}

// False both when there is no facade and when the language is anything other than "ja".
bool qV_TextLanguageIsJapanese() {
    const Quovix* facade = qV_Facade();
    return facade && facade->GetLanguage() == "ja";
}

// Acquire may give null when FreeType cannot start; AddFace then refuses every face, so the font
// stays without faces.
qV_Font::qV_Font()
    : qV_Resource("dummyfont"), library_(qV_FontLibrary::Acquire()), faces_(std::make_unique<Faces>()) {}

qV_Font::~qV_Font() {
    // Released explicitly so every FT_Done_Face runs while library_ still holds the FreeType
    // library.
    faces_.reset(); // before the library goes
}

bool qV_Font::AddFace(int style, std::vector<uint8_t> bytes) {
    // Rejects an out-of-range slot or empty bytes before touching FreeType; on any failure the
    // slot's previous face stays in place.
    if (!library_ || style < 0 || style >= kStyles || bytes.empty()) return false;
    Faces::Face& slot = faces_->styles[static_cast<size_t>(style)];
    FT_Face face = nullptr;
    // FreeType reads from bytes.data() for as long as the face lives, so the buffer is handed to
    // the slot below rather than freed.
    if (FT_New_Memory_Face(static_cast<FT_Library>(library_->Handle()), bytes.data(),
                           static_cast<FT_Long>(bytes.size()), 0, &face) != 0)
        return false;
    // The old face is closed only after the new one has opened.
    if (slot.face) FT_Done_Face(slot.face);
    slot.face = face;
    slot.bytes = std::move(bytes); // the vector's buffer moves with it, so the face keeps its data
    // Forces the next LayoutChars to set the char size on the new face as well.
    faces_->sizedTo = -1;
    // Cache keys name the style slot, not the face, so entries from the replaced face would
    // otherwise be reused.
    faces_->glyphs.Clear(); // what the old face rendered
    return true;
}

void qV_Font::SetGlyphCache(bool on) {
    faces_->cacheGlyphs = on;
    faces_->glyphs.Clear();
}

size_t qV_Font::GlyphCacheBytes() const {
    return faces_->glyphs.Bytes();
}

size_t qV_Font::GlyphCacheCount() const {
    return faces_->glyphs.Count();
}

bool qV_Font::Load(const std::string& resourceName) {
    bool any = false;
    // Missing style files are expected, so file messages are silenced while probing and the
    // caller's setting is put back afterwards.
    const bool wasQuiet = qV_RenderFiles::IsQuiet();
    qV_RenderFiles::SetQuiet(true);
    for (int style = 0; style < kStyles; ++style) {
        const std::string file = resourceName + kStyleSuffix[style] + ".qvfnt";
        std::vector<uint8_t> bytes;
        // An absent or unreadable style file is skipped silently; only a file that reads but will
        // not open as a face is logged.
        if (!qV_RenderFiles::Exists(file) || !qV_RenderFiles::Read(file, bytes)) continue;
        if (AddFace(style, qV_FontCipher::Decipher(bytes)))
            any = true;
        else
            Log("Error: font file %s could not be opened", file.c_str());
    }
    qV_RenderFiles::SetQuiet(wasQuiet);
    // One style is enough; with none, the font keeps its earlier name and the log lists the four
    // files it looked for.
    if (!any) {
        Log("Error: font %s could not find \"%s\" file to load!%s", name.c_str(), resourceName.c_str(),
            qV_MissingFileText(resourceName, {".qvfnt", "_b.qvfnt", "_i.qvfnt", "_bi.qvfnt"}).c_str());
        return false;
    }
    name = resourceName;
    return true;
}

bool qV_Font::HasFace(int style) const {
    return faces_->Get(style) != nullptr;
}

bool qV_Font::HasKerning(int style) const {
    FT_Face face = faces_->Get(style);
    return face && FT_HAS_KERNING(face);
}

bool qV_Font::LayoutChars(const std::string& text, int maxwidth, const qV_TextStyle& style, bool ulist,
                          bool japanese, std::vector<qV_TextChar>& chars, qV_TextLines& lines) {
    // The face of style.fonttype is required; characters asking for a style without a face fall
    // back to the last face used.
    FT_Face base = faces_->Get(style.fonttype);
    if (!base) return false;
    const int size = qV_TextPixelSize(style.fontsize);
    // Char sizes are set only when the pixel size changes, on every face at once, in 26.6 units at
    // 72 dpi, so a size of 24 means 24 pixels.
    if (faces_->sizedTo != size) {
        for (auto& f : faces_->styles)
            if (f.face) FT_Set_Char_Size(f.face, 0, static_cast<FT_F26Dot6>(size) * 64, 72, 72);
        faces_->sizedTo = size;
    }
    const std::string fontName = name;
    // Symbol pictures are looked up per size: font "f" with tag "star" at 24 pixels reads
    // "f_star_24.png"; a file that fails to read or decode gives null. The lambda holds fontName
    // by reference, so it must not outlive this call.
    const qV_SymbolLoader symbols = [&fontName,
                                     size](const std::string& tag) -> std::shared_ptr<const SImageFile> {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, "_%d", size);
        const std::string path = fontName + "_" + tag + suffix + ".png";
        std::vector<uint8_t> bytes;
        if (!qV_RenderFiles::Read(path, bytes)) return nullptr;
        auto image = std::make_shared<SImageFile>();
        image->path = path;
        if (!qV_ImageHelper::DecodePNG(bytes.data(), bytes.size(), *image)) return nullptr;
        return image;
    };
    chars = ApplyMarkup(DecodeUtf8(text), symbols);
    // Advances in 26.6 with the kerning to the next character of the same
    // face, rounded once so glyphs sit on whole pixels.
    FT_Face face = base;
    int faceStyle = style.fonttype;
    const bool cached = faces_->cacheGlyphs;
    qV_GlyphCache& glyphs = faces_->glyphs;
    FT_UInt previous = 0;
    FT_Face previousFace = nullptr;
    qV_TextChar* previousChar = nullptr;
    long previousAdvance = 0;
    // Writes the pending character's advance once its kerning is known, rounding 26.6 to whole
    // pixels: 1000 (15.625 px) plus 32 is 1032, shifted right by 6 gives 16.
    const auto settle = [&] {
        if (previousChar) previousChar->advance = static_cast<int32_t>((previousAdvance + 32) >> 6);
        previousChar = nullptr;
    };
    for (qV_TextChar& c : chars) {
        c.advance = 0;
        // A symbol advances by its picture's width and ends any kerning pair.
        if (c.code == 0 && c.symbol) {
            settle();
            c.advance = c.symbol->width;
            previousFace = nullptr;
            continue;
        }
        if (c.code == '\n') {
            settle();
            previousFace = nullptr;
            continue;
        }
        // A negative character style means the text's own style.
        const int wanted = c.style < 0 ? style.fonttype : c.style;
        if (FT_Face styled = faces_->Get(wanted)) {
            face = styled;
            faceStyle = wanted;
        }
        const FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(c.code));
        // The key includes the slot and the pixel size, so advances from another size or style are
        // never mixed.
        const uint64_t key = qV_GlyphCache::Key(faceStyle, size, 0, index);
        long advance = 0;
        bool loaded = false;
        if (!cached || !glyphs.FindAdvance(key, advance, loaded)) {
            loaded = FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING) == 0;
            advance = loaded ? face->glyph->advance.x : 0;
            if (cached) glyphs.KeepAdvance(key, advance, loaded);
        }
        // A glyph that fails to load keeps advance 0 and breaks the kerning chain.
        if (!loaded) {
            settle();
            previousFace = nullptr;
            continue;
        }
        // Kerning applies only between consecutive glyphs of the same face, and is added to the
        // left character's advance before that advance is settled.
        if (previousChar && previousFace == face && FT_HAS_KERNING(face)) {
            FT_Vector kern{};
            if (FT_Get_Kerning(face, previous, index, FT_KERNING_UNFITTED, &kern) == 0)
                previousAdvance += kern.x;
        }
        settle();
        previousChar = &c;
        previousAdvance = advance;
        previousFace = face;
        previous = index;
    }
    // The last glyph is still waiting to be settled.
    settle();
    // Half the pixel size is held back because TextureSize adds it to the widest line: maxwidth
    // 400 at size 24 lays out to 388.
    int limit = maxwidth - size / 2;
    lines = LayoutText(chars, limit, style.break_words, ulist, japanese);
    return true;
}

std::shared_ptr<qV_Texture> qV_Font::RenderText(const std::string& text, int maxwidth,
                                                const qV_TextStyle& style, int& lines, bool ulist) {
    qV_TextImage image;
    // Null both when there is no face for the style and when the content budget refuses the image.
    if (!RenderImage(text, maxwidth, style, ulist, qV_TextLanguageIsJapanese(), image)) return nullptr;
    lines = image.lines;
    // Drawn premultiplied: filtering between a glyph's edge and the empty
    // pixels around it then blends towards transparent, not towards black.
    std::vector<uint8_t>& px = image.pixels;
    // Rounded division by 255: a value of 200 at alpha 128 gives (25600 + 127) / 255 = 100, and
    // alpha 0 zeroes the colour.
    const auto premultiply = [](uint8_t* p) {
        const unsigned a = p[3];
        if (a == 255) return; // (v * 255 + 127) / 255 is v
        for (int k = 0; k < 3; ++k)
            p[k] = static_cast<uint8_t>((p[k] * a + 127) / 255);
    };
    // Most of a text's pixels are untouched zeros: skipped two at a time.
    size_t i = 0;
    for (; i + 8 <= px.size(); i += 8) {
        uint64_t two = 0;
        std::memcpy(&two, &px[i], sizeof two);
        // Two zero pixels are already premultiplied, so eight bytes are tested with one compare.
        if (two == 0) continue;
        premultiply(&px[i]);
        premultiply(&px[i + 4]);
    }
    // Handles a last pixel that did not fill an eight-byte step.
    for (; i + 3 < px.size(); i += 4)
        premultiply(&px[i]);
    qV_ResHub* hub = qV_Engine().resHub;
    // Without a resource hub, or when the upload fails, the result is null.
    std::shared_ptr<qV_GeneratedTexture> texture = hub ? hub->CreateGeneratedTexture() : nullptr;
    if (!texture || !texture->CreateFromPixels(px.data(), image.width, image.height)) return nullptr;
    // Marks the texture so drawing blends it as premultiplied rather than straight alpha.
    texture->premultipliedAlpha = true;
    return texture;
}
