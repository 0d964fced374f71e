// The plug-in, loaded at run time from beside the program: its five entry
// points, found by name on Linux and by ordinal on Windows.
#ifndef GIFPAGE_PLUGIN_MODULE_H
#define GIFPAGE_PLUGIN_MODULE_H

#include <string>

#include "frame/host_records.h"

typedef int32_t(FLT_CALL* InfoEntry)(InfoRequest*);
typedef int32_t(FLT_CALL* LoadEntry)(LoadRequest*);
typedef int32_t(FLT_CALL* SaveEntry)(SaveRequest*);
typedef int32_t(FLT_CALL* CommentEntry)(CommentRequest*);
typedef int32_t(FLT_CALL* DeletePageEntry)(DeletePageRequest*);

struct PluginEntries {
    InfoEntry info = nullptr;
    LoadEntry load = nullptr;
    SaveEntry save = nullptr;
    CommentEntry comment = nullptr;
    DeletePageEntry deletePage = nullptr;
};

class PluginModule {
public:
    PluginModule() = default;
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    // Loads the plug-in from the program's own folder (or the lib folder
    // beside it, as installed) and finds every entry point. On failure
    // error() says what went wrong.
    bool Load();
    const PluginEntries& entries() const { return entries_; }
    const std::string& error() const { return error_; }

private:
    void* module_ = nullptr;
    PluginEntries entries_;
    std::string error_;
};

#endif
