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
// No key either: a character typed that has no code page 437 form, so that
// the editor can ring the bell rather than let it vanish.
constexpr std::uint8_t kUntypable = 254;
}  // namespace scan

}  // namespace tome::platform
