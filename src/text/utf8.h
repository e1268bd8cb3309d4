// UTF-8, the encoding of sources, documents, terminals and host names: one
// strict decoder and one encoder for the writer and the reader alike.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tome::text {

// Appends `ch` to `out` as UTF-8.
void AppendUtf8(std::string& out, char32_t ch);

// The bytes `ch` takes as UTF-8.
inline int Utf8Bytes(char32_t ch) {
    return ch < 0x80 ? 1 : ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4;
}

// Writes `ch` as UTF-8 at `out`, which has room for its Utf8Bytes; returns
// that count.
inline int WriteUtf8(char* out, char32_t ch) {
    if (ch < 0x80) {
        out[0] = static_cast<char>(ch);
        return 1;
    }
    if (ch < 0x800) {
        out[0] = static_cast<char>(0xC0 | (ch >> 6));
        out[1] = static_cast<char>(0x80 | (ch & 0x3F));
        return 2;
    }
    if (ch < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (ch >> 12));
        out[1] = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (ch & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (ch >> 18));
    out[1] = static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (ch & 0x3F));
    return 4;
}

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

// The same for the characters of two and three bytes whose second byte may
// be any continuation byte, whole and well formed: most scripts' letters,
// taken without the general walk. Length 0 for any other start.
inline Utf8Char DecodeCommonUtf8Char(std::string_view bytes) {
    const auto byte = [bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const auto continues = [](unsigned char b) { return (b & 0xC0) == 0x80; };
    const unsigned char lead = byte(0);
    if (lead >= 0xC2 && lead <= 0xDF) {
        if (bytes.size() >= 2 && continues(byte(1)))
            return {Utf8Char::kGood, 2,
                    static_cast<char32_t>((lead & 0x1F) << 6 | (byte(1) & 0x3F))};
    } else if (lead >= 0xE1 && lead <= 0xEF && lead != 0xED) {
        if (bytes.size() >= 3 && continues(byte(1)) && continues(byte(2)))
            return {Utf8Char::kGood, 3,
                    static_cast<char32_t>((lead & 0x0F) << 12 | (byte(1) & 0x3F) << 6 |
                                          (byte(2) & 0x3F))};
    }
    return {Utf8Char::kBad, 0, 0};
}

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
