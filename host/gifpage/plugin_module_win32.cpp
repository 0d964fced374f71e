// Loading the plug-in with LoadLibrary, by its full path beside the program
// (never through the DLL search order), and its entry points by ordinal.
#include <windows.h>

#include "host/gifpage/plugin_module.h"

namespace {

const char PLUGIN_NAME[] = "gifflt.dll";

// Gives the folder of the running executable, as C:\tools for C:\tools\gifpage.exe, or the current
// folder if the path cannot be had.
std::string ProgramFolder() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A path that does not fit is cut and reported with the full buffer size, so that length
    // counts as failure too.
    if (length == 0 || length >= MAX_PATH) return ".";
    std::string program(path, length);
    size_t slash = program.find_last_of("\\/");
    return slash == std::string::npos ? "." : program.substr(0, slash);
}

// Looks up by number: MAKEINTRESOURCEA passes the ordinal in place of a name pointer, so the
// numbers must match the plug-in's export table.
template <typename Entry>
bool FindEntry(HMODULE module, int32_t ordinal, Entry* entry, std::string* error) {
    FARPROC address = GetProcAddress(module, MAKEINTRESOURCEA(ordinal));
    *entry = reinterpret_cast<Entry>(reinterpret_cast<void*>(address));
    if (*entry == nullptr) *error = "the plug-in has no entry point at ordinal " + std::to_string(ordinal);
    return *entry != nullptr;
}

}  // namespace

// Unloading makes the stored entry points invalid, so this object must outlive every call through
// them.
PluginModule::~PluginModule() {
    if (module_ != nullptr) FreeLibrary(static_cast<HMODULE>(module_));
}

bool PluginModule::Load() {
    std::string path = ProgramFolder() + "\\" + PLUGIN_NAME;
    // With this flag Windows looks for the plug-in's own dependencies starting in the plug-in's
    // folder, not the program's.
    HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr) {
        error_ = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    module_ = module;
    // Stops at the first missing ordinal, whose number is then in error_; entries after it stay
    // null.
    return FindEntry(module, ORDINAL_FLT_INFO, &entries_.info, &error_) &&
           FindEntry(module, ORDINAL_FLT_LOAD, &entries_.load, &error_) &&
           FindEntry(module, ORDINAL_FLT_SAVE, &entries_.save, &error_) &&
           FindEntry(module, ORDINAL_FLT_COMMENT, &entries_.comment, &error_) &&
           FindEntry(module, ORDINAL_FLT_DELETE_PAGE, &entries_.deletePage, &error_);
}
