// Replays the seeds of the script chunk fuzz target through the target's
// own code, so every test run covers them.

#define LLVMFuzzerTestOneInput ReplayScriptChunk
#include "fuzz/script_chunk.cpp"
#undef LLVMFuzzerTestOneInput

#include "engine/script/qV_ScriptHub.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(FuzzSeeds, ScriptChunksRunCleanly) {
    const std::filesystem::path folder = std::filesystem::path(QV_SOURCE_DIR) / "fuzz/seeds/script_chunk";
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().string());
        const std::string text = ReadWholeFile(entry.path());
        LogCapture log; // the target silences the log; this puts it back afterwards
        EXPECT_EQ(ReplayScriptChunk(reinterpret_cast<const uint8_t*>(text.data()), text.size()), 0);
        EXPECT_EQ(qV_Engine().scriptHub, nullptr);
        ++count;
    }
    EXPECT_GE(count, 5u);
}
