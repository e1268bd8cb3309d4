// What the Unicode tables say of whole blocks of characters, worked out from
// them once, so that the letters of most scripts are measured from their
// bytes alone. NextCluster asks it first; a walk over much text may keep it
// at hand and ask it itself.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/unicode.h"

namespace tome::text {

// What the tables say of whole blocks of 128 characters of the Basic
// Multilingual Plane: whether every character of a block is of grapheme
// class Other, and the cells every character takes where they all take the
// same. Most text then searches no table.
class BlockSummary {
  public:
    static constexpr int kMixed = -2;  // the block's widths differ

    BlockSummary();
    bool AllOther(char32_t ch) const { return (ch >> kShift) < kBlocks && other_[ch >> kShift]; }
    // Whether the UTF-8 character at byte `at` lies in a block of grapheme
    // class Other, told by its first two bytes without decoding it: a
    // character of two bytes has its block in its lead byte, one of three in
    // its first two. False for a character of four bytes. A malformed start
    // may give either answer: it ends a cluster all the same.
    bool StartsAllOther(std::string_view text, std::size_t at) const {
        static_assert(kShift == 7, "a block's number read from the bytes");
        const auto lead = static_cast<unsigned char>(text[at]);
        if (lead >= 0xC2 && lead <= 0xDF) return other_[(lead & 0x1F) >> 1];
        if (lead < 0xE0 || lead > 0xEF || at + 1 == text.size()) return false;
        const auto second = static_cast<unsigned char>(text[at + 1]);
        return (second & 0xC0) == 0x80 && other_[(lead & 0x0F) << 5 | (second & 0x3F) >> 1];
    }
    // The cells of every character of ch's block, or kMixed.
    int Width(char32_t ch) const {
        return (ch >> kShift) < kBlocks ? widths_[ch >> kShift] : kMixed;
    }
    // The cluster that starts at byte `at` where it is printable ASCII or
    // one well-formed character of two or three bytes, of a block of class
    // Other whose characters all take the same cells, which nothing after
    // it joins: a byte below 128 follows, or a character of such a block,
    // or the end. Its end, width and character, told from its bytes; the
    // end 0 otherwise.
    ClusterExtent Lone(std::string_view text, std::size_t at) const {
        const auto lead = static_cast<unsigned char>(text[at]);
        const std::size_t size = text.size();
        auto continues = [&](std::size_t i) {
            return i < size && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
        };
        char32_t block = 0, ch;
        std::size_t end;
        int width;
        if (lead >= 0x20 && lead < 0x7F) {
            end = at + 1;
            width = 1;
            ch = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            if (!continues(at + 1)) return {0, 0};
            block = (lead & 0x1F) >> 1;
            end = at + 2;
            width = widths_[block];
            ch = (lead & 0x1Fu) << 6 | (static_cast<unsigned char>(text[at + 1]) & 0x3Fu);
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            if (!continues(at + 1) || !continues(at + 2)) return {0, 0};
            const auto second = static_cast<unsigned char>(text[at + 1]);
            // Overlong forms and surrogates are malformed.
            if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0)) return {0, 0};
            block = (lead & 0x0F) << 5 | (second & 0x3F) >> 1;
            end = at + 3;
            width = widths_[block];
            ch = (lead & 0x0Fu) << 12 | (second & 0x3Fu) << 6 |
                 (static_cast<unsigned char>(text[at + 2]) & 0x3Fu);
        } else {
            return {0, 0};
        }
        if (end > at + 1 && (!other_[block] || width == kMixed)) return {0, 0};
        if (end < size && static_cast<unsigned char>(text[end]) >= 0x80 &&
            !StartsAllOther(text, end))
            return {0, 0};
        return {end, width, ch};
    }

  private:
    static constexpr int kShift = 7;
    static constexpr char32_t kBlocks = 0x10000 >> kShift;
    std::array<bool, kBlocks> other_;
    std::array<std::int8_t, kBlocks> widths_;
};

// The summary, worked out on first use.
const BlockSummary& Blocks();

}  // namespace tome::text
