// The terminal's terminfo capabilities, read once, and the ways they are
// filled in with their parameters: the plain kind by the output itself,
// kept where the same ones come again and again, the others by terminfo.
// Padding ("$<5>") is always left out: it delays for the terminals of old,
// which the terminal emulators of today do not need.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace tome::platform {

class TerminfoSession;

// Appends a capability without its padding; nothing for a null one.
void AppendCapability(std::string& out, const char* capability);
void AppendRepeated(std::string& out, const char* capability, int times);
// A capability without parameters, its padding left out.
std::string ExpandCapability(const char* capability);

// Fills in a capability of the plain kind (bytes, %i, %p1, %p2, %d and %%)
// with parameters `a` and `b`, its padding left out, as terminfo fills it.
// False, `bytes` untouched, for any other kind, and for one that fills to
// more than 127 bytes: terminfo fills those.
bool FillPlainCapability(const char* capability, int a, int b, std::string& bytes);

// A capability filled in with one or two parameters, by FillPlainCapability
// or else by terminfo; empty for a null one.
std::string FilledCapability(const char* capability, int a);
std::string FilledCapability(const char* capability, int a, int b);

// The length a capability of the plain kind fills to, known from its form
// alone: its bytes and the digits of its parameters. Moves are weighed by
// it many times for each one sent.
class PlainLength {
  public:
    // Not `Known()` for a capability of another kind, or one with padding.
    explicit PlainLength(const char* capability);
    bool Known() const { return known_; }
    int Of(int a, int b = 0) const {
        int length = bytes_;
        for (int i = 0; i < numbers_; ++i) {
            long long n = (parameter_[i] == 0 ? a : b) + static_cast<long long>(raised_[i]);
            if (n < 0) {
                ++length;
                n = -n;
            }
            length += Digits(n);
        }
        return length;
    }

  private:
    // Compared rather than divided: the numbers are mostly rows and columns.
    static int Digits(long long n) {
        if (n < 10) return 1;
        if (n < 100) return 2;
        if (n < 1000) return 3;
        int digits = 4;
        for (n /= 1000; n >= 10; n /= 10) ++digits;
        return digits;
    }

    bool known_ = false;
    int bytes_ = 0;  // besides the numbers
    // The numbers written: which parameter, and by how much it was raised
    // (%i) before it was taken.
    int numbers_ = 0;
    std::uint8_t parameter_[2] = {}, raised_[2] = {};
};

// A capability as filled in with parameters `a` and `b`, kept.
struct KeptParam {
    const char* capability = nullptr;
    int a = 0, b = 0;
    std::uint8_t length = 0;
    char bytes[15];
};

// The slot of a small direct-mapped store that a capability filled in with
// its parameters is kept in, and whether it holds that one.
inline KeptParam& KeptSlot(KeptParam* kept, std::size_t slots, const char* capability, int a,
                           int b) {
    const std::size_t slot =
        (reinterpret_cast<std::uintptr_t>(capability) / 8 + static_cast<std::size_t>(a) * 97 +
         static_cast<std::size_t>(b) * 7919) %
        slots;
    return kept[slot];
}

inline bool Holds(const KeptParam& entry, const char* capability, int a, int b) {
    return entry.capability == capability && entry.a == a && entry.b == b;
}

// A capability filled in with its parameters, from the store where it was
// kept, else by `fill` and kept there. A result too long for a slot is not
// kept.
template <typename Fill>
std::string KeptOrFilled(KeptParam* kept, std::size_t slots, const char* capability, int a, int b,
                         Fill fill) {
    KeptParam& entry = KeptSlot(kept, slots, capability, a, b);
    if (Holds(entry, capability, a, b)) return std::string(entry.bytes, entry.length);
    std::string bytes = fill();
    if (bytes.size() <= sizeof entry.bytes) {
        entry.capability = capability;
        entry.a = a;
        entry.b = b;
        entry.length = static_cast<std::uint8_t>(bytes.size());
        std::memcpy(entry.bytes, bytes.data(), bytes.size());
    }
    return bytes;
}

// The capabilities the output uses: null where the terminal has none.
struct TerminalCapabilities {
    // `utf8`: the terminal takes UTF-8, and the line-drawing set is not used.
    TerminalCapabilities(const TerminfoSession& terminfo, bool utf8);

    const char *cup, *csr, *ind, *ri;
    const char *cr, *cud1, *cuu1, *cuu;
    const char *cuf1, *cuf, *cub1, *cub;
    const char *hpa, *vpa, *el, *ech;
    const char *clear, *sgr0, *bold, *blink;
    const char *smul, *rev, *setaf, *setab;
    // setaf and setab filled in for colours 0 to 15, where the description
    // carries them so; else null.
    const char *const *setaf_filled, *const *setab_filled;
    const char *smacs, *rmacs, *enacs, *rmir;
    const char *smcup, *rmcup, *civis, *cnorm;
    const char* bel;
    // The lengths of the moves without parameters, padding left out.
    int cr_length, cud1_length, cuu1_length, cuf1_length, cub1_length;
    // And of those with parameters, where their form tells it.
    PlainLength cup_length, cuu_length, cuf_length, cub_length, hpa_length, vpa_length;
    bool back_colour_erase;
    bool wraps_at_once;  // automatic margins without the newline glitch
    bool sgr0_resets_charset;
    bool line_drawing_used = false;
    // The terminal's character for each VT100 line-drawing character.
    char line_drawing[128] = {};
};

}  // namespace tome::platform
