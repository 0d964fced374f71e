// The thread registry on its own: nodes named by address, one value per
// thread in a node, the destroy callback for every entry that goes.
#include <vector>

#include "frame/thread_registry.h"
#include "tests/frame/settings_fixture.h"

namespace {

std::vector<void*> destroyed;
void RecordDestroy(void* value) { destroyed.push_back(value); }

int first = 1, second = 2, third = 3;

class RegistryTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        destroyed.clear();
    }
};

TEST_F(RegistryTest, UnknownNodesAreRefused) {
    // An empty list, the -1 handle and an address that is no node.
    for (RegistryNodeHandle handle : {NO_REGISTRY_NODE, reinterpret_cast<RegistryNodeHandle>(&first)}) {
        EXPECT_EQ(RegistryGetValue(handle), nullptr);
        EXPECT_FALSE(RegistrySetValue(handle, &first));
        EXPECT_FALSE(RegistryDestroyNode(handle));
    }
    RegistryNodeHandle node = RegistryCreateNode(RecordDestroy);
    ASSERT_NE(node, NO_REGISTRY_NODE);
    RegistryNodeHandle stranger = reinterpret_cast<RegistryNodeHandle>(&second);
    EXPECT_EQ(RegistryGetValue(stranger), nullptr);
    EXPECT_FALSE(RegistrySetValue(stranger, &first));
    EXPECT_FALSE(RegistryDestroyNode(stranger));
    EXPECT_TRUE(RegistryDestroyNode(node));
    // A destroyed node is gone for every operation.
    EXPECT_FALSE(RegistrySetValue(node, &first));
    EXPECT_FALSE(RegistryDestroyNode(node));
    EXPECT_EQ(PixkernLiveBlocks(), startBlocks);
}

TEST_F(RegistryTest, EachThreadSeesItsOwnValue) {
    RegistryNodeHandle node = RegistryCreateNode(RecordDestroy);
    EXPECT_EQ(RegistryGetValue(node), nullptr);
    EXPECT_TRUE(RegistrySetValue(node, &first));
    void* seenElsewhere = &third;
    int32_t setElsewhere = 0;
    std::thread other([&] {
        seenElsewhere = RegistryGetValue(node);
        setElsewhere = RegistrySetValue(node, &second);
    });
    other.join();
    EXPECT_EQ(seenElsewhere, nullptr);
    EXPECT_EQ(setElsewhere, 1);
    EXPECT_EQ(RegistryGetValue(node), &first);
    EXPECT_EQ(RegistryEntryCount(node), 2);
    // Replacing a value keeps the entry and does not destroy the old value.
    EXPECT_TRUE(RegistrySetValue(node, &third));
    EXPECT_EQ(RegistryGetValue(node), &third);
    EXPECT_EQ(RegistryEntryCount(node), 2);
    EXPECT_TRUE(destroyed.empty());
    // Destroying the node destroys its entries newest first: they are kept at
    // the head of the list.
    EXPECT_TRUE(RegistryDestroyNode(node));
    EXPECT_EQ(destroyed, (std::vector<void*>{&second, &third}));
    EXPECT_EQ(PixkernLiveBlocks(), startBlocks);
}

TEST_F(RegistryTest, FailedAllocationsAreReported) {
    PixkernFailAllocation(1);
    EXPECT_EQ(RegistryCreateNode(RecordDestroy), NO_REGISTRY_NODE);
    EXPECT_EQ(RegistryNodeCount(), 0);
    RegistryNodeHandle node = RegistryCreateNode(RecordDestroy);
    PixkernFailAllocation(1);
    EXPECT_FALSE(RegistrySetValue(node, &first));
    EXPECT_EQ(RegistryEntryCount(node), 0);
    EXPECT_EQ(RegistryGetValue(node), nullptr);
    RegistryDestroyNode(node);
}

TEST_F(RegistryTest, ReleaseOfOneThreadTakesOnlyItsEntries) {
    RegistryNodeHandle shared = RegistryCreateNode(RecordDestroy);
    RegistryNodeHandle mine = RegistryCreateNode(RecordDestroy);
    RegistrySetValue(shared, &first);
    RegistrySetValue(mine, &third);
    std::thread other([&] { RegistrySetValue(shared, &second); });
    other.join();
    RegistryRelease(RELEASE_CALLING_THREAD);
    // The node left without entries is freed; the other thread's entry stays.
    EXPECT_EQ(destroyed.size(), 2u);
    EXPECT_EQ(RegistryNodeCount(), 1);
    EXPECT_EQ(RegistryGetValue(mine), nullptr);
    EXPECT_EQ(RegistryEntryCount(shared), 1);
    EXPECT_EQ(RegistryGetValue(shared), nullptr);

    RegistryRelease(RELEASE_ALL_THREADS);
    EXPECT_EQ(destroyed.back(), &second);
    EXPECT_EQ(RegistryNodeCount(), 0);
    EXPECT_EQ(PixkernLiveBlocks(), startBlocks);
}

TEST_F(RegistryTest, ReleaseOfAllThreadsTakesEveryNode) {
    RegistryNodeHandle withCallback = RegistryCreateNode(RecordDestroy);
    RegistryNodeHandle withoutCallback = RegistryCreateNode(nullptr);
    RegistrySetValue(withCallback, &first);
    RegistrySetValue(withoutCallback, &second);
    std::thread other([&] { RegistrySetValue(withCallback, &third); });
    other.join();
    RegistryRelease(RELEASE_ALL_THREADS);
    EXPECT_EQ(destroyed, (std::vector<void*>{&third, &first}));
    EXPECT_EQ(RegistryNodeCount(), 0);
    EXPECT_EQ(PixkernLiveBlocks(), startBlocks);
    RegistryRelease(RELEASE_ALL_THREADS);  // an empty list: nothing to do
    RegistryRelease(RELEASE_CALLING_THREAD);
    EXPECT_EQ(destroyed.size(), 2u);
}

}  // namespace
