// The key decoder: terminal input sequences of several terminal families to
// keys in the PC convention.
#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tome::platform {
namespace {

using Keys = std::vector<int>;

// Marks an extended key in expected lists: the decoder yields 0 and then the scan code as two
// separate keys, so {X, 72} is one key press that takes two TakeKey calls.
constexpr int X = 0;  // announces an extended key in the expected values

// Drains the queue in arrival order; afterwards HasKey is false, so bytes still held as an
// unexpired prefix are not part of the result.
Keys TakeAll(KeyDecoder& decoder) {
    Keys keys;
    while (decoder.HasKey()) keys.push_back(decoder.TakeKey());
    return keys;
}

// Feeds `input` in one read, then lets any held bytes time out.
Keys Decode(std::string_view input, FunctionKeyLayout layout = FunctionKeyLayout::kLinux) {
    // The true argument turns UTF-8 input on; Latin1InputWithoutUtf8 is the one test that passes
    // false.
    KeyDecoder decoder(layout, true);
    decoder.Feed(input, 1000);
    // Expiring exactly kSequenceTimeoutMs after the feed releases whatever is still held, a lone
    // ESC as Esc or an unfinished prefix as nothing, so each row's expectation includes how its
    // tail times out.
    decoder.Expire(1000 + KeyDecoder::kSequenceTimeoutMs);
    return TakeAll(decoder);
}

// One table row: a label streamed into failure messages, the bytes as one read, the ints TakeKey
// should return in order, and the layout, which matters where families reuse a code: ESC [25~ is
// Shift+F1 (84) under kLinux but Shift+F3 (86) under kRxvt.
struct Case {
    const char* what;
    std::string input;
    Keys keys;
    FunctionKeyLayout layout = FunctionKeyLayout::kLinux;
};

const FunctionKeyLayout kRxvt = FunctionKeyLayout::kRxvt;

// What xterm-256color, tmux and screen send.
const std::vector<Case> kXtermCases = {
    {"Up", "\x1b[A", {X, 72}},
    {"Up, cursor key mode", "\x1bOA", {X, 72}},
    {"Down", "\x1b[B", {X, 80}},
    {"Right", "\x1b[C", {X, 77}},
    {"Left", "\x1bOD", {X, 75}},
    {"Shift+Up is Up", "\x1b[1;2A", {X, 72}},
    {"Ctrl+Up", "\x1b[1;5A", {X, 141}},
    {"Ctrl+Down", "\x1b[1;5B", {X, 145}},
    {"Ctrl+Right", "\x1b[1;5C", {X, 116}},
    {"Ctrl+Left", "\x1b[1;5D", {X, 115}},
    {"Ctrl+Shift+Left is Ctrl+Left", "\x1b[1;6D", {X, 115}},
    {"Alt+Up", "\x1b[1;3A", {X, 152}},
    {"Ctrl+Alt+Up is Alt+Up", "\x1b[1;7A", {X, 152}},
    {"Home", "\x1b[H", {X, 71}},
    {"Home, cursor key mode", "\x1bOH", {X, 71}},
    {"Home, tmux and screen", "\x1b[1~", {X, 71}},
    {"End", "\x1b[F", {X, 79}},
    {"End, cursor key mode", "\x1bOF", {X, 79}},
    {"End, tmux and screen", "\x1b[4~", {X, 79}},
    {"Ctrl+Home", "\x1b[1;5H", {X, 119}},
    {"Ctrl+End", "\x1b[1;5F", {X, 117}},
    {"PgUp", "\x1b[5~", {X, 73}},
    {"PgDn", "\x1b[6~", {X, 81}},
    {"Ctrl+PgUp", "\x1b[5;5~", {X, 132}},
    {"Ctrl+PgDn", "\x1b[6;5~", {X, 118}},
    {"Alt+PgDn", "\x1b[6;3~", {X, 161}},
    {"Ins", "\x1b[2~", {X, 82}},
    {"Del", "\x1b[3~", {X, 83}},
    {"Ctrl+Del", "\x1b[3;5~", {X, 147}},
    {"F1", "\x1bOP", {X, 59}},
    {"F2", "\x1bOQ", {X, 60}},
    {"F3", "\x1bOR", {X, 61}},
    {"F4", "\x1bOS", {X, 62}},
    {"F5", "\x1b[15~", {X, 63}},
    {"F6", "\x1b[17~", {X, 64}},
    {"F9", "\x1b[20~", {X, 67}},
    {"F10", "\x1b[21~", {X, 68}},
    {"F11", "\x1b[23~", {X, 133}},
    {"F12", "\x1b[24~", {X, 134}},
    {"Shift+F1", "\x1b[1;2P", {X, 84}},
    {"Shift+F3", "\x1b[1;2R", {X, 86}},
    {"Shift+F5", "\x1b[15;2~", {X, 88}},
    {"Shift+F10", "\x1b[21;2~", {X, 93}},
    {"Ctrl+F1", "\x1b[1;5P", {X, 94}},
    {"Ctrl+F10", "\x1b[21;5~", {X, 103}},
    {"Alt+F1", "\x1b[1;3P", {X, 104}},
    {"Alt+F10", "\x1b[21;3~", {X, 113}},
    {"Meta+F1 counts as Alt", "\x1b[1;9P", {X, 104}},
    {"Shift+F11", "\x1b[23;2~", {X, 135}},
    {"Shift+F12", "\x1b[24;2~", {X, 136}},
    {"Ctrl+F11", "\x1b[23;5~", {X, 137}},
    {"Ctrl+F12", "\x1b[24;5~", {X, 138}},
    {"Alt+F11", "\x1b[23;3~", {X, 139}},
    {"Alt+F12", "\x1b[24;3~", {X, 140}},
    {"Ctrl+F1, old form", "\x1bO5P", {X, 94}},
    {"Shift+Tab", "\x1b[Z", {X, 15}},
    {"Alt+Q", "\x1bq", {X, 16}},
    {"Alt+P", "\x1bp", {X, 25}},
    {"Alt+A",
     "\x1b"
     "a",
     {X, 30}},
    {"Alt+L", "\x1bl", {X, 38}},
    {"Alt+Z", "\x1bz", {X, 44}},
    {"Alt+C",
     "\x1b"
     "c",
     {X, 46}},
    {"Alt+M", "\x1bm", {X, 50}},
    {"Alt+Shift+C",
     "\x1b"
     "C",
     {X, 46}},
    {"Alt+1",
     "\x1b"
     "1",
     {X, 120}},
    {"Alt+9",
     "\x1b"
     "9",
     {X, 128}},
    {"Alt+0",
     "\x1b"
     "0",
     {X, 129}},
    {"Alt+-", "\x1b-", {X, 130}},
    {"Alt+=", "\x1b=", {X, 131}},
    {"letter", "a", {'a'}},
    {"Enter", "\r", {13}},
    {"Enter as a line feed", "\n", {13}},
    {"Backspace", "\x7f", {8}},
    {"Backspace as Ctrl+H", "\x08", {8}},
    {"Tab", "\t", {9}},
    {"Ctrl+S arrives", "\x13", {19}},
    {"Ctrl+Q arrives", "\x11", {17}},
    {"Ctrl+@", std::string(1, '\0'), {X, 3}},
    {"keypad Enter", "\x1bOM", {13}},
    {"keypad 0", "\x1bOp", {'0'}},
    {"keypad +", "\x1bOk", {'+'}},
    {"UTF-8 e acute", "\xc3\xa9", {130}},
    {"UTF-8 section sign: its code page 437 byte is Ctrl+U", "\xc2\xa7", {254}},
    {"UTF-8 u diaeresis", "\xc3\xbc", {129}},
    {"UTF-8 one half", "\xc2\xbd", {171}},
    {"UTF-8 word typed whole", "caf\xc3\xa9", {'c', 'a', 'f', 130}},
    {"UTF-8 light shade", "\xe2\x96\x91", {176}},
    {"UTF-8 without a code page 437 byte: the replacement code",
     "\xe2\x82\xac"
     "b\xe6\x97\xa5",
     {254, 'b', 254}},
    {"several keys in one read", "x\x1b[A\x1bOPy", {'x', X, 72, X, 59, 'y'}},
};

// What the Linux console and rxvt send where they differ from xterm.
const std::vector<Case> kOtherTerminalCases = {
    {"linux F1", "\x1b[[A", {X, 59}},
    {"linux F5", "\x1b[[E", {X, 63}},
    {"linux Shift+F1", "\x1b[25~", {X, 84}},
    {"linux Shift+F3", "\x1b[28~", {X, 86}},
    {"linux Shift+F8", "\x1b[34~", {X, 91}},
    {"linux Shift+Tab", "\x1b\t", {X, 15}},
    {"rxvt F1", "\x1b[11~", {X, 59}, kRxvt},
    {"rxvt F4", "\x1b[14~", {X, 62}, kRxvt},
    {"rxvt Shift+F3", "\x1b[25~", {X, 86}, kRxvt},
    {"rxvt Shift+F10", "\x1b[34~", {X, 93}, kRxvt},
    {"rxvt Shift+F11", "\x1b[23$", {X, 135}, kRxvt},
    {"rxvt Ctrl+F1", "\x1b[11^", {X, 94}, kRxvt},
    {"rxvt Ctrl+F10", "\x1b[21^", {X, 103}, kRxvt},
    {"rxvt Home", "\x1b[7~", {X, 71}, kRxvt},
    {"rxvt End", "\x1b[8~", {X, 79}, kRxvt},
    {"rxvt Ctrl+Home", "\x1b[7^", {X, 119}, kRxvt},
    {"rxvt Ctrl+End", "\x1b[8^", {X, 117}, kRxvt},
    {"rxvt Ctrl+PgUp", "\x1b[5^", {X, 132}, kRxvt},
    {"rxvt Ctrl+PgDn", "\x1b[6^", {X, 118}, kRxvt},
    {"rxvt Ctrl+Shift+Ins", "\x1b[2@", {X, 146}, kRxvt},
    {"rxvt Shift+Up", "\x1b[a", {X, 72}, kRxvt},
    {"rxvt Ctrl+Left", "\x1bOd", {X, 115}, kRxvt},
    {"rxvt Ctrl+Right", "\x1bOc", {X, 116}, kRxvt},
    {"rxvt Alt+Up", "\x1b\x1b[A", {X, 152}, kRxvt},
    {"rxvt Alt+F1", "\x1b\x1b[11~", {X, 104}, kRxvt},
};

// Input that names no key: dropped whole, and the key after it is intact.
const std::vector<Case> kDroppedCases = {
    {"unknown tilde code", "\x1b[99~x", {'x'}},
    {"unknown final", "\x1b[1;5Yx", {'x'}},
    {"keypad 5", "\x1b[Ex", {'x'}},
    {"SGR mouse report", "\x1b[<0;10;5Mx", {'x'}},
    {"SGR mouse release", "\x1b[<0;10;5mx", {'x'}},
    {"old mouse report", "\x1b[M !!x", {'x'}},
    {"focus in", "\x1b[Ix", {'x'}},
    {"focus out", "\x1b[Ox", {'x'}},
    {"device attributes reply", "\x1b[?1;2cx", {'x'}},
    {"paste brackets, the text kept", "\x1b[200~hi\x1b[201~", {'h', 'i'}},
    {"Alt with a key a PC has not", "\x1b!x", {'x'}},
    {"Alt with a non-ASCII character", "\x1b\xc3\xa9x", {'x'}},
    {"control byte inside a sequence", "\x1b[1\x01", {1}},
    {"over-long parameters", "\x1b[" + std::string(40, '1') + "~x", {'x'}},
    {"stray continuation byte", "\x80x", {'x'}},
    {"bad UTF-8 continuation", "\xc3(", {'('}},
    {"overlong UTF-8", "\xc0\xafx", {'x'}},
    {"UTF-16 surrogate in UTF-8", "\xed\xa0\x80x", {'x'}},
    {"ESC [ timed out", "\x1b[", {}},
    {"Linux F key cut by the next key", "\x1b[[\x1bOQ", {X, 60}},
    {"Linux F key cut by a control byte", "\x1b[[\x01", {1}},
    {"old mouse report cut by the next key", "\x1b[M \x1bOQ", {X, 60}},
    {"old mouse report cut at once", "\x1b[M\x1b[A", {X, 72}},
};

// Each row gets a fresh decoder through Decode, so one row's held bytes cannot leak into the next.
void ExpectDecodes(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(Decode(c.input, c.layout), c.keys) << c.what;
    }
}

