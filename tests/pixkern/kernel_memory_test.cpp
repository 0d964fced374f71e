// Memory of the kernel stand-in: live blocks and bytes, zero-filled blocks,
// a reallocation that keeps its contents, and the nth allocation failing.
#include <gtest/gtest.h>

#include <cstring>

#include "host/pixkern/pixkern_control.h"

namespace {

// Serves as a leak check for each test. It compares with the figures taken at the start rather
// than with zero, so memory that was already live does not matter.
class KernelMemoryTest : public testing::Test {
protected:
    void SetUp() override {
        PixkernFailAllocation(0);
        blocks = PixkernLiveBlocks();
        bytes = PixkernLiveBytes();
    }
    void TearDown() override {
        // A failure still planned must not reach allocations made after this test.
        PixkernFailAllocation(0);
        EXPECT_EQ(PixkernLiveBlocks(), blocks);
        EXPECT_EQ(PixkernLiveBytes(), bytes);
    }
    int32_t blocks = 0;
    uint32_t bytes = 0;
};

TEST_F(KernelMemoryTest, LiveBlocksAndBytesFollowEveryOperation) {
    void* plain = KernAlloc(10);
    uint8_t* zeroed = static_cast<uint8_t*>(KernCalloc(30, 1));
    uint8_t* cache = static_cast<uint8_t*>(KernCallocCache(1096, 1));
    ASSERT_TRUE(plain && zeroed && cache);
    EXPECT_EQ(PixkernLiveBlocks(), blocks + 3);
    // The figure is the sum of the sizes asked for, 1136 here, without any overhead of the
    // allocator.
    EXPECT_EQ(PixkernLiveBytes(), bytes + 10 + 30 + 1096);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(zeroed[i], 0);
    for (int i = 0; i < 1096; ++i) ASSERT_EQ(cache[i], 0);

    std::memcpy(plain, "0123456789", 10);
    // The old pointer is invalid from here on. The block count stays at three while the 10 bytes
    // become 1000.
    char* grown = static_cast<char*>(KernRealloc(plain, 1000));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(std::memcmp(grown, "0123456789", 10), 0);
    EXPECT_EQ(PixkernLiveBlocks(), blocks + 3);
    EXPECT_EQ(PixkernLiveBytes(), bytes + 1000 + 30 + 1096);
    // Only a lower bound holds, because the peak may have been higher earlier or while the block
    // was being moved.
    EXPECT_GE(PixkernPeakBytes(), bytes + 1000 + 30 + 1096);

    KernFree(grown);
    KernFree(zeroed);
    KernFreeCache(cache);
    EXPECT_EQ(PixkernLiveBlocks(), blocks);
    // Freeing null must leave the counts alone, which TearDown confirms.
    KernFree(nullptr);
    KernFreeCache(nullptr);
}

TEST_F(KernelMemoryTest, OnlyTheNthAllocationFails) {
    // Plain, zero-filled and cache allocations share one counter, so the third call fails whatever
    // its kind, and the fourth works again.
    PixkernFailAllocation(3);
    void* first = KernAlloc(4);
    void* second = KernCalloc(4, 1);
    void* third = KernCallocCache(4, 1);
    void* fourth = KernAlloc(4);
    EXPECT_NE(first, nullptr);
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(third, nullptr);
    EXPECT_NE(fourth, nullptr);
    // The failed attempt is counted too: four tried, three live.
    EXPECT_EQ(PixkernAllocationCount(), 4);
    EXPECT_EQ(PixkernLiveBlocks(), blocks + 3);
    KernFree(first);
    KernFree(second);
    KernFree(fourth);
}

TEST_F(KernelMemoryTest, FailedReallocationKeepsTheOldBlock) {
    char* block = static_cast<char*>(KernAlloc(4));
    std::memcpy(block, "abcd", 4);
    // Counting starts anew here, so the first allocation from now on is the reallocation, not the
    // block made above.
    PixkernFailAllocation(1);
    EXPECT_EQ(KernRealloc(block, 400), nullptr);
    EXPECT_EQ(std::memcmp(block, "abcd", 4), 0);
    EXPECT_EQ(PixkernLiveBytes(), bytes + 4);
    // After a failed reallocation the caller still owns the old block and has to free it.
    KernFree(block);
}

TEST_F(KernelMemoryTest, SizesThatOverflowAreRefused) {
    // Both products are 2 to the power of 32, which wraps to 0 in 32 bits. Without the refusal a
    // caller would get a tiny block for a huge request.
    EXPECT_EQ(KernCalloc(0x10000, 0x10000), nullptr);
    EXPECT_EQ(KernCallocCache(0x80000000u, 2), nullptr);
    EXPECT_EQ(KernAlloc(0xFFFFFFFFu), nullptr);
}

TEST_F(KernelMemoryTest, BitmapStorageHoldsRowsAndThePalette) {
    BitmapDescriptor bitmap{};
    bitmap.width = 5;
    bitmap.height = 3;
    bitmap.bitsPerPixel = 8;
    // Five 8-bit pixels fill 5 bytes, but the rows below are 8 long and rely on the padding of the
    // line.
    bitmap.bytesPerLine = BytesPerLine(5, 1, 5, 8);
    ASSERT_EQ(BitmapAllocStorage(&bitmap, 1), 1);
    EXPECT_EQ(PixkernLiveBitmapStorage(), 1);
    BitmapAccess(&bitmap);
    const uint8_t row[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Rows count from 0, so 2 is the last of three.
    EXPECT_EQ(BitmapPutRow(&bitmap, row, 2, 8), 1);
    EXPECT_EQ(BitmapPutRow(&bitmap, row, 3, 8), 0) << "no row 3";
    uint8_t back[8] = {};
    EXPECT_EQ(BitmapGetRow(&bitmap, back, 2, 8), 1);
    EXPECT_EQ(std::memcmp(back, row, 8), 0);
    EXPECT_EQ(BitmapGetRow(&bitmap, back, 0, 8), 1);
    EXPECT_EQ(back[0], 0) << "storage starts zero-filled";
    EXPECT_EQ(PixkernBitmapAccessDepth(&bitmap), 1);
    BitmapRelease(&bitmap);
    EXPECT_EQ(PixkernBitmapAccessDepth(&bitmap), 0);

    PaletteEntry entries[2] = {{1, 2, 3, 0}, {4, 5, 6, 0}};
    EXPECT_EQ(BitmapSetPalette(&bitmap, entries, 2), 1);
    // The colour bytes are ordered blue, green, red, so red is the third value of the second
    // entry. Entry 2 was not set and stays zero.
    EXPECT_EQ(bitmap.hostPalette[1].red, 6);
    EXPECT_EQ(bitmap.hostPalette[2].red, 0);

    EXPECT_EQ(BitmapFreeStorage(&bitmap), 1);
    EXPECT_EQ(PixkernLiveBitmapStorage(), 0);
    // The planned code must come back unchanged, and no storage may count as live after it.
    PixkernFailBitmapStorage(1, -44);
    EXPECT_EQ(BitmapAllocStorage(&bitmap, 1), -44);
    // TearDown resets only the failure of ordinary allocations, so this one has to be cleared
    // here.
    PixkernFailBitmapStorage(0, 0);
    EXPECT_EQ(PixkernLiveBitmapStorage(), 0);
}

}  // namespace
