/*
 * Rounds a page delay to what GIF can store and binds the colour options to fields the parser
 * fills later, so options must outlive the parsing.
 */
#include "host/gifpage/page_options.h"

#include <cstdio>

uint32_t StoredDelay(uint32_t milliseconds, const std::string& whose) {
    // Adding 5 before the division rounds to the nearest ten, halves upwards: 14 gives 10, 15
    // gives 20.
    uint32_t stored = (milliseconds + 5) / 10 * 10;
    if (stored > LONGEST_DELAY_MS) stored = LONGEST_DELAY_MS;
    if (stored != milliseconds) {
        std::fprintf(stderr,
                     "gifpage: %s: a delay of %u ms is stored as %u ms (GIF keeps hundredths of a second)\n",
                     whose.c_str(), milliseconds, stored);
    }
    return stored;
}

void AddColorOptions(CLI::App& command, ColorOptions& options) {
    AddNumber(command, "--colors", options.colors, 2, 256, "At most N colours a page (default 256)");
    CLI::Option* dither = command.add_flag("--dither", options.dither, "Dither the colours of every page");
    command
        .add_flag("--no-dither", options.noDither,
                  "Never dither (the default dithers pages whose colours are reduced)")
        ->excludes(dither);
}