TEST(KeyDecoder, XtermTmuxScreenSequences) {
    ExpectDecodes(kXtermCases);
}

TEST(KeyDecoder, LinuxConsoleAndRxvtSequences) {
    ExpectDecodes(kOtherTerminalCases);
}

TEST(KeyDecoder, InputNamingNoKeyIsDroppedWhole) {
    ExpectDecodes(kDroppedCases);
}

// Feeding one byte per call, all stamped 1000 so nothing expires in between, must give exactly the
// keys of a single read: the decoder carries partial sequences and UTF-8 characters across Feed
// calls instead of needing a whole sequence in one read.
TEST(KeyDecoder, SequencesSplitAcrossReadsDecodeTheSame) {
    for (const auto* cases : {&kXtermCases, &kOtherTerminalCases, &kDroppedCases}) {
        for (const Case& c : *cases) {
            KeyDecoder decoder(c.layout, true);
            for (char ch : c.input) decoder.Feed(std::string_view(&ch, 1), 1000);
            decoder.Expire(1000 + KeyDecoder::kSequenceTimeoutMs);
            EXPECT_EQ(TakeAll(decoder), c.keys) << c.what;
        }
    }
}

// The next key after a damaged sequence in the same read decodes whole: the
// damage never turns its bytes into letters (one of which could quit).
TEST(KeyDecoder, DamagedSequencesLeaveTheNextKeyWhole) {
    // Each prefix is a sequence started and left unfinished: half a Linux F key, an old mouse
    // report short of all three, two or one of its bytes, unfinished parameters, an SGR mouse
    // report, a bare ESC O and half a tilde code.
    const char* const damaged[] = {"\x1b[[",  "\x1b[M",    "\x1b[M ", "\x1b[M !",
                                   "\x1b[1;", "\x1b[<0;1", "\x1bO",   "\x1b[2"};
    for (const char* prefix : damaged) {
        for (const auto* cases : {&kXtermCases, &kOtherTerminalCases}) {
            for (const Case& c : *cases) {
                // Only rows that begin with a single ESC follow a prefix, since that ESC is what
                // cuts the prefix off, as in the dropped case where ESC [[ is cut by ESC O Q; rows
                // beginning ESC ESC are left out.
                if (c.input[0] != '\x1b' || c.input.rfind("\x1b\x1b", 0) == 0) continue;
                const Keys keys = Decode(prefix + c.input, c.layout);
                // Extra keys ahead of the row's keys are allowed; the comparison runs from the
                // back, so the last c.keys.size() keys must equal the row's keys exactly.
                ASSERT_GE(keys.size(), c.keys.size());
                EXPECT_TRUE(std::equal(c.keys.rbegin(), c.keys.rend(), keys.rbegin()))
                    << ::testing::PrintToString(prefix) << " then " << c.what;
            }
        }
    }
}

