// docs/api.md is written by tools/qvapidoc from the engine's registration
// tables: the checked-in file must be what the program writes now, and
// everything registered must carry a description.

#include "engine/bus/qV_MessageId.h"
#include "engine/scene/qV_Object.h"
#include "engine/scene/qV_PropertyCheck.h"
#include "engine/scene/qV_Registries.h"
#include "support/SaverProgram.h"
#include "tools/qvapidoc/qvapidoc_write.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(ApiReferenceTest, CheckedInFileIsWhatTheGeneratorWrites) {
    const std::string written = std::string(QV_BINARY_DIR) + "/api-reference-test.md";
    const SaverRun run =
        RunCommand(std::string(QV_BINARY_DIR) + "/tools/qvapidoc/qvapidoc " + written + " 2>&1");
    EXPECT_EQ(run.exitCode, 0) << "undocumented registrations:\n" << run.output;
    EXPECT_TRUE(ReadText(std::string(QV_SOURCE_DIR) + "/docs/api.md") == ReadText(written))
        << "docs/api.md is out of date: run `cmake --build build --target api-doc` and commit it";
}

TEST(ApiReferenceTest, EveryRegisteredNameAppears) {
    // Other tests of this process register kinds of their own; the program's
    // run above checks that nothing lacks words.
    std::vector<std::string> missing;
    const std::string text = qvapidoc::WriteReference(missing);
    for (const char* expected :
         {"`qv.obj.Animate`", "`qv.msg.Send`", "`qv.utf8.Sub`", "### timer", "`endtrig`", "`event_menter`",
          "`Command_ShowSubtitles`", "`scale_x` | `<particles>`"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    // Every kind's every known property has a row.
    for (const auto& [kind, creator] : TypeRegistry()) {
        const qV_KindDoc* doc = ObjectTypeDoc(kind);
        if (!doc || !*doc->does) continue;
        for (const std::string& property : qV_KnownProperties(kind))
            EXPECT_NE(text.find("| `" + property + "` |"), std::string::npos) << kind << "." << property;
    }
}

// The check is what makes a new registration without words fail.
TEST(ApiReferenceTest, RegistrationsWithoutADescriptionAreListed) {
    RegisterObjectType("zz_undocumented", [] { return std::make_unique<qV_Object>(); });
    const qV_MessageId message("Zz_Undocumented_Message");
    std::vector<std::string> missing;
    (void)qvapidoc::WriteReference(missing);
    TypeRegistry().erase("zz_undocumented");
    EXPECT_THAT(missing, testing::IsSupersetOf({"kind zz_undocumented", "message Zz_Undocumented_Message"}));
}
