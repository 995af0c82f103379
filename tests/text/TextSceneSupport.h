#pragma once
// Text objects made by scripts over the real scene and GL renderer, with
// DejaVu Sans as "assets/fonts/sans.qvfnt".

#include "anim/AnimTestSupport.h"
#include "text/TextTestSupport.h"

#include "engine/text/qV_Text.h"

class TextSceneTest : public AnimSceneTest {
  protected:
    void SetUp() override {
        AnimSceneTest::SetUp();
        auto font = MakeDejaVuFont();
        ASSERT_TRUE(font);
        resources.Add("assets/fonts/sans.qvfnt", font);
        RegisterObjectType("text", [] { return std::unique_ptr<qV_Object>(new qV_Text()); });
    }
    // The picture of a text "t" that a script makes with these settings
    // (Lua table fields) showing its text itself; null when it has none.
    std::shared_ptr<qV_Texture> ScriptText(const std::string& settings) {
        Run("qv.obj.Create('t', 'text') qv.obj.Set('t', {res = 'assets/fonts/sans.qvfnt', disprawtext = "
            "true, " +
            settings + "}) qv.obj.Attach('t', 'qv_storage')");
        qV_Object* text = FindObject("t");
        if (!text) return nullptr;
        text->LoadGraphics();
        return text->GetTexture();
    }
};
