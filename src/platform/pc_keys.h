// Key codes in the PC convention: an ordinary key is its byte; an extended
// key is 0, then its scan code.
#pragma once

#include <cstdint>

namespace tome::platform {

constexpr std::uint8_t kKeyBackspace = 8, kKeyTab = 9, kKeyEnter = 13, kKeyEsc = 27;

// Scan codes of extended keys.
namespace scan {
constexpr std::uint8_t kShiftTab = 15, kAltC = 46;
constexpr std::uint8_t kF1 = 59, kF10 = 68;
constexpr std::uint8_t kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77;
constexpr std::uint8_t kEnd = 79, kDown = 80, kPgDn = 81, kIns = 82, kDel = 83;
constexpr std::uint8_t kShiftF1 = 84, kShiftF3 = 86;
constexpr std::uint8_t kCtrlF10 = 103, kAltF1 = 104;
constexpr std::uint8_t kCtrlLeft = 115, kCtrlRight = 116, kCtrlEnd = 117, kCtrlPgDn = 118;
constexpr std::uint8_t kCtrlHome = 119, kCtrlPgUp = 132;
}  // namespace scan

// One byte of a key as a host queues it: the byte, and the character typed
// with it (see KeyInput::LastCharacter).
struct KeyByte {
    std::uint8_t code;
    char32_t ch = 0;
};

// A key that came as a code page 437 byte: a printable one is the character
// it shows, a control byte (Enter, Esc, Backspace, Ctrl with a letter) a
// special key.
KeyByte OrdinaryKey(std::uint8_t code);

// A character typed: its code page 437 byte, or the replacement code 254
// when it has none; the character goes with it, except a control
// character's, which is a special key.
KeyByte TypedKey(char32_t ch);

}  // namespace tome::platform
