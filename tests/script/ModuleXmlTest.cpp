/*
 * Tests the module XML parser and the code splitter directly on qV_Module values, without running
 * any script. ParseModuleXml takes the module name from the XML and builds only the first object
 * tree under objs. It adds the module prefix to each _name, takes an object's type from its tag or
 * from __type, applies the other attributes as properties, and drops unknown tags together with
 * their subtrees. Each failure logs exactly one line and leaves the name as dummymodule.
 * SetModuleCode reads an optional leading name line and strips it.
 */
#include "scene/SceneTestSupport.h"
#include "support/LogCapture.h"

#include "engine/script/qV_Module.h"

namespace {

class ModuleXml : public SceneFixture {
  protected:
    // The size is passed along with the pointer, so the text need not end with a terminator and an
    // empty string is allowed.
    bool Parse(qV_Module& m, const std::string& xml) { return ParseModuleXml(m, xml.data(), xml.size()); }
};

TEST_F(ModuleXml, BuildsTheFirstObjectTreeWithPrefixesAndTypeOverrides) {
    qV_Module m;
    m.path = "assets/mods/menu";
    m.prefix = "P_";
    ASSERT_TRUE(Parse(m, R"(<module name="menu"><objs>
        <obj _name="root"><spr _name="a" pos_x="10" alp="0.5"><timer _name="t" time="2"/></spr>
        <obj __type="timer" _name="b"/><obj name="plain"/><nosuchtype _name="gone"><obj _name="under"/></nosuchtype>
        </obj><obj _name="ignored"/></objs></module>)"));
    EXPECT_EQ(m.name, "menu");
    ASSERT_NE(m.root, nullptr);
    EXPECT_EQ(m.root->GetName(), "P_root");
    // Three direct children: a, b and plain. The nosuchtype element is dropped with its subtree
    // (gone and under are not found), and the second top-level obj is never built.
    ASSERT_EQ(m.root->GetChildCount(false), 3);
    qV_Object* a = m.root->GetChild(0);
    EXPECT_EQ(a->GetTypeName(), "spr");
    EXPECT_FLOAT_EQ(a->pos_x, 10.0f);
    EXPECT_FLOAT_EQ(a->localParams.alpha, 0.5f);
    EXPECT_EQ(a->GetChild(0)->GetName(), "P_t");
    // The __type attribute overrides the type given by the obj tag.
    EXPECT_EQ(m.root->GetChild(1)->GetTypeName(), "timer");
    // Only "name": the property table renames it without the prefix.
    EXPECT_EQ(m.root->GetChild(2)->GetName(), "plain");
    EXPECT_EQ(FindObject("P_gone"), nullptr);
    EXPECT_EQ(FindObject("P_under"), nullptr);
    EXPECT_EQ(FindObject("P_ignored"), nullptr);
}

TEST_F(ModuleXml, NameFallsBackToThePathAndFailuresLogOneLine) {
    qV_Module m;
    m.path = "assets/x/y";
    // With no name attribute the name falls back to the path, and with no objs there is no root.
    ASSERT_TRUE(Parse(m, "<module/>"));
    EXPECT_EQ(m.name, "assets/x/y");
    EXPECT_EQ(m.root, nullptr);

    struct Bad {
        const char* xml;
        const char* message;
    } bad[] = {{"<module><objs>",
                "[qV][Module] Error while parsing assets/x/y file: assets/x/y.xml:1: mismatched "
                "element (XMLElement name=objs)"},
               {"", "[qV][Module] Error while parsing assets/x/y file: assets/x/y.xml: empty document"},
               {"<modules/>", "[qV][Module] Error: assets/x/y file not valid module file"}};
    for (const Bad& b : bad) {
        qV_Module n;
        n.path = "assets/x/y";
        LogCapture log;
        EXPECT_FALSE(Parse(n, b.xml)) << b.xml;
        EXPECT_EQ(log.Lines(), (std::vector<std::string>{b.message})) << b.xml;
        // Even with a path set, every failure leaves the name as dummymodule.
        EXPECT_EQ(n.name, "dummymodule");
    }
}

TEST_F(ModuleXml, DeepNestingIsCutInsteadOfExhaustingTheStack) {
    std::string xml = "<module><objs>";
    for (int i = 0; i < 400; ++i)
        xml += "<obj>";
    for (int i = 0; i < 400; ++i)
        xml += "</obj>";
    xml += "</objs></module>";
    qV_Module m;
    LogCapture log;
    // Either the XML reader refuses the depth or the builder cuts it.
    if (Parse(m, xml)) {
        ASSERT_NE(m.root, nullptr);
        // A single chain of nested objects has as many descendants as it has levels, so the
        // recursive count bounds the depth by kMaxObjectDepth.
        EXPECT_LE(m.root->GetChildCount(true), qV_Module::kMaxObjectDepth);
    }
    EXPECT_FALSE(log.Lines().empty());
}

TEST(ModuleCode, NameLineFollowsFormattedScanRules) {
    struct Case {
        const char* code;
        const char* name;
        const char* rest;
    } cases[] = {
        // The name line's text goes, its line feed stays (line numbers).
        {"-- name=alpha\nreturn 1", "alpha", "\nreturn 1"},
        {"--name=beta more\nx=1\ny=2", "beta", "\nx=1\ny=2"},
        {"--    name=  gamma\r\nz", "gamma", "\nz"},
        {"-- name=solo", "solo", "-- name=solo"}, // no line feed: text kept
        {"-- nome=x\ncode", "dummymodule", "-- nome=x\ncode"},
        {"  -- name=x\ncode", "dummymodule", "  -- name=x\ncode"},
        {"-- name=\n", "dummymodule", "-- name=\n"},
    };
    // Each case gives the expected name and the code left over. When no name is accepted, the code
    // stays untouched and the name is dummymodule: a wrong key, whitespace before "--" or an empty
    // value all count as no name. A carriage return before the line feed is dropped along with the
    // name line.
    for (const Case& c : cases) {
        qV_Module m;
        SetModuleCode(m, c.code);
        EXPECT_EQ(m.name, c.name) << c.code;
        EXPECT_EQ(m.code, c.rest) << c.code;
    }
    qV_Module longName;
    // A 100-character name is cut to its first 63 characters.
    SetModuleCode(longName, "-- name=" + std::string(100, 'n') + "\nx");
    EXPECT_EQ(longName.name, std::string(63, 'n'));
}

} // namespace
