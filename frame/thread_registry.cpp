/*
 * Keeps a doubly linked list of nodes, each with its own doubly linked list of per-thread entries,
 * and finds a value by walking first to the node and then to the calling thread's entry. The lists
 * are read and changed only under registryLock; the generation count alone is read without it. An
 * entry or node is freed when its node is destroyed or by RegistryRelease, and each entry
 * destroyed moves the generation on, so that a value kept outside the lock can be recognised as
 * stale.
 */
#include "frame/thread_registry.h"

#include "frame/kernel_library.h"
#include "frame/spin_lock.h"
#include "platform/platform.h"

// Nodes and entries are both allocated as blocks of this one size. Either struct is three pointers
// and a fourth word: 16 bytes with 4-byte pointers, but 32 with 8-byte ones, which stops the build
// here.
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
        // The handle is only compared, not dereferenced, so one that names no node is refused
        // without touching its memory.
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

// Runs under registryLock, and so does the callback: a callback that called a locking registry
// function would spin forever on the lock its own thread holds. The entry is not unlinked here;
// the caller does that first or discards the whole list.
void DestroyEntry(RegistryNode* node, ThreadEntry* entry) {
    AdvanceGeneration();
    if (node->destroy != nullptr) node->destroy(entry->value);
    KernFree(entry);
}

}  // namespace

RegistryNodeHandle RegistryCreateNode(RegistryDestroyCallback destroy) {
    HeldSpinLock held(&registryLock);
    // previous and entries are not set below, so the block has to come zeroed: a null previous
    // marks the head of the list for UnlinkNode.
    RegistryNode* node = static_cast<RegistryNode*>(KernCalloc(REGISTRY_BLOCK_SIZE, 1));
    if (node == nullptr) return NO_REGISTRY_NODE;
    node->destroy = destroy;
    node->next = nodeList;
    if (nodeList != nullptr) nodeList->previous = node;
    nodeList = node;
    return reinterpret_cast<RegistryNodeHandle>(node);
}

bool RegistryDestroyNode(RegistryNodeHandle handle) {
    HeldSpinLock held(&registryLock);
    RegistryNode* node = FindNode(handle);
    if (node == nullptr) return false;
    UnlinkNode(node);
    ThreadEntry* entry = node->entries;
    while (entry != nullptr) {
        // The successor is read first because DestroyEntry frees the entry.
        ThreadEntry* next = entry->next;
        DestroyEntry(node, entry);
        entry = next;
    }
    KernFree(node);
    return true;
}

bool RegistrySetValue(RegistryNodeHandle handle, void* value) {
    HeldSpinLock held(&registryLock);
    RegistryNode* node = FindNode(handle);
    if (node == nullptr) return false;
    uint32_t threadId = PlatformCurrentThreadId();
    ThreadEntry* entry = FindEntry(node, threadId);
    if (entry == nullptr) {
        entry = static_cast<ThreadEntry*>(KernCalloc(REGISTRY_BLOCK_SIZE, 1));
        if (entry == nullptr) return false;
        entry->threadId = threadId;
        entry->next = node->entries;
        if (node->entries != nullptr) node->entries->previous = entry;
        node->entries = entry;
    } else {
        // Only a replacement moves the generation on; a thread's first entry takes no earlier
        // value away. The old value is not passed to the node's destroy callback, so disposing of
        // it stays with the caller.
        AdvanceGeneration();
    }
    entry->value = value;
    return true;
}

void* RegistryGetValue(RegistryNodeHandle handle) {
    HeldSpinLock held(&registryLock);
    // Null is returned alike for an unknown handle, a thread without an entry and a stored null.
    void* value = nullptr;
    RegistryNode* node = FindNode(handle);
    if (node != nullptr) {
        ThreadEntry* entry = FindEntry(node, PlatformCurrentThreadId());
        if (entry != nullptr) value = entry->value;
    }
    return value;
}

void RegistryRelease(RegistryReleaseScope scope) {
    HeldSpinLock held(&registryLock);
    if (scope == RELEASE_ALL_THREADS) {
        while (nodeList != nullptr) {
            RegistryNode* node = nodeList;
            ThreadEntry* entry = node->entries;
            while (entry != nullptr) {
                ThreadEntry* next = entry->next;
                DestroyEntry(node, entry);
                entry = next;
            }
            // The head moves on only after the node's entries are destroyed, and before the node
            // is freed, since its next pointer is needed here.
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
            // A node without entries goes too, even one that never had any. With entries for
            // threads A and B, a release by A keeps the node and a later one by B frees it; its
            // handle then names no node, and RegistrySetValue returns false for it.
            if (node->entries == nullptr) {
                UnlinkNode(node);
                KernFree(node);
            }
            node = nextNode;
        }
    }
}

bool RegistryHoldsCallingThread() {
    HeldSpinLock held(&registryLock);
    uint32_t threadId = PlatformCurrentThreadId();
    bool holds = false;
    for (RegistryNode* node = nodeList; node != nullptr && !holds; node = node->next) {
        holds = FindEntry(node, threadId) != nullptr;
    }
    return holds;
}

// The count may wrap, so two readings tell something only when compared for equality, not for
// order.
uint32_t RegistryGeneration() {
    return static_cast<uint32_t>(__atomic_load_n(&registryGeneration, __ATOMIC_ACQUIRE));
}

int32_t RegistryNodeCount() {
    HeldSpinLock held(&registryLock);
    int32_t count = 0;
    for (RegistryNode* node = nodeList; node != nullptr; node = node->next) ++count;
    return count;
}

int32_t RegistryEntryCount(RegistryNodeHandle handle) {
    HeldSpinLock held(&registryLock);
    int32_t count = 0;
    RegistryNode* node = FindNode(handle);
    if (node != nullptr) {
        for (ThreadEntry* entry = node->entries; entry != nullptr; entry = entry->next) ++count;
    }
    return count;
}
