// The calling thread's own settings record: its creation with the defaults,
// what an install copies and keeps, creation failing at every allocation, and
// the fallback record that has no callbacks.
#include <cstring>
#include <vector>

#include "frame/stream_io.h"
#include "tests/frame/settings_fixture.h"

namespace {

// The first test plants this word as the kernel's state and expects it back in the new record's
// kernelState, which shows that creation stores what the kernel reported.
const uint32_t QUERIED_STATE = 0x600DF00D;

// A caller's record in which every byte differs from the defaults.
ThreadSettings PatternRecord(uint8_t seed) {
    ThreadSettings record;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(&record);
    // The step of 7 is odd, so a byte value returns only after 256 positions: seed 0x31 gives
    // 0x31, 0x38, 0x3F at offsets 0, 1, 2. A copy shifted by a few bytes therefore cannot pass as
    // a correct one.
    for (size_t i = 0; i < sizeof record; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
    return record;
}

// The range runs from the byte offset from up to, but not including, to. The tests pass these
// offsets as plain numbers, so a field added to or resized in ThreadSettings moves them.
bool SameBytes(const void* a, const void* b, size_t from, size_t to) {
    return std::memcmp(static_cast<const uint8_t*>(a) + from, static_cast<const uint8_t*>(b) + from, to - from) == 0;
}

bool AllZero(const void* record, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
        if (static_cast<const uint8_t*>(record)[i] != 0) return false;
    }
    return true;
}

using ThreadSettingsTest = SettingsTest;

TEST_F(ThreadSettingsTest, FirstRecordStartsTheKernelAndHoldsTheDefaults) {
    // The state has to be set before the first CurrentThreadSettings call, because creating the
    // record is what queries it.
    PixkernSetQueryState(QUERIED_STATE);
    const ThreadSettings* own = CurrentThreadSettings();
    // A failed creation shows only as the shared fallback record, so the test stops here rather
    // than compare that record's zero fields.
    ASSERT_NE(own, FallbackSettings());
    EXPECT_EQ(LiveRecordCount(), 1);
    EXPECT_NE(SettingsNode(), NO_REGISTRY_NODE);
    EXPECT_EQ(Counts().startup, 1);
    EXPECT_EQ(Counts().queryState, 1);

    EXPECT_EQ(own->hostWord, 0u);
    EXPECT_EQ(own->ioOpen, DefaultOpen);
    EXPECT_EQ(own->ioRead, DefaultRead);
    EXPECT_EQ(own->ioWrite, DefaultWrite);
    EXPECT_EQ(own->ioSeek, DefaultSeek);
    EXPECT_EQ(own->ioClose, DefaultClose);
    // One host word and five callbacks of four bytes each end at 24; five user-data words then
    // reach 44, where copiedSetting1 begins.
    EXPECT_TRUE(AllZero(own, 24, 44)) << "user data words";
    EXPECT_EQ(own->copiedSetting1, 7);
    EXPECT_EQ(own->copiedSetting2, 150);
    EXPECT_EQ(own->copiedSetting3, 150);
    EXPECT_EQ(own->copiedSetting4, 1);
    EXPECT_EQ(own->hostSetting1, 0x7FFFFFFF);
    EXPECT_EQ(own->hostSetting2, 0);
    EXPECT_EQ(own->hostSetting3, 0);
    EXPECT_EQ(own->hostSetting4, -100);
    EXPECT_EQ(own->hostSetting5, 1);
    // The search is bounded by the array, so a path without a terminator gives the full size and
    // fails the check below instead of reading past the field.
    size_t pathLength = strnlen(own->tempPath, sizeof own->tempPath);
    // With an empty path, pathLength - 1 would wrap around, so this must end the test before the
    // last character is read.
    ASSERT_GT(pathLength, 0u);
    ASSERT_LT(pathLength, sizeof own->tempPath);
    char last = own->tempPath[pathLength - 1];
    EXPECT_TRUE(last == '/' || last == '\\') << own->tempPath;
    EXPECT_TRUE(AllZero(own, 340, 388)) << "hot-key fields and untouched words";
    EXPECT_EQ(own->kernelState, QUERIED_STATE);

    // A second thread's record needs no second start-up.
    OnNewThread([] { CurrentThreadSettings(); });
    EXPECT_EQ(Counts().startup, 1);
    // The state is queried once for each record created, unlike start-up.
    EXPECT_EQ(Counts().queryState, 2);
}

TEST_F(ThreadSettingsTest, InstallCopiesCallbacksAndCopiedSettingsOnly) {
    // A copy by value, because the install changes the record in place and the kept ranges are
    // compared with what they held before.
    ThreadSettings created = *CurrentThreadSettings();
    ThreadSettings caller = PatternRecord(0x31);
    ASSERT_TRUE(InstallSettings(&caller));
    const ThreadSettings* own = CurrentThreadSettings();
    EXPECT_TRUE(SameBytes(own, &caller, 4, 60)) << "ioOpen to copiedSetting4 follow the caller";
    EXPECT_TRUE(SameBytes(own, &created, 0, 4));
    EXPECT_TRUE(SameBytes(own, &created, 60, sizeof created)) << "host settings, tempPath, kernelState kept";
    EXPECT_EQ(Counts().applyState, 1);
    // The caller's kernelState reaches the kernel although the record keeps its own, which the
    // byte comparison up to the end of the record has just shown.
    EXPECT_EQ(Counts().lastAppliedState, caller.kernelState);

    // A later change of the caller's record waits for the next install.
    caller.readUserData = 0xCAFE;
    caller.kernelState = 0x1234;
    EXPECT_NE(own->readUserData, 0xCAFEu);
    ASSERT_TRUE(InstallSettings(&caller));
    // The pointer taken before this install reads the new value, so a repeated install writes into
    // the same record.
    EXPECT_EQ(own->readUserData, 0xCAFEu);
    EXPECT_EQ(Counts().applyState, 2);
    EXPECT_EQ(Counts().lastAppliedState, 0x1234u);
    EXPECT_EQ(LiveRecordCount(), 1);
}

TEST_F(ThreadSettingsTest, FirstInstallCreatesTheRecordThenCopies) {
    ThreadSettings caller = PatternRecord(0x52);
    ASSERT_TRUE(InstallSettings(&caller));
    EXPECT_EQ(LiveRecordCount(), 1);
    EXPECT_EQ(Counts().startup, 1);
    EXPECT_EQ(Counts().applyState, 1);
    EXPECT_TRUE(SameBytes(CurrentThreadSettings(), &caller, 4, 60));
}

TEST_F(ThreadSettingsTest, InstallingTheThreadsOwnRecordDoesNothing) {
    ThreadSettings* own = CurrentThreadSettings();
    ThreadSettings before = *own;
    ASSERT_TRUE(InstallSettings(own));
    // The byte comparison alone could not prove this, since copying a record onto itself changes
    // nothing; the count shows that the kernel step was skipped too.
    EXPECT_EQ(Counts().applyState, 0);
    EXPECT_TRUE(SameBytes(own, &before, 0, sizeof before));
}

TEST_F(ThreadSettingsTest, InstallingNullCreatesNothing) {
    // Null counts as success, and the start-up count of 0 shows that no creation was even
    // attempted.
    EXPECT_TRUE(InstallSettings(nullptr));
    EXPECT_EQ(LiveRecordCount(), 0);
    EXPECT_EQ(SettingsNode(), NO_REGISTRY_NODE);
    EXPECT_EQ(Counts().startup, 0);
    EXPECT_EQ(Counts().applyState, 0);
}

// Creation allocates the node (when there is none), the record and the
// registry entry; failing any of them leaves no record, entry or count, and
// removes a node only when this very creation made it.
TEST_F(ThreadSettingsTest, FailedCreationLeavesNothingBehind) {
    // A failed round leaves no node, so every round starts from nothing and needs the same three
    // allocations, each time with a later one failing.
    for (int32_t failing = 1; failing <= 3; ++failing) {
        SCOPED_TRACE(failing);
        PixkernFailAllocation(failing);
        EXPECT_FALSE(CreateThreadSettings());
        EXPECT_EQ(LiveRecordCount(), 0);
        EXPECT_EQ(SettingsNode(), NO_REGISTRY_NODE);
        EXPECT_EQ(RegistryNodeCount(), 0);
        EXPECT_EQ(PixkernLiveBlocks(), startBlocks);
        // Start-up stays done and is repeated by the next attempt.
        EXPECT_EQ(Counts().startup, failing);
    }
    // The planned fourth allocation is never reached. The count of 3 proves that the rounds above
    // covered every allocation a creation makes.
    PixkernFailAllocation(4);
    EXPECT_TRUE(CreateThreadSettings());
    EXPECT_EQ(PixkernAllocationCount(), 3);
    EXPECT_EQ(LiveRecordCount(), 1);
}

TEST_F(ThreadSettingsTest, FailedCreationKeepsANodeThatOthersUse) {
    // This record keeps the node alive, so a creation on another thread needs only its record and
    // its entry: two allocations, hence two rounds.
    ASSERT_TRUE(CreateThreadSettings());
    RegistryNodeHandle node = SettingsNode();
    int32_t blocks = PixkernLiveBlocks();
    for (int32_t failing = 1; failing <= 2; ++failing) {
        SCOPED_TRACE(failing);
        // Both start values differ from the expected results, so a body that did not run cannot
        // pass.
        int32_t created = -1;
        bool installed = true;
        OnNewThread([&] {
            PixkernFailAllocation(failing);
            created = CreateThreadSettings();
            // The failed creation used up the plan, so it is set again for the creation that
            // InstallSettings tries.
            PixkernFailAllocation(failing);
            ThreadSettings caller = PatternRecord(1);
            installed = InstallSettings(&caller);
        });
        EXPECT_EQ(created, 0);
        EXPECT_FALSE(installed);
        EXPECT_EQ(SettingsNode(), node);
        EXPECT_EQ(RegistryEntryCount(node), 1);
        EXPECT_EQ(LiveRecordCount(), 1);
        EXPECT_EQ(PixkernLiveBlocks(), blocks);
        EXPECT_EQ(CurrentThreadSettings()->ioRead, DefaultRead) << "the other thread's record is intact";
    }
}

TEST_F(ThreadSettingsTest, KernelStartsAgainAfterTheLastRecordWent) {
    CurrentThreadSettings();
    // The node goes together with its last entry, so the next call has to build everything anew,
    // start-up included.
    ReleaseThreadSettings(RELEASE_CALLING_THREAD);
    EXPECT_EQ(LiveRecordCount(), 0);
    EXPECT_EQ(SettingsNode(), NO_REGISTRY_NODE);
    EXPECT_EQ(RegistryNodeCount(), 0);
    CurrentThreadSettings();
    EXPECT_EQ(Counts().startup, 2);
    EXPECT_EQ(LiveRecordCount(), 1);
}

// With no record to be had, the stream operations call nothing and report a
// failed open or seek, no bytes, and a close that did nothing.
TEST_F(ThreadSettingsTest, FallbackRecordCallsNoCallback) {
    uint8_t buffer[4] = {};
    struct Case {
        const char* operation;
        std::function<int32_t()> call;
        int32_t expected;
    };
    // Handle 3 was never opened, which does not matter here: the fallback record has no callback
    // that could receive it.
    const std::vector<Case> cases = {
        {"open", [] { return StreamOpen("page.gif", STREAM_MODE_READ, STREAM_PERMIT_READ); }, -1},
        {"read", [&] { return StreamRead(3, buffer, 4); }, 0},
        {"write", [&] { return StreamWrite(3, buffer, 4); }, 0},
        {"seek", [] { return StreamSeek(3, 0, STREAM_ORIGIN_CURRENT); }, -1},
        {"close", [] { return StreamClose(3); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        PixkernFailAllocation(1);  // every call tries to create the record anew
        EXPECT_EQ(c.call(), c.expected);
        EXPECT_EQ(LiveRecordCount(), 0);
    }
    PixkernFailAllocation(1);
    EXPECT_EQ(CurrentThreadSettings(), FallbackSettings());
    // All bytes zero means that the callback pointers are null as well, so an operation has to
    // test its pointer before calling it.
    EXPECT_TRUE(AllZero(FallbackSettings(), 0, sizeof(ThreadSettings)));
    // A sum of 0 shows that no operation turned to the default callbacks when the record had none.
    PixkernCallCounts counts = Counts();
    EXPECT_EQ(counts.defaultOpen + counts.defaultRead + counts.defaultWrite + counts.defaultSeek +
                  counts.defaultClose,
              0);
}

}  // namespace
