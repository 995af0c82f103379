/*
 * Checks how values cross between the script state and native data. Script results come back
 * through hub->Evaluate and are checked for kind and value. Native arrays go the other way through
 * CallFunction into script functions, which report back through globals. The registered native
 * function Capture copies a call's arguments into g_captured, so the converted arguments of a
 * script call can be inspected afterwards. LogCapture collects the error lines for conversions
 * that are refused or cut short.
 */
#include "ScriptTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Keeps the arguments of the last call of the script function Capture.
qV_DataArray g_captured;
// Clears first so only the latest call's arguments stay, then clones each element because args is
// only borrowed for the call; a null element stays null so positions still match the script
// arguments.
void Capture(const qV_DataArray& args, void*, qV_DataArray&) {
    g_captured.Clear();
    for (const auto& e : args.elements)
        g_captured.Push(e ? e->Clone() : nullptr);
}

class ScriptValues : public ScriptHostTest {
  protected:
    // g_captured is global and outlives each fixture, so it is cleared here, after Capture is
    // registered on this test's hub.
    ScriptValues() {
        hub->RegisterFunction("Capture", Capture);
        g_captured.Clear();
    }
};

// value is compared with EXPECT_EQ, so a case that loses precision holds the narrowed result, such
// as 0.1f rather than 0.1.
struct NumberCase {
    const char* expression;
    int32_t kind;
    double value;
};

// Integers pass through a float on their way out: 2^24 + 1 = 16777217 has no float form and comes
// back as 16777216, and 3e9 is then clamped to 2147483647.
TEST_F(ScriptValues, NumbersAreNarrowedThroughFloat) {
    const double inf = std::numeric_limits<double>::infinity();
    const NumberCase cases[] = {
        {"3", Data_Int, 3},
        {"3.0", Data_Int, 3},
        {"2.5", Data_Float, 2.5},
        {"-2.5", Data_Double, -2.5},
        {"2^24 + 1", Data_Int, 16777216},
        {"16777217", Data_Int, 16777216},
        {"3e9", Data_Int, 2147483647}, // clamped to the 32-bit range
        {"-3e9", Data_Int, -2147483648.0},
        {"math.maxinteger", Data_Int, 2147483647},
        {"1e-40", Data_Double, static_cast<float>(1e-40)}, // below the smallest normal float
        {"1e300", Data_Double, inf},                       // beyond float range
        {"-math.huge", Data_Double, -inf},
        {"0.1", Data_Float, 0.1f},
    };
    // SCOPED_TRACE names the failing expression, and ASSERT_EQ on the kind ends the test before
    // GetDouble reads a value of the wrong kind.
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.expression);
        qV_DataPtr v = hub->Evaluate(std::string("return ") + c.expression);
        ASSERT_EQ(v->GetKind(), c.kind);
        EXPECT_EQ(v->GetDouble(), c.value);
    }
    // NaN never compares equal to itself, so it is checked apart from the table with std::isnan.
    qV_DataPtr nan = hub->Evaluate("return 0/0");
    EXPECT_EQ(nan->GetKind(), Data_Float);
    EXPECT_TRUE(std::isnan(nan->GetFloat()));
}

TEST_F(ScriptValues, ScalarsAndUnconvertibleValues) {
    EXPECT_EQ(hub->Evaluate("return true")->GetKind(), Data_Bool);
    // The doubled backslash puts a Lua \0 escape into the script source, so the script string
    // really holds a zero byte.
    EXPECT_EQ(hub->Evaluate("return 'a\\0b'")->GetString(), "a"); // up to the first zero byte
    EXPECT_EQ(hub->Evaluate("return nil")->GetKind(), Data_Null);
    EXPECT_EQ(hub->Evaluate("return")->GetKind(), Data_Null);
    // A coroutine and a file handle have no data kind and come back as Data_Null, like nil and an
    // empty return.
    EXPECT_EQ(hub->Evaluate("return coroutine.create(print)")->GetKind(), Data_Null);
    EXPECT_EQ(hub->Evaluate("return io.stdout")->GetKind(), Data_Null);
    qV_DataPtr fn = hub->Evaluate("return function() return 1 end");
    ASSERT_EQ(fn->GetKind(), Data_ScriptFunction);
    EXPECT_TRUE(static_cast<qV_DataScriptFunction&>(*fn).IsValid());
}

