// Typographic characters that code page 437 lacks, and the plain forms the
// imports fold them to.
#pragma once

#include <string>

namespace tome::writer {

// The plain characters that stand for `ch` (hyphens, dashes, curly quotes,
// the ellipsis, special blanks, bullets, the
// copyright and trade marks), or nullptr when it has none.
const char* FoldedForm(char32_t ch);

}  // namespace tome::writer
