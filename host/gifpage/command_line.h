// What the commands share of the command line: CLI11 as the parser, and
// the readers of the values it hands over as text (page numbers that may
// be "last", disposal methods by name, delays, screen sizes).
#ifndef GIFPAGE_COMMAND_LINE_H
#define GIFPAGE_COMMAND_LINE_H

#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>
#include <vector>

// A decimal number within the bounds, or UsageError naming what it is.
int32_t ParseNumber(const std::string& text, int32_t lowest, int32_t highest, const std::string& what);

// A disposal method: a number 0 to 7, or unspecified (0), none (1),
// background (2), previous (3). Throws UsageError.
int32_t ParseDisposal(const std::string& text);

// "320x200". Throws UsageError.
void ParseScreenSize(const std::string& text, int32_t* width, int32_t* height);

// "100" or "100,50,50": delays in milliseconds. Throws UsageError.
std::vector<uint32_t> ParseDelays(const std::string& text);

// The longest delay a page holds: 65535 hundredths of a second.
const uint32_t LONGEST_DELAY_MS = 655350;

// An option whose value is a whole number within the bounds.
CLI::Option* AddNumber(CLI::App& app, const std::string& name, int32_t& value, int32_t lowest, int32_t highest,
                       const std::string& description);

#endif
