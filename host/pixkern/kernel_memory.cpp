// Memory blocks of the kernel stand-in: the C runtime's allocator with a
// header that records the block's kind and size, so that live blocks and bytes
// can be counted and a block freed by the wrong operation is caught at once.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/pixkern/pixkern_control.h"

namespace {

// Allocates through the C runtime with a header in front of each block and hands the caller the
// address just past it. New blocks come from NewBlock and leave through DropBlock, which compares
// the header's kind with the kind the freeing call expects; KernRealloc resizes plain blocks
// itself. The live and peak figures count the sizes asked for, without headers. An allocation
// number shared by these paths lets a test make one chosen request fail.
enum BlockKind : uint32_t { BLOCK_PLAIN = 0x504C4E31, BLOCK_CACHE = 0x43414348, BLOCK_FREED = 0xDEADF00D };

// 16 bytes keep the caller's block as aligned as malloc's.
struct BlockHeader {
    uint32_t kind;
    uint32_t size;
    uint32_t spare[2];
};
static_assert(sizeof(BlockHeader) == 16);

std::atomic<int32_t> liveBlocks{0};
std::atomic<uint32_t> liveBytes{0};
std::atomic<uint32_t> peakBytes{0};
std::atomic<int32_t> allocationCount{0};
std::atomic<int32_t> failingAllocation{0};

bool AllocationMayProceed() {
    int32_t count = allocationCount.fetch_add(1) + 1;
    int32_t failing = failingAllocation.load();
    // The count rises even when no failure is set, and only the one matching request fails; later
    // ones go through.
    return failing == 0 || count != failing;
}

void CountIn(uint32_t size) {
    liveBlocks.fetch_add(1);
    uint32_t now = liveBytes.fetch_add(size) + size;
    uint32_t peak = peakBytes.load();
    // A failed exchange reloads peak, so the loop ends once the new total is stored or another
    // thread has stored one at least as high.
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
}

void CountOut(uint32_t size) {
    liveBlocks.fetch_sub(1);
    liveBytes.fetch_sub(size);
}

BlockHeader* HeaderOf(void* block, uint32_t kind) {
    BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
    if (header->kind != kind) {
        std::fprintf(stderr, "pixkern: block %p freed by the wrong operation or twice\n", block);
        std::abort();
    }
    return header;
}

void* NewBlock(uint32_t size, uint32_t kind, bool zeroed) {
    if (!AllocationMayProceed()) return nullptr;
    if (size > 0x7FFFFFF0u) return nullptr;
    // The header makes even a size of 0 a real block with its own address, which must be freed.
    void* raw = zeroed ? std::calloc(1, sizeof(BlockHeader) + size) : std::malloc(sizeof(BlockHeader) + size);
    if (raw == nullptr) return nullptr;
    BlockHeader* header = static_cast<BlockHeader*>(raw);
    header->kind = kind;
    header->size = size;
    CountIn(size);
    return header + 1;
}

void DropBlock(void* block, uint32_t kind) {
    if (block == nullptr) return;
    BlockHeader* header = HeaderOf(block, kind);
    CountOut(header->size);
    header->kind = BLOCK_FREED;
    std::free(header);
}

bool CountFits(uint32_t count, uint32_t size, uint32_t* total) {
    // Dividing avoids the overflow that the product could have: 0x10000000 items of 16 bytes would
    // wrap to 0. A size of 0 skips the division and gives a total of 0.
    if (size != 0 && count > 0x7FFFFFF0u / size) return false;
    *total = count * size;
    return true;
}

}  // namespace

extern "C" {

void* FLT_CALL KernAlloc(uint32_t size) { return NewBlock(size, BLOCK_PLAIN, false); }

int32_t FLT_CALL KernFree(void* block) {
    DropBlock(block, BLOCK_PLAIN);
    return 1;
}

void* FLT_CALL KernRealloc(void* block, uint32_t size) {
    // KernAlloc does its own counting, so this path must come before the check below or the
    // request would count twice.
    if (block == nullptr) return KernAlloc(size);
    if (!AllocationMayProceed()) return nullptr;
    if (size > 0x7FFFFFF0u) return nullptr;
    BlockHeader* header = HeaderOf(block, BLOCK_PLAIN);
    // Read before realloc, which may move the block and free the old header.
    uint32_t oldSize = header->size;
    void* raw = std::realloc(header, sizeof(BlockHeader) + size);
    // The old block is still valid and still counted here, so the caller keeps it.
    if (raw == nullptr) return nullptr;
    header = static_cast<BlockHeader*>(raw);
    header->size = size;
    // Counting out first keeps the old and new sizes from adding up in the peak: growing a lone
    // block from 100 to 150 bytes peaks at 150, not 250.
    CountOut(oldSize);
    CountIn(size);
    return header + 1;
}

void* FLT_CALL KernCalloc(uint32_t count, uint32_t size) {
    uint32_t total = 0;
    // A product that does not fit returns before NewBlock, so it takes no allocation number.
    if (!CountFits(count, size, &total)) return nullptr;
    return NewBlock(total, BLOCK_PLAIN, true);
}

void* FLT_CALL KernCallocCache(uint32_t count, uint32_t size) {
    uint32_t total = 0;
    if (!CountFits(count, size, &total)) return nullptr;
    return NewBlock(total, BLOCK_CACHE, true);
}

int32_t FLT_CALL KernFreeCache(void* block) {
    DropBlock(block, BLOCK_CACHE);
    return 1;
}

void FLT_CALL PixkernFailAllocation(int32_t nth) {
    allocationCount.store(0);
    failingAllocation.store(nth);
}

int32_t FLT_CALL PixkernAllocationCount(void) { return allocationCount.load(); }
int32_t FLT_CALL PixkernLiveBlocks(void) { return liveBlocks.load(); }
uint32_t FLT_CALL PixkernLiveBytes(void) { return liveBytes.load(); }
uint32_t FLT_CALL PixkernPeakBytes(void) { return peakBytes.load(); }
// Starts from what is held now, not from 0, because those bytes are still in use.
void FLT_CALL PixkernResetPeakBytes(void) { peakBytes.store(liveBytes.load()); }

}  // extern "C"