TEST(KeyDecoder, LoneEscIsToldFromASequenceByTime) {
    KeyDecoder decoder(FunctionKeyLayout::kLinux, true);
    decoder.Feed("\x1b", 1000);
    // A lone ESC is held rather than reported, and MillisecondsToExpiry at the feed time gives the
    // full timeout; the test also requires that timeout to stay below 500 ms.
    EXPECT_FALSE(decoder.HasKey());
    EXPECT_EQ(decoder.MillisecondsToExpiry(1000), KeyDecoder::kSequenceTimeoutMs);
    EXPECT_LT(KeyDecoder::kSequenceTimeoutMs, 500);
    // One millisecond early still holds the ESC: release happens at feed time plus
    // kSequenceTimeoutMs, not before.
    decoder.Expire(1000 + KeyDecoder::kSequenceTimeoutMs - 1);
    EXPECT_FALSE(decoder.HasKey());
    decoder.Expire(1000 + KeyDecoder::kSequenceTimeoutMs);
    EXPECT_EQ(TakeAll(decoder), Keys{27});
    // With nothing held, MillisecondsToExpiry returns -1 whatever the time.
    EXPECT_EQ(decoder.MillisecondsToExpiry(2000), -1);

    // The rest of a sequence arriving in time completes it.
    decoder.Feed("\x1b[", 3000);
    // An Expire 20 ms in does not release ESC [, so the timeout must exceed 20; 6~ then completes
    // PgDn, scan code 81.
    decoder.Expire(3000 + 20);
    decoder.Feed("6~", 3000 + 20);
    EXPECT_EQ(TakeAll(decoder), (Keys{X, 81}));

    // Esc, then a letter after the timeout: two keys; within it: Alt+letter.
    decoder.Feed("\x1b", 4000);
    // Here 60 ms does release the ESC, which bounds the timeout to at most 60, and x follows as a
    // plain key; at 5000 no Expire runs before x arrives 10 ms later, so ESC x joins into Alt+X,
    // scan code 45.
    decoder.Expire(4000 + 60);
    decoder.Feed("x", 4000 + 60);
    decoder.Feed("\x1b", 5000);
    decoder.Feed("x", 5000 + 10);
    EXPECT_EQ(TakeAll(decoder), (Keys{27, 'x', X, 45}));
}

