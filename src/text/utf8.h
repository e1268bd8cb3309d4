// UTF-8, the encoding of sources, documents, terminals and host names: one
// strict decoder and one encoder for the writer and the reader alike.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tome::text {

// Appends `ch` to `out` as UTF-8.
void AppendUtf8(std::string& out, char32_t ch);

// The UTF-8 character at the start of `bytes`, which must not be empty. A
// malformed start (a byte that begins no character, an overlong form, a
// surrogate, a code point past U+10FFFF) is kBad, `length` then counting the
// bytes up to the first that does not fit; kShort: the bytes end inside a
// character that may still be good.
struct Utf8Char {
    enum Status { kGood, kBad, kShort } status;
    std::size_t length;
    char32_t ch;
};
Utf8Char DecodeUtf8Char(std::string_view bytes);

// The replacement character that stands for malformed bytes.
constexpr char32_t kReplacementCharacter = 0xFFFD;

// The same, where a malformed stretch reads as U+FFFD: the bytes that
// DecodeUtf8Char finds bad or short together with the continuation bytes
// behind them, so that one broken character is one U+FFFD and never hides a
// character of its own.
Utf8Char DecodeUtf8CharLeniently(std::string_view bytes);

// The characters of UTF-8 text, each malformed stretch read as U+FFFD.
std::u32string DecodeLeniently(std::string_view text);

// The number of characters of a UTF-8 text (its bytes that begin one).
int Utf8Length(std::string_view text);

// The text without the UTF-8 byte order mark it may open with.
std::string_view SkipByteOrderMark(std::string_view text);

}  // namespace tome::text
