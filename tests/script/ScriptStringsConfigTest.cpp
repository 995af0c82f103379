/*
 * Tests of qv.strings and qv.config as scripts see them. The fixture loads a three-row string
 * table from XML held in memory and builds a config document with Game.speed = 2 and Game.names =
 * {"a", "b"}. It installs both in qV_Engine() before each test and clears them afterwards, so
 * other tests see no leftover table or config.
 */
#include "ScriptTestSupport.h"
#include "engine/data/qV_Config.h"
#include "engine/data/qV_StringTable.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

class ScriptStringsAndConfig : public ScriptHostTest {
  protected:
    // strings is a member, so qV_Engine().strings points at it only while the fixture lives; the
    // destructor resets that pointer.
    ScriptStringsAndConfig() {
        const std::string xml = R"(<strings><table>
            <row><id>greet</id><text>Hello %1%!</text></row>
            <row><id>many</id><text>%1%%2%%3%%4%%5%%6%%7%%8%%9%.</text></row>
            <row><id>name</id><text>Quo %1%</text></row>
        </table></strings>)";
        EXPECT_TRUE(strings.LoadFromMemory("test", xml.data(), xml.size()));
        qV_Engine().strings = &strings;

        auto document = std::make_shared<qV_DataTable>();
        qV_DataTable* game =
            document->entries.emplace("Game", std::make_unique<qV_DataTable>()).first->second->AsTable();
        game->SetInt("speed", 2);
        qV_DataArray* names = game->AddArray("names");
        names->PushString("a");
        names->PushString("b");
        qV_Engine().config = std::make_shared<qV_Config>(document);
    }
    ~ScriptStringsAndConfig() override {
        qV_Engine().strings = nullptr;
        qV_Engine().config.reset();
    }
    qV_StringTable strings;
};

// Get forwards at most five arguments: "many" given seven yields "abcde.", with %6% to %9% left
// empty. An argument containing %name% is expanded once to "Quo %1%", and the %1% inside it is not
// substituted again. An unknown id comes back as itself, and no arguments give "".
TEST_F(ScriptStringsAndConfig, StringGetPassesFiveArguments) {
    EXPECT_EQ(EvalString("return qv.strings.Get('greet', 12)"), "Hello 12!");
    EXPECT_EQ(EvalString("return StringGet('greet', '%name%')"), "Hello Quo %1%!");
    EXPECT_EQ(EvalString("return StringGet('many', 'a', 'b', 'c', 'd', 'e', 'f', 'g')"), "abcde.");
    EXPECT_EQ(EvalString("return qv.strings.Get('unknown id')"), "unknown id");
    EXPECT_EQ(EvalString("return qv.strings.Get()"), "");
}

// A failed load logs the path with ".xml" appended and leaves the three loaded rows in place.
TEST_F(ScriptStringsAndConfig, StringLoadOfMissingFileLogsAndKeepsTheTable) {
    LogCapture log;
    EXPECT_TRUE(hub->RunString("qv.strings.Load('no/such/strings')"));
    EXPECT_TRUE(log.Contains("Error: can't load no/such/strings.xml"));
    EXPECT_EQ(strings.Size(), 3u);
}

// Changes to the returned table reach neither later GetData calls (speed 2, names[1] "a") nor the
// native config. A missing path gives Null.
TEST_F(ScriptStringsAndConfig, ConfigGetDataReturnsACopy) {
    EXPECT_EQ(EvalString(R"(
        local game = qv.config.GetData("Game")
        game.speed = 99
        game.names[1] = "changed"
        return game.speed .. qv.config.GetData("Game.speed") .. qv.config.GetData("Game").names[1])"),
              "992a");
    EXPECT_EQ(qV_Engine().config->GetValue("Game.speed")->GetInt(), 2);
    EXPECT_EQ(hub->Evaluate("return qv.config.GetData('Game.missing')")->GetKind(), Data_Null);

    // An empty key returns Null and logs exactly one line.
    LogCapture log;
    EXPECT_EQ(hub->Evaluate("return qv.config.GetData()")->GetKind(), Data_Null);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"Error: empty key in qv.config.GetData"});
}

} // namespace
