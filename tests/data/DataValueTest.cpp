/*
 * Checks the value types behind qV_DataPtr: how each kind converts through GetInt, GetLong,
 * GetFloat, GetDouble, GetBool and GetString, plus kind names, array and table access, ownership
 * and replacement of stored values, deep cloning, and the table's typed Read calls. Most tests
 * build a value and read it back through the base qV_Data interface, so one virtual call path
 * covers every kind. LogCapture collects the log lines that a test expects or forbids. The
 * script-compiler hook is global state, so the last test sets it and then clears it.
 */
#include "engine/data/qV_Data.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// These limits are the expected results where reads saturate at the ends of the integer ranges or
// overflow to infinity.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr float kInfF = std::numeric_limits<float>::infinity();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int64_t kLongMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kLongMax = std::numeric_limits<int64_t>::max();

// A minimal script handle that reports a fixed source text and is never invalid, so function
// values can be built without compiling anything.
class FakeScript : public qV_ScriptInterface {
  public:
    explicit FakeScript(std::string source) : source_(std::move(source)) {}
    std::string GetSource() const override { return source_; }
    bool IsInvalid() const override { return false; }

  private:
    std::string source_;
};

// Counts its own destructions, to observe what containers free.
class Tracked : public qV_Data {
  public:
    explicit Tracked(int& destroyed) : destroyed_(destroyed) {}
    ~Tracked() override { ++destroyed_; }

  private:
    // Refers to a counter owned by the test, which must outlive every Tracked that points at it.
    int& destroyed_;
};

// One row of the conversion table: a factory for a fresh value, and the result each of the six
// getters must return for it.
struct ConversionCase {
    const char* name;
    // This is a factory rather than a value, so each row builds its own object when the loop
    // reaches it.
    std::function<qV_DataPtr()> make;
    int32_t asInt;
    int64_t asLong;
    float asFloat;
    double asDouble;
    bool asBool;
    std::string asString;
};

qV_DataPtr Str(const char* text) {
    return std::make_unique<qV_DataString>(text);
}

