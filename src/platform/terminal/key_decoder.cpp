#include "platform/terminal/key_decoder.h"

#include <algorithm>
#include <array>

#include "platform/pc_keys.h"
#include "text/utf8.h"

namespace tome::platform {

namespace {

constexpr char kEsc = 0x1B;
constexpr std::uint8_t kKeyDelete = 127;

// DecodeOne's answer when the bytes so far may still become a key.
constexpr std::size_t kNeedMore = 0;

// Longer parameter strings are no key of any terminal: the sequence is
// dropped as malformed, up to its final byte.
constexpr std::size_t kMaxParameterBytes = 24;
constexpr int kMaxParameterValue = 9999;

// Modifier bits as xterm reports them (its parameter minus one).
constexpr int kShift = 1, kAlt = 2, kCtrl = 4, kMeta = 8;

// Scan codes the decoder produces outside the tables below.
constexpr std::uint8_t kScanCtrlAt = 3;

// An extended key's scan codes alone and with Shift, Ctrl and Alt.
struct ExtendedKey {
    std::uint8_t plain, shift, ctrl, alt;
};

constexpr ExtendedKey kHome{scan::kHome, scan::kHome, scan::kCtrlHome, 151};
constexpr ExtendedKey kUp{scan::kUp, scan::kUp, 141, 152};
constexpr ExtendedKey kPgUp{scan::kPgUp, scan::kPgUp, scan::kCtrlPgUp, 153};
constexpr ExtendedKey kLeft{scan::kLeft, scan::kLeft, scan::kCtrlLeft, 155};
constexpr ExtendedKey kRight{scan::kRight, scan::kRight, scan::kCtrlRight, 157};
constexpr ExtendedKey kEnd{scan::kEnd, scan::kEnd, scan::kCtrlEnd, 159};
constexpr ExtendedKey kDown{scan::kDown, scan::kDown, 145, 160};
constexpr ExtendedKey kPgDn{scan::kPgDn, scan::kPgDn, scan::kCtrlPgDn, 161};
constexpr ExtendedKey kIns{scan::kIns, scan::kIns, 146, 162};
constexpr ExtendedKey kDel{scan::kDel, scan::kDel, 147, 163};

// F1 to F12.
ExtendedKey FunctionKey(int n) {
    if (n == 11) return {133, 135, 137, 139};
    if (n == 12) return {134, 136, 138, 140};
    auto code = [n](int base) { return static_cast<std::uint8_t>(base + n); };
    return {code(58), code(83), code(93), code(103)};
}

// A PC keyboard reports one modifier: Alt before Ctrl before Shift.
std::uint8_t ScanCodeFor(const ExtendedKey& key, int mods) {
    if (mods & (kAlt | kMeta)) return key.alt;
    if (mods & kCtrl) return key.ctrl;
    if (mods & kShift) return key.shift;
    return key.plain;
}

// Alt with a letter, a to z.
constexpr std::array<std::uint8_t, 26> kAltLetters = {30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                      36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                      31, 20, 22, 47, 17, 45, 21, 44};
constexpr std::uint8_t kAltDigitOne = 120, kAltDigitZero = 129, kAltMinus = 130, kAltEquals = 131;

// The scan code of Alt with `ch` (ESC ch), or -1 when a PC has none.
int AltScanCode(char ch) {
    if (ch >= 'a' && ch <= 'z') return kAltLetters[ch - 'a'];
    if (ch >= 'A' && ch <= 'Z') return kAltLetters[ch - 'A'];
    if (ch >= '1' && ch <= '9') return kAltDigitOne + (ch - '1');
    if (ch == '0') return kAltDigitZero;
    if (ch == '-') return kAltMinus;
    if (ch == '=') return kAltEquals;
    return -1;
}

// The key of ESC [ code ~ (and of rxvt's ^ $ @ forms), with the modifiers
// the code itself implies.
bool TildeKey(int code, FunctionKeyLayout layout, ExtendedKey& key, int& implied) {
    static constexpr std::array<int, 8> kShiftedCodes = {25, 26, 28, 29, 31, 32, 33, 34};
    implied = 0;
    switch (code) {
        case 1:
        case 7:
            key = kHome;
            return true;
        case 2:
            key = kIns;
            return true;
        case 3:
            key = kDel;
            return true;
        case 4:
        case 8:
            key = kEnd;
            return true;
        case 5:
            key = kPgUp;
            return true;
        case 6:
            key = kPgDn;
            return true;
        default:
            break;
    }
    if (code >= 11 && code <= 15)
        key = FunctionKey(code - 10);
    else if (code >= 17 && code <= 21)
        key = FunctionKey(code - 11);
    else if (code == 23 || code == 24)
        key = FunctionKey(code - 12);
    else {
        auto it = std::find(kShiftedCodes.begin(), kShiftedCodes.end(), code);
        if (it == kShiftedCodes.end()) return false;
        int first = layout == FunctionKeyLayout::kRxvt ? 3 : 1;
        key = FunctionKey(first + static_cast<int>(it - kShiftedCodes.begin()));
        implied = kShift;
    }
    return true;
}

// The key of a CSI or SS3 sequence ending in a letter: arrows, Home, End, F1-F4.
bool LetterKey(char final, ExtendedKey& key) {
    switch (final) {
        case 'A':
            key = kUp;
            return true;
        case 'B':
            key = kDown;
            return true;
        case 'C':
            key = kRight;
            return true;
        case 'D':
            key = kLeft;
            return true;
        case 'H':
            key = kHome;
            return true;
        case 'F':
            key = kEnd;
            return true;
        case 'P':
        case 'Q':
        case 'R':
        case 'S':
            key = FunctionKey(final - 'P' + 1);
            return true;
        default:
            return false;
    }
}

// rxvt's modified arrows: ESC [ a..d with Shift, ESC O a..d with Ctrl.
bool RxvtArrow(char final, ExtendedKey& key) {
    if (final < 'a' || final > 'd') return false;
    return LetterKey(static_cast<char>(final - 'a' + 'A'), key);
}

// The characters of the numeric keypad in application mode (ESC O j..y, X).
int KeypadChar(char final) {
    static constexpr std::string_view kKeys = "*+,-./0123456789";
    if (final >= 'j' && final <= 'y') return kKeys[final - 'j'];
    if (final == 'X') return '=';
    return -1;
}

// Modifier bits from an xterm modifier parameter (1 = none).
int ModifiersOf(int parameter) {
    return parameter > 1 ? (parameter - 1) & (kShift | kAlt | kCtrl | kMeta) : 0;
}

bool IsParameterByte(unsigned char b) {
    return b >= 0x30 && b <= 0x3F;
}
bool IsIntermediateByte(unsigned char b) {
    return b >= 0x20 && b <= 0x2F;
}
bool IsFinalByte(unsigned char b) {
    return b >= 0x40 && b <= 0x7E;
}

// Splits "n;m" into numbers (missing ones 0); false when the parameters hold
// anything but digits and ';' (private markers, sub-parameters).
bool ParseParameters(std::string_view text, std::array<int, 2>& values) {
    values = {0, 0};
    std::size_t index = 0;
    for (char ch : text) {
        if (ch == ';') {
            ++index;
            continue;
        }
        if (ch < '0' || ch > '9') return false;
        if (index < values.size())
            values[index] = std::min(values[index] * 10 + (ch - '0'), kMaxParameterValue);
    }
    return true;
}

}  // namespace

FunctionKeyLayout FunctionKeyLayoutOf(std::string_view term) {
    return term.starts_with("rxvt") ? FunctionKeyLayout::kRxvt : FunctionKeyLayout::kLinux;
}

void KeyDecoder::Feed(std::string_view bytes, std::uint64_t now_ms) {
    if (bytes.empty()) return;
    held_.append(bytes);
    last_byte_ms_ = now_ms;
    Decode(false);
}

void KeyDecoder::Expire(std::uint64_t now_ms) {
    if (!held_.empty() && MillisecondsToExpiry(now_ms) == 0) Decode(true);
}

int KeyDecoder::MillisecondsToExpiry(std::uint64_t now_ms) const {
    if (held_.empty()) return -1;
    std::uint64_t due = last_byte_ms_ + kSequenceTimeoutMs;
    return now_ms >= due ? 0 : static_cast<int>(due - now_ms);
}

std::uint8_t KeyDecoder::TakeKey() {
    const KeyByte key = keys_[next_key_++];
    if (next_key_ == keys_.size()) {
        keys_.clear();
        next_key_ = 0;
    }
    last_character_ = key.ch;
    return key.code;
}

void KeyDecoder::PushExtended(std::uint8_t scan_code) {
    keys_.push_back({0});
    keys_.push_back({scan_code});
}

// Decodes as much of the held bytes as makes whole keys. With `timed_out`
// nothing more is coming for now, and everything is taken as it stands.
void KeyDecoder::Decode(bool timed_out) {
    std::string_view in = held_;
    std::size_t used = 0;
    while (used < in.size()) {
        std::size_t n = DecodeOne(in.substr(used), timed_out);
        if (n == kNeedMore) break;
        used += n;
    }
    held_.erase(0, used);
    if (timed_out) skipping_sequence_ = false;
}

// Decodes the key (or the droppable sequence) at the start of `in`; returns
// the bytes it takes, or kNeedMore. Never kNeedMore when `timed_out`.
std::size_t KeyDecoder::DecodeOne(std::string_view in, bool timed_out) {
    const auto b = static_cast<unsigned char>(in[0]);
    if (skipping_sequence_) {
        if (IsParameterByte(b) || IsIntermediateByte(b)) return 1;
        skipping_sequence_ = false;
        if (IsFinalByte(b)) return 1;
    }
    if (b == kEsc) return DecodeEscape(in, timed_out);
    if (b >= 0x80) return DecodeText(in, timed_out, true);
    if (b == 0) {
        PushExtended(kScanCtrlAt);  // Ctrl+@: a 0 byte would announce an extended key
    } else if (b == kKeyDelete) {
        PushOrdinary(kKeyBackspace);
    } else if (b == '\n') {
        PushOrdinary(kKeyEnter);
    } else {
        PushOrdinary(b);
    }
    return 1;
}

std::size_t KeyDecoder::DecodeEscape(std::string_view in, bool timed_out) {
    if (in.size() == 1) {
        if (!timed_out) return kNeedMore;
        PushOrdinary(kKeyEsc);
        return 1;
    }
    const char next = in[1];
    if (next == '[') return DecodeCsi(in, 2, false, timed_out);
    if (next == 'O') return DecodeSs3(in, 2, false, timed_out);
    if (next == kEsc) {
        // ESC ESC [ ... is a key with Alt (rxvt, screen); otherwise the
        // first ESC is the Esc key.
        if (in.size() == 2 && !timed_out) return kNeedMore;
        if (in.size() > 2 && in[2] == '[') return DecodeCsi(in, 3, true, timed_out);
        if (in.size() > 2 && in[2] == 'O') return DecodeSs3(in, 3, true, timed_out);
        PushOrdinary(kKeyEsc);
        return 1;
    }
    if (next == '\t') {  // the Linux console's Shift+Tab
        PushExtended(scan::kShiftTab);
        return 2;
    }
    if (static_cast<unsigned char>(next) >= 0x80) {
        // Alt with a character beyond ASCII: no PC key.
        std::size_t n = DecodeText(in.substr(1), timed_out, false);
        return n == kNeedMore ? kNeedMore : n + 1;
    }
    int scan_code = AltScanCode(next);
    if (scan_code >= 0) PushExtended(static_cast<std::uint8_t>(scan_code));
    return 2;
}

// A control sequence: ESC [ parameters intermediates final. `start` is the
// index after the '['; `alt` when an extra ESC came first.
std::size_t KeyDecoder::DecodeCsi(std::string_view in, std::size_t start, bool alt,
                                  bool timed_out) {
    if (in.size() <= start) return timed_out ? in.size() : kNeedMore;
    const char first = in[start];
    if (first == '[') {
        // The Linux console's F1 to F5: ESC [ [ A to ESC [ [ E.
        if (in.size() <= start + 1) return timed_out ? in.size() : kNeedMore;
        const char final = in[start + 1];
        // Any other byte, such as the ESC of the next key, is not part of
        // it and is left to be decoded.
        if (!IsFinalByte(static_cast<unsigned char>(final))) return start + 1;
        if (final >= 'A' && final <= 'E')
            PushExtended(ScanCodeFor(FunctionKey(final - 'A' + 1), alt ? kAlt : 0));
        return start + 2;
    }
    if (first == 'M') {
        // A mouse report in the old form: three bytes follow, none of them a
        // control character; one that is begins the next key.
        for (std::size_t i = start + 1; i < start + 4; ++i) {
            if (i == in.size()) return timed_out ? in.size() : kNeedMore;
            if (static_cast<unsigned char>(in[i]) < 0x20) return i;
        }
        return start + 4;
    }
    std::size_t i = start;
    while (i < in.size()) {
        const auto b = static_cast<unsigned char>(in[i]);
        // rxvt ends its Shift forms with '$', which is otherwise an
        // intermediate byte; no key sequence uses it as one.
        if (IsFinalByte(b) || b == '$') break;
        if (!IsParameterByte(b) && !IsIntermediateByte(b)) return i;  // malformed: drop
        if (i - start >= kMaxParameterBytes) {
            skipping_sequence_ = true;
            return i;
        }
        ++i;
    }
    if (i == in.size()) return timed_out ? in.size() : kNeedMore;
    KeyFromCsi(in.substr(start, i - start), in[i], alt);
    return i + 1;
}

void KeyDecoder::KeyFromCsi(std::string_view params, char final, bool alt) {
    std::array<int, 2> values;
    if (!ParseParameters(params, values)) return;
    int mods = ModifiersOf(values[1]) | (alt ? kAlt : 0);
    ExtendedKey key;
    int implied = 0;
    switch (final) {
        case '~':
            break;
        case '^':
            implied = kCtrl;
            break;
        case '$':
            implied = kShift;
            break;
        case '@':
            implied = kCtrl | kShift;
            break;
        case 'Z':
            PushExtended(scan::kShiftTab);
            return;
        default:
            if (LetterKey(final, key)) {
                PushExtended(ScanCodeFor(key, mods));
            } else if (RxvtArrow(final, key)) {
                PushExtended(ScanCodeFor(key, mods | kShift));
            }
            return;
    }
    int code_implied = 0;
    if (!TildeKey(values[0], layout_, key, code_implied)) return;
    PushExtended(ScanCodeFor(key, mods | implied | code_implied));
}

// ESC O, then an optional modifier number and a final letter: application
// mode cursor keys, F1-F4, the keypad, rxvt's Ctrl+arrows.
std::size_t KeyDecoder::DecodeSs3(std::string_view in, std::size_t start, bool alt,
                                  bool timed_out) {
    if (in.size() <= start) {
        if (!timed_out) return kNeedMore;
        if (!alt) PushExtended(kAltLetters['o' - 'a']);  // ESC O alone is Alt+O
        return in.size();
    }
    std::size_t i = start;
    int modifier = 0;
    while (i < in.size() && in[i] >= '0' && in[i] <= '9') {
        if (i - start >= kMaxParameterBytes) {
            skipping_sequence_ = true;
            return i;
        }
        modifier = std::min(modifier * 10 + (in[i] - '0'), kMaxParameterValue);
        ++i;
    }
    if (i == in.size()) return timed_out ? in.size() : kNeedMore;
    const char final = in[i];
    if (!IsFinalByte(static_cast<unsigned char>(final))) return i;  // malformed: drop
    const int mods = ModifiersOf(modifier) | (alt ? kAlt : 0);
    ExtendedKey key;
    if (LetterKey(final, key)) {
        PushExtended(ScanCodeFor(key, mods));
    } else if (RxvtArrow(final, key)) {
        PushExtended(ScanCodeFor(key, mods | kCtrl));
    } else if (final == 'M') {
        PushOrdinary(kKeyEnter);
    } else if (int ch = KeypadChar(final); ch >= 0) {
        PushOrdinary(static_cast<std::uint8_t>(ch));
    }
    return i + 1;
}

// A character beyond ASCII: UTF-8, or one Latin-1 byte; a key when
// `deliver`. Bytes that are no UTF-8 are dropped, up to the first that may
// begin a key.
std::size_t KeyDecoder::DecodeText(std::string_view in, bool timed_out, bool deliver) {
    const auto lead = static_cast<unsigned char>(in[0]);
    char32_t ch = lead;
    std::size_t length = 1;
    if (utf8_) {
        const text::Utf8Char decoded = text::DecodeUtf8Char(in);
        if (decoded.status == text::Utf8Char::kShort) return timed_out ? in.size() : kNeedMore;
        if (decoded.status == text::Utf8Char::kBad) return decoded.length;  // dropped
        ch = decoded.ch;
        length = decoded.length;
    }
    if (deliver) keys_.push_back(TypedKey(ch));
    return length;
}

}  // namespace tome::platform
