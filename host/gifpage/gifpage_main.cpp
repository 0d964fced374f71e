// gifpage: a command-line host of the GIF filter plug-in. It loads the plug-in
// at run time and reaches it only through its exported entry points, with
// stream callbacks, bitmaps and row and save callbacks of its own.
//
// Exit status: 0 on success, 1 when the plug-in or a file fails, 2 for a
// usage error.
#include <cstdio>
#include <cstring>
#include <new>

#include "host/gifpage/commands.h"
#include "host/gifpage/file_streams.h"
#include "host/gifpage/host_failures.h"
#include "host/gifpage/result_names.h"

namespace {

// Printed with fputs, not as a format string, so the %d in the extract text comes out as it
// stands.
const char HELP[] =
    "gifpage: describe, decode, write and edit GIF files through the gifflt plug-in\n"
    "\n"
    "  gifpage info FILE [--page N] [--json]\n"
    "      the file and one page as fltInfo describes them, with the page count\n"
    "  gifpage pages FILE [--json]\n"
    "      one line per page: number, image-page number, kind, position, size,\n"
    "      interlacing, delay (ms), disposal, transparent index, user input\n"
    "  gifpage extract FILE -o OUT [--page N | --all] [--coalesce]\n"
    "      decode pages: OUT.png as RGBA (transparent pixels alpha 0), OUT.pgm as\n"
    "      raw palette indices; with --all OUT holds one %d for the page number;\n"
    "      --coalesce draws the pages onto the logical screen as a viewer does\n"
    "  gifpage add FILE IMAGE [--insert N | --replace N | --append | --page N]\n"
    "      [--delay MS] [--disposal D] [--transparent INDEX] [--user-input]\n"
    "      [--left X] [--top Y] [--interlace] [--comment TEXT] [--bits B]\n"
    "      new file only: [--loop COUNT] [--screen WxH] [--global-palette] [--background INDEX]\n"
    "      save a PNG as a page: a new file, or added to FILE when it exists\n"
    "      (at the end unless --insert or --replace say where)\n"
    "  gifpage make OUT.gif IMAGE... [--delay MS] [--loop COUNT] [--global-palette]\n"
    "      an animation from PNG frames\n"
    "  gifpage delete FILE PAGE        (PAGE may be last)\n"
    "  gifpage comment FILE [--page N] (the comment's bytes on standard output)\n"
    "\n"
    "Page numbers count from 1. info, pages, extract and comment count every page,\n"
    "plain-text pages included; --insert, --replace and delete count image pages\n"
    "only. pages prints both numbers.\n"
    "\n"
    "Exit status: 0 on success, 1 when the plug-in or a file fails (the plug-in's\n"
    "result is named on standard error), 2 for a usage error.\n";

struct Command {
    const char* name;
    int (*run)(const Words&, PluginHost&);
};

// Names are matched exactly, case included. A new command needs a row here and its own lines in
// HELP, since neither is built from the other.
const Command COMMANDS[] = {
    {"info", RunInfo},     {"pages", RunPages},   {"extract", RunExtract}, {"add", RunAdd},
    {"make", RunMake},     {"delete", RunDelete}, {"comment", RunComment},
};

int UsageFailure(const std::string& message) {
    std::fprintf(stderr, "gifpage: %s\n(gifpage --help lists the commands)\n", message.c_str());
    return 2;
}

int Failure(const std::string& message) {
    std::fprintf(stderr, "gifpage: %s\n", message.c_str());
    return 1;
}

}  // namespace

// Help, a missing command and an unknown command are all settled before the plug-in is loaded, so
// they work on a machine where it cannot be.
int main(int argc, char** argv) {
    if (argc < 2) return UsageFailure("no command given");
    std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        std::fputs(HELP, stdout);
        return 0;
    }
    const Command* command = nullptr;
    // The loop runs on after a match, which does no harm while the names in the table differ; of
    // two equal names the later would win.
    for (const Command& candidate : COMMANDS) {
        if (name == candidate.name) command = &candidate;
    }
    if (command == nullptr) return UsageFailure("unknown command " + name);
    // The command's own words, without the program and command names: "gifpage info a.gif --json"
    // leaves a.gif and --json. With no further words the list is empty.
    Words words(argv + 2, argv + argc);

    // The module and the settings are declared outside the try block, so they outlive every object
    // the command creates, also when an exception unwinds it. A GifFile keeps references to both,
    // and host holds the address of settings.
    PluginModule module;
    if (!module.Load()) return Failure("cannot load the plug-in: " + module.error());
    ThreadSettings settings = FileStreamSettings();
    PluginHost host{module.entries(), &settings};
    try {
        int status = command->run(words, host);
        // Output is buffered, so a full disk or a closed pipe may show only at this flush. It then
        // turns even a successful command into exit status 1.
        if (std::fflush(stdout) != 0) return Failure("cannot write to standard output");
        return status;
    } catch (const UsageError& error) {
        return UsageFailure(error.message);
    } catch (const PluginFailure& failure) {
        // The context in brackets says what the call was for, such as "page 3 of anim.gif", after
        // the entry point and its result.
        return Failure(DescribeFailure(failure.entryPoint, failure.result) + " (" + failure.context + ")");
    } catch (const HostFailure& failure) {
        return Failure(failure.message);
    } catch (const std::bad_alloc&) {
        // Picture and page buffers grow with the input, so running out of memory is reported like
        // any other failure, with status 1.
        return Failure("out of memory");
    }
}
