// The kernel library loaded with dlopen by its full path, so that no search
// path decides which library runs.
#include <dlfcn.h>

#include "host/gifpage/kernel_entries.h"

namespace {

const char KERNEL_NAME[] = "libpixkern.so";

// Its pointers are null until LoadKernel succeeds.
KernelEntries loaded;

// The pointer type is deduced from the table's field. dlsym knows only the name, so nothing here
// checks that the library's function has that signature.
template <typename Operation>
bool FindOperation(void* module, const char* name, Operation* operation, std::string* error) {
    *operation = reinterpret_cast<Operation>(dlsym(module, name));
    if (*operation == nullptr) *error = std::string("the kernel library has no operation ") + name;
    return *operation != nullptr;
}

}  // namespace

const KernelEntries& Kernel() { return loaded; }

bool LoadKernel(const std::string& folder, std::string* error) {
    // RTLD_NOW resolves the library's undefined functions at once, so a missing one fails here and
    // not at a later call. RTLD_LOCAL keeps its symbols out of the lookup for libraries loaded
    // afterwards.
    void* module = dlopen((folder + "/" + KERNEL_NAME).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        *error = dlerror();
        return false;
    }
    // Looked up into a local table. The chain stops at the first operation not found, so error
    // names that one.
    KernelEntries found;
    bool complete = FindOperation(module, "KernFreeCache", &found.freeCache, error) &&
                    FindOperation(module, "KernQueryState", &found.queryState, error) &&
                    FindOperation(module, "BitmapAllocStorage", &found.bitmapAllocStorage, error) &&
                    FindOperation(module, "BitmapAccess", &found.bitmapAccess, error) &&
                    FindOperation(module, "BitmapRelease", &found.bitmapRelease, error) &&
                    FindOperation(module, "BitmapFreeStorage", &found.bitmapFreeStorage, error) &&
                    FindOperation(module, "BitmapGetRow", &found.bitmapGetRow, error) &&
                    FindOperation(module, "BitmapPutRow", &found.bitmapPutRow, error) &&
                    FindOperation(module, "BytesPerLine", &found.bytesPerLine, error) &&
                    FindOperation(module, "DefaultRead", &found.defaultRead, error) &&
                    FindOperation(module, "DefaultWrite", &found.defaultWrite, error) &&
                    FindOperation(module, "DefaultSeek", &found.defaultSeek, error) &&
                    FindOperation(module, "DefaultClose", &found.defaultClose, error);
    if (!complete) {
        dlclose(module);
        return false;
    }
    // Copied only when complete, so Kernel() never shows a half-filled table. The library is left
    // open because these pointers lead into it.
    loaded = found;
    return true;
}
