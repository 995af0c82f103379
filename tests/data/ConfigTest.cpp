/*
 * Tests qV_Config: expansion of "{@path}" placeholders, bounds on placeholders that refer to
 * themselves, dotted paths through tables and arrays, the kinds GetString answers for, SetValue
 * storing a copy without creating tables, the developer overlay, and the empty configuration a
 * missing or malformed file gives. ConfigTest writes assets into an FsTest folder, mounts it and
 * installs the file manager in qV_Engine() so LoadConfig reads as start-up does; TearDown clears
 * that pointer again. FromJson parses text directly and needs no file manager.
 */
#include "engine/core/qV_Engine.h"
#include "engine/data/qV_Config.h"
#include "engine/data/qV_JsonParser.h"
#include "fs/FsTestFolder.h"
#include "support/LogCapture.h"

#include <gmock/gmock.h>

namespace {
// Loads "assets/config" from the test's game folder through the engine's
// file manager, as start-up does.
class ConfigTest : public FsTest {
  protected:
    std::unique_ptr<qV_FileManager> files;
    // files is a member so the file manager stays alive after LoadConfig; an empty string writes
    // nothing, so a test can load with no config file.
    std::unique_ptr<qV_Config> Load(const std::string& configJson) {
        if (!configJson.empty()) WriteAsset("assets/config.json", configJson);
        files = Mount();
        qV_Engine().fileManager = files.get();
        auto config = std::make_unique<qV_Config>(qV_Config::LoadConfig("assets/config"));
        return config;
    }
    // qV_Engine() is shared by all tests, so the pointer to this fixture's file manager must not
    // outlive the fixture.
    void TearDown() override { qV_Engine().fileManager = nullptr; }
};

std::unique_ptr<qV_Config> FromJson(const std::string& json) {
    return std::make_unique<qV_Config>(std::shared_ptr<qV_Data>(qV_JsonParser().Parse(json)));
}
} // namespace

TEST_F(ConfigTest, PlaceholdersExpandOnceThroughPaths) {
    auto config = Load(R"({"Quovix": {"publisherName": "Acme", "gameName": "Puzzle {@Quovix.publisherName}",
        "missing": "[{@no.such.key}]", "open": "a {@Quovix.publisherName", "brace": "{x} {@@}",
        "list": ["{@Quovix.publisherName}"], "second": "{@Quovix.gameName}!"}})");
    EXPECT_EQ(config->GetString("Quovix.gameName", ""), "Puzzle Acme");
    // A missing key leaves its path without the braces and @, which is also why "{@@}" becomes
    // "@".
    EXPECT_EQ(config->GetString("Quovix.missing", ""), "[no.such.key]");
    EXPECT_EQ(config->GetString("Quovix.open", ""), "a {@Quovix.publisherName");
    EXPECT_EQ(config->GetString("Quovix.brace", ""), "{x} @");
    EXPECT_EQ(config->GetString("Quovix.list.0", ""), "{@Quovix.publisherName}") << "arrays are not expanded";
    // The referenced value is expanded too, so "{@Quovix.gameName}!" becomes "Puzzle Acme!".
    EXPECT_EQ(config->GetString("Quovix.second", ""), "Puzzle Acme!");
}

TEST(Config, SelfReferencingPlaceholdersTerminate) {
    LogCapture log;
    auto config = FromJson(R"({"a": "{@a}", "b": "x{@c}", "c": "{@b}",
        "wide": "{@wide}{@wide}{@wide}{@wide}{@wide}{@wide}{@wide}{@wide}", "fine": "{@c0}", "c0": "ok"})");
    // A value referring only to itself stays as written and logs the warning checked below.
    EXPECT_EQ(config->GetString("a", ""), "{@a}");
    // b and c refer to each other, adding an x each round; only the first eight are checked.
    EXPECT_THAT(config->GetString("b", ""), testing::StartsWith("xxxxxxxx"));
    EXPECT_LT(config->GetString("wide", "").size(), 1u << 20);

    // Long values multiplied through a chain stay bounded too.
    const std::string longText(60000, 'x');
    // Ten references to a 60000-character value expand to exactly 600000 characters; "loop" adds
    // that plus two copies of itself each round, and its growth must stay under 4 MB.
    std::string many;
    for (int i = 0; i < 10; ++i)
        many += "{@long}";
    auto doubling = FromJson(R"({"long": ")" + longText + R"(", "many": ")" + many +
                             R"(", "loop": "{@many}{@loop}{@loop}"})");
    ASSERT_EQ(doubling->GetString("many", "").size(), 10 * longText.size());
    EXPECT_LT(doubling->GetString("loop", "").size(), 4u << 20);
    // fine leads to c0, whose value has no placeholder, so no warning is logged for it.
    EXPECT_EQ(config->GetString("fine", ""), "ok");
    EXPECT_TRUE(log.Contains("Warning: configuration value a has placeholders that never end"));
    EXPECT_FALSE(log.Contains("value fine "));
}

