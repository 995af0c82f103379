/*
 * Fixture for the animation tests. It needs a working GL screen, writes a three-frame atlas and a
 * white picture into a temporary game folder, mounts that folder, and installs the file manager
 * and resource hub in the engine's globals, which TearDown clears after emptying the scene.
 */
#pragma once
// "anim" objects over a real scene, script host, file manager, resource hub
// and GL renderer: content is written to a temporary game folder, driven from
// Lua, and the frames read back.

#include "scene/SceneScriptSupport.h"

#include "tests/support/GlScreen.h"
#include "tests/support/TestImages.h"

#include "engine/anim/qV_Animation.h"
#include "engine/fs/qV_FileManager.h"
#include "engine/render/gl/qV_GlBackend.h"
#include "engine/render/gl/qV_Render_Impl.h"
#include "engine/render/qV_ResHub.h"

#include <string>
#include <vector>

inline constexpr int kAnimViewSize = 64;
inline constexpr Bgra kAnimRed{0, 0, 255, 255}, kAnimGreen{0, 255, 0, 255}, kAnimBlue{255, 0, 0, 255},
    kAnimBlack{0, 0, 0, 255}, kAnimWhite{255, 255, 255, 255};

class AnimSceneTest : public SceneScriptTest {
  protected:
    void SetUp() override {
        SceneScriptTest::SetUp();
        // The pixel checks read back from this screen, so without a GL context the test stops
        // here.
        ASSERT_TRUE(screen.Ok());
        // Atlas "gfx/strip": three 8 x 8 frames, red, green, blue, pivots at
        // their top-left corners.
        std::vector<uint8_t> page(24 * 8 * 4);
        const Bgra colours[3] = {kAnimRed, kAnimGreen, kAnimBlue};
        // x / 8 picks the frame: columns 0 to 7 are red, 8 to 15 green and 16 to 23 blue.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 24; ++x) {
                const Bgra c = colours[x / 8];
                // Rows are 24 pixels of 4 bytes each, stored blue, green, red, alpha.
                uint8_t* p = &page[(y * 24 + x) * 4];
                p[0] = c.b, p[1] = c.g, p[2] = c.r, p[3] = c.a;
            }
        dir.Write("game/assets/gfx/strip_page.png", TestImages::PngFromBgra(24, 8, page));
        dir.Write("game/assets/gfx/strip.xml", std::string(R"(<frametexture>
            <frame texture="strip_page" left="0" top="0" widht="8" height="8" x="0" y="0"/>
            <frame texture="strip_page" left="8" top="0" widht="8" height="8" x="0" y="0"/>
            <frame texture="strip_page" left="16" top="0" widht="8" height="8" x="0" y="0"/>
            </frametexture>)"));
        dir.Write("game/assets/gfx/white.png", TestImages::PngFromBgra(8, 8, SolidImage(8, 8, kAnimWhite)));
        files.Mount(dir.Path("game"));
        qV_Engine().fileManager = &files;
        // Texture kinds are registered before the hub is published to the engine.
        qV_RegisterGlTextureKinds(resources);
        qV_Engine().resHub = &resources;
    }
    // The base class's TearDown is not called here.
    void TearDown() override {
        scene->GetRoot()->DeleteChildren();
        scene->GetStorage()->DeleteChildren();
        qV_Engine().resHub = nullptr;
        qV_Engine().fileManager = nullptr;
    }
    void Write(const std::string& path, const std::string& text) { dir.Write("game/" + path, text); }
    void DrawFrame() { DrawSceneFrame(*scene, render); }
    Bgra Pixel(int x, int y) { return screen.Pixel(x, y); }
    // Null when the object found is not an animation.
    qV_Animation* Anim(const std::string& name) { return dynamic_cast<qV_Animation*>(FindObject(name)); }

    // Declared before render, which binds to this screen's renderer while the fixture is
    // constructed.
    GlScreen screen{kAnimViewSize, kAnimViewSize};
    qV_Render_Impl& render = screen.render;
    TestImages::TempDir dir;
    qV_FileManager files;
    qV_ResHub resources;
};
