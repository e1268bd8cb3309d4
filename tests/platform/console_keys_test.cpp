// Console key events (as the Windows console reports them) to keys in the
// PC convention.
#include "platform/windows/console_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tome::platform {
namespace {

using Keys = std::vector<int>;
// An extended key is written as this 0 followed by its scan code, so F1 reads {X, 59} and Down {X,
// 80}, and a queue's codes are compared as one flat list.
constexpr int X = 0;  // announces an extended key in the expected values

namespace state = console_state;
// AltGr arrives as right Alt and left Ctrl together; the AltGr+Q case shows that this pair yields
// the typed character rather than an Alt code.
constexpr std::uint32_t kNone = 0, kShift = state::kShift, kCtrl = state::kLeftCtrl,
                        kAlt = state::kLeftAlt, kAltGr = state::kRightAlt | state::kLeftCtrl;

// A fresh queue for each call means no half of a surrogate pair carries over between events. Only
// each KeyByte's code is kept here; the character it carries is compared in
// CharactersGoWithTheirKeyBytes.
Keys Translate(ConsoleKeyEvent event) {
    ConsoleKeyQueue queue;
    TranslateKeyEvent(event, queue);
    Keys keys;
    for (const KeyByte& key : queue.keys) keys.push_back(key.code);
    return keys;
}

// Fields other than these three keep ConsoleKeyEvent's defaults; the release and repeat tests
// change down and repeat afterwards.
ConsoleKeyEvent Press(std::uint16_t virtual_key, char16_t ch, std::uint32_t modifiers) {
    ConsoleKeyEvent event;
    event.virtual_key = virtual_key;
    event.ch = ch;
    event.control_state = modifiers;
    return event;
}

struct Case {
    const char* name;
    std::uint16_t virtual_key;
    char16_t ch;
    std::uint32_t modifiers;
    Keys keys;
};

TEST(ConsoleKeys, PressesGiveThePcCodes) {
    // Typed characters go through code page 437: é gives 0x82 and a missing € gives 254. Keys
    // without a character become extended codes that differ by modifier: F1 is 59, Shift+F3 86,
    // Ctrl+F10 103 and Alt+F1 104. An empty list means the press yields no key.
    const Case cases[] = {
        {"a", 'A', u'a', kNone, {'a'}},
        {"Shift+a", 'A', u'A', kShift, {'A'}},
        {"é in code page 437", 'E', u'é', kNone, {0x82}},
        {"a character the code page lacks", 'E', u'€', kNone, {254}},
        {"Enter", 0x0D, u'\r', kNone, {13}},
        {"Esc with no character (wine)", 0x1B, 0, kNone, {27}},
        {"Esc", 0x1B, 0x1B, kNone, {27}},
        {"Backspace", 0x08, 0x08, kNone, {8}},
        {"Tab", 0x09, u'\t', kNone, {9}},
        {"Shift+Tab", 0x09, u'\t', kShift, {X, 15}},
        {"F1", 0x70, 0, kNone, {X, 59}},
        {"F10", 0x79, 0, kNone, {X, 68}},
        {"Shift+F3", 0x72, 0, kShift, {X, 86}},
        {"Ctrl+F10", 0x79, 0, kCtrl, {X, 103}},
        {"Alt+F1", 0x70, 0, kAlt, {X, 104}},
        {"F11", 0x7A, 0, kNone, {X, 133}},
        {"Alt+F12", 0x7B, 0, kAlt, {X, 140}},
        {"Home", 0x24, 0, kNone, {X, 71}},
        {"Up", 0x26, 0, kNone, {X, 72}},
        {"PgUp", 0x21, 0, kNone, {X, 73}},
        {"Left", 0x25, 0, kNone, {X, 75}},
        {"Right", 0x27, 0, kNone, {X, 77}},
        {"End", 0x23, 0, kNone, {X, 79}},
        {"Down", 0x28, 0, kNone, {X, 80}},
        {"PgDn", 0x22, 0, kNone, {X, 81}},
        {"Ins", 0x2D, 0, kNone, {X, 82}},
        {"Del", 0x2E, 0, kNone, {X, 83}},
        {"Shift+Down is Down", 0x28, 0, kShift, {X, 80}},
        {"Ctrl+Left", 0x25, 0, kCtrl, {X, 115}},
        {"Ctrl+PgUp", 0x21, 0, kCtrl, {X, 132}},
        {"Ctrl+Home", 0x24, 0, state::kRightCtrl, {X, 119}},
        {"Alt+PgDn", 0x22, 0, kAlt, {X, 161}},
        {"Alt before Ctrl", 0x22, 0, kAlt | kCtrl, {X, 161}},
        {"Alt+C", 'C', u'c', kAlt, {X, 46}},
        {"Alt+Shift+C", 'C', u'C', kAlt | kShift, {X, 46}},
        {"Alt+1", '1', u'1', state::kRightAlt, {X, 120}},
        {"Alt+0", '0', u'0', kAlt, {X, 129}},
        {"Alt+=", 0xBB, u'=', kAlt, {X, 131}},
        {"Alt+Esc", 0x1B, 0, kAlt, {X, 1}},
        {"Alt+Enter", 0x0D, u'\r', kAlt, {X, 28}},
        {"Alt with a key the PC has no code for", 0xBC, u',', kAlt, {}},
        {"Ctrl+C", 'C', 3, kCtrl, {3}},
        {"Ctrl+C with no character", 'C', 0, kCtrl, {3}},
        {"Ctrl+@", '2', 0, kCtrl, {X, 3}},
        {"Ctrl+Enter", 0x0D, u'\n', kCtrl, {10}},
        {"AltGr+Q gives its character", 'Q', u'@', kAltGr, {'@'}},
        {"Shift alone", 0x10, 0, kShift, {}},
        {"Caps Lock", 0x14, 0, kNone, {}},
        {"a surrogate half", 'A', 0xD83D, kNone, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Translate(Press(c.virtual_key, c.ch, c.modifiers)), c.keys) << c.name;
}

TEST(ConsoleKeys, ReleasesGiveNothingButTheCharacterTypedWithAlt) {
    ConsoleKeyEvent release = Press('A', u'a', kNone);
    release.down = false;
    EXPECT_EQ(Translate(release), Keys{});
    // Alt, then 1 3 0 on the keypad: the character comes with Alt's release.
    ConsoleKeyEvent alt_up = Press(0x12, u'é', kNone);
    alt_up.down = false;
    EXPECT_EQ(Translate(alt_up), Keys{0x82});
    // The keypad digit typed under Alt is swallowed rather than read as Alt+1 (120).
    EXPECT_EQ(Translate(Press(0x61, 0, kAlt)), Keys{});  // keypad 1 with Alt held
}

// The character typed goes with its byte: one the code page lacks comes as
// 254, one beyond U+FFFF in two events (a surrogate pair); a half without
// its partner is dropped.
TEST(ConsoleKeys, CharactersGoWithTheirKeyBytes) {
    using TypedKeys = std::vector<std::pair<int, char32_t>>;
    const struct {
        const char* name;
        std::vector<char16_t> units;
        TypedKeys keys;
    } cases[] = {
        {"a letter", {u'a'}, {{'a', U'a'}}},
        {"e acute", {u'é'}, {{0x82, U'é'}}},
        {"Cyrillic", {u'Ж'}, {{254, U'Ж'}}},
        {"a wide character", {u'日'}, {{254, U'日'}}},
        {"a note is no Enter", {u'♪'}, {{254, U'♪'}}},
        {"a surrogate pair", {0xD83D, 0xDE00}, {{254, U'\U0001F600'}}},
        {"a low half alone", {0xDE00, u'x'}, {{'x', U'x'}}},
        {"a high half cut by a letter", {0xD83D, u'x'}, {{'x', U'x'}}},
        {"Enter", {u'\r'}, {{13, 0}}},
    };
    // All of a case's units go into one queue, so a high half can wait for its partner in the next
    // event. A pair becomes one key 254 carrying U+1F600, and a half with no partner is dropped
    // while the letter after it still arrives.
    for (const auto& c : cases) {
        ConsoleKeyQueue queue;
        for (char16_t unit : c.units) TranslateKeyEvent(Press('A', unit, kNone), queue);
        TypedKeys keys;
        for (const KeyByte& key : queue.keys) keys.emplace_back(key.code, key.ch);
        EXPECT_EQ(keys, c.keys) << c.name;
    }
}

// A repeat count of 3 queues the two-byte Down code three times, and a count of 0 still gives the
// key once.
TEST(ConsoleKeys, ARepeatCountRepeatsTheKey) {
    ConsoleKeyEvent down = Press(0x28, 0, kNone);
    down.repeat = 3;
    EXPECT_EQ(Translate(down), (Keys{X, 80, X, 80, X, 80}));
    ConsoleKeyEvent none = Press('X', u'x', kNone);
    none.repeat = 0;
    EXPECT_EQ(Translate(none), Keys{'x'});
}

}  // namespace
}  // namespace tome::platform
