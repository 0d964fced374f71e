#include "gifread/tail_move.h"

#include "tests/page_moves/stream_fixture.h"

namespace {

Bytes Numbered(size_t size) {
    Bytes bytes(size);
    // The factor 7 alone would repeat every 256 bytes. The slow term i / 251 shifts each
    // repetition, so a piece copied from the wrong place shows: offsets 0, 256 and 1024 hold 0, 1
    // and 4.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return bytes;
}

// What the file holds after a move, by the rule: bytes before the lower
// offset untouched, the tail from the target on; a gap opened keeps what
// stood there before.
Bytes Moved(const Bytes& bytes, size_t source, size_t target) {
    // The tail is copied out first because its old and new places may overlap. The resize then
    // covers both directions: of 500 bytes, 100 to 60 leaves 460 and 60 to 100 gives 540.
    Bytes tail(bytes.begin() + source, bytes.end());
    Bytes out = bytes;
    out.resize(target + tail.size(), 0);
    std::copy(tail.begin(), tail.end(), out.begin() + target);
    return out;
}

class TailMove : public StreamTest {
protected:
    int32_t Move(const Bytes& bytes, int32_t source, int32_t target) {
        int32_t stream = OpenFile("f", bytes);
        Bytes buffer(static_cast<size_t>(capacity));
        int32_t result = MoveTail(stream, source, target, buffer.data(), capacity);
        StreamClose(stream);
        return result;
    }
    int32_t capacity = 1024;  // of the buffer the bytes move through
};

}  // namespace

TEST_F(TailMove, ClosesAGapAndCutsAtTheNewEnd) {
    Bytes bytes = Numbered(500);
    EXPECT_EQ(Move(bytes, 100, 60), FLT_OK);
    EXPECT_EQ(files.get("f"), Moved(bytes, 100, 60));
    EXPECT_EQ(files.get("f").size(), 460u);
    // The short read is the end once the stream's end says so.
    std::vector<std::string> expected = {"seek 100/0=100",   "read 1024=400", "seek 0/2=500", "seek 60/0=60",
                                         "write 400@60=400", "write 0@460=0", "close"};
    EXPECT_EQ(Calls(), expected);
}

TEST_F(TailMove, OpensAGapFromTheTopDown) {
    Bytes bytes = Numbered(500);
    EXPECT_EQ(Move(bytes, 60, 100), FLT_OK);
    EXPECT_EQ(files.get("f"), Moved(bytes, 60, 100));
    EXPECT_EQ(files.get("f").size(), 540u);
    // Bytes 60 to 99 keep their old values; the caller is expected to fill the gap.
    EXPECT_TRUE(std::equal(bytes.begin() + 60, bytes.begin() + 100, files.get("f").begin() + 60));
    // The file grows by the 40 bytes of the gap before anything is moved. Copying must start at
    // the end, since writing upwards from 100 would overwrite tail bytes not yet read. No cut
    // follows, as the file got longer.
    std::vector<std::string> expected = {"seek 0/2=500", "write 40@500=40", "seek 0/2=540",      "seek 60/0=60",
                                         "read 440=440", "seek 100/0=100",  "write 440@100=440", "close"};
    EXPECT_EQ(Calls(), expected);
}

TEST_F(TailMove, MovesTailsOfManyPiecesBothWays) {
    Bytes bytes = Numbered(5000);
    struct Case {
        int32_t source, target;
    } cases[] = {{1100, 10},   {10, 1100},   {5000 - 2048, 13}, {13, 5000 - 2048}, {3000, 2999},
                 {2999, 3000}, {4000, 4000}, {5000, 4000},      {1, 4999}};
    for (int32_t bufferBytes : {1024, 4096, 32768}) {
        capacity = bufferBytes;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.source << " to " << c.target << ", buffer " << bufferBytes);
            EXPECT_EQ(Move(bytes, c.source, c.target), FLT_OK);
            EXPECT_EQ(files.get("f"), Moved(bytes, c.source, c.target));
        }
    }
}

TEST_F(TailMove, StaleBytesStayWhenTheStreamDoesNotCut) {
    files.cutAtZeroWrite = false;
    Bytes bytes = Numbered(500);
    EXPECT_EQ(Move(bytes, 100, 60), FLT_OK);
    Bytes expected = Moved(bytes, 100, 60);
    // The moved data ends at 460, and without a cut the old bytes 460 to 499 remain behind it.
    expected.insert(expected.end(), bytes.begin() + 460, bytes.end());
    EXPECT_EQ(files.get("f"), expected);
}

// Every read, write and seek failing in turn, outright or short: the move
// reports it, and writes nothing after it, not even the cut. Only the cut
// itself is not examined; a short read while closing a gap is its end only
// where the stream ends, which the seek to the end confirms.
TEST_F(TailMove, AFailureIsReportedAndEndsAllWriting) {
    Bytes bytes = Numbered(3000);
    struct Direction {
        int32_t source, target;
    } directions[] = {{1500, 100}, {100, 1500}};
    const StreamOp ops[] = {StreamOp::Read, StreamOp::Write, StreamOp::Seek};
    const int32_t faultResults[] = {-1, 0, 5};
    for (const Direction& d : directions) {
        for (StreamOp op : ops) {
            for (int32_t faultResult : faultResults) {
                for (int32_t nth = 1;; ++nth) {
                    files.clearFaults();
                    files.planFault(StreamFault{op, false, nth, faultResult});
                    int32_t result = Move(bytes, d.source, d.target);
                    std::vector<StreamCall> log = files.log();
                    auto failed = log.begin();
                    for (int32_t seen = 0; failed != log.end(); ++failed) {
                        if (failed->op == op && ++seen == nth) break;
                    }
                    if (failed == log.end()) break;  // every call of that kind has failed once
                    std::string what = std::to_string(d.source) + " to " + std::to_string(d.target) + ", call " +
                                       std::to_string(static_cast<int>(op)) + " #" + std::to_string(nth) +
                                       " gives " + std::to_string(faultResult);
                    bool theCut = op == StreamOp::Write && failed->argument == 0;
                    if (theCut) {
                        EXPECT_EQ(result, FLT_OK) << what;
                        continue;
                    }
                    bool confirmsTheEnd = op == StreamOp::Seek && failed->origin == STREAM_ORIGIN_END &&
                                          d.source > d.target && faultResult >= 0;
                    int32_t expected = op == StreamOp::Read || confirmsTheEnd ? FLT_ERR_READ : FLT_ERR_WRITE;
                    EXPECT_EQ(result, expected) << what;
                    bool writesAfter = std::any_of(
                        failed + 1, log.end(), [](const StreamCall& call) { return call.op == StreamOp::Write; });
                    EXPECT_FALSE(writesAfter) << what;
                }
            }
        }
    }
    files.clearFaults();
}
