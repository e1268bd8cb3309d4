#include "platform/windows/console_keys.h"

#include <algorithm>
#include <array>

#include "platform/pc_keys.h"

namespace tome::platform {

namespace {

// Virtual keys, as the Windows headers number them.
namespace vk {
constexpr std::uint16_t kBack = 0x08, kTab = 0x09, kClear = 0x0C, kReturn = 0x0D;
constexpr std::uint16_t kMenu = 0x12, kEscape = 0x1B;
constexpr std::uint16_t kPrior = 0x21, kNext = 0x22, kEnd = 0x23, kHome = 0x24;
constexpr std::uint16_t kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28;
constexpr std::uint16_t kInsert = 0x2D, kDelete = 0x2E;
constexpr std::uint16_t kDigit0 = 0x30, kDigit2 = 0x32, kDigit9 = 0x39;
constexpr std::uint16_t kLetterA = 0x41, kLetterZ = 0x5A;
constexpr std::uint16_t kF1 = 0x70, kF10 = 0x79, kF11 = 0x7A, kF12 = 0x7B;
constexpr std::uint16_t kOemPlus = 0xBB, kOemMinus = 0xBD;
}  // namespace vk

// One PC key: an ordinary byte, or an extended key's scan code; code 0
// where a PC keyboard gives nothing.
struct PcKey {
    std::uint8_t code = 0;
    bool extended = true;
};
constexpr PcKey Ordinary(std::uint8_t code) {
    return {code, false};
}

// A key alone and with Shift, Ctrl and Alt.
struct KeyRow {
    std::uint16_t virtual_key;
    PcKey plain, shift, ctrl, alt;
};

constexpr std::array<KeyRow, 17> kKeyTable = {{
    {vk::kHome, {scan::kHome}, {scan::kHome}, {scan::kCtrlHome}, {151}},
    {vk::kUp, {scan::kUp}, {scan::kUp}, {141}, {152}},
    {vk::kPrior, {scan::kPgUp}, {scan::kPgUp}, {scan::kCtrlPgUp}, {153}},
    {vk::kLeft, {scan::kLeft}, {scan::kLeft}, {scan::kCtrlLeft}, {155}},
    {vk::kClear, {76}, {76}, {143}, {}},
    {vk::kRight, {scan::kRight}, {scan::kRight}, {scan::kCtrlRight}, {157}},
    {vk::kEnd, {scan::kEnd}, {scan::kEnd}, {scan::kCtrlEnd}, {159}},
    {vk::kDown, {scan::kDown}, {scan::kDown}, {145}, {160}},
    {vk::kNext, {scan::kPgDn}, {scan::kPgDn}, {scan::kCtrlPgDn}, {161}},
    {vk::kInsert, {scan::kIns}, {scan::kIns}, {146}, {162}},
    {vk::kDelete, {scan::kDel}, {scan::kDel}, {147}, {163}},
    {vk::kF11, {133}, {135}, {137}, {139}},
    {vk::kF12, {134}, {136}, {138}, {140}},
    {vk::kEscape, Ordinary(kKeyEsc), Ordinary(kKeyEsc), Ordinary(kKeyEsc), {1}},
    {vk::kBack, Ordinary(kKeyBackspace), Ordinary(kKeyBackspace), Ordinary(127), {14}},
    {vk::kTab, Ordinary(kKeyTab), {scan::kShiftTab}, {148}, {165}},
    {vk::kReturn, Ordinary(kKeyEnter), Ordinary(kKeyEnter), Ordinary(10), {28}},
}};

// Alt with a letter A to Z: the letter key's scan code.
constexpr std::array<std::uint8_t, 26> kAltLetters = {30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                      36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                      31, 20, 22, 47, 17, 45, 21, 44};
constexpr std::uint8_t kAltDigitOne = 120, kAltDigitZero = 129, kAltMinus = 130, kAltEquals = 131;
constexpr std::uint8_t kScanCtrlAt = 3;

struct Modifiers {
    bool shift, ctrl, alt;
};

// A PC keyboard reports one modifier: Alt before Ctrl before Shift.
PcKey KeyFor(const KeyRow& row, Modifiers mods) {
    if (mods.alt) return row.alt;
    if (mods.ctrl) return row.ctrl;
    return mods.shift ? row.shift : row.plain;
}

void Push(PcKey key, std::deque<KeyByte>& out) {
    if (key.code == 0) return;
    if (key.extended) {
        out.push_back({0});
        out.push_back({key.code});
    } else {
        out.push_back(OrdinaryKey(key.code));
    }
}

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The character a UTF-16 unit completes, or 0 when it completes none: the
// first half of a pair waits in `high` for the second; a half without its
// partner is dropped.
char32_t CharacterOf(char16_t unit, char16_t& high) {
    const char16_t waiting = high;
    high = IsHighSurrogate(unit) ? unit : 0;
    if (IsHighSurrogate(unit)) return 0;
    if (!IsLowSurrogate(unit)) return unit;
    if (waiting == 0) return 0;
    return 0x10000 + ((static_cast<char32_t>(waiting) - 0xD800) << 10) + (unit - 0xDC00);
}

// A character typed, as its key byte.
void PushCharacter(char16_t unit, ConsoleKeyQueue& queue, std::deque<KeyByte>& out) {
    const char32_t ch = CharacterOf(unit, queue.high_surrogate);
    if (ch != 0) out.push_back(TypedKey(ch));
}

// The scan code of Alt with a key, or 0 when a PC has none.
std::uint8_t AltScanCode(std::uint16_t virtual_key) {
    if (virtual_key >= vk::kLetterA && virtual_key <= vk::kLetterZ)
        return kAltLetters[virtual_key - vk::kLetterA];
    if (virtual_key == vk::kDigit0) return kAltDigitZero;
    if (virtual_key > vk::kDigit0 && virtual_key <= vk::kDigit9)
        return static_cast<std::uint8_t>(kAltDigitOne + (virtual_key - vk::kDigit0 - 1));
    if (virtual_key == vk::kOemMinus) return kAltMinus;
    if (virtual_key == vk::kOemPlus) return kAltEquals;
    return 0;
}

// The PC key of one press: its bytes in `out`, or none.
void KeyOf(const ConsoleKeyEvent& event, ConsoleKeyQueue& queue, std::deque<KeyByte>& out) {
    using namespace console_state;
    const std::uint32_t state = event.control_state;
    const bool alt_gr = (state & kRightAlt) && (state & kLeftCtrl) && event.ch >= 32;
    const Modifiers mods = {(state & kShift) != 0,
                            !alt_gr && (state & (kLeftCtrl | kRightCtrl)) != 0,
                            !alt_gr && (state & (kLeftAlt | kRightAlt)) != 0};
    const std::uint16_t key = event.virtual_key;
    if (key >= vk::kF1 && key <= vk::kF10) {
        const auto n = static_cast<std::uint8_t>(key - vk::kF1);
        const KeyRow row = {key,
                            {static_cast<std::uint8_t>(scan::kF1 + n)},
                            {static_cast<std::uint8_t>(scan::kShiftF1 + n)},
                            {static_cast<std::uint8_t>(scan::kCtrlF10 - 9 + n)},
                            {static_cast<std::uint8_t>(scan::kAltF1 + n)}};
        return Push(KeyFor(row, mods), out);
    }
    for (const KeyRow& row : kKeyTable)
        if (row.virtual_key == key) return Push(KeyFor(row, mods), out);
    if (mods.alt) return Push({AltScanCode(key)}, out);
    if (mods.ctrl && key == vk::kDigit2) return Push({kScanCtrlAt}, out);
    if (mods.ctrl && event.ch == 0 && key >= vk::kLetterA && key <= vk::kLetterZ) {
        out.push_back({static_cast<std::uint8_t>(key - vk::kLetterA + 1)});
        return;
    }
    if (event.ch == 0) return;  // a modifier, a lock, a key the PC lacks
    PushCharacter(event.ch, queue, out);
}

}  // namespace

void TranslateKeyEvent(const ConsoleKeyEvent& event, ConsoleKeyQueue& queue) {
    if (!event.down) {
        // Alt and digits on the keypad: the character comes with Alt's release.
        if (event.virtual_key == vk::kMenu && event.ch != 0)
            PushCharacter(event.ch, queue, queue.keys);
        return;
    }
    std::deque<KeyByte> one;
    KeyOf(event, queue, one);
    for (int i = 0; i < std::max<int>(event.repeat, 1); ++i)
        queue.keys.insert(queue.keys.end(), one.begin(), one.end());
}

}  // namespace tome::platform
