#include "engine/core/qV_AlignedAlloc.h"
#include "engine/scene/qV_ObjAnimation.h"
#include "engine/scene/qV_Object.h"
#include "engine/scene/qV_Registries.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

bool IsAligned(const void* p, std::size_t align) {
    return reinterpret_cast<std::uintptr_t>(p) % align == 0;
}

// Every alignment the helper takes, with sizes around it; each block is
// filled whole and kept while the next ones are made, so overlapping blocks
// or a wrong offset on free show as changed bytes (or a heap error).
TEST(AlignedAlloc, BlocksAreAlignedDisjointAndFreedWhole) {
    struct Block {
        unsigned char* bytes;
        std::size_t size;
        unsigned char fill;
    };
    std::vector<Block> blocks;
    unsigned char fill = 1;
    for (std::size_t align = 2; align <= 256; align *= 2) {
        for (std::size_t size :
             {std::size_t{0}, std::size_t{1}, align - 1, align, align + 1, 3 * align + 5}) {
            auto* bytes = static_cast<unsigned char*>(qV_AlignedNew(size, align));
            ASSERT_NE(bytes, nullptr);
            EXPECT_TRUE(IsAligned(bytes, align)) << "align " << align << " size " << size;
            std::memset(bytes, fill, size);
            blocks.push_back({bytes, size, fill++});
        }
    }
    for (const Block& block : blocks) {
        for (std::size_t i = 0; i < block.size; ++i)
            ASSERT_EQ(block.bytes[i], block.fill) << "byte " << i << " of a block of " << block.size;
        qV_AlignedDelete(block.bytes);
    }
    qV_AlignedDelete(nullptr); // like free(nullptr)
}

TEST(AlignedAlloc, ContainerOfAlignedRecordsKeepsAlignmentAndValuesAsItGrows) {
    struct alignas(64) Record {
        int value = 0;
    };
    std::vector<Record, qV_AlignedAllocator<Record>> records;
    for (int i = 0; i < 1000; ++i) {
        records.push_back(Record{i});
        ASSERT_TRUE(IsAligned(records.data(), 64));
    }
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(records[static_cast<std::size_t>(i)].value, i);
}

// Objects and their animation records are laid out for 64-byte lines: every
// kind, however the kind's creator makes it, lands on one.
TEST(AlignedAlloc, SceneObjectsOfEveryKindAndTheirAnimationsAreLineAligned) {
    ASSERT_FALSE(TypeRegistry().empty());
    for (const auto& [kind, create] : TypeRegistry()) {
        std::unique_ptr<qV_Object> object = create();
        ASSERT_NE(object, nullptr) << kind;
        EXPECT_TRUE(IsAligned(object.get(), 64)) << kind;
        object->Animate(Anim_Alpha, true, false, nullptr, {0, 0, 1, 1, 0, 0});
        object->Animate(Anim_Angle, true, false, nullptr, {0, 0, 0, 1, 0, 6});
        ASSERT_EQ(object->animations.size(), 2u) << kind;
        for (size_t i = 0; i < object->animations.size(); ++i)
            EXPECT_TRUE(IsAligned(object->animations[i], 64)) << kind << " animation " << i;
    }
}

} // namespace