// Containers, null and functions read as zero and false, and a function's string is its script
// source, or empty without a handle. Long rows expect 0 from GetInt, GetFloat and GetDouble. Reals
// truncate toward zero (-2.7 gives -2) and saturate beyond the integer ranges, so double 3e9 reads
// as kIntMax but as 3000000000 through GetLong. Float rows print in short form ("0.1", "1e+20"),
// while double rows print six decimals ("0.100000").
std::vector<ConversionCase> ConversionCases() {
    auto filledArray = [] {
        auto a = std::make_unique<qV_DataArray>();
        a->PushInt(5);
        return qV_DataPtr(std::move(a));
    };
    auto filledTable = [] {
        auto t = std::make_unique<qV_DataTable>();
        t->SetInt("a", 5);
        return qV_DataPtr(std::move(t));
    };
    // For strings, integer reads take leading whitespace, sign and digits, so "12abc" gives 12 and
    // "1e999" gives 1, and "99999999999" saturates to kIntMax even through GetLong. Real reads
    // take the whole number, so "1e999" is infinity and "1000e-400" underflows to 0. GetBool on a
    // string follows the integer read: ".5" reads as 0.5 but is false, and "true" is false.
    return {
        {"null", [] { return std::make_unique<qV_Data>(); }, 0, 0, 0, 0, false, ""},
        {"array", filledArray, 0, 0, 0, 0, false, ""},
        {"table", filledTable, 0, 0, 0, 0, false, ""},
        {"function without handle", [] { return std::make_unique<qV_DataScriptFunction>(); }, 0, 0, 0, 0,
         false, ""},
        {"function",
         [] { return std::make_unique<qV_DataScriptFunction>(std::make_shared<FakeScript>("f()")); }, 0, 0, 0,
         0, false, "f()"},
        {"int -5", [] { return std::make_unique<qV_DataInt>(-5); }, -5, -5, -5.0f, -5.0, true, "-5"},
        {"int 0", [] { return std::make_unique<qV_DataInt>(0); }, 0, 0, 0, 0, false, "0"},
        {"int min", [] { return std::make_unique<qV_DataInt>(kIntMin); }, kIntMin, int64_t{kIntMin},
         static_cast<float>(kIntMin), double{kIntMin}, true, "-2147483648"},
        {"long big", [] { return std::make_unique<qV_DataLong>(5000000000); }, 0, 5000000000, 0, 0, true,
         "5000000000"},
        {"long min", [] { return std::make_unique<qV_DataLong>(kLongMin); }, 0, kLongMin, 0, 0, true,
         "-9223372036854775808"},
        {"long 0", [] { return std::make_unique<qV_DataLong>(0); }, 0, 0, 0, 0, false, "0"},
        {"float 0.1", [] { return std::make_unique<qV_DataFloat>(0.1f); }, 0, 0, 0.1f, double{0.1f}, true,
         "0.1"},
        {"float -2.7", [] { return std::make_unique<qV_DataFloat>(-2.7f); }, -2, -2, -2.7f, double{-2.7f},
         true, "-2.7"},
        {"float 1e20", [] { return std::make_unique<qV_DataFloat>(1e20f); }, kIntMax, kLongMax, 1e20f,
         double{1e20f}, true, "1e+20"},
        {"float -0", [] { return std::make_unique<qV_DataFloat>(-0.0f); }, 0, 0, -0.0f, -0.0, false, "-0"},
        {"double 0.1", [] { return std::make_unique<qV_DataDouble>(0.1); }, 0, 0, 0.1f, 0.1, true,
         "0.100000"},
        {"double -2.7", [] { return std::make_unique<qV_DataDouble>(-2.7); }, -2, -2, -2.7f, -2.7, true,
         "-2.700000"},
        {"double 0", [] { return std::make_unique<qV_DataDouble>(0.0); }, 0, 0, 0, 0, false, "0.000000"},
        {"double 3e9", [] { return std::make_unique<qV_DataDouble>(3e9); }, kIntMax, 3000000000, 3e9f, 3e9,
         true, "3000000000.000000"},
        {"double -1e22", [] { return std::make_unique<qV_DataDouble>(-1e22); }, kIntMin, kLongMin, -1e22f,
         -1e22, true, "-10000000000000000000000.000000"},
        {"double inf", [] { return std::make_unique<qV_DataDouble>(kInf); }, kIntMax, kLongMax, kInfF, kInf,
         true, "inf"},
        {"bool true", [] { return std::make_unique<qV_DataBool>(true); }, 1, 1, 1.0f, 1.0, true, "1"},
        {"bool false", [] { return std::make_unique<qV_DataBool>(false); }, 0, 0, 0, 0, false, "0"},
        {"string 12abc", [] { return Str("12abc"); }, 12, 12, 12.0f, 12.0, true, "12abc"},
        {"string abc", [] { return Str("abc"); }, 0, 0, 0, 0, false, "abc"},
        {"string true", [] { return Str("true"); }, 0, 0, 0, 0, false, "true"},
        {"string 2", [] { return Str("2"); }, 2, 2, 2.0f, 2.0, true, "2"},
        {"string empty", [] { return Str(""); }, 0, 0, 0, 0, false, ""},
        {"string spaced real", [] { return Str(" \t\n-42.5e1x"); }, -42, -42, -425.0f, -425.0, true,
         " \t\n-42.5e1x"},
        {"string plus", [] { return Str("+7"); }, 7, 7, 7.0f, 7.0, true, "+7"},
        {"string fraction only", [] { return Str(".5"); }, 0, 0, 0.5f, 0.5, false, ".5"},
        {"string trailing period", [] { return Str("1.e2"); }, 1, 1, 100.0f, 100.0, true, "1.e2"},
        {"string bare exponent", [] { return Str("5e+"); }, 5, 5, 5.0f, 5.0, true, "5e+"},
        {"string double sign", [] { return Str("--3"); }, 0, 0, 0, 0, false, "--3"},
        {"string too big", [] { return Str("99999999999"); }, kIntMax, kIntMax, 99999999999.0f, 99999999999.0,
         true, "99999999999"},
        {"string too small", [] { return Str("-99999999999"); }, kIntMin, kIntMin, -99999999999.0f,
         -99999999999.0, true, "-99999999999"},
        {"string overflow", [] { return Str("1e999"); }, 1, 1, kInfF, kInf, true, "1e999"},
        {"string overflow by mantissa", [] { return Str("-0.0001e400"); }, 0, 0, -kInfF, -kInf, false,
         "-0.0001e400"},
        {"string underflow", [] { return Str("1000e-400"); }, 1000, 1000, 0, 0, true, "1000e-400"},
        {"string inf spelled", [] { return Str("inf"); }, 0, 0, 0, 0, false, "inf"},
    };
}

} // namespace

