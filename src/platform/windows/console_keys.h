// Console key events turned into keys in the PC convention: an ordinary key
// is its code page 437 byte, an extended key is 0 followed by its BIOS scan
// code. The event's virtual key says which key it was and its control state
// which modifiers were down; the character it carries is used only for
// ordinary keys, and goes with the key's byte (a character that code page
// 437 lacks comes as the byte 254).
//
// Kept free of the Windows headers, so that the translation is tested on
// every host.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/pc_keys.h"

namespace tome::platform {

// A console key event, as KEY_EVENT_RECORD holds it.
struct ConsoleKeyEvent {
    bool down = true;
    std::uint16_t repeat = 1;
    std::uint16_t virtual_key = 0;
    std::uint16_t scan_code = 0;
    char16_t ch = 0;
    std::uint32_t control_state = 0;
};

// Control state bits, as the console sets them.
namespace console_state {
constexpr std::uint32_t kRightAlt = 0x0001, kLeftAlt = 0x0002;
constexpr std::uint32_t kRightCtrl = 0x0004, kLeftCtrl = 0x0008;
constexpr std::uint32_t kShift = 0x0010;
}  // namespace console_state

// The keys translated so far, and the first half of a character beyond
// U+FFFF, which comes in two events (a surrogate pair), while the second is
// on its way.
struct ConsoleKeyQueue {
    std::deque<KeyByte> keys;
    char16_t high_surrogate = 0;
};

// Appends the PC key bytes of one event to `queue`: nothing for a release
// (except the character typed with Alt on the numeric keypad, which comes
// with the release of Alt), for a lone modifier or for a key a PC keyboard
// does not have; the key `repeat` times otherwise.
void TranslateKeyEvent(const ConsoleKeyEvent& event, ConsoleKeyQueue& queue);

}  // namespace tome::platform
