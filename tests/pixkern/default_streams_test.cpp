// The kernel's default stream callbacks on real files: the open modes, binary
// bytes on every system, files that stay writable, and the cut at a
// zero-length write.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/pixkern/pixkern_control.h"
#include "tests/support/temp_files.h"

namespace {

// Works on one path in a temporary directory. Put and Contents reach the file without the
// callbacks, so what a callback did is checked independently of the others.
class DefaultStreamsTest : public testing::Test {
protected:
    void Put(const Bytes& bytes) { WriteFileBytes(name, bytes); }
    Bytes Contents() {
        // Binary mode keeps the system from translating line ends, which could hide a change made
        // by the callbacks.
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    TempDirectory directory;
    // Members are initialised in the order declared: the directory must exist before name is
    // formed from it, and path is made from name.
    std::string name = directory.path("file");
    std::filesystem::path path{name};
};

TEST_F(DefaultStreamsTest, ReadOnlyModeReadsAndRefusesWrites) {
    Put(Bytes{'G', 'I', 'F'});
    int32_t handle = DefaultOpen(name.c_str(), STREAM_MODE_READ, STREAM_PERMIT_READ, 0);
    ASSERT_GE(handle, 0);
    uint8_t bytes[4] = {};
    // The buffer asks for one byte more than the file has.
    EXPECT_EQ(DefaultRead(handle, bytes, 4, 0), 3) << "a short count at the end";
    EXPECT_EQ(DefaultWrite(handle, "x", 1, 0), -1);
    EXPECT_EQ(DefaultClose(handle, 0), 1);
    EXPECT_EQ(Contents(), (Bytes{'G', 'I', 'F'}));
}

TEST_F(DefaultStreamsTest, ReadWriteModeNeedsAnExistingFile) {
    // No file has been put yet. Both opens must fail and, as the check below shows, must not
    // create one as a side effect.
    EXPECT_EQ(DefaultOpen(name.c_str(), STREAM_MODE_READ_WRITE, STREAM_PERMIT_WRITE, 0), -1);
    EXPECT_EQ(DefaultOpen(name.c_str(), STREAM_MODE_READ, STREAM_PERMIT_READ, 0), -1);
    EXPECT_FALSE(std::filesystem::exists(path));
    Put(Bytes{1, 2, 3, 4});
    int32_t handle = DefaultOpen(name.c_str(), STREAM_MODE_READ_WRITE, STREAM_PERMIT_WRITE, 0);
    ASSERT_GE(handle, 0);
    // The write at 1 replaces the 2 and moves the position to 2. One byte back from the end of
    // four is 3, which shows that the write did not lengthen the file.
    EXPECT_EQ(DefaultSeek(handle, 1, STREAM_ORIGIN_START, 0), 1);
    EXPECT_EQ(DefaultWrite(handle, "\x09", 1, 0), 1);
    EXPECT_EQ(DefaultSeek(handle, 0, STREAM_ORIGIN_CURRENT, 0), 2);
    EXPECT_EQ(DefaultSeek(handle, -1, STREAM_ORIGIN_END, 0), 3);
    DefaultClose(handle, 0);
    EXPECT_EQ(Contents(), (Bytes{1, 9, 3, 4}));
}

// The mode carries no truncation bit: creating over a longer file keeps its
// bytes, and only the truncation flag empties it.
TEST_F(DefaultStreamsTest, CreateModeMakesTheFileAndKeepsAnOldOne) {
    int32_t handle = DefaultOpen(name.c_str(), STREAM_MODE_READ_WRITE | STREAM_MODE_CREATE, STREAM_PERMIT_READ, 0);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(DefaultWrite(handle, "abcdef", 6, 0), 6);
    DefaultClose(handle, 0);
    handle = DefaultOpen(name.c_str(), STREAM_MODE_READ_WRITE | STREAM_MODE_CREATE, STREAM_PERMIT_READ, 0);
    ASSERT_GE(handle, 0);
    // Two bytes over the start of six leave the last four in place, giving XYcdef.
    EXPECT_EQ(DefaultWrite(handle, "XY", 2, 0), 2);
    DefaultClose(handle, 0);
    EXPECT_EQ(Contents(), (Bytes{'X', 'Y', 'c', 'd', 'e', 'f'}));
    const int32_t TRUNCATE = 0x200;
    // Nothing is written through this handle, so the empty file is the work of the open alone.
    handle = DefaultOpen(name.c_str(), STREAM_MODE_READ_WRITE | STREAM_MODE_CREATE | TRUNCATE, STREAM_PERMIT_READ, 0);
    ASSERT_GE(handle, 0);
    DefaultClose(handle, 0);
    EXPECT_TRUE(Contents().empty());
}

// A file made with the read permission alone is still the owner's to change.
TEST_F(DefaultStreamsTest, CreatedFileStaysWritable) {
    // The creating handle may write whatever permissions the new file gets. Only the permission
    // bits and a second open for writing show whether the file itself stayed writable.
    int32_t handle = DefaultOpen(name.c_str(), STREAM_MODE_READ_WRITE | STREAM_MODE_CREATE, STREAM_PERMIT_READ, 0);
    ASSERT_GE(handle, 0);
    DefaultWrite(handle, "GIF", 3, 0);
    DefaultClose(handle, 0);
    std::filesystem::perms perms = std::filesystem::status(path).permissions();
    EXPECT_NE(perms & std::filesystem::perms::owner_read, std::filesystem::perms::none);
    EXPECT_NE(perms & std::filesystem::perms::owner_write, std::filesystem::perms::none);
    handle = DefaultOpen(name.c_str(), STREAM_MODE_READ_WRITE, STREAM_PERMIT_WRITE, 0);
    ASSERT_GE(handle, 0) << "a later change can open it";
    // The end is at 3, so the next write appends instead of replacing the first byte.
    EXPECT_EQ(DefaultSeek(handle, 0, STREAM_ORIGIN_END, 0), 3);
    EXPECT_EQ(DefaultWrite(handle, ";", 1, 0), 1);
    DefaultClose(handle, 0);
    EXPECT_EQ(Contents(), (Bytes{'G', 'I', 'F', ';'}));
}

// Line ends and the end-of-file character pass through unchanged.
TEST_F(DefaultStreamsTest, BytesPassUnchanged) {
    // In text mode on Windows, writing 0x0A would put 0x0D in front of it, and 0x1A could end a
    // read early. The lone 0x0A, the pair and the 0x1A in the middle each reveal such a
    // translation.
    const Bytes bytes = {0x0A, 0x1A, 0x0D, 0x0A, 0x00, 0x1A, 0x41};
    int32_t handle = DefaultOpen(name.c_str(), STREAM_MODE_READ_WRITE | STREAM_MODE_CREATE, STREAM_PERMIT_READ, 0);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(DefaultWrite(handle, bytes.data(), 7, 0), 7);
    DefaultClose(handle, 0);
    EXPECT_EQ(Contents(), bytes);
    handle = DefaultOpen(name.c_str(), STREAM_MODE_READ, STREAM_PERMIT_READ, 0);
    // The data holds no 0xFF, so a byte the read left alone cannot pass for a correct one.
    Bytes back(7, 0xFF);
    EXPECT_EQ(DefaultRead(handle, back.data(), 7, 0), 7);
    EXPECT_EQ(back, bytes);
    DefaultClose(handle, 0);
}

TEST_F(DefaultStreamsTest, ZeroLengthWriteCutsTheFile) {
    Put(Bytes{1, 2, 3, 4, 5, 6, 7, 8});
    int32_t handle = DefaultOpen(name.c_str(), STREAM_MODE_READ_WRITE, STREAM_PERMIT_WRITE, 0);
    ASSERT_GE(handle, 0);
    // The cut falls at the current position, not at the start or end: bytes 0 to 2 stay and the
    // five after them go. With a length of zero, the null buffer is not a failure.
    DefaultSeek(handle, 3, STREAM_ORIGIN_START, 0);
    EXPECT_EQ(DefaultWrite(handle, nullptr, 0, 0), 0);
    // The handle sees the new length before it is closed.
    EXPECT_EQ(DefaultSeek(handle, 0, STREAM_ORIGIN_END, 0), 3);
    DefaultClose(handle, 0);
    EXPECT_EQ(Contents(), (Bytes{1, 2, 3}));
}

TEST_F(DefaultStreamsTest, CallsAreCounted) {
    // The counters outlast a single test, so counts from earlier ones have to be cleared first.
    PixkernResetCallCounts();
    Put(Bytes{1});
    int32_t handle = DefaultOpen(name.c_str(), STREAM_MODE_READ, STREAM_PERMIT_READ, 0);
    uint8_t byte = 0;
    DefaultRead(handle, &byte, 1, 0);
    DefaultSeek(handle, 0, STREAM_ORIGIN_START, 0);
    DefaultSeek(handle, 0, STREAM_ORIGIN_START, 0);
    DefaultClose(handle, 0);
    // Calls are counted whether or not they can open a file, so a null name brings the count to
    // two opens against one close.
    DefaultOpen(nullptr, STREAM_MODE_READ, STREAM_PERMIT_READ, 0);
    PixkernCallCounts counts{};
    PixkernGetCallCounts(&counts);
    EXPECT_EQ(counts.defaultOpen, 2);
    EXPECT_EQ(counts.defaultRead, 1);
    // Put wrote the file without going through DefaultWrite, so it is not counted.
    EXPECT_EQ(counts.defaultWrite, 0);
    EXPECT_EQ(counts.defaultSeek, 2);
    EXPECT_EQ(counts.defaultClose, 1);
}

}  // namespace
