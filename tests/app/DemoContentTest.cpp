// The demo content as the build places it next to the program: pictures
// drawn by qvgen, the atlas description, strings and configuration.

#include "engine/anim/qV_AnimImpl_Flash.h"
#include "engine/anim/qV_AnimImpl_Frame.h"
#include "engine/boot/qV_EngineCore.h"
#include "engine/core/qV_Engine.h"
#include "engine/data/qV_Data.h"
#include "engine/data/qV_JsonParser.h"
#include "engine/fs/qV_FileManager.h"
#include "engine/render/qV_ResHub.h"
#include "engine/text/qV_Font.h"
#include "support/TempFolder.h"

#include "app/DemoTestSupport.h"
#include "support/PngRead.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What qvgen drew and the hand-written files, before packing.
const std::string kAssets = QV_BINARY_DIR "/demo/evening/stage/assets";

// ExpectFramesApart fills `frames` with the count of frames it checked, so the shapes atlas must
// hold exactly five.
TEST(DemoContentTest, AtlasFramesLieOnTheirPageWithTransparentBorders) {
    int frames = 0;
    ExpectFramesApart(kAssets + "/gfx/shapes.xml", frames);
    EXPECT_EQ(frames, 5);
}

// The firefly plays frames its atlas has; the moth's pictures are frames of
// the shapes atlas, in every one of its frames.
TEST(DemoContentTest, AnimationsUseFramesTheirAtlasesHave) {
    tinyxml2::XMLDocument atlas, firefly, moth;
    ASSERT_EQ(atlas.LoadFile((kAssets + "/gfx/firefly.xml").c_str()), tinyxml2::XML_SUCCESS);
    int atlasFrames = 0;
    // Counts the firefly atlas's `frame` elements; with four of them the only valid frame indices
    // are 0 to 3.
    for (auto* f = atlas.RootElement()->FirstChildElement("frame"); f; f = f->NextSiblingElement("frame"))
        ++atlasFrames;
    EXPECT_EQ(atlasFrames, 4);
    ASSERT_EQ(firefly.LoadFile((kAssets + "/gfx/firefly_anim.xml").c_str()), tinyxml2::XML_SUCCESS);
    qV_AnimImpl_Frame::qV_FrameAnimRes frames;
    // Parses the firefly's frame animation into the texture it names and its list of functions,
    // each with its own frame indices.
    ASSERT_TRUE(qV_ParseFrameAnimXml(firefly, frames));
    EXPECT_EQ(frames.frameTexture, "firefly");
    ASSERT_FALSE(frames.functions.empty());
    EXPECT_EQ(frames.functions[0].name, "flicker");
    EXPECT_TRUE(frames.functions[0].loop && frames.functions[0].alpha);
    // Every index of every function must fall inside the atlas: with four frames an index of 4 or
    // -1 fails and names its function.
    for (const auto& function : frames.functions)
        for (int32_t idx : function.frames)
            EXPECT_TRUE(idx >= 0 && idx < atlasFrames) << function.name;

    ASSERT_EQ(moth.LoadFile((kAssets + "/gfx/moth.xml").c_str()), tinyxml2::XML_SUCCESS);
    SFlashAnimData data;
    ASSERT_TRUE(qV_ParseFlashAnimXml(moth, "assets/gfx/", data));
    // Sixteen frames of 1/16 s each make the moth's looping cycle last one second.
    EXPECT_EQ(data.loop, 1);
    EXPECT_FLOAT_EQ(data.frameDuration, 1.0f / 16);
    ASSERT_EQ(data.objects.size(), 3u);
    ASSERT_EQ(data.frames.size(), 16u);
    // Each of the sixteen frames must keep the same three objects: the glow on atlas frame 0 with
    // blend mode 2, and both wing objects on frame 2.
    for (const auto& frame : data.frames) {
        ASSERT_EQ(frame.size(), 3u);
        EXPECT_EQ(frame[0].params.frame, 0) << "the glow";
        EXPECT_EQ(frame[0].params.blendmode, 2);
        EXPECT_EQ(frame[1].params.frame, 2) << "a petal wing";
        EXPECT_EQ(frame[2].params.frame, 2);
    }
}

TEST(DemoContentTest, SkyIsOpaqueAndNotFlat) {
    RgbaPicture sky;
    ASSERT_TRUE(ReadPngFile(kAssets + "/gfx/sky.png", sky));
    // The sky is stored at half the 1366x768 size, so it is 683x384.
    EXPECT_EQ(sky.width * 2, 1366);
    EXPECT_EQ(sky.height * 2, 768);
    // Alpha is sampled on a grid every 41 pixels across and every 37 down rather than at every
    // pixel; any sampled value below 255 stops the test.
    for (int y = 0; y < sky.height; y += 37)
        for (int x = 0; x < sky.width; x += 41)
            ASSERT_EQ(sky.Alpha(x, y), 255);
    // Darker at the top than at the bottom.
    const auto brightness = [&](int x, int y) {
        // Pixels are RGBA in rows, so pixel (x, y) starts at byte (y * width + x) * 4; the size_t
        // cast keeps the product from overflowing int.
        const uint8_t* p = &sky.rgba[(static_cast<size_t>(y) * sky.width + x) * 4];
        return p[0] + p[1] + p[2];
    };
    // Compares the middle column two rows in from the top and from the bottom edge, using the red,
    // green and blue sum as brightness.
    EXPECT_LT(brightness(sky.width / 2, 2), brightness(sky.width / 2, sky.height - 3));
}

