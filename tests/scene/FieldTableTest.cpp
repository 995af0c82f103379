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

template <class Kind> void EachKeyReachesItsOwnField(std::span<const qV_PropertyDoc> docs) {
    ASSERT_FALSE(docs.empty());
    size_t checked = 0;
    for (size_t i = 0; i < docs.size(); ++i) {
        const std::string key = docs[i].name;
        Kind object;
        qV_DataTable before;
        object.GetParams(before, false);
        const qV_Data* current = before.Get(key);
        ASSERT_NE(current, nullptr) << key << " is documented but not reported";
        std::unique_ptr<qV_Data> value = Changed(*current, i);
        if (!value) continue; // handlers: a function value needs a script host
        const std::string expected = value->GetString();
        qV_DataTable set;
        set.Set(key, std::move(value));
        object.SetParams(set);
        qV_DataTable after;
        object.GetParams(after, false);
        for (const auto& [name, data] : after) {
            if (name == key) {
                EXPECT_EQ(data->GetString(), expected) << key << " does not read back";
            } else if (before.Get(name)->GetKind() != Data_ScriptFunction) {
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
