// Sub-block chains through the stream reader: gathering a chain into one
// block, passing over it, and what is left when the chain breaks; and the
// reader itself: few, large stream calls, and where it leaves the stream.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/stream_reader.h"
#include "frame/thread_settings.h"
#include "gifread/block_walk.h"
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
        startBlocks = PixkernLiveBlocks();
        startBytes = PixkernLiveBytes();
    }
    void TearDown() override {
        PixkernFailAllocation(0);
        EXPECT_EQ(PixkernLiveBlocks(), startBlocks);
    }
    // A reader of the chain, followed by one byte that marks where the chain
    // ends.
    StreamReader* Open(const Bytes& chain, int32_t capacity = STREAM_BUFFER_BYTES, bool marked = true) {
        Bytes bytes = chain;
        if (marked) bytes.push_back(0xEE);
        files.put("chain", bytes);
        buffer.assign(static_cast<size_t>(capacity), 0);
        StreamReaderInit(&reader, files.openForHost("chain"), buffer.data(), capacity);
        files.clearLog();
        return &reader;
    }
    uint8_t NextByte() {
        uint8_t byte = 0;
        EXPECT_TRUE(ReadOneByte(&reader, &byte));
        return byte;
    }
    MemoryFiles files;
    Bytes buffer;
    StreamReader reader{};
    int32_t startBlocks = 0;
    uint32_t startBytes = 0;
    uint8_t* data = UNTOUCHED_DATA;
    int32_t length = UNTOUCHED_LENGTH;
};

TEST_F(SubBlockTest, GathersEveryDataByteIntoOneBlock) {
    for (int32_t capacity : {1, 4, int32_t{STREAM_BUFFER_BYTES}}) {
        SCOPED_TRACE(capacity);
        data = UNTOUCHED_DATA;
        Open(Bytes{3, 'a', 'b', 'c', 2, 'd', 'e', 0}, capacity);
        ASSERT_EQ(ReadSubBlocks(&reader, &data, &length), FLT_OK);
        ASSERT_EQ(length, 5);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 5), "abcde");
        EXPECT_EQ(PixkernLiveBytes() - startBytes, 5u) << "the block holds no spare capacity";
        EXPECT_EQ(ReaderPosition(&reader), 8) << "the reader stands after the terminator";
        EXPECT_EQ(NextByte(), 0xEE);
        KernFree(data);
    }
}

TEST_F(SubBlockTest, TerminatorAloneGathersNothing) {
    Open(Bytes{0});
    ASSERT_EQ(ReadSubBlocks(&reader, &data, &length), FLT_OK);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(NextByte(), 0xEE);
}

TEST_F(SubBlockTest, GatheringWithoutLengthStillGathers) {
    Open(Bytes{1, 'x', 0});
    ASSERT_EQ(ReadSubBlocks(&reader, &data, nullptr), FLT_OK);
    EXPECT_EQ(data[0], 'x');
    KernFree(data);
}

// A chain the buffer holds costs one read of the stream, whatever its
// sub-blocks; the length is counted all the same when it is passed over.
TEST_F(SubBlockTest, PassingOverAChainTakesItFromTheBuffer) {
    Bytes chain;
    for (int size : {255, 1, 17}) {
        chain.push_back(static_cast<uint8_t>(size));
        chain.insert(chain.end(), size, 7);
    }
    chain.push_back(0);
    Open(chain);
    ASSERT_EQ(ReadSubBlocks(&reader, nullptr, &length), FLT_OK);
    EXPECT_EQ(length, 273);
    EXPECT_EQ(files.arguments(StreamOp::Read), (std::vector<int32_t>{STREAM_BUFFER_BYTES}));
    EXPECT_EQ(files.count(StreamOp::Seek), 1);  // the first fill puts the stream where the reader stands
    EXPECT_EQ(NextByte(), 0xEE);
    EXPECT_EQ(files.count(StreamOp::Read), 1) << "the stream's end is known from the short fill";
}

struct BrokenChain {
    const char* name;
    Bytes chain;  // the stream ends with it
};

TEST_F(SubBlockTest, BrokenChainStoresNothing) {
    const BrokenChain cases[] = {
        {"no size byte", Bytes{}},
        {"cut after the third byte", Bytes{3, 'a', 'b', 'c'}},
        {"cut inside the second sub-block", Bytes{3, 'a', 'b', 'c', 2, 'd'}},
    };
    for (const BrokenChain& c : cases) {
        for (int32_t capacity : {2, int32_t{STREAM_BUFFER_BYTES}}) {
            SCOPED_TRACE(testing::Message() << c.name << ", buffer " << capacity);
            Open(c.chain, capacity, false);
            EXPECT_EQ(ReadSubBlocks(&reader, &data, &length), FLT_ERR_READ);
            Open(c.chain, capacity, false);
            EXPECT_EQ(ReadSubBlocks(&reader, nullptr, &length), FLT_ERR_READ);
            EXPECT_EQ(data, UNTOUCHED_DATA);
            EXPECT_EQ(length, UNTOUCHED_LENGTH);
            EXPECT_EQ(PixkernLiveBlocks(), startBlocks);
        }
    }
}

