// Typographic characters that code page 437 lacks, and the plain forms the
// imports fold them to.
#pragma once

#include <string>

namespace tome::writer {

// The plain characters that stand for `ch` (hyphens, dashes, curly quotes,
// the ellipsis, special blanks, bullets, the
// copyright and trade marks), or nullptr when it has none.
const char* FoldedForm(char32_t ch);

// "U+2010": a character by its number, for messages.
std::string CodePointName(char32_t ch);

// The message for a character without a code page 437 form, naming the plain
// form to write where there is one.
std::string NoCodePageForm(char32_t ch);

}  // namespace tome::writer
