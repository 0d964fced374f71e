/*
 * Sorts the words of a command into operands and options with their values, refusing bad ones with
 * a UsageError. The constructor fills both containers once, and the later calls only look things
 * up in them. Number passes an option's text on to ParseNumber, which can also be called directly
 * for a number given as an operand.
 */
#include "host/gifpage/command_line.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "host/gifpage/host_failures.h"

namespace {

// "--page", or a one-letter "-o"; "-1" is a number, not an option.
bool IsOptionWord(const std::string& word) {
    // A bare "--" has only two characters and fails both tests, so it counts as an operand, as
    // does a lone "-".
    if (word.size() > 2 && word.compare(0, 2, "--") == 0) return true;
    return word.size() == 2 && word[0] == '-' && std::isalpha(static_cast<unsigned char>(word[1]));
}

}  // namespace

CommandLine::CommandLine(const std::vector<std::string>& words, std::initializer_list<OptionRule> options) {
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (!IsOptionWord(word)) {
            operands_.push_back(word);
            continue;
        }
        const OptionRule* rule = nullptr;
        for (const OptionRule& option : options) {
            if (word == option.name) rule = &option;
        }
        if (rule == nullptr) throw UsageError{"unknown option " + word};
        if (values_.count(word) != 0) throw UsageError{"option " + word + " is given twice"};
        if (!rule->takesValue) {
            // The empty text marks the flag as given, since Has asks only whether the name is
            // stored.
            values_[word] = "";
            continue;
        }
        if (i + 1 >= words.size()) throw UsageError{"option " + word + " needs a value"};
        // The next word becomes the value whatever it looks like: --page --all stores "--all" for
        // --page.
        values_[word] = words[++i];
    }
}

void CommandLine::RequireOperands(size_t count, bool moreAllowed, const char* usage) const {
    if (operands_.size() < count || (!moreAllowed && operands_.size() > count)) {
        throw UsageError{std::string("usage: ") + usage};
    }
}

std::optional<std::string> CommandLine::Value(const std::string& name) const {
    auto found = values_.find(name);
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

std::optional<int32_t> CommandLine::Number(const std::string& name, int32_t lowest, int32_t highest) const {
    std::optional<std::string> text = Value(name);
    if (!text) return std::nullopt;
    return ParseNumber(*text, lowest, highest, name);
}

std::optional<std::string> CommandLine::OneOf(std::initializer_list<const char*> names) const {
    std::optional<std::string> given;
    for (const char* name : names) {
        if (!Has(name)) continue;
        if (given) throw UsageError{"options " + *given + " and " + name + " exclude each other"};
        given = name;
    }
    return given;
}

int32_t ParseNumber(const std::string& text, int32_t lowest, int32_t highest, const std::string& what) {
    std::string range = " (" + std::to_string(lowest) + " to " + std::to_string(highest) + ")";
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(begin, &end, 10);
    // strtoll would skip leading blanks and accept a plus sign, so the first character is checked
    // here. A lone "-" passes this check but leaves end at begin, and "12x" stops before the
    // terminator; both are refused below.
    bool digits = !text.empty() && (std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-');
    if (!digits || end == begin || *end != '\0' || errno == ERANGE || value < lowest || value > highest) {
        throw UsageError{what + " must be a number" + range + ", not \"" + text + "\""};
    }
    return static_cast<int32_t>(value);
}
