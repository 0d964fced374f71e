/*
 * Turns option text into checked values and throws UsageError for text that does not fit; the
 * readers of disposals, sizes and delays leave their numbers to ParseNumber, so one set of rules
 * covers them.
 */
#include "host/gifpage/command_line.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "host/gifpage/host_failures.h"

int32_t ParseNumber(const std::string& text, int32_t lowest, int32_t highest, const std::string& what) {
    std::string range = " (" + std::to_string(lowest) + " to " + std::to_string(highest) + ")";
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(begin, &end, 10);
    // strtoll would also take leading blanks and a plus sign, so the first character is checked
    // separately. "12x" fails because end stops at the x, and a lone "-" because nothing is
    // converted.
    bool digits = !text.empty() && (std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-');
    if (!digits || end == begin || *end != '\0' || errno == ERANGE || value < lowest || value > highest) {
        throw UsageError{what + " must be a number" + range + ", not \"" + text + "\""};
    }
    return static_cast<int32_t>(value);
}

int32_t ParseDisposal(const std::string& text) {
    const char* const names[] = {"unspecified", "none", "background", "previous"};
    // The position in names is the method number, so the order of the names matters.
    for (int32_t method = 0; method < 4; ++method) {
        if (text == names[method]) return method;
    }
    if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0]))) {
        return ParseNumber(text, 0, 7, "--disposal");
    }
    throw UsageError{"--disposal takes none, background, previous, unspecified or a number 0 to 7, not \"" + text +
                     "\""};
}

void ParseScreenSize(const std::string& text, int32_t* width, int32_t* height) {
    size_t x = text.find('x');
    if (x == std::string::npos) throw UsageError{"--screen takes WIDTHxHEIGHT, as in 320x200"};
    *width = ParseNumber(text.substr(0, x), 1, 65535, "the screen width");
    *height = ParseNumber(text.substr(x + 1), 1, 65535, "the screen height");
}

std::vector<uint32_t> ParseDelays(const std::string& text) {
    std::vector<uint32_t> delays;
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        std::string piece = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // Empty pieces are refused by ParseNumber, so "" and "100," both throw and a returned list
        // has at least one delay.
        delays.push_back(static_cast<uint32_t>(ParseNumber(piece, 0, LONGEST_DELAY_MS, "a delay")));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return delays;
}

CLI::Option* AddNumber(CLI::App& app, const std::string& name, int32_t& value, int32_t lowest, int32_t highest,
                       const std::string& description) {
    // Read as decimal here: CLI11's own reading takes 010 for 8 and 0x10
    // for 16.
    std::string what = name;
    // The callback keeps a reference to value and runs during parsing, so value must live until
    // then; it keeps its default when the option is not given.
    CLI::Option* option = app.add_option_function<std::string>(
        name,
        [&value, what, lowest, highest](const std::string& text) {
            value = ParseNumber(text, lowest, highest, what);
        },
        description);
    return option->type_name("N");
}