// The first sub-block is allocated, each later one grows the block.
TEST_F(SubBlockTest, FailedAllocationFreesWhatWasGathered) {
    for (int32_t failing = 1; failing <= 3; ++failing) {
        SCOPED_TRACE(failing);
        Open(Bytes{3, 'a', 'b', 'c', 2, 'd', 'e', 1, 'f', 0});
        PixkernFailAllocation(failing);
        EXPECT_EQ(ReadSubBlocks(&reader, &data, &length), FLT_ERR_NOMEM);
        EXPECT_EQ(data, UNTOUCHED_DATA);
        EXPECT_EQ(length, UNTOUCHED_LENGTH);
        EXPECT_EQ(PixkernLiveBlocks(), startBlocks);
    }
}

// Seeks and skips inside what is buffered cost no call; a skip a little
// past it reads on without a seek; a seek far off costs one seek.
TEST_F(SubBlockTest, ReaderCallsTheStreamOnlyForBytesItHasNot) {
    Bytes bytes(1000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
    Open(bytes, 100, false);
    uint8_t byte = 0;
    ASSERT_TRUE(ReaderSeek(&reader, 10));
    ASSERT_TRUE(ReadOneByte(&reader, &byte));
    EXPECT_EQ(byte, bytes[10]);
    ASSERT_TRUE(ReaderSeek(&reader, 95));
    ASSERT_TRUE(ReadOneByte(&reader, &byte));
    ASSERT_TRUE(ReaderSeek(&reader, 50));
    ASSERT_TRUE(ReadOneByte(&reader, &byte));
    EXPECT_EQ(byte, bytes[50]);
    EXPECT_EQ(files.count(StreamOp::Read) + files.count(StreamOp::Seek), 2) << "one seek, one read of 100";
    ASSERT_TRUE(ReaderSkip(&reader, 99));  // to 150: 40 bytes past the buffer
    ASSERT_TRUE(ReadOneByte(&reader, &byte));
    EXPECT_EQ(byte, bytes[150]);
    EXPECT_EQ(files.count(StreamOp::Seek), 1);
    ASSERT_TRUE(ReaderSeek(&reader, 900));
    uint8_t piece[150];
    EXPECT_FALSE(ReadBytes(&reader, piece, 150)) << "the stream ends after 100 of them";
    EXPECT_FALSE(reader.failed);
    EXPECT_EQ(files.count(StreamOp::Seek), 2);
    int32_t calls = static_cast<int32_t>(files.log().size());
    EXPECT_FALSE(ReadOneByte(&reader, &byte));
    EXPECT_EQ(static_cast<int32_t>(files.log().size()), calls) << "nothing is asked beyond the known end";
}

// A failed call fails every later read; a stream the reader never called is
// left where it stood, and a used one is put where the reader stands.
TEST_F(SubBlockTest, FailuresStickAndTheStreamIsLeftWhereTheReaderStands) {
    Open(Bytes(300, 1), 64, false);
    ASSERT_TRUE(ReaderSeek(&reader, 20));
    ASSERT_TRUE(ReaderLeaveStream(&reader));
    EXPECT_TRUE(files.log().empty()) << "an untouched stream is left alone";
    uint8_t byte = 0;
    ASSERT_TRUE(ReadOneByte(&reader, &byte));
    ASSERT_TRUE(ReaderLeaveStream(&reader));
    const StreamCall& leave = files.log().back();
    EXPECT_EQ(leave.op, StreamOp::Seek);
    EXPECT_EQ(leave.argument, 21);
    EXPECT_EQ(leave.origin, STREAM_ORIGIN_START);

    Open(Bytes(300, 1), 64, false);
    files.planFault(StreamFault{StreamOp::Read, false, 2, -1});
    uint8_t piece[100];
    EXPECT_FALSE(ReadBytes(&reader, piece, 100));
    EXPECT_TRUE(reader.failed);
    files.clearFaults();
    ASSERT_TRUE(ReaderSeek(&reader, 200));
    EXPECT_FALSE(ReadOneByte(&reader, &byte)) << "after a failure nothing more is read";
    EXPECT_EQ(files.count(StreamOp::Read), 2);
}

}  // namespace
