// The field tables of the object kinds: every documented key of a kind is
// set and read back through the same entry, and setting one key changes
// that key alone (an entry that reaches the wrong field shows here).
#include "engine/scene/qV_FieldTable.h"
#include "engine/scene/qV_Sprite.h"
#include "engine/scene/qV_TimerObj.h"
#include "engine/text/qV_Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <span>
#include <string>

namespace {

// A value of the same kind as `current` that differs from it.
std::unique_ptr<qV_Data> Changed(const qV_Data& current, size_t index) {
    switch (current.GetKind()) {
    case Data_Int:
        return std::make_unique<qV_DataInt>(current.GetInt() + 1000 + static_cast<int32_t>(index));
    case Data_Float:
        return std::make_unique<qV_DataFloat>(current.GetFloat() + 0.5f + static_cast<float>(index));
    case Data_Bool:
        return std::make_unique<qV_DataBool>(!current.GetBool());
    case Data_String:
        return std::make_unique<qV_DataString>("value " + std::to_string(index));
    default:
        return nullptr;
    }
}

// How a kind's keys are tried: `prepare` is set first (so keys reported
// only under a condition are there), listings are full ones when `full`,
// and keys in `reportedOnly` must keep their value when set.
struct Trial {
    const qV_DataTable* prepare = nullptr;
    bool full = false;
    std::set<std::string> reportedOnly;
};

template <class Kind>
void EachKeyReachesItsOwnField(std::span<const qV_PropertyDoc> docs, const Trial& trial = {}) {
    ASSERT_FALSE(docs.empty());
    size_t checked = 0;
    for (size_t i = 0; i < docs.size(); ++i) {
        const std::string key = docs[i].name;
        Kind object;
        if (trial.prepare) object.SetParams(*trial.prepare);
        qV_DataTable before;
        object.GetParams(before, trial.full);
        const qV_Data* current = before.Get(key);
        ASSERT_NE(current, nullptr) << key << " is documented but not reported";
        std::unique_ptr<qV_Data> value = Changed(*current, i);
        if (!value) continue; // handlers: a function value needs a script host
        const bool reportedOnly = trial.reportedOnly.count(key) != 0;
        const std::string expected = reportedOnly ? current->GetString() : value->GetString();
        qV_DataTable set;
        set.Set(key, std::move(value));
        object.SetParams(set);
        qV_DataTable after;
        object.GetParams(after, trial.full);
        for (const auto& [name, data] : after) {
            if (name == key) {
                EXPECT_EQ(data->GetString(), expected)
                    << key << (reportedOnly ? " is reported only, yet was set" : " does not read back");
            } else if (before.Has(name) && before.Get(name)->GetKind() != Data_ScriptFunction) {
                EXPECT_EQ(data->GetString(), before.Get(name)->GetString())
                    << "setting " << key << " changed " << name;
            }
        }
        ++checked;
    }
    EXPECT_GT(checked, 0u);
}

TEST(FieldTable, EveryTextKeyReachesItsOwnField) {
    EachKeyReachesItsOwnField<qV_Text>(qV_Text::PropertyDocs());
}

TEST(FieldTable, EveryTimerKeyReachesItsOwnField) {
    EachKeyReachesItsOwnField<qV_TimerObj>(qV_TimerObj::PropertyDocs());
}

TEST(FieldTable, TheSpriteFrameReachesItsField) {
    EachKeyReachesItsOwnField<qV_Sprite>(qV_Sprite::PropertyDocs());
}

// Every object's own keys: the rectangles' sides are there while their
// rectangle is set, user data and the drawn size in a full listing; the
// drawn size is reported and never set.
TEST(FieldTable, EveryObjectKeyReachesItsOwnField) {
    qV_DataTable prepare;
    prepare.SetBool("inputrect_init", true);
    prepare.SetBool("croprect_init", true);
    prepare.SetInt("user_data", 5);
    EachKeyReachesItsOwnField<qV_Object>(qV_Object::PropertyDocs(),
                                         {&prepare, true, {"draw_width", "draw_height"}});
}

// A full listing of an object with both rectangles and user data holds
// every documented key and nothing else; a brief one of a fresh object
// leaves out the conditional ones.
TEST(FieldTable, EveryObjectKeyIsDocumentedAndReportedWhereItApplies) {
    std::vector<std::string> documented;
    for (const qV_PropertyDoc& d : qV_Object::PropertyDocs())
        documented.emplace_back(d.name);
    std::sort(documented.begin(), documented.end());
    auto keys = [](const qV_DataTable& table) {
        std::vector<std::string> names;
        for (const auto& entry : table)
            names.push_back(entry.first);
        return names;
    };
    qV_Object object;
    qV_DataTable prepare;
    prepare.SetBool("inputrect_init", true);
    prepare.SetBool("croprect_init", true);
    prepare.SetString("user_data", "kept");
    object.SetParams(prepare);
    qV_DataTable full;
    object.GetParams(full, true);
    EXPECT_EQ(keys(full), documented);

    qV_DataTable brief;
    qV_Object().GetParams(brief, false);
    std::vector<std::string> expected;
    for (const std::string& name : documented)
        if (name.rfind("inputrect_", 0) != 0 && name.rfind("croprect_", 0) != 0 && name != "user_data" &&
            name.rfind("draw_", 0) != 0)
            expected.push_back(name);
    expected.push_back("croprect_init");
    expected.push_back("inputrect_init");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(keys(brief), expected);
}

// Documentation is made from the same table the setter reads: a kind's
// documented keys are exactly those it reports beyond every object's.
TEST(FieldTable, DocumentedKeysAreTheKeysAKindReports) {
    qV_DataTable common;
    qV_Object().GetParams(common, false);
    auto reported = [&](qV_Object& object) {
        qV_DataTable table;
        object.GetParams(table, false);
        std::vector<std::string> names;
        for (const auto& entry : table)
            if (!common.Has(entry.first)) names.push_back(entry.first);
        return names;
    };
    auto documented = [](std::span<const qV_PropertyDoc> docs) {
        std::vector<std::string> names;
        for (const qV_PropertyDoc& d : docs)
            names.emplace_back(d.name);
        std::sort(names.begin(), names.end());
        return names;
    };
    qV_Text text;
    qV_TimerObj timer;
    qV_Sprite sprite;
    EXPECT_EQ(reported(text), documented(qV_Text::PropertyDocs()));
    EXPECT_EQ(reported(timer), documented(qV_TimerObj::PropertyDocs()));
    EXPECT_EQ(reported(sprite), documented(qV_Sprite::PropertyDocs()));
}

} // namespace