// ESC O both starts a keypad or function sequence and reads as Alt+O, so only the timeout decides,
// and an expired ESC O becomes Alt+O (24); an expired ESC ESC gives two Esc keys, while an expired
// half character or ESC [[ gives nothing.
TEST(KeyDecoder, TimedOutPrefixesAreTakenAsTheyStand) {
    const std::vector<Case> cases = {
        {"Esc Esc", "\x1b\x1b", {27, 27}},       {"Esc O is Alt+O", "\x1bO", {X, 24}},
        {"Esc Esc x", "\x1b\x1bx", {27, X, 45}}, {"half a UTF-8 character", "\xe2\x96", {}},
        {"half a Linux F key", "\x1b[[", {}},
    };
    ExpectDecodes(cases);
}

TEST(KeyDecoder, Latin1InputWithoutUtf8) {
    // With UTF-8 off each byte is one Latin-1 character: 0xE9 gives 130 just as the UTF-8 e acute
    // does, and the section and currency signs both give 254.
    KeyDecoder decoder(FunctionKeyLayout::kLinux, false);
    decoder.Feed("\xe9\xa7\xa4", 1000);  // e acute, section sign, currency sign (none)
    EXPECT_EQ(TakeAll(decoder), (Keys{130, 254, 254}));
}

// A key byte and the character typed with it.
using TypedKeys = std::vector<std::pair<int, char32_t>>;

