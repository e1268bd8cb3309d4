// What `--from man` is given, made into a page as man renders it: rendered
// text as it is; roff source, compressed or not, rendered by the system's man
// at bind time; or a page's name, found the way man finds it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tome::writer {

// Where `file` names nothing on disk, holds no slash and begins with no dash,
// it is taken as a page's name and replaced by the path of that page's
// source. Returns false
// with `error` set when man knows no such page.
bool FindManPage(std::string& file, std::string& error);

// Turns `bytes`, read from `file`, into a page as man renders it for `width`
// columns, with its bold and underline kept as overstrikes; `rendered` tells
// whether it had to be. Returns false with `error` saying what to do when
// the bytes are neither a rendered page nor roff source, or when the source
// cannot be rendered here.
bool RenderManSource(const std::string& file, int width, std::vector<std::uint8_t>& bytes,
                     bool& rendered, std::string& error);

}  // namespace tome::writer
