/*
 * Decodes and encodes UTF-8 one character at a time. DecodeUtf8Char takes ASCII at once, then
 * whatever DecodeCommonUtf8Char accepts, and otherwise checks the sequence byte by byte with
 * SequenceLength and Continues. The lenient forms make each malformed stretch one U+FFFD.
 */
#include "text/utf8.h"

namespace tome::text {

void AppendUtf8(std::string& out, char32_t ch) {
    char bytes[4];
    out.append(bytes, static_cast<std::size_t>(WriteUtf8(bytes, ch)));
}

namespace {

// The length of the UTF-8 sequence a lead byte starts; 0 for a byte that
// cannot start one.
std::size_t SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    // 0xC0 and 0xC1 could only start overlong two-byte forms, and leads from 0xF5 up would pass
    // U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Whether `b` may stand at position `i` (1-based after the lead) of a UTF-8
// sequence: no overlong forms, surrogates or code points past U+10FFFF.
bool Continues(unsigned char lead, std::size_t i, unsigned char b) {
    if (b < 0x80 || b > 0xBF) return false;
    if (i != 1) return true;
    // Each limit on the second byte rules out one case: overlong forms for E0 and F0, surrogates
    // for ED, code points past U+10FFFF for F4.
    if (lead == 0xE0) return b >= 0xA0;
    if (lead == 0xED) return b <= 0x9F;
    if (lead == 0xF0) return b >= 0x90;
    if (lead == 0xF4) return b <= 0x8F;
    return true;
}

}  // namespace

Utf8Char DecodeUtf8Char(std::string_view bytes) {
    // The caller must pass at least one byte.
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80) return {Utf8Char::kGood, 1, lead};
    if (const Utf8Char common = DecodeCommonUtf8Char(bytes); common.length != 0) return common;
    const std::size_t length = SequenceLength(lead);
    if (length == 0) return {Utf8Char::kBad, 1, 0};
    for (std::size_t i = 1; i < length; ++i) {
        if (i == bytes.size()) return {Utf8Char::kShort, i, 0};
        // The length stops before the offending byte, so the next decode starts at it.
        if (!Continues(lead, i, static_cast<unsigned char>(bytes[i])))
            return {Utf8Char::kBad, i, 0};
    }
    // The mask keeps the lead's payload bits: for length 3, 0x7F >> 3 is 0x0F, the low four bits
    // of 1110xxxx.
    char32_t ch = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) ch = (ch << 6) | (bytes[i] & 0x3F);
    return {Utf8Char::kGood, length, ch};
}

Utf8Char DecodeUtf8CharLeniently(std::string_view bytes) {
    Utf8Char next = DecodeUtf8Char(bytes);
    if (next.status == Utf8Char::kGood) return next;
    // Following continuation bytes join the bad stretch, so one broken sequence gives a single
    // replacement mark.
    while (next.length < bytes.size() &&
           (static_cast<unsigned char>(bytes[next.length]) & 0xC0) == 0x80)
        ++next.length;
    next.ch = kReplacementCharacter;
    return next;
}

std::u32string DecodeLeniently(std::string_view text) {
    std::u32string chars;
    while (!text.empty()) {
        const Utf8Char next = DecodeUtf8CharLeniently(text);
        chars += next.ch;
        text.remove_prefix(next.length);
    }
    return chars;
}

int Utf8Length(std::string_view text) {
    int length = 0;
    for (char ch : text)
        if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++length;
    return length;
}

std::string_view SkipByteOrderMark(std::string_view text) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    return text;
}

}  // namespace tome::text
