// A file written under a temporary name beside its target and renamed to the
// target only when it is complete, so that a failure or an interruption
// leaves no partial file behind (and an older file of that name as it was).
#ifndef GIFPAGE_OUTPUT_FILE_H
#define GIFPAGE_OUTPUT_FILE_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class OutputFile {
public:
    // Creates the temporary file, empty; with keepOpen its descriptor stays
    // open for TakeDescriptor, else it is closed and the file reached by its
    // name. Throws HostFailure.
    explicit OutputFile(std::string target, bool keepOpen = false);
    ~OutputFile();  // removes the temporary file unless it was committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::string& temporaryName() const { return temporary_; }
    const std::string& target() const { return target_; }

    // The temporary file's descriptor, open for writing, which the caller
    // closes; -1 unless it was kept open, and after the first call.
    int TakeDescriptor();

    // Renames the temporary file to the target. Throws HostFailure.
    void Commit();

private:
    std::string target_;
    std::string temporary_;
    int descriptor_ = -1;
    int interruptionSlot_ = -1;
    bool committed_ = false;
};

// Writes bytes to a new file through an OutputFile. Throws HostFailure.
void WriteNewFile(const std::string& target, const std::vector<uint8_t>& bytes);

// Copies a file's bytes into the temporary file of output (for an edit made
// on a copy). Throws HostFailure.
void CopyInto(const std::string& source, const OutputFile& output);

// The file an edit writes to: the file itself, or with safe a copy of it
// beside it that Commit renames over the file, so that an edit stopped
// half-way leaves the file as it was.
class EditTarget {
public:
    EditTarget(const std::string& file, bool safe);
    const std::string& name() const { return copy_ ? copy_->temporaryName() : file_; }
    void Commit();

private:
    std::string file_;
    std::optional<OutputFile> copy_;
};

#endif