// SCOPED_TRACE tags each failure with the row's name, since every row shares this one test body.
TEST(DataValue, ConversionTableByKind) {
    for (const ConversionCase& c : ConversionCases()) {
        SCOPED_TRACE(c.name);
        // Each row gets a fresh value, so no row sees state left behind by another.
        const qV_DataPtr v = c.make();
        EXPECT_EQ(v->GetInt(), c.asInt);
        EXPECT_EQ(v->GetLong(), c.asLong);
        EXPECT_EQ(v->GetFloat(), c.asFloat);
        EXPECT_EQ(v->GetDouble(), c.asDouble);
        EXPECT_EQ(v->GetBool(), c.asBool);
        EXPECT_EQ(v->GetString(), c.asString);
    }
}

// Truncation of NaN and of values beyond the integer range is defined: NaN
// reads as 0, the rest saturates. NaN still counts as true.
TEST(DataValue, NaNAndOutOfRangeValuesAreDefined) {
    const qV_DataFloat f(std::numeric_limits<float>::quiet_NaN());
    const qV_DataDouble d(std::numeric_limits<double>::quiet_NaN());
    // Both real kinds go through identical checks by way of the base pointer.
    for (const qV_Data* v : {static_cast<const qV_Data*>(&f), static_cast<const qV_Data*>(&d)}) {
        EXPECT_EQ(v->GetInt(), 0);
        EXPECT_EQ(v->GetLong(), 0);
        EXPECT_TRUE(std::isnan(v->GetFloat()));
        EXPECT_TRUE(std::isnan(v->GetDouble()));
        EXPECT_TRUE(v->GetBool());
        // This passes only when the text ends in "nan", with or without a sign in front; if "nan"
        // is absent, find returns npos, which never equals size minus 3.
        EXPECT_EQ(v->GetString().find("nan"), v->GetString().size() - 3);
    }
    // -1e30 lies below the int64 range, so GetLong saturates to its minimum.
    EXPECT_EQ(qV_DataFloat(-1e30f).GetLong(), kLongMin);
    EXPECT_EQ(qV_DataDouble(9.3e18).GetLong(), kLongMax);
    // Both values lie just outside the int range but truncate toward zero to exactly its ends, so
    // the results must be kIntMin and kIntMax.
    EXPECT_EQ(qV_DataDouble(-2147483648.9).GetInt(), kIntMin);
    EXPECT_EQ(qV_DataDouble(2147483647.9).GetInt(), kIntMax);
    // A double above the float range converts to float infinity, not to a finite float.
    EXPECT_EQ(qV_DataDouble(1e300).GetFloat(), kInfF);
    // 1e300 printed with "%f" gives 301 integer digits, the point and six decimals, 308 bytes in
    // all.
    EXPECT_EQ(qV_DataDouble(1e300).GetString().size(), 301u + 7u); // all digits of "%f"
}

// Tags 0 to 9 map to their kind names; any other tag, negative or too large, gives "unknown".
TEST(DataValue, KindNames) {
    const std::pair<int32_t, const char*> names[] = {
        {0, "Data_Null"},  {1, "Data_ScriptFunction"}, {2, "Data_Int"},  {3, "Data_Long"},
        {4, "Data_Float"}, {5, "Data_Double"},         {6, "Data_Bool"}, {7, "Data_String"},
        {8, "Data_Array"}, {9, "Data_Table"},          {10, "unknown"},  {-1, "unknown"},
        {42, "unknown"},
    };
    // Streaming the tag identifies which pair failed.
    for (const auto& [tag, name] : names)
        EXPECT_STREQ(KindName(tag), name) << tag;
    EXPECT_EQ(qV_DataString("x").GetKind(), Data_String);
    EXPECT_EQ(qV_Data().GetKind(), Data_Null);
}

