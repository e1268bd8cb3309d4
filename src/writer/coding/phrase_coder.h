// Phrase coding of text lines: each run of characters that matches a phrase
// table entry may be replaced by that entry's code (127 + k).
#pragma once

#include <string>
#include <string_view>

namespace tome::writer {

// The shortest coding of a text line's bytes under the phrase table, found by
// dynamic programming over the line. Only plain characters are ever covered
// by a phrase; codes (tab, highlight switches, page-break marks) stay as they
// are.
std::string OptimalPhraseCoding(std::string_view text);

// The greedy coding (longest matching phrase first, left to right): the
// yardstick the optimal coding is measured against.
std::string GreedyPhraseCoding(std::string_view text);

// The bytes of a text line in the stream, without its line end: phrase coded
// when phrase_coding is on, or raw (marker 1, bytes as they are) when the
// line needs bytes 127..254 as characters or begins with the character 1. In
// a Unicode manuscript (`unicode`) the text is UTF-8, each stretch of it
// beyond ASCII is opened by the run byte 0xFF, a tilde shown as itself
// (SourceLine::kShownTilde) goes behind the run byte, and only the byte 127
// needs a raw line.
std::string CodeTextLine(std::string_view text, bool phrase_coding, bool unicode = false);
// The same, appended to `coded`.
void AppendTextLine(std::string_view text, bool phrase_coding, std::string& coded,
                    bool unicode = false);

}  // namespace tome::writer
