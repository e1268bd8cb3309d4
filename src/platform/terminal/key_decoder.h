// Terminal input decoded into keys in the PC convention.
//
// Bytes read from the terminal are matched against what xterm-compatible
// terminals, tmux and screen, rxvt and the Linux console send for the keys of
// a PC keyboard. An ordinary key comes out as its byte (code page 437), an
// extended key as 0 followed by its BIOS scan code. A character typed goes
// with its byte; one that code page 437 lacks comes as the byte 254.
//
// A sequence that is not complete yet is held back. When no further byte has
// come for kSequenceTimeoutMs, the held bytes are taken as they stand: that is
// how a lone Esc is told from the start of a sequence, and Esc followed by a
// letter from Alt and that letter. Sequences that name no key (unknown or
// malformed ones, mouse and focus reports, paste brackets) are dropped whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc_keys.h"

namespace tome::platform {

// What ESC [ 25 ~ to ESC [ 34 ~ stand for: Shift+F1 to Shift+F8 on the Linux
// console (and xterm's vt220 keyboard), Shift+F3 to Shift+F10 on rxvt.
enum class FunctionKeyLayout { kLinux, kRxvt };

// The layout a terminal of type `term` (as in $TERM) uses.
FunctionKeyLayout FunctionKeyLayoutOf(std::string_view term);

class KeyDecoder {
  public:
    static constexpr int kSequenceTimeoutMs = 50;

    // `utf8`: text arrives as UTF-8; otherwise bytes above 127 are Latin-1.
    KeyDecoder(FunctionKeyLayout layout, bool utf8) : layout_(layout), utf8_(utf8) {}

    // Decodes bytes read from the terminal at time `now_ms`.
    void Feed(std::string_view bytes, std::uint64_t now_ms);
    // Takes the held-back bytes as they stand once their time is up.
    void Expire(std::uint64_t now_ms);
    // Milliseconds until Expire would act; -1 when nothing is held back.
    int MillisecondsToExpiry(std::uint64_t now_ms) const;

    bool HasKey() const { return next_key_ < keys_.size(); }
    std::uint8_t TakeKey();
    // The character typed with the byte last taken; 0 for a special key.
    char32_t LastCharacter() const { return last_character_; }
    // Drops the keys not taken yet and the bytes held back.
    void Clear() {
        held_.clear();
        keys_.clear();
        next_key_ = 0;
        skipping_sequence_ = false;
    }

  private:
    void Decode(bool timed_out);
    std::size_t DecodeOne(std::string_view in, bool timed_out);
    std::size_t DecodeEscape(std::string_view in, bool timed_out);
    std::size_t DecodeCsi(std::string_view in, std::size_t start, bool alt, bool timed_out);
    std::size_t DecodeSs3(std::string_view in, std::size_t start, bool alt, bool timed_out);
    std::size_t DecodeText(std::string_view in, bool timed_out, bool deliver);
    void KeyFromCsi(std::string_view params, char final, bool alt);
    void PushOrdinary(std::uint8_t code) { keys_.push_back(OrdinaryKey(code)); }
    void PushExtended(std::uint8_t scan_code);

    FunctionKeyLayout layout_;
    bool utf8_;
    std::string held_;
    bool skipping_sequence_ = false;  // the rest of an over-long sequence is dropped
    std::uint64_t last_byte_ms_ = 0;
    // The keys decoded, taken from `next_key_` on; emptied once all are
    // taken, so that its room serves again.
    std::vector<KeyByte> keys_;
    std::size_t next_key_ = 0;
    char32_t last_character_ = 0;
};

}  // namespace tome::platform
