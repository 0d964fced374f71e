// A new output file written under a temporary name beside its target and
// renamed to the target only when the whole file is written, so that a
// failure leaves no partial file behind (and an older file of that name as it
// was).
#ifndef GIFPAGE_OUTPUT_FILE_H
#define GIFPAGE_OUTPUT_FILE_H

#include <cstdint>
#include <string>
#include <vector>

class OutputFile {
public:
    // Creates the temporary file, empty. Throws HostFailure.
    explicit OutputFile(std::string target);
    ~OutputFile();  // removes the temporary file unless it was committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::string& temporaryName() const { return temporary_; }
    const std::string& target() const { return target_; }

    // Renames the temporary file to the target. Throws HostFailure.
    void Commit();

private:
    std::string target_;
    std::string temporary_;
    bool committed_ = false;
};

// Writes bytes to a new file through an OutputFile. Throws HostFailure.
void WriteNewFile(const std::string& target, const std::vector<uint8_t>& bytes);

#endif
