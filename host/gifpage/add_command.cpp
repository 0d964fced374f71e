// gifpage add FILE IMAGE [placement] [page options] [new-file options]: one
// fltSave of a PNG picture, into a new file or into an existing one.
#include <cstdio>

#include "host/gifpage/color_reduction.h"
#include "host/gifpage/command_line.h"
#include "host/gifpage/commands.h"
#include "host/gifpage/gif_file.h"
#include "host/gifpage/host_failures.h"
#include "host/gifpage/image_files.h"
#include "host/gifpage/output_file.h"
#include "host/gifpage/page_options.h"
#include "host/gifpage/page_saver.h"

namespace {

const char USAGE[] =
    "gifpage add FILE IMAGE [--insert N | --replace N | --append | --page N] [page options] [new-file options]";

// RunAdd refuses these when the page goes into an existing file, which keeps the file head it has.
// An option added for the file head belongs in this list too, or it would be accepted there
// without a word.
const char* const NEW_FILE_OPTIONS[] = {"--loop", "--screen", "--global-palette", "--background"};

// Where the page goes and whether the existing file takes it.
struct Destination {
    PagePlacement placement = PagePlacement::NEW_FILE;
    int32_t pageNumber = 1;
    bool intoExisting = false;
};

// Turns the placement option and the presence of the file into a Destination. OneOf throws when
// two placements are given. Insert and replace insist on an existing file, while the other forms
// fall back to writing a new one.
Destination ChooseDestination(const CommandLine& line, const std::string& fileName) {
    Destination destination;
    bool exists = FileExists(fileName);
    std::optional<std::string> placement = line.OneOf({"--insert", "--replace", "--append", "--page"});
    if (placement == "--insert" || placement == "--replace") {
        destination.placement = placement == "--insert" ? PagePlacement::INSERT : PagePlacement::REPLACE;
        // Number cannot come back empty here, since OneOf has just reported this option as given,
        // so the dereference holds.
        destination.pageNumber = *line.Number(*placement, 1, 65535);
        if (!exists) throw UsageError{*placement + " needs an existing file, and " + fileName + " is not there"};
        destination.intoExisting = true;
    } else if (placement == "--page") {
        // The plug-in's own rule: a number above 1 adds to an existing file,
        // 1 writes the file anew.
        destination.pageNumber = *line.Number("--page", 1, 65535);
        // With --page 3 an existing file gets PAGE_NUMBER, but a missing one gets NEW_FILE while
        // pageNumber stays 3; RunAdd sets it to 1 before saving. With --page 1 the file is written
        // anew even if it exists.
        destination.intoExisting = exists && destination.pageNumber > 1;
        destination.placement = destination.intoExisting ? PagePlacement::PAGE_NUMBER : PagePlacement::NEW_FILE;
    } else {
        // Reached for --append and for no placement option at all, which therefore mean the same.
        destination.intoExisting = exists;
        destination.placement = exists ? PagePlacement::APPEND : PagePlacement::NEW_FILE;
    }
    return destination;
}

// Goes through all the pages and leaves out the text pages, because the numbers of insert and
// replace are held against image pages only. In a file of image, text, image the loop covers 3
// pages and the result is 2.
int32_t CountImagePages(GifFile& file) {
    int32_t images = 0;
    for (int32_t page = 1; page <= file.CountPages(); ++page) {
        if (!GifFile::IsTextPage(file.Describe(page))) ++images;
    }
    return images;
}

}  // namespace

int RunAdd(const Words& words, PluginHost& host) {
    CommandLine line(words, {{"--insert", true},     {"--replace", true},     {"--append", false},
                             {"--page", true},       {"--delay", true},       {"--disposal", true},
                             {"--transparent", true}, {"--user-input", false}, {"--left", true},
                             {"--top", true},        {"--interlace", false},  {"--comment", true},
                             {"--bits", true},       {"--loop", true},        {"--screen", true},
                             {"--global-palette", false}, {"--background", true}});
    line.RequireOperands(2, false, USAGE);
    const std::string& fileName = line.operands()[0];
    const std::string& pictureName = line.operands()[1];
    Destination destination = ChooseDestination(line, fileName);
    std::optional<int32_t> bits = line.Number("--bits", 1, 8);

    if (destination.intoExisting) {
        for (const char* option : NEW_FILE_OPTIONS) {
            if (line.Has(option)) {
                throw UsageError{std::string(option) + " is for a new file only: " + fileName +
                                 " keeps its own file head"};
            }
        }
        // The plug-in walks the file before anything is written to it; a
        // file it cannot read is left as it is.
        GifFile file(host.plugin, host.settings, fileName);
        // Called for its failure alone: the count is dropped, but a file that cannot be walked
        // throws here, ahead of the save.
        file.CountPages();
        int32_t tableBits = FileTableBits(fileName);
        if (bits && *bits != tableBits) {
            throw UsageError{fileName + " takes pages of bit depth " + std::to_string(tableBits) + ", not " +
                             std::to_string(*bits)};
        }
        // From here on the depth of the file sets the limit on colours: a table of 4 bits lets
        // BuildPalette use 16 entries, even if --bits was not given.
        bits = tableBits;
        if (destination.placement == PagePlacement::INSERT || destination.placement == PagePlacement::REPLACE) {
            int32_t images = CountImagePages(file);
            // The number must name an image page that is there. With 3 image pages --insert 4 is
            // refused; a page after the last one goes in through --append.
            if (destination.pageNumber > images) {
                throw HostFailure{"there is no image page " + std::to_string(destination.pageNumber) + " in " +
                                  fileName + ", which has " + std::to_string(images)};
            }
        }
    }

    RgbaImage picture = ReadPng(pictureName);
    // Without a depth the palette may grow to 256 entries, and the depth then follows from the
    // number of entries it really got.
    PagePalette palette = BuildPalette({&picture}, bits ? size_t{1} << *bits : 256);
    int32_t pageBits = bits ? *bits : BitsForColorCount(palette.entries.size());
    PagePixels pixels = MapToPalette(picture, palette);
    PageAttributes attributes = ReadPageAttributes(line, pageBits, palette);
    FileHead head = ReadFileHead(line, pageBits, palette);

    SaveTarget target{fileName, pageBits, destination.placement, destination.pageNumber};
    if (destination.intoExisting) {
        int32_t result = SaveGifPage(host.plugin, host.settings, target, pixels, attributes, head);
        if (result != FLT_OK) throw PluginFailure{"fltSave", result, "adding " + pictureName + " to " + fileName};
    } else {
        // A new file is saved under a temporary name, and Commit runs only after FLT_OK; a failed
        // save throws first, so its output is not committed.
        OutputFile output(fileName);
        target.fileName = output.temporaryName();
        target.placement = PagePlacement::NEW_FILE;
        target.pageNumber = 1;
        int32_t result = SaveGifPage(host.plugin, host.settings, target, pixels, attributes, head);
        if (result != FLT_OK) throw PluginFailure{"fltSave", result, "writing " + pictureName + " to " + fileName};
        output.Commit();
    }
    GifFile written(host.plugin, host.settings, fileName);
    std::printf("%s: %s %s (%d x %d, bit depth %d, %zu colours%s), now %d pages\n", fileName.c_str(),
                destination.intoExisting ? "added" : "wrote", pictureName.c_str(), picture.width, picture.height,
                pageBits, palette.entries.size(), palette.exact ? "" : ", reduced by median cut",
                written.CountPages());
    return 0;
}
