/*
 * Checks how qV_StringTable reads string XML and expands placeholders on lookup. A row counts only
 * when it is a direct child of a table under the strings root, and a later row or a later load
 * overwrites an earlier text with the same id. Get substitutes numbered arguments, %% and the
 * texts of other ids. The tests also pin the exact log lines for an unclosed percent and for files
 * that are missing, malformed or wrongly rooted when loaded through the engine's file manager,
 * which is set on qV_Engine for those Load calls and cleared afterwards.
 */
#include "engine/core/qV_Engine.h"
#include "engine/data/qV_StringTable.h"
#include "fs/FsTestFolder.h"
#include "support/LogCapture.h"

#include <gmock/gmock.h>

namespace {
// Each row exercises one loading rule, and only five ids survive: spaced, no_text, empty_text,
// entities and dup. Rows with an empty or missing id, the row inside section and the row outside
// any table are dropped, and the second table's dup replaces the first.
constexpr const char* kRules = R"(<?xml version="1.0" encoding="UTF-8"?>
<strings>
  <table name="ignored attribute">
    <row><id>spaced</id><text>  kept as is  </text></row>
    <row><id></id><text>empty id</text></row>
    <row><text>no id</text></row>
    <row><id>no_text</id></row>
    <row><id>empty_text</id><text></text></row>
    <row><id>entities</id><text>&lt;b&gt; &amp; &#x41;</text></row>
    <section><row><id>nested</id><text>not a row of the table</text></row></section>
    <row><id>dup</id><text>first</text></row>
  </table>
  <row><id>outside</id><text>not in a table</text></row>
  <table><row><id>dup</id><text>second</text></row></table>
</strings>)";

// Wraps LoadFromMemory with the fixed source name test and the string's own size, so exactly the
// given text is parsed.
bool LoadText(qV_StringTable& table, const std::string& xml) {
    return table.LoadFromMemory("test", xml.data(), xml.size());
}
} // namespace

TEST(StringTable, LoadKeepsRowsOfTablesInDocumentOrder) {
    qV_StringTable table;
    ASSERT_TRUE(LoadText(table, kRules));
    // Ten rows in kRules, five kept; see the rules above kRules.
    EXPECT_EQ(table.Size(), 5u);
    // Surrounding spaces in a text are kept, not trimmed.
    EXPECT_EQ(table.Get("spaced"), "  kept as is  ");
    EXPECT_TRUE(table.Has("no_text"));
    // A row without a text element still defines its id, with an empty text.
    EXPECT_EQ(table.Get("no_text"), "");
    EXPECT_EQ(table.Get("empty_text"), "");
    // Named entities and numeric character references are decoded when the file loads.
    EXPECT_EQ(table.Get("entities"), "<b> & A");
    // For a duplicated id, the row read last wins, even across tables.
    EXPECT_EQ(table.Get("dup"), "second");
    EXPECT_FALSE(table.Has("nested"));
    EXPECT_FALSE(table.Has("outside"));

    // A later file replaces texts of the same id.
    ASSERT_TRUE(
        LoadText(table, "<strings><table><row><id>spaced</id><text>new</text></row></table></strings>"));
    EXPECT_EQ(table.Get("spaced"), "new");
    // Overwriting an existing id leaves the count at five.
    EXPECT_EQ(table.Size(), 5u);
}

