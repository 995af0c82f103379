/*
 * Loads a sprite atlas. Load reads the XML beside the resource, ParseFrameTextureXml turns each
 * frame element into an SFrameDesc, and BuildFrames turns those into frames, with page textures
 * fetched from the resource hub and an alias-to-index map. Every query resolves its selector
 * through ResolveFrame, alias first and then plain index. An unknown frame yields an empty rect, a
 * null texture or no hit. UV rects and hit tests convert frame geometry into the page texture's
 * coordinates.
 */
#include "engine/render/qV_FrameTexture.h"

#include "engine/core/Log.h"
#include "engine/core/qV_ContentBudget.h"
#include "engine/core/qV_Engine.h"
#include "engine/data/qV_XmlLoad.h"
#include "engine/fs/qV_PathRules.h"
#include "engine/math/qV_DrawParams.h"
#include "engine/math/qV_Whole.h"
#include "engine/render/qV_AtlasFormat.h"
#include "engine/render/qV_RenderFiles.h"
#include "engine/render/qV_ResHub.h"

#include <tinyxml2.h>

namespace {
// Every field is named through its table (see qV_FormatField.h).
consteval const char* Field(std::string_view name) {
    // consteval makes every field lookup happen at compile time.
    return qV_Field(kAtlasFields, name);
}
} // namespace

bool ParseFrameTextureXml(const char* text, size_t size, std::vector<SFrameDesc>& frames,
                          const std::string& file) {
    // The list is cleared first, so a failed parse leaves no stale frames.
    frames.clear();
    // The caller holds the budget's share.
    qV_XmlLoad xml;
    const qV_XmlLoad::Outcome outcome = xml.Parse(text, size, file, Field("frametexture"), "");
    // An empty file name silences the log, leaving only the false return.
    if (outcome == qV_XmlLoad::Unreadable && !file.empty())
        // Otherwise the sprite just stays empty and nothing says why.
        Log("Error: can't parse the atlas %s; its sprites show nothing until it is fixed", xml.error.c_str());
    if (outcome != qV_XmlLoad::Loaded) return false;
    const tinyxml2::XMLElement* root = xml.root;
    for (const auto* e = root->FirstChildElement(Field("frame")); e;
         e = e->NextSiblingElement(Field("frame"))) {
        SFrameDesc d;
        // A frame without a texture keeps SFrameDesc's default geometry and serves only to carry
        // an alias.
        if (const char* tex = e->Attribute(Field("texture"))) {
            d.hasTexture = true;
            d.texture = tex;
            // "widht" is how the atlas tools spell it.
            d.height = e->IntAttribute(Field("height"));
            d.width = e->IntAttribute(Field("widht"));
            d.left = e->IntAttribute(Field("left"));
            d.top = e->IntAttribute(Field("top"));
            d.x = e->IntAttribute(Field("x"));
            d.y = e->IntAttribute(Field("y"));
        }
        if (e->Attribute(Field("alias"))) {
            d.hasAlias = true;
            // tinyxml2's IntAttribute gives 0 when the value is not an integer, so a malformed
            // alias maps to 0.
            d.alias = e->IntAttribute(Field("alias"));
        }
        frames.push_back(std::move(d));
    }
    return true;
}

bool qV_FrameTexture::Load(const std::string& resourceName) {
    std::vector<uint8_t> bytes;
    if (!qV_RenderFiles::Read(qV_PathRules::XmlPathOf(resourceName), bytes)) return false;
    const char* text = reinterpret_cast<const char*>(bytes.data());
    qV_ContentShare parsing;
    const std::string file = qV_PathRules::XmlPathOf(resourceName);
    // The share covers only the parse and is released when Load returns.
    if (!parsing.Grow(qV_ContentBudget::XmlParseBytes(text, bytes.size()), "atlas " + file)) return false;
    std::vector<SFrameDesc> descs;
    if (!ParseFrameTextureXml(text, bytes.size(), descs, file)) return false;
    // The directory is everything before the last slash: "ui/hud" gives "ui", and "hud" gives "".
    const size_t slash = resourceName.rfind('/');
    BuildFrames(descs, slash == std::string::npos ? std::string() : resourceName.substr(0, slash));
    name = resourceName;
    return true;
}

void qV_FrameTexture::BuildFrames(const std::vector<SFrameDesc>& descs, const std::string& directory) {
    frames.clear();
    aliases.clear();
    qV_ResHub* hub = qV_Engine().resHub;
    for (const SFrameDesc& d : descs) {
        SFrame f;
        if (d.hasTexture) {
            f.left = static_cast<float>(d.left);
            f.top = static_cast<float>(d.top);
            f.width = static_cast<float>(d.width);
            f.height = static_cast<float>(d.height);
            f.pivotX = static_cast<float>(d.x);
            f.pivotY = static_cast<float>(d.y);
            // An atlas next to its pages names them relative to its folder;
            // one at the root names them as they are.
            const std::string page = directory.empty() ? d.texture : directory + "/" + d.texture;
            // With no hub the page stays null; such frames still give a frame rect, but no UV
            // rect, device texture or hit.
            if (hub) f.page = hub->GetTexture(page);
        }
        // This records the index the frame is about to take, and a repeated alias ends up pointing
        // to the later frame.
        if (d.hasAlias) aliases[d.alias] = static_cast<int>(frames.size());
        frames.push_back(std::move(f));
    }
}

const qV_FrameTexture::SFrame* qV_FrameTexture::ResolveFrame(int selector) const {
    auto it = aliases.find(selector);
    // The alias lookup comes first: alias 7 on frame 2 makes selector 7 show frame 2, even when a
    // frame 7 exists.
    const int index = (it != aliases.end()) ? it->second : selector;
    if (index < 0 || static_cast<size_t>(index) >= frames.size()) return nullptr;
    return &frames[static_cast<size_t>(index)];
}

qV_Rect qV_FrameTexture::GetFrameRect(int frame) const {
    const SFrame* f = ResolveFrame(frame);
    if (!f) return {};
    // Putting the origin at minus the pivot places the pivot at the object's position: pivot (10,
    // 20) and size 32 x 48 give {-10, -20, 32, 48}.
    return {-f->pivotX, -f->pivotY, f->width, f->height};
}

qV_Rect qV_FrameTexture::GetUVRect(int frame) const {
    const SFrame* f = ResolveFrame(frame);
    if (!f || !f->page) return {};
    const float tw = f->page->GetTexWidth(), th = f->page->GetTexHeight();
    // This guards the division against a page with no size.
    if (tw <= 0 || th <= 0) return {};
    // The division is by the device texture size, which may be padded beyond the image: left 64 on
    // a page 256 wide gives u = 0.25.
    return {f->left / tw, f->top / th, f->width / tw, f->height / th};
}

qV_DeviceTexture* qV_FrameTexture::GetDeviceTexture(int frame) const {
    const SFrame* f = ResolveFrame(frame);
    return (f && f->page) ? f->page->GetDeviceTexture(0) : nullptr;
}

bool qV_FrameTexture::HitTestPixel(float x, float y, const qV_DrawParams& params) const {
    const SFrame* f = ResolveFrame(params.frame);
    if (!f || !f->page) return false;
    qV_Rect rect;
    float lx = 0, ly = 0;
    if (!ToFrameLocal(x, y, params, rect, lx, ly)) return false;
    // The local point is shifted by the pivot and by the frame's page offset, which gives a pixel
    // on the page to test against the page's own hit mask.
    return !f->page->IsTransparentAt(qV_TruncateToInt<int>(lx + f->left + f->pivotX),
                                     qV_TruncateToInt<int>(ly + f->top + f->pivotY));
}