// LastCharacter is read right after each TakeKey, so it describes that key; an extended key yields
// two entries, both with character 0.
TypedKeys TakeTyped(KeyDecoder& decoder) {
    TypedKeys keys;
    while (decoder.HasKey()) {
        const int code = decoder.TakeKey();
        keys.emplace_back(code, decoder.LastCharacter());
    }
    return keys;
}

// Each character goes with its key byte; a character that code page 437
// lacks comes as 254, and so does one whose byte there would be a control
// byte. Special keys and extended keys carry none.
TEST(KeyDecoder, CharactersGoWithTheirKeyBytes) {
    const struct {
        const char* what;
        std::string input;
        TypedKeys keys;
    } cases[] = {
        {"ASCII", "a~", {{'a', U'a'}, {'~', U'~'}}},
        {"e acute", "\xc3\xa9", {{130, U'é'}}},
        {"the small square itself", "\xe2\x96\xa0", {{254, U'■'}}},
        {"Cyrillic", "\xd0\x96\xd1\x8f", {{254, U'Ж'}, {254, U'я'}}},
        {"a wide character", "\xe6\x97\xa5", {{254, U'日'}}},
        {"beyond 16 bits", "\xf0\x9f\x98\x80", {{254, U'\U0001F600'}}},
        {"a note is no Enter", "\xe2\x99\xaa", {{254, U'♪'}}},
        {"a C1 control character", "\xc2\x85", {{254, 0}}},
        {"Enter and Backspace", "\r\x7f", {{13, 0}, {8, 0}}},
        {"an extended key", "\x1b[A", {{X, 0}, {72, 0}}},
        {"keypad +", "\x1bOk", {{'+', U'+'}}},
        {"a broken character, then a whole one", "\xd0\xd0\x96", {{254, U'Ж'}}},
        {"a lone continuation byte, then a letter", "\x96x", {{'x', U'x'}}},
    };
    // Each case runs whole and byte by byte with the same expectation, so the character must
    // survive a split between Feed calls; in the broken case the first 0xD0 lead byte is dropped
    // once another lead byte follows, and only Ж comes out.
    for (const auto& c : cases) {
        KeyDecoder whole(FunctionKeyLayout::kLinux, true);
        whole.Feed(c.input, 1000);
        whole.Expire(1000 + KeyDecoder::kSequenceTimeoutMs);
        EXPECT_EQ(TakeTyped(whole), c.keys) << c.what;

        KeyDecoder split(FunctionKeyLayout::kLinux, true);
        for (char ch : c.input) split.Feed(std::string_view(&ch, 1), 1000);
        split.Expire(1000 + KeyDecoder::kSequenceTimeoutMs);
        EXPECT_EQ(TakeTyped(split), c.keys) << c.what << ", a byte at a time";
    }
}

