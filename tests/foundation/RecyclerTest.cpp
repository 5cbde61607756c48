#include "foundation/Recycler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace tarsk::test {
namespace {

// What a recycler keeps must not look like a leak to a check of the heap once the module is at rest, nor outlast the
// objects that it was kept for.
TEST(Recycler, KeepsAFewThingsOnlyWhileTheModuleHasObjects)
{
    ASSERT_EQ(GetModuleLockCount(), 0);
    Recycler<std::vector<int>, 2> recycler;
    std::optional<CTrackedObject> object(std::in_place);

    std::vector<const int*> given;
    for (int i = 0; i < 3; ++i) {
        std::vector<int> storage(100);
        given.push_back(storage.data());
        recycler.Give(std::move(storage));
    }
    EXPECT_EQ(recycler.Take().data(), given[1]);
    EXPECT_EQ(recycler.Take().data(), given[0]);
    EXPECT_EQ(recycler.Take().capacity(), 0U) << "a third is beyond what it keeps";

    recycler.Give(std::vector<int>(100));
    object.reset();
    EXPECT_EQ(recycler.Take().capacity(), 0U) << "the last object has gone";
    recycler.Give(std::vector<int>(100));
    EXPECT_EQ(recycler.Take().capacity(), 0U) << "nothing is kept at rest";
}

// A block that waits for its next object reads as addresses that no call can reach, as memory that the heap's checks
// have freed does.
TEST(Recycler, FillsABlockThatWaitsForItsNextObject)
{
    constexpr size_t kSize = 40;
    const CTrackedObject object;
    auto& pool = BlockPool<kSize>::Instance();
    auto* const block = static_cast<std::byte*>(pool.Allocate());
    std::memset(block, 1, kSize);
    pool.Free(block);
    EXPECT_TRUE(std::all_of(block, block + kSize, [](std::byte byte) { return byte == std::byte{0xFE}; }));
    EXPECT_EQ(pool.Allocate(), block);
    pool.Free(block);
}

}  // namespace
}  // namespace tarsk::test
