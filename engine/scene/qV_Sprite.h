#pragma once

#include "engine/scene/qV_Object.h"

// "spr": one texture, or one frame of an atlas, with pixel-exact hit testing.
class qV_Sprite : public qV_Object {
  public:
    // What each property of this kind does (docs/api.md).
    static std::span<const qV_PropertyDoc> PropertyDocs();
    qV_Sprite() = default;
    ~qV_Sprite() override;

    std::shared_ptr<qV_Texture> GetTexture() const override { return texture; }
    void SetParams(const qV_DataTable& table) override;
    void GetParams(qV_DataTable& table, bool full) override;
    std::string GetTypeName() const override { return "spr"; }
    qV_Rect GetDrawRect() const override;
    bool HitTest(float x, float y, const qV_DrawParams& params) const override;
    void LoadGraphics() override;
    void UnloadGraphics() override;
    void DrawSelf(qV_Render& render, const qV_DrawParams& params) override;

    virtual void SetTexture(std::shared_ptr<qV_Texture> newTexture) { texture = std::move(newTexture); }
    virtual void SetFrame(int frame);
    virtual int GetFrame() const { return localParams.frame; }

  private:
    std::shared_ptr<qV_Texture> texture;
};
