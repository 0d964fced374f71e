// gifpage: a command-line host of the GIF filter plug-in. It loads the plug-in
// at run time and reaches it only through its exported entry points, with
// stream callbacks, bitmaps and row and save callbacks of its own.
//
// Exit status: 0 on success, 1 when the plug-in or a file fails, 2 for a
// usage error.
#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <io.h>

#include "host/gifpage/utf8_names.h"
#endif

#include "host/gifpage/command_line.h"
#include "host/gifpage/commands.h"
#include "host/gifpage/file_streams.h"
#include "host/gifpage/host_failures.h"
#include "host/gifpage/interruption.h"
#include "host/gifpage/result_names.h"

namespace {

const char DESCRIPTION[] =
    "gifpage: inspect, explode, build, edit and optimise GIF files through the gifflt plug-in.";

const char FOOTER[] =
    "Page numbers count from 1. info, pages, extract and comment count every page,\n"
    "plain-text pages included; add --insert, --replace and delete count image pages\n"
    "only. pages prints both numbers.\n"
    "\n"
    "add and delete change FILE in place; --safe makes them edit a copy and rename it\n"
    "over FILE. make, optimize and extract write under a temporary name and rename\n"
    "when complete; an interrupted command (SIGINT, SIGTERM) removes its temporary file.\n"
    "\n"
    "info --json prints one JSON object; pages --json prints JSON Lines, one object a\n"
    "page.\n"
    "\n"
    "Exit status: 0 on success, 1 when the plug-in or a file fails (the plug-in's\n"
    "result is named in parentheses), 2 for a usage error.\n"
    "\n"
    "gifpage COMMAND --help lists a command's options; gifpage --help-all lists them all.";

struct CommandDefinition {
    const char* name;  // as the command's definition names it
    std::unique_ptr<Command> (*define)(CLI::App&);
};

const CommandDefinition COMMANDS[] = {
    {"info", DefineInfo}, {"pages", DefinePages},       {"extract", DefineExtract}, {"add", DefineAdd},
    {"make", DefineMake}, {"optimize", DefineOptimize}, {"delete", DefineDelete},   {"comment", DefineComment},
};

bool AsksForEveryCommand(int argc, const char* const* argv) {
    if (argc < 2 || argv[1][0] == '-') return true;  // the list of commands, or the version
    for (int i = 2; i < argc; ++i) {
        if (std::string(argv[i]) == "--help-all") return true;
    }
    return false;
}

int UsageFailure(const std::string& where, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n(%s --help lists its options)\n", where.c_str(), message.c_str(), where.c_str());
    return 2;
}

int Failure(const std::string& message) {
    std::fprintf(stderr, "gifpage: %s\n", message.c_str());
    return 1;
}

// "gifpage info" while the words name a command, else "gifpage".
std::string CommandName(CLI::App& app) {
    for (CLI::App* command : app.get_subcommands()) return "gifpage " + command->get_name();
    return "gifpage";
}

int RunGifpage(int argc, const char* const* argv) {
    CLI::App app{DESCRIPTION, "gifpage"};
    app.set_version_flag("--version", std::string("gifpage ") + GIFPAGE_VERSION);
    app.set_help_all_flag("--help-all", "Print the help of every command and exit");
    app.require_subcommand(1, 1);
    // Names start with / on Unix and under Wine: none of them is an option.
    app.allow_windows_style_options(false);
    app.get_formatter()->column_width(34);
    // Only the command named is defined, unless every command's help is
    // asked for: defining them all took as long as a small job.
    bool everyCommand = AsksForEveryCommand(argc, argv);
    std::vector<std::pair<CLI::App*, std::unique_ptr<Command>>> commands;
    for (const CommandDefinition& definition : COMMANDS) {
        if (!everyCommand && definition.name != std::string(argv[1])) continue;
        std::unique_ptr<Command> command = definition.define(app);
        CLI::App* subcommand = app.get_subcommands({}).back();
        subcommand->allow_extras();
        commands.emplace_back(subcommand, std::move(command));
    }
    // After the commands: they would each take it over.
    app.footer(FOOTER);
    if (commands.empty()) return UsageFailure("gifpage", "unknown command " + std::string(argv[1]));
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return UsageFailure(CommandName(app), e.what());
    } catch (const UsageError& error) {
        return UsageFailure(CommandName(app), error.message);
    }
    Command* chosen = nullptr;
    for (auto& [subcommand, command] : commands) {
        if (!subcommand->parsed()) continue;
        chosen = command.get();
        // Words left over are said one at a time, as the user typed them.
        std::vector<std::string> left = subcommand->remaining();
        left.erase(std::remove(left.begin(), left.end(), "--"), left.end());
        if (left.empty()) continue;
        const std::string& word = left.front();
        return UsageFailure(CommandName(app), word.size() > 1 && word[0] == '-' ? "unknown option " + word
                                                                                : "one word too many: " + word);
    }
    if (chosen == nullptr) return UsageFailure("gifpage", "no command given");

    PluginModule module;
    if (!module.Load()) return Failure("cannot load the plug-in: " + module.error());
    ThreadSettings settings = FileStreamSettings();
    PluginHost host{module.entries(), &settings};
    try {
        int status = chosen->Run(host);
        if (std::fflush(stdout) != 0) return Failure("cannot write to standard output");
        return status;
    } catch (const UsageError& error) {
        return UsageFailure(CommandName(app), error.message);
    } catch (const PluginFailure& failure) {
        std::fflush(stdout);
        return Failure(failure.message + " (" + DescribeFailure(failure.entryPoint, failure.result) + ")");
    } catch (const HostFailure& failure) {
        std::fflush(stdout);
        return Failure(failure.message);
    } catch (const std::bad_alloc&) {
        return Failure("out of memory");
    }
}

}  // namespace

#if defined(_WIN32)
// The arguments as UTF-16, each made UTF-8: the ANSI code page would turn
// names it cannot hold into the names of other files.
int wmain(int argc, wchar_t** argv) {
    // Written to a pipe or a file, the C runtime's standard output is
    // unbuffered and sends each character by itself.
    static char outputBuffer[1 << 16];
    if (!_isatty(_fileno(stdout))) std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
    std::vector<std::string> words;
    for (int i = 0; i < argc; ++i) {
        std::string word;
        if (!Utf8FromWide(argv[i], &word))
            return Failure("argument " + std::to_string(i) + " is not valid Unicode");
        words.push_back(word);
    }
    std::vector<const char*> pointers;
    for (const std::string& word : words) pointers.push_back(word.c_str());
    InstallInterruptionHandlers();
    return RunGifpage(argc, pointers.data());
}
#else
int main(int argc, char** argv) {
    InstallInterruptionHandlers();
    return RunGifpage(argc, argv);
}
#endif
