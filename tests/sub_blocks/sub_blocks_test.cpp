// The sub-block reader on its own: gathering a chain into one block, skipping
// it by seeking, and what it leaves when the chain breaks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/thread_settings.h"
#include "gifread/sub_blocks.h"
#include "host/pixkern/pixkern_control.h"
#include "tests/support/memory_streams.h"

namespace {

// Values that no successful read stores: a chain of only a terminator gives null and 0, so those
// could not show whether the outputs were written.
uint8_t* const UNTOUCHED_DATA = reinterpret_cast<uint8_t*>(0x5A5A5A5A);
const int32_t UNTOUCHED_LENGTH = -0x5A5A;

class SubBlockTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(InstallSettings(files.settings()));
        // The baseline is taken after the settings are installed, so blocks made by that step are
        // not counted against a test.
        startBlocks = PixkernLiveBlocks();
        startBytes = PixkernLiveBytes();
    }
    void TearDown() override {
        // Clears a failure that a test armed and did not use up, so that it cannot strike in the
        // next test.
        PixkernFailAllocation(0);
        // Each test must therefore free the block it gathered.
        EXPECT_EQ(PixkernLiveBlocks(), startBlocks);
    }
    // Opens the chain, followed by one byte that marks where the chain ends.
    int32_t Open(const Bytes& chain) {
        Bytes bytes = chain;
        bytes.push_back(0xEE);
        files.put("chain", bytes);
        // Drops earlier calls from the log, so that a test sees only those made on this chain.
        files.clearLog();
        return files.openForHost("chain");
    }
    uint8_t NextByte(int32_t stream) {
        uint8_t byte = 0;
        EXPECT_EQ(MemoryFiles::Read(stream, &byte, 1, files.settings()->readUserData), 1);
        return byte;
    }
    MemoryFiles files;
    int32_t startBlocks = 0;
    uint32_t startBytes = 0;
    uint8_t* data = UNTOUCHED_DATA;
    int32_t length = UNTOUCHED_LENGTH;
};

TEST_F(SubBlockTest, GathersEveryDataByteIntoOneBlock) {
    int32_t stream = Open(Bytes{3, 'a', 'b', 'c', 2, 'd', 'e', 0});
    ASSERT_EQ(ReadSubBlocks(nullptr, stream, &data, &length), 1);
    ASSERT_EQ(length, 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 5), "abcde");
    // Two data bytes follow three, and the block must have grown to exactly 5 bytes.
    EXPECT_EQ(PixkernLiveBytes() - startBytes, 5u) << "the block holds no spare capacity";
    EXPECT_EQ(NextByte(stream), 0xEE) << "the stream stands after the terminator";
    KernFree(data);
}

TEST_F(SubBlockTest, TerminatorAloneGathersNothing) {
    int32_t stream = Open(Bytes{0});
    ASSERT_EQ(ReadSubBlocks(nullptr, stream, &data, &length), 1);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(NextByte(stream), 0xEE);
}

TEST_F(SubBlockTest, GatheringWithoutLengthStillGathers) {
    int32_t stream = Open(Bytes{1, 'x', 0});
    ASSERT_EQ(ReadSubBlocks(nullptr, stream, &data, nullptr), 1);
    EXPECT_EQ(data[0], 'x');
    KernFree(data);
}

// Skipping reads only the size bytes and seeks over the data; the length is
// counted all the same.
TEST_F(SubBlockTest, SkippingSeeksOverTheData) {
    Bytes chain;
    // 255 is the largest size a sub-block can have. The sum, 255 + 1 + 17 = 273, no longer fits a
    // byte, so the length must be counted in something wider.
    for (int size : {255, 1, 17}) {
        chain.push_back(static_cast<uint8_t>(size));
        chain.insert(chain.end(), size, 7);
    }
    chain.push_back(0);
    int32_t stream = Open(chain);
    ASSERT_EQ(ReadSubBlocks(nullptr, stream, nullptr, &length), 1);
    EXPECT_EQ(length, 273);
    std::vector<int32_t> reads, seeks;
    // The log is walked before NextByte, which reads the stream itself.
    for (const StreamCall& call : files.log()) {
        if (call.op == StreamOp::Read) reads.push_back(call.argument);
        if (call.op == StreamOp::Seek) {
            EXPECT_EQ(call.origin, STREAM_ORIGIN_CURRENT);
            seeks.push_back(call.argument);
        }
    }
    // One read for each of the three size bytes and one for the terminator.
    EXPECT_EQ(reads, (std::vector<int32_t>{1, 1, 1, 1}));
    EXPECT_EQ(seeks, (std::vector<int32_t>{255, 1, 17}));
    EXPECT_EQ(NextByte(stream), 0xEE);
    // With both outputs null the call still walks the chain and succeeds.
    EXPECT_EQ(ReadSubBlocks(nullptr, Open(Bytes{0}), nullptr, nullptr), 1);
}

struct BrokenChain {
    const char* name;
    Bytes chain;  // without the end marker: the stream ends with it
};

// Even when whole sub-blocks came before the break, as in the third case, neither the data nor the
// partial length may be stored, and the gathered block must be freed.
TEST_F(SubBlockTest, BrokenChainStoresNothing) {
    const BrokenChain cases[] = {
        {"no size byte", Bytes{}},
        {"cut after the third byte", Bytes{3, 'a', 'b', 'c'}},
        {"cut inside the second sub-block", Bytes{3, 'a', 'b', 'c', 2, 'd'}},
    };
    for (const BrokenChain& c : cases) {
        SCOPED_TRACE(c.name);
        files.put("chain", c.chain);
        int32_t stream = files.openForHost("chain");
        EXPECT_EQ(ReadSubBlocks(nullptr, stream, &data, &length), FLT_ERR_READ);
        // The first call has moved its stream, so skipping starts on one opened anew.
        stream = files.openForHost("chain");
        EXPECT_EQ(ReadSubBlocks(nullptr, stream, nullptr, &length), FLT_ERR_READ);
        EXPECT_EQ(data, UNTOUCHED_DATA);
        EXPECT_EQ(length, UNTOUCHED_LENGTH);
        EXPECT_EQ(PixkernLiveBlocks(), startBlocks);
    }
}

// The first sub-block is allocated, each later one grows the block.
TEST_F(SubBlockTest, FailedAllocationFreesWhatWasGathered) {
    // The block grows from 3 to 5 to 6 bytes in three allocations. Failing the first leaves
    // nothing to free; failing the second or third must free the 3 or 5 bytes already held.
    for (int32_t failing = 1; failing <= 3; ++failing) {
        SCOPED_TRACE(failing);
        int32_t stream = Open(Bytes{3, 'a', 'b', 'c', 2, 'd', 'e', 1, 'f', 0});
        // Armed after Open, so that an allocation made there cannot use up the count.
        PixkernFailAllocation(failing);
        EXPECT_EQ(ReadSubBlocks(nullptr, stream, &data, &length), FLT_ERR_NOMEM);
        EXPECT_EQ(data, UNTOUCHED_DATA);
        EXPECT_EQ(length, UNTOUCHED_LENGTH);
        EXPECT_EQ(PixkernLiveBlocks(), startBlocks);
    }
}

}  // namespace
