// Names as they reach Windows, as UTF-16: a name that is sound UTF-8 (what
// the system itself gave, such as PATH or the temporary directory) is read
// as UTF-8, any other as code page 437 (what was typed on the reader's
// screen or written in the manuscript). Both agree on ASCII.
//
// Kept free of the Windows headers, so that it is tested on every host.
#pragma once

#include <string>
#include <string_view>

namespace tome::platform {

std::wstring WideName(std::string_view name);
// A UTF-16 name as UTF-8; a lone surrogate is kept as its own code.
std::string Utf8Name(std::wstring_view name);

}  // namespace tome::platform
