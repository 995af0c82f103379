/*
 * Checks that qV_FontCipher's Encipher and Decipher round-trip byte vectors, and the block layout
 * their sizes show: 35-byte blocks with one filler byte between each pair. Checks that the key
 * stream differs from block to block. Checks that the resource hub loads a font from an enciphered
 * file in a temporary game folder, and which faces and log messages result for a garbled style
 * file and a missing font.
 */
#include "engine/boot/qV_EngineCore.h"
#include "engine/core/qV_Engine.h"
#include "engine/render/qV_ResHub.h"
#include "engine/text/qV_FontCipher.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "text/TextTestSupport.h"

#include <gtest/gtest.h>

namespace {

// A varying pattern (3, 10, 17, …, wrapping at 256), so no block is all one value.
std::vector<uint8_t> Bytes(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(i * 7 + 3);
    return v;
}

TEST(FontCipherTest, EncipherThenDecipherGivesTheBytesBackAtEveryBlockBoundary) {
    // Sizes just below, at and above the 35- and 70-byte boundaries.
    for (size_t n : {0u, 1u, 34u, 35u, 36u, 70u, 71u, 1000u}) {
        const auto plain = Bytes(n);
        const auto file = qV_FontCipher::Encipher(plain);
        // Worked sizes: 35 bytes stay 35, 70 become 71, 71 become 73.
        EXPECT_EQ(file.size(), n + (n > 0 ? (n - 1) / 35 : 0)) << n << ": one filler byte between blocks";
        EXPECT_EQ(qV_FontCipher::Decipher(file), plain) << n;
        // A first block equal to the plain bytes would mean nothing was enciphered.
        if (n >= 35) {
            EXPECT_NE(std::vector<uint8_t>(file.begin(), file.begin() + 35),
                      std::vector<uint8_t>(plain.begin(), plain.begin() + 35));
        }
    }
}

TEST(FontCipherTest, KeyStreamChangesFromBlockToBlock) {
    // Zeros enciphered show the key bytes themselves: two blocks must differ.
    const auto file = qV_FontCipher::Encipher(std::vector<uint8_t>(70, 0));
    ASSERT_EQ(file.size(), 71u);
    // Byte 35 is the filler between the blocks and is left out of the comparison.
    EXPECT_NE(std::vector<uint8_t>(file.begin(), file.begin() + 35),
              std::vector<uint8_t>(file.begin() + 36, file.begin() + 71));
}

TEST(FontCipherTest, FontLoadsFromEncipheredFilesAndSkipsMissingStyles) {
    TempFolder temp;
    const auto regular = ReadFileBytes(std::string(kDejaVuDir) + "DejaVuSans.ttf");
    ASSERT_FALSE(regular.empty());
    const auto file = qV_FontCipher::Encipher(regular);
    // One style is a real font enciphered, another plain text that cannot be a font; the rest do
    // not exist.
    temp.Write("assets/fonts/sans.qvfnt", std::string(file.begin(), file.end()));
    temp.Write("assets/fonts/sans_i.qvfnt", "not a font at all");
    qV_EngineServicesScope services(Service_Files | Service_Resources, temp.Path().string());
    ASSERT_TRUE(services.Ok());
    LogCapture log;
    auto font = std::dynamic_pointer_cast<qV_Font>(qV_Engine().resHub->GetFont("assets/fonts/sans"));
    ASSERT_TRUE(font);
    EXPECT_EQ(font->name, "assets/fonts/sans");
    EXPECT_TRUE(font->HasFace(0));
    EXPECT_FALSE(font->HasFace(1));
    EXPECT_FALSE(font->HasFace(2)) << "a file FreeType cannot open is no face";
    EXPECT_TRUE(log.Contains("could not be opened"));
    EXPECT_FALSE(log.Contains("file not found")) << "missing styles are looked for quietly";

    // Cleared so the next check sees only what the missing-font lookup logs.
    log.Clear();
    EXPECT_FALSE(qV_Engine().resHub->GetFont("assets/fonts/none"));
    EXPECT_TRUE(log.Contains("Error: font dummyfont could not find \"assets/fonts/none\" file to load!"));
}

} // namespace