TEST(DataValue, ContainerAccess) {
    qV_DataTable table;
    // AddArray stores a new array under the key and returns it, so Get on that key must return the
    // same pointer.
    qV_DataArray* list = table.AddArray("list");
    list->PushInt(1);
    list->PushBool(true);
    list->PushString(std::string("s"));
    list->PushString("c");
    // PushTable returns the new nested table, so it can be filled in place.
    list->PushTable()->SetLong("big", 1);
    ASSERT_EQ(list->Size(), 5u);
    EXPECT_EQ(table.Get("list"), list);
    EXPECT_EQ(table.AsTable(), &table);
    EXPECT_EQ(list->AsArray(), list);
    EXPECT_EQ(list->GetAt(2)->GetString(), "s");
    EXPECT_EQ(list->GetAt(3)->GetString(), "c");
    EXPECT_EQ(list->GetAt(4)->Get("big")->GetKind(), Data_Long);
    // Five elements give valid indexes 0 to 4, so index 5 reads as absent instead of failing.
    EXPECT_TRUE(list->HasIndex(4));
    EXPECT_FALSE(list->HasIndex(5));
    EXPECT_EQ(list->GetAt(5), nullptr);
    EXPECT_TRUE(table.Has("list"));
    EXPECT_FALSE(table.Has("other"));
    EXPECT_EQ(table.Get("other"), nullptr);

    // Scalars answer like the null value.
    const qV_DataInt scalar(3);
    EXPECT_EQ(scalar.AsArray(), nullptr);
    EXPECT_EQ(scalar.AsTable(), nullptr);
    EXPECT_FALSE(scalar.Has("list"));
    EXPECT_FALSE(scalar.HasIndex(0));
    EXPECT_EQ(scalar.GetAt(0), nullptr);
    EXPECT_EQ(scalar.Get("list"), nullptr);
    // Each container also refuses the other's kind of lookup: a table has no indexes and an array
    // has no keys.
    EXPECT_FALSE(table.HasIndex(0));
    EXPECT_FALSE(list->Has("big"));

    table.SetFloat("f", 1.5f);
    table.SetString("a", std::string("x"));
    // Iteration yields keys in sorted order, not insertion order: "list" was added first but comes
    // last.
    std::string keys;
    for (const auto& [key, value] : table)
        keys += key + ",";
    EXPECT_EQ(keys, "a,f,list,");
}

TEST(DataValue, SetReplacesAndDestroysTheOldValue) {
    qV_DataTable table;
    table.SetString("k", "a");
    // A second set under "k" replaces the string, leaving one entry of the new kind.
    table.SetInt("k", 1);
    ASSERT_EQ(table.Size(), 1u);
    EXPECT_EQ(table.Get("k")->GetKind(), Data_Int);

    int destroyed = 0;
    // Tracked counts destructions. Replacing "t" with a bool, and later through AddArray, must
    // free the old value before the count is checked.
    table.Set("t", std::make_unique<Tracked>(destroyed));
    table.SetBool("t", true);
    EXPECT_EQ(destroyed, 1);
    table.Set("t", std::make_unique<Tracked>(destroyed));
    table.AddArray("t");
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(table.Size(), 2u);

    // Writing back under the key of the entry being visited.
    for (const auto& entry : table.entries)
        table.SetLong(entry.first, 7);
    // Both entries now read 7 whatever kind they held before, and no entry was added, so the walk
    // stayed valid while values were replaced.
    EXPECT_EQ(table.Get("k")->GetLong(), 7);
    EXPECT_EQ(table.Get("t")->GetLong(), 7);
    EXPECT_EQ(table.Size(), 2u);
}

TEST(DataValue, ContainersOwnTheirValues) {
    int destroyed = 0;
    {
        qV_DataArray array;
        array.Push(std::make_unique<Tracked>(destroyed));
        array.Push(nullptr); // absent elements are skipped
        array.Push(std::make_unique<Tracked>(destroyed));
        // Clone keeps the absent slot, so the copy has 3 elements with index 1 empty.
        auto copy = array.Clone();
        EXPECT_EQ(copy->AsArray()->Size(), 3u);
        EXPECT_EQ(copy->GetAt(1), nullptr);
        EXPECT_EQ(copy->GetAt(0)->GetKind(), Data_Null); // the base clone of an unknown subclass
        // Clear destroys both Tracked elements; the absent slot holds no object, so the count is
        // 2, not 3.
        array.Clear();
        EXPECT_EQ(destroyed, 2);
        EXPECT_EQ(array.Size(), 0u);
    }
    {
        // Leaving this block destroys the table and both of its values, which brings the count to
        // 4.
        qV_DataTable table;
        table.Set("a", std::make_unique<Tracked>(destroyed));
        table.Set("b", std::make_unique<Tracked>(destroyed));
    }
    EXPECT_EQ(destroyed, 4);

    // SetData stores a copy: the caller's value stays its own.
    qV_DataTable table;
    qV_DataString original("x");
    table.SetData("s", original);
    original.value = "changed";
    EXPECT_EQ(table.Get("s")->GetString(), "x");
    // A different address shows that the stored value is a separate object.
    EXPECT_NE(table.Get("s"), &original);
    table.SetData("s", *table.Get("s")); // copying a value onto itself
    EXPECT_EQ(table.Get("s")->GetString(), "x");
}

