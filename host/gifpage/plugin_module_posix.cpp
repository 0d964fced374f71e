// Loading the plug-in with dlopen. Only full paths are tried, so that no
// search path decides which library runs. Its kernel library is loaded first,
// from the same folder, and the plug-in takes that one as its own.
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include "host/gifpage/kernel_entries.h"
#include "host/gifpage/plugin_module.h"

namespace {

const char PLUGIN_NAME[] = "libgifflt.so";

// Falls back on the current folder when the link cannot be read. For /opt/bin/gifpage the result
// is /opt/bin.
std::string ProgramFolder() {
    char path[PATH_MAX];
    // readlink adds no terminating null, so the string below is built from the returned length.
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return ".";
    std::string program(path, static_cast<size_t>(length));
    size_t slash = program.rfind('/');
    return slash == std::string::npos ? "." : program.substr(0, slash);
}

// Stores the address even when it is null, and writes the error only then.
template <typename Entry>
bool FindEntry(void* module, const char* name, Entry* entry, std::string* error) {
    *entry = reinterpret_cast<Entry>(dlsym(module, name));
    if (*entry == nullptr) *error = std::string("the plug-in has no entry point ") + name;
    return *entry != nullptr;
}

}  // namespace

PluginModule::~PluginModule() {
    if (module_ != nullptr) dlclose(module_);
}

bool PluginModule::Load() {
    std::string program = ProgramFolder();
    std::string folder;
    for (const std::string& libraries : {program, program + "/../lib"}) {
        std::string error;
        if (LoadKernel(libraries, &error)) {
            folder = libraries;
            break;
        }
        if (error_.empty()) error_ = error;
    }
    if (folder.empty()) return false;
    module_ = dlopen((folder + "/" + PLUGIN_NAME).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module_ == nullptr) {
        error_ = dlerror();
        return false;
    }
    error_.clear();
    return FindEntry(module_, "fltInfo", &entries_.info, &error_) &&
           FindEntry(module_, "fltLoad", &entries_.load, &error_) &&
           FindEntry(module_, "fltSave", &entries_.save, &error_) &&
           FindEntry(module_, "fltComment", &entries_.comment, &error_) &&
           FindEntry(module_, "fltDeletePage", &entries_.deletePage, &error_);
}
