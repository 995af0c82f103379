/*
 * Tests how a locale name becomes a language code, which environment variable decides the user's
 * language, and how per-language string files replace entries of the base tables in a live engine
 * core. The last test runs the real program with "/c" under two locales and checks for its English
 * and German settings text.
 */
#include "app/qG_Language.h"
#include "engine/boot/qV_EngineCore.h"
#include "engine/core/qV_Engine.h"
#include "engine/data/qV_StringTable.h"
#include "support/LogCapture.h"
#include "support/SaverProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

TEST(LanguageTest, LocaleNamesGiveTheirLanguage) {
    // A language is two lower-case letters followed by '_', '.', '@' or the end. C, POSIX, the
    // empty string, three letters, upper case and a single letter all give "".
    const std::pair<const char*, const char*> cases[] = {
        {"de_DE.UTF-8", "de"}, {"fr_CA", "fr"},    {"en", "en"},
        {"sr@latin", "sr"},    {"pt.UTF-8", "pt"}, {"C", ""},
        {"C.UTF-8", ""},       {"POSIX", ""},      {"", ""},
        {"deu_DE", ""},        {"DE_de", ""},      {"d", ""},
    };
    for (const auto& [locale, language] : cases)
        EXPECT_EQ(qG_LanguageFromLocale(locale), language) << locale;
}

TEST(LanguageTest, UserLanguageFollowsTheLocaleVariablesInOrder) {
    // An empty LC_ALL is passed over, so LC_MESSAGES decides ahead of LANG; once LC_ALL is set to
    // C it decides, and C has no language.
    ScopedEnv all("LC_ALL", "");
    ScopedEnv messages("LC_MESSAGES", "fr_FR.UTF-8");
    ScopedEnv lang("LANG", "de_DE.UTF-8");
    EXPECT_EQ(qG_UserLanguage(), "fr");
    ScopedEnv allSet("LC_ALL", "C");
    EXPECT_EQ(qG_UserLanguage(), "");
}

TEST(LanguageTest, LanguageFilesReplaceTheGamesOwnTexts) {
    TempFolder game;
    game.Write("assets/config.json",
               R"({"Quovix": {"strings": ["assets/strings/main", "assets/strings/extra"]}})");
    game.Write("assets/strings/main.xml", R"(<strings><table>
        <row><id>hello</id><text>Hello</text></row><row><id>bye</id><text>Bye</text></row></table></strings>)");
    game.Write("assets/strings/main_de.xml",
               R"(<strings><table><row><id>hello</id><text>Hallo</text></row></table></strings>)");
    game.Write("assets/strings/extra.xml",
               R"(<strings><table><row><id>x</id><text>X</text></row></table></strings>)");
    ScopedEnv xdg("XDG_DATA_HOME", (game.Path() / "xdg").string());
    ScopedCurrentDir cwd(game.Path());
    LogCapture log;
    ASSERT_TRUE(CreateEngineCore());
    // One file replaces entries: main_de.xml overrides hello, and extra has no German file to
    // load.
    EXPECT_EQ(qG_LoadLanguageStrings("de"), 1) << "extra has no German file, which is no error";
    EXPECT_EQ(qV_Engine().strings->Get("hello"), "Hallo");
    // Rows the language file lacks keep their base text.
    EXPECT_EQ(qV_Engine().strings->Get("bye"), "Bye");
    EXPECT_EQ(qG_LoadLanguageStrings("it"), 0);
    EXPECT_EQ(qG_LoadLanguageStrings(""), 0);
    // Neither an unknown language nor the empty code produces a "not found" message in the log.
    EXPECT_FALSE(log.Contains("not found")) << "missing languages are not reported";
    DestroyEngineCore();
}

// The demo next to the program, shown with "/c" in two languages.
TEST(LanguageTest, SettingsTextOfTheDemoIsLocalized) {
    const SaverSandbox sandbox;
    const SaverRun english = sandbox.Run("/c", "LC_ALL=C LANG=en_GB.UTF-8");
    EXPECT_EQ(english.exitCode, 0);
    EXPECT_NE(english.output.find("Quovix Evening Sky\nSettings, on XScreenSaver's settings page"),
              std::string::npos)
        << english.output;
    // LC_ALL alone switches the same program to its German settings text.
    const SaverRun german = sandbox.Run("/c", "LC_ALL=de_DE.UTF-8");
    EXPECT_EQ(german.exitCode, 0);
    EXPECT_NE(
        german.output.find("Quovix Abendhimmel\nEinstellungen, auf der Einstellungsseite von XScreenSaver"),
        std::string::npos)
        << german.output;
}

} // namespace
