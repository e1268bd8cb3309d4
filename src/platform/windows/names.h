// Names as they reach Windows, as UTF-16: a name that is sound UTF-8 (what
// the system itself gave, such as PATH or the temporary directory) is read
// as UTF-8, any other as code page 437 (what was typed on the reader's
// screen or written in the manuscript). Both agree on ASCII.
//
// Kept free of the Windows headers, so that it is tested on every host.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tome::platform {

std::wstring WideName(std::string_view name);
// A UTF-16 name as UTF-8; a lone surrogate is kept as its own code.
std::string Utf8Name(std::wstring_view name);

// The directories of a search list: ";" separates, as Windows writes PATH,
// and so does ":" where it is not a drive's (the list the launcher makes
// puts the manual's directory first with ":"); a directory in double quotes
// may hold a ";". Empty entries are dropped.
std::vector<std::string> SplitDirectoryList(std::string_view dirs);

// A name that does not depend on the current directory or drive: "C:\..."
// (or with "/"), or a network name "\\server\share\...".
bool IsAbsoluteWindowsPath(std::string_view name);

}  // namespace tome::platform