TEST(Config, PathsWalkTablesAndArrays) {
    auto config = FromJson(R"({"Quovix": {"strings": ["assets/strings/en", "assets/strings/de"],
        "dev": {"config": ""}}, "grid": [[1, 2], [3, 4]], "dotted.key": 5})");
    const struct {
        const char* path;
        const char* expected; // "<none>": no value
    } cases[] = {
        {"Quovix.strings.1", "assets/strings/de"},
        {"Quovix.strings.0", "assets/strings/en"},
        {"Quovix.strings.x", "assets/strings/en"},    // not a number: index 0
        {"Quovix.strings.1abc", "assets/strings/de"}, // leading integer
        {"Quovix.strings.2", "<none>"},
        {"Quovix.strings.-1", "<none>"},
        {"grid.1.0", "3"},
        {"grid.1.0.5", "<none>"}, // an int has no members
        {"Quovix.nothing", "<none>"},
        {"dotted.key", "<none>"}, // periods always split
        {"", "<none>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(config->GetString(c.path, "<none>"), c.expected) << c.path;
    // A path that ends on an array returns the array itself.
    EXPECT_EQ(config->GetValue("Quovix.strings")->GetKind(), Data_Array);
}

TEST(Config, GetStringAnswersOnlyForScalarKinds) {
    auto config = FromJson(R"({"f": 2.5, "d": -1.5, "i": -5, "l": 8589934592, "b": true, "s": "text",
        "n": null, "a": [1], "t": {}})");
    // Integers beyond 32 bits print in full, true prints "1", and null, arrays and tables give the
    // default.
    const std::pair<const char*, const char*> cases[] = {
        {"f", "2.5"},  {"d", "def"}, {"i", "-5"},  {"l", "8589934592"}, {"b", "1"},
        {"s", "text"}, {"n", "def"}, {"a", "def"}, {"t", "def"},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(config->GetString(path, "def"), expected) << path;
}

TEST(Config, SetValueStoresAClonedValueUnderAnExistingTable) {
    auto config = FromJson(R"({"Quovix": {"gameName": "Game", "list": [{}]}})");
    qV_DataString name("Renamed");
    // Renaming the local afterwards does not change the stored text, so SetValue keeps its own
    // copy.
    EXPECT_TRUE(config->SetValue("Quovix.gameName", name));
    name.value = "changed afterwards";
    EXPECT_EQ(config->GetString("Quovix.gameName", ""), "Renamed");
    EXPECT_TRUE(config->SetValue("top", qV_DataInt(3)));
    EXPECT_EQ(config->GetString("top", ""), "3");
    // A table missing along the path makes SetValue fail, and nothing is created.
    EXPECT_FALSE(config->SetValue("Quovix.missing.key", qV_DataInt(1))) << "no tables are created";
    EXPECT_EQ(config->GetValue("Quovix.missing"), nullptr);
    // A string cannot hold members, so this fails as well.
    EXPECT_FALSE(config->SetValue("Quovix.gameName.sub", qV_DataInt(1)));
    EXPECT_TRUE(config->SetValue("Quovix.list.0.x", qV_DataInt(1)))
        << "the walk ends on the table inside the array";
    EXPECT_EQ(config->GetString("Quovix.list.0.x", ""), "1");
}

TEST_F(ConfigTest, DeveloperOverlayMembersArePathsIntoTheDocument) {
    // Overlay member names are dotted paths: an existing one is replaced, one through a missing
    // table is dropped, and a new member under an existing table is added.
    WriteAsset("assets/dev.json", R"({"Quovix.gameName": "Dev Game", "Quovix.missing.key": 1,
        "Quovix.extra": {"x": "{@Quovix.publisherName}"}})");
    auto config = Load(R"({"Quovix": {"publisherName": "Acme", "gameName": "Game",
        "dev": {"config": "assets/dev"}}})");
    EXPECT_EQ(config->GetString("Quovix.gameName", ""), "Dev Game");
    EXPECT_EQ(config->GetValue("Quovix.missing"), nullptr);
    EXPECT_EQ(config->GetString("Quovix.extra.x", ""), "Acme") << "overlay values are expanded too";
}

TEST_F(ConfigTest, MissingOverlayIsSkippedSilently) {
    LogCapture log;
    // Unlike a missing base file, a missing overlay logs nothing.
    auto config = Load(R"({"Quovix": {"gameName": "Game", "dev": {"config": "assets/nowhere"}}})");
    EXPECT_EQ(config->GetString("Quovix.gameName", ""), "Game");
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(ConfigTest, MissingOrMalformedFileGivesAnEmptyConfiguration) {
    {
        LogCapture log;
        auto config = Load("");
        // Exactly one line is logged, and the root is an empty table, so lookups return their
        // defaults.
        EXPECT_THAT(log.Lines(), testing::ElementsAre("Error: file not found assets/config.json."));
        ASSERT_NE(config->GetRoot()->AsTable(), nullptr);
        EXPECT_EQ(config->GetRoot()->AsTable()->Size(), 0u);
        EXPECT_EQ(config->GetString("Quovix.publisherName", "Hollowmere"), "Hollowmere");
    }
    LogCapture log;
    // The trailing comma makes this malformed; the result is the same empty root.
    auto config = Load(R"({"Quovix": {"gameName": "Game",})");
    EXPECT_FALSE(log.Lines().empty()) << "the parser reports the error";
    ASSERT_NE(config->GetRoot()->AsTable(), nullptr);
    EXPECT_EQ(config->GetRoot()->AsTable()->Size(), 0u);
}