namespace {
// Same kinds and values everywhere, no value shared between the two trees.
void ExpectIndependentCopy(const qV_Data& a, const qV_Data& b) {
    ASSERT_NE(&a, &b);
    ASSERT_EQ(a.GetKind(), b.GetKind());
    // String and long reads exist on the base interface, so they act as the value check for every
    // kind.
    EXPECT_EQ(a.GetString(), b.GetString());
    EXPECT_EQ(a.GetLong(), b.GetLong());
    // Recursion dereferences GetAt directly, so trees compared here must contain no absent array
    // slots.
    if (const qV_DataArray* arrayA = a.AsArray()) {
        const qV_DataArray* arrayB = b.AsArray();
        ASSERT_EQ(arrayA->Size(), arrayB->Size());
        for (uint32_t i = 0; i < arrayA->Size(); ++i)
            ExpectIndependentCopy(*arrayA->GetAt(i), *arrayB->GetAt(i));
    }
    if (const qV_DataTable* tableA = a.AsTable()) {
        const qV_DataTable* tableB = b.AsTable();
        ASSERT_EQ(tableA->Size(), tableB->Size());
        // Tables are matched by key, not by position.
        for (const auto& [key, value] : *tableA) {
            ASSERT_TRUE(tableB->Has(key)) << key;
            ExpectIndependentCopy(*value, *tableB->Get(key));
        }
    }
}
} // namespace

TEST(DataValue, CloneIsDeepAndSharesNothing) {
    qV_DataTable source;
    qV_DataArray* rows = source.AddArray("rows");
    rows->PushTable()->SetString("name", "first");
    qV_DataTable* second = rows->PushTable();
    second->SetInt("n", 2);
    second->AddArray("empty");
    // 1LL << 40 needs a long, so the tree holds a kind beyond int.
    source.SetLong("id", 1LL << 40);
    source.SetFloat("f", 0.5f);
    source.Set("nil", std::make_unique<qV_Data>());

    const qV_DataPtr copy = source.Clone();
    ExpectIndependentCopy(source, *copy);

    // Changing the copy leaves the source alone.
    copy->Get("rows")->AsArray()->GetAt(0)->AsTable()->SetString("name", "changed");
    copy->Get("rows")->AsArray()->Clear();
    // The source keeps both rows and its original name, so the clone's nested array and tables are
    // separate objects.
    EXPECT_EQ(rows->Size(), 2u);
    EXPECT_EQ(rows->GetAt(0)->Get("name")->GetString(), "first");

    // A script function's copy shares the handle.
    auto handle = std::make_shared<FakeScript>("g()");
    const qV_DataScriptFunction function(handle);
    const qV_DataPtr functionCopy = function.Clone();
    // The copy holds the same shared_ptr, not a new script.
    EXPECT_EQ(static_cast<qV_DataScriptFunction&>(*functionCopy).GetHandle(), handle);
    EXPECT_EQ(qV_Data().Clone()->GetKind(), Data_Null);
}

