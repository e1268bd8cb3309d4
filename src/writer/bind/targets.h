// The systems a manuscript can be bound for, and where tome-bind finds the
// reader of each: the reader for its own system beside it, the others in
// readers/TARGET/ beside it (a build directory) or in
// ../lib/tome/readers/TARGET/ (an installation).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tome::writer {

struct ReaderTarget {
    std::string_view name;     // as --target takes it
    std::string_view program;  // the reader's file name
};

const std::vector<ReaderTarget>& ReaderTargets();
// The target tome-bind itself was built for.
const ReaderTarget& HostTarget();
// The target of that name, or null.
const ReaderTarget* FindTarget(std::string_view name);
// "a, b or c": the targets' names, for messages.
std::string TargetNames();

// Where the reader for `target` may be, in the order looked at; `self_dir`
// is the directory holding tome-bind.
std::vector<std::filesystem::path> ReaderPlaces(const ReaderTarget& target,
                                                const std::filesystem::path& self_dir);

// The target an executable was built for, from its header (ELF or PE), or
// null when it is none of them.
const ReaderTarget* TargetOfExecutable(const std::vector<std::uint8_t>& exe);

// What keeps an ELF or PE executable from being loaded whole: a part the
// system loads (an ELF segment by its program header, a PE section by its
// section table), or the table itself, reaching past the end of the file, as
// in a reader cut short. Empty when every part lies inside the file, and for
// a file of neither format.
std::string LoadedPartFault(const std::vector<std::uint8_t>& exe);

}  // namespace tome::writer