TEST(DemoContentTest, EveryLanguageHasTheSaverTexts) {
    for (const char* file : {"strings", "strings_de", "strings_fr"}) {
        tinyxml2::XMLDocument doc;
        ASSERT_EQ(doc.LoadFile((kAssets + "/strings/" + file + ".xml").c_str()), tinyxml2::XML_SUCCESS)
            << file;
        std::vector<std::string> ids;
        const tinyxml2::XMLElement* strings = doc.FirstChildElement("strings");
        ASSERT_NE(strings, nullptr);
        for (const auto* table = strings->FirstChildElement("table"); table;
             table = table->NextSiblingElement("table"))
            for (const auto* row = table->FirstChildElement("row"); row;
                 row = row->NextSiblingElement("row")) {
                const auto* text = row->FirstChildElement("text");
                // Every row must have a text element with content, not just an id.
                ASSERT_NE(text, nullptr);
                ASSERT_NE(text->GetText(), nullptr);
                ids.emplace_back(row->FirstChildElement("id")->GetText());
            }
        // Comparing vectors checks the order as well, so an extra, missing, duplicated or
        // reordered id in any language fails.
        EXPECT_EQ(ids, (std::vector<std::string>{"window_title", "setting_title", "setting_message",
                                                 "greeting", "ticker"}))
            << file;
    }
}

TEST(DemoContentTest, ConfigurationNamesTheStringFiles) {
    std::ifstream file(kAssets + "/config.json");
    std::stringstream text;
    text << file.rdbuf();
    const qV_DataPtr config = qV_JsonParser().Parse(text.str());
    ASSERT_NE(config, nullptr);
    // Get answers null for a missing key, which the asserts turn into a failure instead of a
    // crash.
    const qV_Data* quovix = config->Get("Quovix");
    ASSERT_NE(quovix, nullptr);
    const qV_Data* strings = quovix->Get("strings");
    ASSERT_NE(strings, nullptr);
    ASSERT_EQ(strings->GetKind(), Data_Array);
    // The first string entry is the base name without a language suffix or an extension.
    EXPECT_EQ(strings->GetAt(0)->GetString(), "assets/strings/strings");
}

// Users run the archive: everything staged is in it, found through the
// file manager over the program's folder.
TEST(DemoContentTest, ArchiveNextToTheProgramHoldsTheWholeDemo) {
    // Points XDG_DATA_HOME at a folder that does not exist for this test's scope, so nothing can
    // be found there.
    ScopedEnv xdg("XDG_DATA_HOME", "/nonexistent-quovix-test");
    qV_FileManager files;
    files.Mount(QV_BINARY_DIR "/app");
    // With no loose config.json beside the program, the reads below can only come from the
    // archive.
    ASSERT_FALSE(std::filesystem::exists(QV_BINARY_DIR "/app/assets/config.json"))
        << "only the archive ships";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kAssets)) {
        if (!entry.is_regular_file()) continue;
        const std::string name =
            "assets/" + std::filesystem::relative(entry.path(), kAssets).generic_string();
        std::vector<uint8_t> bytes;
        // ReadFile answers 0 on success; each staged file, named "assets/" plus its path relative
        // to the stage, must read back at its staged size.
        ASSERT_EQ(files.ReadFile(name, bytes), 0) << name;
        EXPECT_EQ(bytes.size(), entry.file_size()) << name;
    }
}

// The build enciphers DejaVu Sans in four styles into the archive.
TEST(DemoContentTest, DemoFontHasAllFourStyles) {
    ScopedEnv xdg("XDG_DATA_HOME", "/nonexistent-quovix-test");
    qV_EngineServicesScope services(Service_Files | Service_Resources, QV_BINARY_DIR "/app");
    ASSERT_TRUE(services.Ok());
    // dynamic_pointer_cast yields null if the resource is not a qV_Font, and the assert below
    // catches that.
    auto font = std::dynamic_pointer_cast<qV_Font>(qV_Engine().resHub->GetFont("assets/fonts/sans"));
    ASSERT_TRUE(font);
    // Every style index from 0 up to kStyles - 1 must have a face.
    for (int style = 0; style < qV_Font::kStyles; ++style)
        EXPECT_TRUE(font->HasFace(style)) << style;
}

} // namespace
