// Text helpers shared by the subsystems: upper-casing, a skip-table search,
// runs of one character, padding and centring. Texts are byte strings (code page 437).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tome::console {

// A copy upper-cased as keys are (text::UpperCaseKey): a-z to A-Z.
std::string UpperCase(std::string_view text);
// The same, in place, for callers that match many texts in one buffer.
void UpperCaseInPlace(std::string& text);
// 1-based position of the first occurrence of pattern in text; 0 when there
// is none or either is empty. Exact comparison.
int FindText(std::string_view pattern, std::string_view text);
// count (0..255) copies of ch.
std::string FillText(std::uint8_t ch, int count);
// text with blanks after it up to width characters; a longer text unchanged.
std::string PadRight(std::string_view text, int width);
// text without the blanks at its end.
std::string TrimRight(std::string_view text);
// The column where a text of length characters starts when centred between
// left and right: an odd spare column goes to the right, a text too wide
// starts at left.
inline int CentredColumn(int left, int right, int length) {
    const int width = right - left + 1;
    return length >= width ? left : left + (width - length) / 2;
}

}  // namespace tome::console
