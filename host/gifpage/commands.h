// The commands of gifpage. Each defines its own subcommand of the command
// line (its options bound to the command's fields) and does its job in Run
// once the line is parsed. Run returns the exit status; failures are thrown
// (host_failures.h).
#ifndef GIFPAGE_COMMANDS_H
#define GIFPAGE_COMMANDS_H

#include <memory>

#include "host/gifpage/plugin_module.h"

namespace CLI {
class App;
}

// What every command needs to reach the plug-in.
struct PluginHost {
    const PluginEntries& plugin;
    ThreadSettings* settings;
};

class Command {
public:
    virtual ~Command() = default;
    virtual int Run(PluginHost& host) = 0;
};

std::unique_ptr<Command> DefineInfo(CLI::App& app);
std::unique_ptr<Command> DefinePages(CLI::App& app);
std::unique_ptr<Command> DefineExtract(CLI::App& app);
std::unique_ptr<Command> DefineAdd(CLI::App& app);
std::unique_ptr<Command> DefineMake(CLI::App& app);
std::unique_ptr<Command> DefineOptimize(CLI::App& app);
std::unique_ptr<Command> DefineDelete(CLI::App& app);
std::unique_ptr<Command> DefineComment(CLI::App& app);

#endif