// Half a character whose rest never comes is dropped when its time is up,
// and the decoder reads on.
TEST(KeyDecoder, HalfACharacterTimesOut) {
    // A lead byte 0xD0 alone is held; at the timeout it yields no key and leaves nothing pending
    // (-1), and a complete two-byte character fed later still decodes, as 254 with its character
    // Ж.
    KeyDecoder decoder(FunctionKeyLayout::kLinux, true);
    decoder.Feed("\xd0", 1000);
    EXPECT_FALSE(decoder.HasKey());
    decoder.Expire(1000 + KeyDecoder::kSequenceTimeoutMs);
    EXPECT_FALSE(decoder.HasKey());
    EXPECT_EQ(decoder.MillisecondsToExpiry(2000), -1);
    decoder.Feed("\xd0\x96", 2000);
    EXPECT_EQ(TakeTyped(decoder), (TypedKeys{{254, U'Ж'}}));
}

// Every scan code a PC keyboard gives for the keys the decoder knows.
std::set<int> ValidScanCodes() {
    // Codes that stand alone rather than in a run; the runs are added by the loops below. 3 is
    // Ctrl+@ and 15 is Shift+Tab, as the xterm table expects.
    std::set<int> codes = {3,   15,  71,  72,  73,  75,  77,  79,  80,  81,  82,  83,  115, 116,
                           117, 118, 119, 132, 141, 145, 146, 147, 151, 152, 153, 155, 157};
    for (int code = 16; code <= 25; ++code) codes.insert(code);    // Alt+Q..P
    for (int code = 30; code <= 38; ++code) codes.insert(code);    // Alt+A..L
    for (int code = 44; code <= 50; ++code) codes.insert(code);    // Alt+Z..M
    for (int code = 59; code <= 68; ++code) codes.insert(code);    // F1..F10
    // Ten codes per modifier: Shift+F1..F10 are 84..93, Ctrl 94..103 and Alt 104..113, matching
    // the tables' Shift+F10 93, Ctrl+F10 103 and Alt+F10 113.
    for (int code = 84; code <= 113; ++code) codes.insert(code);   // with Shift, Ctrl, Alt
    for (int code = 120; code <= 131; ++code) codes.insert(code);  // Alt+digits, -, =
    for (int code = 133; code <= 140; ++code) codes.insert(code);  // F11, F12
    for (int code = 159; code <= 163; ++code) codes.insert(code);
    return codes;
}

