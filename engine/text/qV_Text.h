#pragma once

#include "engine/scene/qV_Object.h"
#include "engine/text/qV_TextStyle.h"

#include <array>
#include <memory>
#include <string>

class qV_Font;
struct qV_FrameTime;

// "text": a localized string (or the raw text) laid out, rendered with a
// font into a texture shared through the resource hub, and drawn like a
// sprite. It can shrink, squeeze, cut itself with "..." or scroll as a
// ticker to fit its box.
class qV_Text : public qV_Object {
  public:
    // What each property of this kind does (docs/api.md).
    static std::span<const qV_PropertyDoc> PropertyDocs();
    static constexpr int kParams = 9;
    // do_not_crop shrinks the font without a lower bound but this one.
    static constexpr int kSmallestFontSize = 1;

    qV_Text();
    ~qV_Text() override;

    std::shared_ptr<qV_Texture> GetTexture() const override { return texture; }
    void SetParams(const qV_DataTable& table) override;
    void GetParams(qV_DataTable& table, bool full) override;
    std::string GetTypeName() const override { return "text"; }
    qV_Rect GetDrawRect() const override;
    void OnDeviceRestored(bool recursive) override;
    void ResetDefaults() override;
    void LoadGraphics() override;
    void UnloadGraphics() override;
    void Update(const qV_FrameTime& frameTime) override;
    void DrawSelf(qV_Render& render, const qV_DrawParams& params) override;

    virtual void SetTextAndParams(const std::string& newText,
                                  const std::array<std::string, kParams>& newParams);
    virtual const std::string& GetText() const { return text; }
    virtual void SetFontSize(int size);
    virtual int GetFontSize() const { return style.fontsize; }
    virtual void SetMaxWidth(int width);
    virtual int GetMaxWidth() const { return maxwidth; }
    virtual void SetMaxHeight(int height);
    virtual int GetMaxHeight() const { return maxheight; }
    virtual bool GetDispRawText() const { return disprawtext; }
    virtual void SetDispRawText(bool v) { disprawtext = v; }
    virtual int GetAlign() const { return style.align; }
    virtual void SetAlign(int v) { style.align = v; }
    virtual void SetMinFontSize(int v) { min_fontsize = v; }
    virtual int GetMinFontSize() const { return min_fontsize; }
    virtual void SetMaxFontSize(int v) { max_fontsize = v; }
    virtual int GetMaxFontSize() const { return max_fontsize; }
    virtual void SetMinScaleX(float v) { min_scale_x = v; }
    virtual float GetMinScaleX() const { return min_scale_x; }
    virtual void SetMinScaleY(float v) { min_scale_y = v; }
    virtual float GetMinScaleY() const { return min_scale_y; }
    virtual void SetShortTextType(int v) { shorttext_type = v; }
    virtual int GetShortTextType() const { return shorttext_type; }
    virtual bool GetDoNotCrop() const { return do_not_crop; }
    virtual void SetDoNotCrop(bool v) { do_not_crop = v; }
    virtual void SetStyle(const qV_TextStyle& record) { style = record; }
    virtual void RebuildText();

    const qV_TextStyle& GetStyle() const { return style; }
    // The resource hub name of the current texture's rendering.
    std::string CacheKey() const;

    // Fields, in the engine's declared order.
    std::shared_ptr<qV_Font> font;
    std::shared_ptr<qV_Texture> texture;
    int32_t maxwidth = -1;
    int32_t maxheight = -1;
    bool disprawtext = false;
    bool do_not_crop = false;
    int32_t shorttext_type = 0;
    int32_t min_fontsize = 16;
    int32_t max_fontsize = 20;
    float min_scale_x = 0.8f, min_scale_y = 0.8f;
    bool ulist = false;
    qV_TextStyle style;
    std::string text;
    std::array<std::string, kParams> params;
    float pixel_delay = 0.05f;
    bool scrolling = true;
    float scrollLimit = 0;
    float scrollTimer = 0;
    float scrollOffset = 2147483648.0f;

  private:
    // The cache key after the content's digest, kept while everything it
    // is made of stays the same: a text whose string changes every frame
    // formats and digests its style once.
    struct KeyTail {
        qV_TextStyle::Bits style{};
        std::array<uint32_t, 12> rest{};
        std::string text;
    };
    mutable KeyTail keyTail_;

    // The shown string: the text itself or its localized form.
    std::string ShownText() const;
    std::shared_ptr<qV_Texture> Render(const std::string& s, int width);
    void FitSingleLine(const std::string& s);
    void FitBox(const std::string& s);
    void StartTicker(float available);
    // One size smaller, down to min_fontsize (with do_not_crop: down to
    // kSmallestFontSize); false when there is none left to try.
    bool ShrinkFont();
    bool Japanese() const;
};
