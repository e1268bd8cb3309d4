// The descriptions of the common terminals that the reader carries, for a
// system whose terminfo database does not know the terminal (a root holding
// only the reader). Each holds only the capabilities the reader reads; the
// table is made by scripts/terminfo-table.py.
#pragma once

#include <cstddef>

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
};

extern const BuiltinTerminal kBuiltinTerminals[];
extern const std::size_t kBuiltinTerminalCount;

}  // namespace tome::platform