TEST(DataValue, TypedReadsConvertScalarsAndRefuseTheRest) {
    qV_DataTable t;
    t.SetInt("int", 3);
    t.SetLong("long", 1LL << 40);
    t.SetFloat("float", 2.5f);
    t.Set("double", std::make_unique<qV_DataDouble>(-1.25));
    t.SetBool("bool", true);
    t.SetString("string", "7up");
    t.Set("null", std::make_unique<qV_Data>());
    t.Set("absentValue", nullptr);
    t.AddArray("array");
    t.Set("table", std::make_unique<qV_DataTable>());
    t.Set("function", std::make_unique<qV_DataScriptFunction>(std::make_shared<FakeScript>("f()")));

    // Capture starts after the table is built, so only log lines written by the reads count.
    LogCapture log;
    struct Read {
        const char* key;
        bool asBool;
        int32_t asInt;
        float asFloat;
        const char* asString;
    };
    // Reads use the getters' conversions: the long 1 << 40 gives 0 as an int and as a float but
    // keeps its digits as text, and "7up" reads as 7.
    const Read reads[] = {
        {"int", true, 3, 3.0f, "3"},     {"long", true, 0, 0.0f, "1099511627776"},
        {"float", true, 2, 2.5f, "2.5"}, {"double", true, -1, -1.25f, "-1.250000"},
        {"bool", true, 1, 1.0f, "1"},    {"string", true, 7, 7.0f, "7up"},
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(r.key);
        // Out-parameters start at sentinel values, so a read that returned true without writing
        // would show.
        bool b = false;
        int32_t i = -99;
        float f = -99;
        std::string s = "unset";
        EXPECT_TRUE(t.ReadBool(r.key, b));
        EXPECT_TRUE(t.ReadInt(r.key, i));
        EXPECT_TRUE(t.ReadFloat(r.key, f));
        EXPECT_TRUE(t.ReadString(r.key, s));
        EXPECT_EQ(b, r.asBool);
        EXPECT_EQ(i, r.asInt);
        EXPECT_EQ(f, r.asFloat);
        EXPECT_EQ(s, r.asString);
    }
    EXPECT_TRUE(log.Lines().empty());

    // Kinds with no scalar value are refused. This includes a key stored with nullptr, which
    // reports as Data_Null.
    const std::pair<const char*, const char*> refused[] = {
        {"null", "Data_Null"},   {"absentValue", "Data_Null"},        {"array", "Data_Array"},
        {"table", "Data_Table"}, {"function", "Data_ScriptFunction"},
    };
    for (const auto& [key, kindName] : refused) {
        SCOPED_TRACE(key);
        log.Clear();
        bool b = true;
        int32_t i = 5;
        float f = 5;
        std::string s = "kept";
        EXPECT_FALSE(t.ReadBool(key, b));
        EXPECT_FALSE(t.ReadInt(key, i));
        EXPECT_FALSE(t.ReadFloat(key, f));
        EXPECT_FALSE(t.ReadString(key, s));
        // Refused reads leave their out-parameters untouched.
        EXPECT_TRUE(b);
        EXPECT_EQ(i, 5);
        EXPECT_EQ(f, 5);
        EXPECT_EQ(s, "kept");
        // Each refused read logs one line naming the key, the stored kind and the wanted kind, in
        // the order the reads were called.
        const std::string prefix =
            std::string("Error: Can not convert a value of '") + key + "' (" + kindName + ") to ";
        EXPECT_EQ(log.Lines(), (std::vector<std::string>{prefix + "Data_Bool", prefix + "Data_Int",
                                                         prefix + "Data_Float", prefix + "Data_String"}));
    }

    // A missing key is not an error.
    log.Clear();
    int32_t i = 5;
    EXPECT_FALSE(t.ReadInt("missing", i));
    EXPECT_EQ(i, 5);
    EXPECT_TRUE(log.Lines().empty());
}

TEST(DataValue, ReadScriptFunction) {
    std::vector<std::string> compiled;
    // Installs a global hook that records each source text it is given and returns a FakeScript
    // for it.
    SetScriptCompiler([&](const std::string& source) {
        compiled.push_back(source);
        return std::make_shared<FakeScript>(source);
    });
    qV_DataTable t;
    t.SetString("code", "print(1)");
    auto handle = std::make_shared<FakeScript>("f()");
    t.Set("function", std::make_unique<qV_DataScriptFunction>(handle));
    t.SetInt("number", 4);

    LogCapture log;
    qV_DataScriptFunction out;
    // A string value is compiled through the hook exactly once, and the result's string is that
    // source.
    EXPECT_TRUE(t.ReadScriptFunction("code", out));
    EXPECT_EQ(compiled, std::vector<std::string>{"print(1)"});
    EXPECT_EQ(out.GetString(), "print(1)");
    // A function value hands over its existing handle without calling the compiler.
    EXPECT_TRUE(t.ReadScriptFunction("function", out));
    EXPECT_EQ(out.GetHandle(), handle);
    EXPECT_FALSE(t.ReadScriptFunction("missing", out));
    EXPECT_TRUE(log.Lines().empty());
    // An int is refused with a logged line, and out keeps the handle from the previous successful
    // read.
    EXPECT_FALSE(t.ReadScriptFunction("number", out));
    EXPECT_EQ(out.GetHandle(), handle);
    EXPECT_EQ(log.Lines(),
              std::vector<std::string>{
                  "Error: Can not convert a value of 'number' (Data_Int) to Data_ScriptFunction"});
    // Clears the hook, whose lambda captures the local vector by reference and would dangle in
    // later tests.
    SetScriptCompiler(nullptr);
}
