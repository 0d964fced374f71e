#include "frame/thread_registry.h"

#include "frame/kernel_library.h"
#include "frame/spin_lock.h"
#include "platform/platform.h"

static_assert(sizeof(RegistryNode) <= REGISTRY_BLOCK_SIZE);
static_assert(sizeof(ThreadEntry) <= REGISTRY_BLOCK_SIZE);

namespace {

SpinLock registryLock = {0};
RegistryNode* nodeList = nullptr;

// Moved on, under registryLock, whenever a thread loses its value: an entry
// destroyed or its value replaced. Read without the lock. Valgrind's thread
// checker does not take the locked increment for a plain store, so the word
// needs no annotation for it.
volatile int32_t registryGeneration = 0;

void AdvanceGeneration() { PlatformAtomicIncrement(&registryGeneration); }

// A handle is valid only when it is found by walking the node list.
RegistryNode* FindNode(RegistryNodeHandle handle) {
    for (RegistryNode* node = nodeList; node != nullptr; node = node->next) {
        if (reinterpret_cast<RegistryNodeHandle>(node) == handle) return node;
    }
    return nullptr;
}

ThreadEntry* FindEntry(RegistryNode* node, uint32_t threadId) {
    for (ThreadEntry* entry = node->entries; entry != nullptr; entry = entry->next) {
        if (entry->threadId == threadId) return entry;
    }
    return nullptr;
}

void UnlinkNode(RegistryNode* node) {
    if (node->previous != nullptr) node->previous->next = node->next;
    else nodeList = node->next;
    if (node->next != nullptr) node->next->previous = node->previous;
}

void UnlinkEntry(RegistryNode* node, ThreadEntry* entry) {
    if (entry->previous != nullptr) entry->previous->next = entry->next;
    else node->entries = entry->next;
    if (entry->next != nullptr) entry->next->previous = entry->previous;
}

void DestroyEntry(RegistryNode* node, ThreadEntry* entry) {
    AdvanceGeneration();
    if (node->destroy != nullptr) node->destroy(entry->value);
    KernFree(entry);
}

}  // namespace

RegistryNodeHandle RegistryCreateNode(RegistryDestroyCallback destroy) {
    AcquireSpinLock(&registryLock);
    RegistryNode* node = static_cast<RegistryNode*>(KernCalloc(REGISTRY_BLOCK_SIZE, 1));
    if (node == nullptr) {
        ReleaseSpinLock(&registryLock);
        return NO_REGISTRY_NODE;
    }
    node->destroy = destroy;
    node->next = nodeList;
    if (nodeList != nullptr) nodeList->previous = node;
    nodeList = node;
    ReleaseSpinLock(&registryLock);
    return reinterpret_cast<RegistryNodeHandle>(node);
}

bool RegistryDestroyNode(RegistryNodeHandle handle) {
    AcquireSpinLock(&registryLock);
    RegistryNode* node = FindNode(handle);
    if (node == nullptr) {
        ReleaseSpinLock(&registryLock);
        return false;
    }
    UnlinkNode(node);
    ThreadEntry* entry = node->entries;
    while (entry != nullptr) {
        ThreadEntry* next = entry->next;
        DestroyEntry(node, entry);
        entry = next;
    }
    KernFree(node);
    ReleaseSpinLock(&registryLock);
    return true;
}

bool RegistrySetValue(RegistryNodeHandle handle, void* value) {
    AcquireSpinLock(&registryLock);
    RegistryNode* node = FindNode(handle);
    if (node == nullptr) {
        ReleaseSpinLock(&registryLock);
        return false;
    }
    uint32_t threadId = PlatformCurrentThreadId();
    ThreadEntry* entry = FindEntry(node, threadId);
    if (entry == nullptr) {
        entry = static_cast<ThreadEntry*>(KernCalloc(REGISTRY_BLOCK_SIZE, 1));
        if (entry == nullptr) {
            ReleaseSpinLock(&registryLock);
            return false;
        }
        entry->threadId = threadId;
        entry->next = node->entries;
        if (node->entries != nullptr) node->entries->previous = entry;
        node->entries = entry;
    } else {
        AdvanceGeneration();
    }
    entry->value = value;
    ReleaseSpinLock(&registryLock);
    return true;
}

void* RegistryGetValue(RegistryNodeHandle handle) {
    AcquireSpinLock(&registryLock);
    void* value = nullptr;
    RegistryNode* node = FindNode(handle);
    if (node != nullptr) {
        ThreadEntry* entry = FindEntry(node, PlatformCurrentThreadId());
        if (entry != nullptr) value = entry->value;
    }
    ReleaseSpinLock(&registryLock);
    return value;
}

void RegistryRelease(RegistryReleaseScope scope) {
    AcquireSpinLock(&registryLock);
    if (scope == RELEASE_ALL_THREADS) {
        while (nodeList != nullptr) {
            RegistryNode* node = nodeList;
            ThreadEntry* entry = node->entries;
            while (entry != nullptr) {
                ThreadEntry* next = entry->next;
                DestroyEntry(node, entry);
                entry = next;
            }
            nodeList = node->next;
            if (nodeList != nullptr) nodeList->previous = nullptr;
            KernFree(node);
        }
    } else {
        uint32_t threadId = PlatformCurrentThreadId();
        RegistryNode* node = nodeList;
        while (node != nullptr) {
            RegistryNode* nextNode = node->next;
            ThreadEntry* entry = node->entries;
            while (entry != nullptr) {
                ThreadEntry* next = entry->next;
                if (entry->threadId == threadId) {
                    UnlinkEntry(node, entry);
                    DestroyEntry(node, entry);
                }
                entry = next;
            }
            if (node->entries == nullptr) {
                UnlinkNode(node);
                KernFree(node);
            }
            node = nextNode;
        }
    }
    ReleaseSpinLock(&registryLock);
}

bool RegistryHoldsCallingThread() {
    AcquireSpinLock(&registryLock);
    uint32_t threadId = PlatformCurrentThreadId();
    bool holds = false;
    for (RegistryNode* node = nodeList; node != nullptr && !holds; node = node->next) {
        holds = FindEntry(node, threadId) != nullptr;
    }
    ReleaseSpinLock(&registryLock);
    return holds;
}

uint32_t RegistryGeneration() {
    return static_cast<uint32_t>(__atomic_load_n(&registryGeneration, __ATOMIC_ACQUIRE));
}

int32_t RegistryNodeCount() {
    AcquireSpinLock(&registryLock);
    int32_t count = 0;
    for (RegistryNode* node = nodeList; node != nullptr; node = node->next) ++count;
    ReleaseSpinLock(&registryLock);
    return count;
}

int32_t RegistryEntryCount(RegistryNodeHandle handle) {
    AcquireSpinLock(&registryLock);
    int32_t count = 0;
    RegistryNode* node = FindNode(handle);
    if (node != nullptr) {
        for (ThreadEntry* entry = node->entries; entry != nullptr; entry = entry->next) ++count;
    }
    ReleaseSpinLock(&registryLock);
    return count;
}
