// The descriptions of the common terminals that the reader carries, for a
// system whose terminfo database does not know the terminal (a root holding
// only the reader), and in place of the database's entry where that is the
// very file a description was made from. Each holds only the capabilities the
// reader reads; the table is made by scripts/terminfo-table.py.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tome::platform {

struct BuiltinString {
    const char* name;
    const char* value;
};

struct BuiltinNumber {
    const char* name;
    int value;
};

// The lists end at the first null name.
struct BuiltinTerminal {
    const char* name;
    BuiltinString strings[40];
    BuiltinNumber numbers[4];
    const char* flags[4];
    // setaf and setab as the library fills them in for colours 0 to 15;
    // none where the terminal has no such capability.
    const char* setaf_filled[16];
    const char* setab_filled[16];
    // The compiled entry it was made from: its size in bytes and EntryDigest.
    std::size_t entry_size;
    std::uint64_t entry_digest;
};

// The most bytes a compiled entry may have for the reader to compare it.
constexpr std::size_t kLargestComparedEntry = 8192;

// The terminfo library's own directories, in the order it searches them
// after the user's (as `infocmp -D` lists them).
extern const char* const kDatabaseDirs[];
extern const std::size_t kDatabaseDirCount;

extern const BuiltinTerminal kBuiltinTerminals[];
extern const std::size_t kBuiltinTerminalCount;

// A digest of a compiled entry's bytes: the size, then each eight bytes as a
// little-endian word, run through a 64-bit mixing function in turn.
std::uint64_t EntryDigest(const unsigned char* bytes, std::size_t size);

}  // namespace tome::platform