TEST_F(ScriptValues, TablesBecomeArraysOrTables) {
    qV_DataPtr array = hub->Evaluate("return {10, 20}");
    ASSERT_EQ(array->GetKind(), Data_Array);
    ASSERT_EQ(array->AsArray()->Size(), 2u);
    EXPECT_EQ(array->GetAt(0)->GetInt(), 10);
    EXPECT_EQ(array->GetAt(1)->GetInt(), 20);

    qV_DataPtr table = hub->Evaluate("return {x = 1}");
    ASSERT_EQ(table->GetKind(), Data_Table);
    EXPECT_EQ(table->Get("x")->GetInt(), 1);

    // An empty script table is expected as a Data_Table of size 0, not as an empty array.
    qV_DataPtr empty = hub->Evaluate("return {}");
    ASSERT_EQ(empty->GetKind(), Data_Table);
    EXPECT_EQ(empty->AsTable()->Size(), 0u);

    // A first key that is not a string makes an array of all the values.
    qV_DataPtr mixed = hub->Evaluate("return {[true] = 7}");
    ASSERT_EQ(mixed->GetKind(), Data_Array);
    EXPECT_EQ(mixed->GetAt(0)->GetInt(), 7);
}

TEST_F(ScriptValues, TableKeysAfterAStringKey) {
    // Traversal order is up to the script state: rebuild until a string key
    // comes first, which makes the result a key-value table.
    qV_DataPtr t = hub->Evaluate(R"(
        for i = 1, 200 do
            local t = {s = 1}
            t["k" .. i] = 0
            t[2.5] = 2; t[10] = 4; t[true] = 5; t[{}] = 6
            if type(next(t)) == "string" then return t end
        end)");
    // Each try builds a fresh table with a different k key, which may change the traversal order;
    // if none of the 200 tries puts a string key first, the chunk returns nothing and this
    // assertion fails.
    ASSERT_EQ(t->GetKind(), Data_Table);
    const qV_DataTable& table = *t->AsTable();
    EXPECT_EQ(table.Get("s")->GetInt(), 1);
    EXPECT_EQ(table.Get("2.5")->GetInt(), 2);
    EXPECT_EQ(table.Get("10")->GetInt(), 4);
    // Number keys are turned into their text, so the four entries are s, the k key, 2.5 and 10.
    EXPECT_EQ(table.Size(), 4u); // boolean and table keys are skipped
}

TEST_F(ScriptValues, PushValueBuildsScriptTables) {
    qV_DataArray args;
    qV_DataTable* table = args.PushTable();
    table->SetInt("b", 2);
    // The zero byte cuts this string on its way into the script, so t.a reads x in the expected
    // description.
    table->SetString("a", std::string("x\0y", 3));
    qV_DataArray* list = table->AddArray("list");
    list->PushString("first");
    list->PushBool(true);
    // Expected to arrive equal to math.huge, while the 2^40 long below stays a script integer and
    // the null element arrives as nil.
    args.Push(std::make_unique<qV_DataDouble>(1e300));
    args.Push(std::make_unique<qV_DataLong>(int64_t{1} << 40));
    args.Push(nullptr);

    auto fn = hub->Evaluate(R"(return function(t, huge, long, none)
        local keys = {}
        for k, v in pairs(t) do keys[#keys + 1] = type(k) .. ":" .. k end
        table.sort(keys)
        desc = table.concat(keys, ",") .. "|" .. t.a .. "|" .. #t.list .. t.list[1] .. tostring(t.list[2])
            .. "|" .. tostring(huge == math.huge) .. "|" .. math.type(long) .. "|" .. tostring(none)
    end)");
    ASSERT_EQ(fn->GetKind(), Data_ScriptFunction);
    ASSERT_TRUE(hub->CallFunction(static_cast<qV_DataScriptFunction&>(*fn), &args));
    EXPECT_EQ(EvalString("return desc"), "string:a,string:b,string:list|x|2firsttrue|true|integer|nil");
    // The other direction narrows: 2^40 returned from the script is clamped to the 32-bit maximum.
    EXPECT_EQ(hub->Evaluate("return 2^40")->GetInt(), 2147483647);
}

TEST_F(ScriptValues, SameTableTwiceInArguments) {
    ASSERT_TRUE(hub->RunString("local t = {x = 1}; Capture(t, t)"));
    ASSERT_EQ(g_captured.Size(), 2u);
    EXPECT_EQ(g_captured.GetAt(0)->GetKind(), Data_Table);
    EXPECT_EQ(g_captured.GetAt(1)->GetKind(), Data_Table);

    LogCapture log;
    // With a leading number, the repeated table is expected to be refused as a loop: it turns into
    // Data_Null and one error line with a call listing is logged.
    ASSERT_TRUE(hub->RunString("local t = {x = 1}; Capture(1, t, t)"));
    ASSERT_EQ(g_captured.Size(), 3u);
    EXPECT_EQ(g_captured.GetAt(1)->GetKind(), Data_Table);
    EXPECT_EQ(g_captured.GetAt(2)->GetKind(), Data_Null);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].rfind("Error: infinite loop while serialization:\n", 0), 0u);
    // The listing names each level: what, source, function name, line.
    EXPECT_NE(log.Lines()[0].find("C\t=[C]\tCapture\t-1\t\n"), std::string::npos) << log.Lines()[0];
}

