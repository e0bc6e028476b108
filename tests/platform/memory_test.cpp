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
    const size_t sizes[] = {1, 4000, (32u << 10) - 1, 32u << 10, 3u << 20, 70u << 20};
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

// A block released while its neighbours in the chunk live gives back only
// its own pages (a block of 256 KiB or more gives them back at once): the
// blocks before and after it keep every byte, also where they share a page
// with it.
TEST(Memory, ReleasedBlockLeavesItsNeighboursAlone)
{
    const size_t sizes[] = {(32u << 10) + 100, (2u << 20) + 12, (1u << 20) + 12388};
    for (int middle = 0; middle < 3; ++middle) {
        unsigned char *b[3] = {};
        for (int i = 0; i < 3; ++i) {
            b[i] = static_cast<unsigned char *>(memory_block(sizes[i], 1));
            ASSERT_NE(b[i], nullptr);
            std::memset(b[i], 0x30 + i, sizes[i]);
        }
        memory_release(b[middle]);
        for (int i = 0; i < 3; ++i) {
            if (i == middle)
                continue;
            for (size_t k = 0; k < sizes[i]; ++k)
                ASSERT_EQ(b[i][k], 0x30 + i)
                    << "block " << i << " byte " << k << " after " << middle << " went";
        }
        for (int i = 0; i < 3; ++i)
            if (i != middle)
                memory_release(b[i]);
    }
}

// Blocks handed out and filled while their pages are faulted in ahead keep
// what was written to them, before and after the faulting in reached them;
// the last block's release, which unmaps the chunk, waits for it. Run twice:
// once stopped at once, once left to run to its end.
TEST(Memory, FaultingInAheadKeepsWhatTheBlocksHold)
{
    for (int round = 0; round < 2; ++round) {
        memory_prefault_ahead(size_t{24} << 20);
        memory_prefault_ahead(size_t{8} << 20); // one run at a time: ignored
        std::vector<unsigned char *> held;
        for (int i = 0; i < 12; ++i) {
            auto *b = static_cast<unsigned char *>(memory_block((1u << 20) + 4000u * i, 1));
            ASSERT_NE(b, nullptr);
            for (size_t k = 0; k < (1u << 20); k += 4096)
                ASSERT_EQ(b[k], 0) << "block " << i << " byte " << k;
            std::memset(b, 0x41 + i, (1u << 20) + 4000u * i);
            held.push_back(b);
        }
        if (round == 0)
            memory_prefault_stop();
        for (int i = 0; i < 12; ++i)
            for (size_t k = 0; k < (1u << 20) + 4000u * i; k += 997)
                ASSERT_EQ(held[i][k], 0x41 + i) << "block " << i << " byte " << k;
        for (unsigned char *b : held)
            memory_release(b);
    }
    memory_prefault_ahead(0);
    memory_prefault_stop();
}

TEST(Memory, SizeBeyondTheAddressRangeGivesNoBlock)
{
    EXPECT_EQ(memory_block(SIZE_MAX / 2, 4), nullptr);
    EXPECT_EQ(memory_block(size_t{1} << 62, 1), nullptr);
}

} // namespace
