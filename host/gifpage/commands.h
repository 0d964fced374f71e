// The commands of gifpage. Each takes the words after its name and returns
// the exit status 0; failures are thrown (host_failures.h).
#ifndef GIFPAGE_COMMANDS_H
#define GIFPAGE_COMMANDS_H

#include <string>
#include <vector>

#include "host/gifpage/plugin_module.h"

// What every command needs to reach the plug-in.
struct PluginHost {
    const PluginEntries& plugin;
    ThreadSettings* settings;
};

using Words = std::vector<std::string>;

int RunInfo(const Words& words, PluginHost& host);
int RunPages(const Words& words, PluginHost& host);
int RunExtract(const Words& words, PluginHost& host);
int RunAdd(const Words& words, PluginHost& host);
int RunMake(const Words& words, PluginHost& host);
int RunDelete(const Words& words, PluginHost& host);
int RunComment(const Words& words, PluginHost& host);

#endif
