// Why a file cannot be read as a GIF file, said in a user's words from what
// the file itself shows: missing, a folder, empty, another kind of picture,
// cut short in its head, without pages.
#ifndef GIFPAGE_FILE_TROUBLE_H
#define GIFPAGE_FILE_TROUBLE_H

#include <string>

// "" when the file can be opened and starts as a GIF file with at least
// one block after its head.
std::string FileTrouble(const std::string& name);

// The words for a failure of an entry point on a file: FileTrouble when it
// finds something, else what the result means for that page.
std::string ReadFailureWords(const std::string& name, int32_t page, int32_t result);

// "1 page", "3 pages".
std::string CountOf(long long count, const char* one, const char* many);

#endif
