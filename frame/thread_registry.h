// The thread registry: a list of nodes, each holding one value per thread,
// keyed by thread id. The plug-in keeps one node, whose values are the
// threads' ThreadSettings records. Every operation takes registryLock for its
// whole run.
#ifndef GIFFLT_THREAD_REGISTRY_H
#define GIFFLT_THREAD_REGISTRY_H

#include <stdint.h>

typedef void (*RegistryDestroyCallback)(void* value);

struct ThreadEntry {
    ThreadEntry* previous;
    ThreadEntry* next;
    void* value;
    uint32_t threadId;
};

struct RegistryNode {
    RegistryNode* previous;
    RegistryNode* next;
    ThreadEntry* entries;
    RegistryDestroyCallback destroy;
};

// A node handle is the node's address; NO_REGISTRY_NODE stands for none.
typedef intptr_t RegistryNodeHandle;
const RegistryNodeHandle NO_REGISTRY_NODE = -1;

// Blocks of nodes and entries, as the registry allocates them.
const uint32_t REGISTRY_BLOCK_SIZE = 24;

RegistryNodeHandle RegistryCreateNode(RegistryDestroyCallback destroy);
// Each returns false for a handle that names no node, or when no entry can be
// had for the calling thread.
bool RegistryDestroyNode(RegistryNodeHandle node);
bool RegistrySetValue(RegistryNodeHandle node, void* value);
void* RegistryGetValue(RegistryNodeHandle node);

enum RegistryReleaseScope { RELEASE_CALLING_THREAD = 0, RELEASE_ALL_THREADS = 1 };
void RegistryRelease(RegistryReleaseScope scope);

// Moves on whenever a value that RegistryGetValue gave may no longer be the
// one it gives: an entry destroyed (with its node or by a release) or its
// value replaced. While it stays the same, a value a thread found is still
// that thread's value. Read without the lock, with acquire ordering: a look-up
// made after the read sees at least the registry of the generation read, so
// the value it finds may be kept under that generation.
uint32_t RegistryGeneration();

// Whether the calling thread has an entry in any node.
bool RegistryHoldsCallingThread();

// For tests: the number of nodes, and of entries in a node.
int32_t RegistryNodeCount();
int32_t RegistryEntryCount(RegistryNodeHandle node);

#endif