// Checks that the keys are whole: each 0 is followed by a known scan code.
void ExpectWellFormed(const Keys& keys, const std::set<int>& valid) {
    // Every key must fit in a byte; a 0 must not be the last key, which would be half an extended
    // key, and the value after it must be a listed scan code.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        ASSERT_GE(keys[i], 0);
        ASSERT_LE(keys[i], 255);
        if (keys[i] != 0) continue;
        ASSERT_LT(i + 1, keys.size()) << "an extended key cut in half";
        ASSERT_TRUE(valid.count(keys[i + 1])) << "scan code " << keys[i + 1];
        // Steps over the checked scan code so it is not examined again as a key of its own.
        ++i;
    }
}

// A fixed-seed fuzz of 200 rounds of 200 steps: odd rounds use kRxvt and UTF-8 is off when the
// round is a multiple of three, so all four combinations of layout and UTF-8 flag are reached.
TEST(KeyDecoder, ByteSoupNeverYieldsMalformedKeys) {
    const std::set<int> valid = ValidScanCodes();
    std::mt19937 random(20240601);
    // Pieces of real sequences make the soup reach deep into the decoder.
    std::vector<std::string> pieces;
    for (const auto* cases : {&kXtermCases, &kOtherTerminalCases, &kDroppedCases})
        for (const Case& c : *cases) pieces.push_back(c.input);
    for (int round = 0; round < 200; ++round) {
        KeyDecoder decoder(round % 2 ? FunctionKeyLayout::kRxvt : FunctionKeyLayout::kLinux,
                           round % 3 != 0);
        std::uint64_t now = 1000;
        Keys keys;
        for (int step = 0; step < 200; ++step) {
            std::string chunk;
            if (random() % 2) {
                const std::string& piece = pieces[random() % pieces.size()];
                // A suffix from a random offset, anything from the whole piece down to empty, so
                // input often begins mid-sequence.
                chunk = piece.substr(random() % (piece.size() + 1));
            } else {
                for (int n = random() % 8; n > 0; --n) chunk += static_cast<char>(random());
            }
            decoder.Feed(chunk, now);
            // Gaps of 0 to 79 ms fall on both sides of the timeout, so held prefixes sometimes
            // complete and sometimes expire.
            now += random() % 80;
            decoder.Expire(now);
            for (int key : TakeAll(decoder)) keys.push_back(key);
        }
        // A final full timeout must empty the decoder: nothing may stay held once all input is
        // old.
        decoder.Expire(now + KeyDecoder::kSequenceTimeoutMs);
        for (int key : TakeAll(decoder)) keys.push_back(key);
        EXPECT_EQ(decoder.MillisecondsToExpiry(now + KeyDecoder::kSequenceTimeoutMs), -1);
        ExpectWellFormed(keys, valid);
    }
}

}  // namespace
}  // namespace tome::platform