// RunString still succeeds because the refusal of 1000 arguments is logged instead of being raised
// as a script error; Capture(1) before it leaves one captured element.
TEST_F(ScriptValues, TooManyArgumentsAreRefused) {
    LogCapture log;
    ASSERT_TRUE(
        hub->RunString("local t = {} for i = 1, 1000 do t[i] = {} end Capture(1) Capture(table.unpack(t))"));
    EXPECT_EQ(g_captured.Size(), 1u); // the second call never reached the function
    EXPECT_TRUE(log.Contains("got 1000 arguments"));
}

TEST_F(ScriptValues, SelfReferenceEndsInNull) {
    LogCapture log;
    ASSERT_TRUE(hub->RunString("local t = {}; t.me = t; Capture(t)"));
    const qV_Data* inner = g_captured.GetAt(0)->Get("me");
    ASSERT_NE(inner, nullptr);
    ASSERT_EQ(inner->GetKind(), Data_Table);
    // The cycle is followed once: t.me is still a table, and the repeat below it becomes
    // Data_Null.
    EXPECT_EQ(inner->Get("me")->GetKind(), Data_Null);
    EXPECT_TRUE(log.Contains("Error: infinite loop while serialization:"));
}

TEST_F(ScriptValues, DeepNestingIsCutOff) {
    LogCapture log;
    qV_DataPtr v = hub->Evaluate("local t = {} for i = 1, 100000 do t = {t} end return t");
    int depth = 0;
    for (const qV_Data* d = v.get(); d && d->GetKind() == Data_Array; d = d->GetAt(0))
        ++depth;
    // The 100000-level chain is cut at kMaxValueDepth with a single log line.
    EXPECT_EQ(depth, qV_ScriptHub::kMaxValueDepth);
    EXPECT_EQ(log.Lines().size(), 1u);

    // And the other way: a data value too deep for the script gets nil inside.
    auto deep = std::make_unique<qV_DataArray>();
    qV_DataArray* cursor = deep.get();
    for (int i = 0; i < 1000; ++i) {
        auto next = std::make_unique<qV_DataArray>();
        qV_DataArray* raw = next.get();
        cursor->Push(std::move(next));
        // raw stays valid after the move because moving a unique_ptr transfers ownership without
        // moving the array it points to.
        cursor = raw;
    }
    qV_DataArray args;
    args.Push(std::move(deep));
    auto fn = hub->Evaluate(
        "return function(t) local n = 0 while type(t) == 'table' do n = n + 1 t = t[1] end depth = n end");
    ASSERT_TRUE(hub->CallFunction(static_cast<qV_DataScriptFunction&>(*fn), &args));
    // The 1001-level native chain, 1000 inner arrays plus deep itself, is cut at the same limit
    // when converted for the script.
    EXPECT_EQ(hub->Evaluate("return depth")->GetInt(), qV_ScriptHub::kMaxValueDepth);
}

} // namespace
