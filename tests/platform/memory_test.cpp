// The block allocator of the loaded data: zero-filled blocks on both sides of
// the size from which blocks come from chunks of fresh address space, and no
// block for a size that does not fit in memory's address range.
#include "platform/memory.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace
{

TEST(Memory, BlocksAreZeroFilledAndGivenAgainZeroFilled)
{
    const size_t sizes[] = {1, 4000, (64u << 10) - 1, 64u << 10, 3u << 20, 70u << 20};
    for (int round = 0; round < 2; ++round) {
        std::vector<unsigned char *> held;
        for (size_t n : sizes) {
            auto *b = static_cast<unsigned char *>(memory_block(n, 1));
            ASSERT_NE(b, nullptr) << n;
            for (size_t k = 0; k < n; k += 4093)
                ASSERT_EQ(b[k], 0) << n << " byte " << k;
            ASSERT_EQ(b[n - 1], 0) << n;
            for (unsigned char *other : held)
                ASSERT_NE(b, other);
            std::memset(b, 0x5A, n); // the next round must not see this
            held.push_back(b);
        }
        for (unsigned char *b : held)
            memory_release(b);
    }
    memory_release(nullptr);
}

TEST(Memory, SizeBeyondTheAddressRangeGivesNoBlock)
{
    EXPECT_EQ(memory_block(SIZE_MAX / 2, 4), nullptr);
    EXPECT_EQ(memory_block(size_t{1} << 62, 1), nullptr);
}

} // namespace
