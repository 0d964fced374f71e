// The words of one command: its options, each known to the command, and the
// words between them. Throws UsageError for an unknown option, a missing
// value, an option given twice or a number out of range.
#ifndef GIFPAGE_COMMAND_LINE_H
#define GIFPAGE_COMMAND_LINE_H

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct OptionRule {
    const char* name;  // "--page"
    bool takesValue;
};

class CommandLine {
public:
    CommandLine(const std::vector<std::string>& words, std::initializer_list<OptionRule> options);

    const std::vector<std::string>& operands() const { return operands_; }
    // The operands the command needs: exactly count, or at least count when
    // more may follow.
    void RequireOperands(size_t count, bool moreAllowed, const char* usage) const;

    bool Has(const std::string& name) const { return values_.count(name) != 0; }
    std::optional<std::string> Value(const std::string& name) const;
    std::optional<int32_t> Number(const std::string& name, int32_t lowest, int32_t highest) const;
    // The first of the options that is given; at most one may be.
    std::optional<std::string> OneOf(std::initializer_list<const char*> names) const;

private:
    std::map<std::string, std::string> values_;
    std::vector<std::string> operands_;
};

// A decimal number within the bounds, or UsageError naming what it is.
int32_t ParseNumber(const std::string& text, int32_t lowest, int32_t highest, const std::string& what);

#endif
