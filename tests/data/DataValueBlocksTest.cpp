// Values come from per-thread lists of reused blocks: a block must never
// serve two live values, nor a value larger than the block, whichever
// thread made or freed it.
#include "engine/data/qV_Data.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Value number n: kinds of both block sizes (numbers and flags; strings,
// arrays and tables) and one beyond them (a long string's own buffer).
qV_DataPtr MakeValue(int n) {
    switch (n % 6) {
    case 0:
        return std::make_unique<qV_DataInt>(n);
    case 1:
        return std::make_unique<qV_DataDouble>(n + 0.5);
    case 2:
        return std::make_unique<qV_DataString>("value " + std::to_string(n));
    case 3: {
        auto array = std::make_unique<qV_DataArray>();
        array->PushInt(n);
        array->PushString(std::string(40, 'a') + std::to_string(n));
        return array;
    }
    case 4: {
        auto table = std::make_unique<qV_DataTable>();
        table->SetInt("n", n);
        return table;
    }
    default:
        return std::make_unique<qV_DataBool>(n % 4 == 1);
    }
}

void ExpectValue(const qV_Data* value, int n) {
    ASSERT_NE(value, nullptr) << n;
    switch (n % 6) {
    case 0:
        EXPECT_EQ(value->GetKind(), Data_Int);
        EXPECT_EQ(value->GetInt(), n);
        break;
    case 1:
        EXPECT_EQ(value->GetKind(), Data_Double);
        EXPECT_EQ(value->GetDouble(), n + 0.5);
        break;
    case 2:
        EXPECT_EQ(value->GetString(), "value " + std::to_string(n));
        break;
    case 3:
        ASSERT_NE(value->AsArray(), nullptr) << n;
        EXPECT_EQ(value->GetAt(0)->GetInt(), n);
        EXPECT_EQ(value->GetAt(1)->GetString(), std::string(40, 'a') + std::to_string(n));
        break;
    case 4:
        ASSERT_NE(value->AsTable(), nullptr) << n;
        EXPECT_EQ(value->Get("n")->GetInt(), n);
        break;
    default:
        EXPECT_EQ(value->GetKind(), Data_Bool);
        EXPECT_EQ(value->GetBool(), n % 4 == 1);
    }
}

// More values than a thread keeps blocks for, every other one freed and made
// again as another kind: each live value reads back as it was made.
TEST(DataValueBlocks, ReusedBlocksNeverServeTwoLiveValues) {
    constexpr int kCount = 20000;
    std::vector<qV_DataPtr> values(kCount);
    for (int n = 0; n < kCount; ++n)
        values[n] = MakeValue(n);
    for (int n = 0; n < kCount; n += 2)
        values[n].reset();
    for (int n = 0; n < kCount; n += 2)
        values[n] = MakeValue(n + 1 + 6 * kCount); // another kind in the freed block
    for (int n = 0; n < kCount; ++n)
        ExpectValue(values[n].get(), n % 2 == 0 ? n + 1 + 6 * kCount : n);
}

// Values made on one thread and freed on another fill the freeing thread's
// lists; that thread's new values of every kind, the other thread's values
// and the freeing thread's end (its lists go back to the heap) stay sound.
TEST(DataValueBlocks, ValuesFreedOnAnotherThreadAreReusedThere) {
    constexpr int kCount = 9000;
    std::vector<qV_DataPtr> made(kCount);
    std::vector<qV_DataPtr> kept(kCount);
    for (int n = 0; n < kCount; ++n) {
        made[n] = MakeValue(n);
        kept[n] = MakeValue(n + kCount);
    }
    std::vector<qV_DataPtr> madeThere(kCount);
    std::thread other([&] {
        made.clear(); // freed here, into this thread's lists
        for (int n = 0; n < kCount; ++n)
            madeThere[n] = MakeValue(n + 2 * kCount + 3);
        for (int n = 0; n < kCount; n += 3)
            madeThere[n].reset();
    });
    other.join();
    for (int n = 0; n < kCount; ++n) {
        ExpectValue(kept[n].get(), n + kCount);
        if (n % 3 != 0) ExpectValue(madeThere[n].get(), n + 2 * kCount + 3);
    }
    madeThere.clear(); // made there, freed here
    for (int n = 0; n < kCount; ++n)
        ExpectValue(kept[n].get(), n + kCount);
}

} // namespace