TEST(StringTable, GetExpandsPlaceholders) {
    qV_StringTable table;
    ASSERT_TRUE(LoadText(table, R"(<strings><table>
      <row><id>greet</id><text>Hello, %1%!</text></row>
      <row><id>pct</id><text>100%%</text></row>
      <row><id>embed</id><text>[%greet%]</text></row>
      <row><id>ninth</id><text>%9%</text></row>
      <row><id>padded</id><text>%007%</text></row>
      <row><id>zero</id><text>%0%</text></row>
      <row><id>ten</id><text>%10%</text></row>
      <row><id>huge</id><text>%99999999999999999999%</text></row>
      <row><id>unknown</id><text>%nope%</text></row>
    </table></strings>)"));
    // Unused argument slots get an empty string; the cases fill only slots 1, 7 and 9.
    const std::string none;
    // An unknown id, %0%, %10%, an overflowing number and an unknown name all make Get return the
    // id itself, and %007% still selects slot 7. An argument is scanned once: %% becomes %, %pct%
    // becomes pct's raw text unexpanded, and any other percent form makes the whole result the id.
    const struct {
        std::string id, a1, a7, a9, expected;
    } cases[] = {
        {"", "", "", "", ""},
        {"missing", "", "", "", "missing"},
        {"greet", "Bob", "", "", "Hello, Bob!"},
        {"greet", "", "", "", "Hello, !"},
        {"pct", "", "", "", "100%"},
        {"embed", "Bob", "", "", "[Hello, %1%!]"}, // embedded texts are not expanded
        {"ninth", "", "", "last", "last"},
        {"padded", "", "seven", "", "seven"},
        {"zero", "", "", "", "zero"},
        {"ten", "", "", "", "ten"},
        {"huge", "", "", "", "huge"},
        {"unknown", "", "", "", "unknown"},
        // Arguments may name a stored text or a percent sign.
        {"greet", "%%", "", "", "Hello, %!"},
        {"greet", "%pct%", "", "", "Hello, 100%%!"},
        {"greet", "%x", "", "", "greet"},
        {"greet", "%", "", "", "greet"},
        {"greet", "%nope%", "", "", "greet"},
        {"greet", "%pct", "", "", "greet"},
    };
    for (const auto& c : cases) {
        // A fresh capture per case shows that none of these inputs logs anything, including the
        // ones that fall back to the id.
        LogCapture log;
        // Get takes the id and then nine argument slots, so %1% takes a1, %007% takes a7 and %9%
        // takes a9.
        EXPECT_EQ(table.Get(c.id, c.a1, none, none, none, none, none, c.a7, none, c.a9), c.expected)
            << c.id << " / " << c.a1;
        EXPECT_TRUE(log.Lines().empty()) << c.id;
    }
}

TEST(StringTable, UnclosedPercentIsReportedAndCopied) {
    qV_StringTable table;
    ASSERT_TRUE(LoadText(table, R"(<strings><table>
      <row><id>sale</id><text>Save 50% now</text></row>
      <row><id>tail</id><text>x%1</text></row>
    </table></strings>)"));
    LogCapture log;
    // The lone percent opens a placeholder that is never closed, so Get falls back to the id and
    // logs one error naming the id and the raw text.
    EXPECT_EQ(table.Get("sale"), "sale"); // " now" is no id
    EXPECT_THAT(log.Lines(), testing::ElementsAre(
                                 "Error: non-matched percent escape found in string sale, 'Save 50% now'"));
    // The rest is taken as a placeholder, then copied as plain text as well.
    EXPECT_EQ(table.Get("tail", "A"), "xA1");
}

// Load takes a path without extension and reads path.xml through qV_Engine().fileManager.
TEST_F(FsTest, StringFilesLoadThroughTheFileManager) {
    WriteAsset("assets/strings/en.xml",
               "<strings><table><row><id>t</id><text>Title</text></row></table></strings>");
    WriteAsset("assets/strings/bad.xml", "<strings><table>");
    WriteAsset("assets/strings/wrong.xml", "<texts/>");
    auto fm = Mount();
    // The global file manager points at fm only for these loads and is reset to null before fm
    // goes out of scope.
    qV_Engine().fileManager = fm.get();
    qV_StringTable table;
    LogCapture log;
    EXPECT_TRUE(table.Load("assets/strings/en"));
    EXPECT_EQ(table.Get("t"), "Title");
    // A missing file logs two lines, one from the file manager and one from the table. A parse
    // failure and a wrong root element log one line each.
    EXPECT_FALSE(table.Load("assets/strings/none"));
    EXPECT_FALSE(table.Load("assets/strings/bad"));
    EXPECT_FALSE(table.Load("assets/strings/wrong"));
    qV_Engine().fileManager = nullptr;
    EXPECT_THAT(log.Lines(),
                testing::ElementsAre("Error: file not found assets/strings/none.xml.",
                                     "Error: can't load assets/strings/none.xml",
                                     "Error: can't parse assets/strings/bad.xml: assets/strings/bad.xml:1: "
                                     "mismatched element (XMLElement name=table)",
                                     "Error: root element 'strings' not found assets/strings/wrong.xml"));
}
