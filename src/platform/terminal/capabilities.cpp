/*
 * Strips padding from terminfo capabilities and fills in parameterised ones. A small interpreter
 * handles the plain form: bytes, %i, %p1, %p2, %d and %%. Anything it declines goes to terminfo's
 * tiparm, whose results are kept in a 64-slot direct-mapped store keyed by the capability's
 * pointer and both parameters. PlainLength reads the same plain form once, so a filled length can
 * later be computed from the parameters' digits without building any bytes. TerminalCapabilities
 * reads its strings and flags once from a TerminfoSession, then derives the move lengths and the
 * line-drawing map from them.
 */
#include "platform/terminal/capabilities.h"

#include <curses.h>
#include <term.h>

#include <charconv>
#include <cstring>
#include <system_error>

#include "platform/terminal/probe.h"

namespace tome::platform {

namespace {

// The colours filled in by terminfo come again and again, and terminfo
// parses the capability anew on every call.
constexpr std::size_t kKeptParams = 64;

std::string FilledByTerminfo(const char* capability, int count, int a, int b) {
    // Static, so the store outlives each call and is shared by every capability filled this way; a
    // slot holding another capability or other parameters is simply overwritten.
    static KeptParam kept[kKeptParams];
    // With one parameter, b is passed as 0, so it still takes part in the key; tiparm's result is
    // copied out and stripped of padding at once, before it is kept.
    return KeptOrFilled(kept, kKeptParams, capability, a, b, [&] {
        return ExpandCapability(count == 2 ? tiparm(capability, a, b) : tiparm(capability, a));
    });
}

// A null capability gives 0, since AppendCapability then appends nothing.
int ExpandedLength(const char* capability) {
    return static_cast<int>(ExpandCapability(capability).size());
}

}  // namespace

void AppendCapability(std::string& out, const char* capability) {
    if (capability == nullptr) return;
    // Padding is "$<" followed only by digits, '.', '*' and '/' and closed by '>': "\x1b[H$<5>"
    // appends "\x1b[H". An unclosed "$<5" is copied as it stands. Reading at[1] stays in bounds
    // because at[0] is '$', not the terminator.
    for (const char* at = capability; *at != '\0'; ++at) {
        if (at[0] == '$' && at[1] == '<') {
            const std::size_t length = std::strspn(at + 2, "0123456789.*/");
            if (at[2 + length] == '>') {
                // Leaves `at` on the closing '>', which the loop's ++at then steps past.
                at += 2 + length;
                continue;
            }
        }
        out += *at;
    }
}

void AppendRepeated(std::string& out, const char* capability, int times) {
    // A count of 0 or less appends nothing.
    for (int i = 0; i < times; ++i) AppendCapability(out, capability);
}

std::string ExpandCapability(const char* capability) {
    std::string bytes;
    AppendCapability(bytes, capability);
    return bytes;
}

std::string FilledCapability(const char* capability, int a) {
    if (!capability) return std::string();
    std::string bytes;
    // The one-parameter form still hands b as 0 to the plain filler, which uses it only if the
    // capability pushes %p2.
    return FillPlainCapability(capability, a, 0, bytes) ? bytes
                                                        : FilledByTerminfo(capability, 1, a, 0);
}

std::string FilledCapability(const char* capability, int a, int b) {
    if (!capability) return std::string();
    std::string bytes;
    return FillPlainCapability(capability, a, b, bytes) ? bytes
                                                        : FilledByTerminfo(capability, 2, a, b);
}

// The moves of today's terminals are of this kind; terminfo would parse
// them anew on every call.
bool FillPlainCapability(const char* capability, int a, int b, std::string& bytes) {
    // Copies, because %i raises both parameters in place before any later %p takes them.
    int params[2] = {a, b};
    // Two slots only: a third push, or a %d with nothing pushed, returns false and leaves the
    // capability to terminfo.
    int stack[2];
    int depth = 0;
    // Filled in a buffer of its own, which any plain move or colour fits;
    // terminfo fills a longer one.
    char raw[128];
    char* end = raw;
    char* const last = raw + sizeof raw - 1;  // room for the closing null
    // Example: "\x1b[%i%p1%d;%p2%dH" with a 4 and b 9 ends as "\x1b[5;10H" in raw.
    for (const char* at = capability; *at != '\0'; ++at) {
        if (*at != '%') {
            if (end == last) return false;
            *end++ = *at;
            continue;
        }
        // A '%' at the very end reads the terminator here and falls to the default, so nothing
        // past the string is read.
        switch (*++at) {
            case '%':
                if (end == last) return false;
                *end++ = '%';
                break;
            case 'i':
                ++params[0];
                ++params[1];
                break;
            case 'p':
                if ((at[1] != '1' && at[1] != '2') || depth == 2) return false;
                // '1' or '2' minus '1' gives index 0 or 1; the value is taken now, so a later %i
                // does not change it.
                stack[depth++] = params[*++at - '1'];
                break;
            case 'd': {
                if (depth == 0) return false;
                // Writing only up to `last` keeps the null's byte free; a number that does not fit
                // makes to_chars fail. A negative number is written with its '-'.
                const auto [next, error] = std::to_chars(end, last, stack[--depth]);
                if (error != std::errc()) return false;
                end = next;
                break;
            }
            default:
                return false;
        }
    }
    *end = '\0';
    // Cleared only now, so a false return leaves `bytes` as the caller had it; the null written
    // above lets AppendCapability find the end.
    bytes.clear();
    // Moves have no padding to leave out: their bytes go in one piece.
    if (std::memchr(raw, '$', static_cast<std::size_t>(end - raw)) == nullptr)
        bytes.append(raw, end);
    else
        AppendCapability(bytes, raw);
    return true;
}

PlainLength::PlainLength(const char* capability) {
    // Any "$<", even one that is not padding, leaves Known() false.
    if (capability == nullptr || std::strstr(capability, "$<") != nullptr) return;
    int stack[2];
    int depth = 0, raised = 0;
    for (const char* at = capability; *at != '\0'; ++at) {
        if (*at != '%') {
            ++bytes_;
            continue;
        }
        switch (*++at) {
            case '%':
                ++bytes_;
                break;
            case 'i':
                ++raised;
                break;
            case 'p':
                if ((at[1] != '1' && at[1] != '2') || depth == 2) return;
                // Bit 0 holds the parameter, the higher bits how many %i preceded the push,
                // matching when FillPlainCapability takes the value. For "\x1b[%i%p1%d;%p2%dH"
                // there are 4 other bytes and two numbers, each raised by 1, so Of(4, 9) is 4 + 1
                // + 2 = 7, the length of "\x1b[5;10H".
                stack[depth++] = (*++at - '1') | raised << 1;
                break;
            case 'd':
                // Of() takes at most two numbers; a third %d leaves the length unknown.
                if (depth == 0 || numbers_ == 2) return;
                --depth;
                parameter_[numbers_] = static_cast<std::uint8_t>(stack[depth] & 1);
                raised_[numbers_] = static_cast<std::uint8_t>(stack[depth] >> 1);
                ++numbers_;
                break;
            default:
                return;
        }
    }
    // Reached only once the whole string has been read in the plain form; every early return
    // leaves it false.
    known_ = true;
}

// The lengths are initialised from cup, cr and the other pointers, which relies on those pointers
// being declared, and so initialised, before them in the struct. sgr0_resets_charset holds
// wherever rmacs appears anywhere inside sgr0.
TerminalCapabilities::TerminalCapabilities(const TerminfoSession& terminfo, bool utf8)
    : cup(terminfo.String("cup")),
      csr(terminfo.String("csr")),
      ind(terminfo.String("ind")),
      ri(terminfo.String("ri")),
      cr(terminfo.String("cr")),
      cud1(terminfo.String("cud1")),
      cuu1(terminfo.String("cuu1")),
      cuu(terminfo.String("cuu")),
      cuf1(terminfo.String("cuf1")),
      cuf(terminfo.String("cuf")),
      cub1(terminfo.String("cub1")),
      cub(terminfo.String("cub")),
      hpa(terminfo.String("hpa")),
      vpa(terminfo.String("vpa")),
      el(terminfo.String("el")),
      ech(terminfo.String("ech")),
      clear(terminfo.String("clear")),
      sgr0(terminfo.String("sgr0")),
      bold(terminfo.String("bold")),
      blink(terminfo.String("blink")),
      smul(terminfo.String("smul")),
      rev(terminfo.String("rev")),
      setaf(terminfo.String("setaf")),
      setab(terminfo.String("setab")),
      setaf_filled(terminfo.FilledColours("setaf")),
      setab_filled(terminfo.FilledColours("setab")),
      smacs(terminfo.String("smacs")),
      rmacs(terminfo.String("rmacs")),
      enacs(terminfo.String("enacs")),
      rmir(terminfo.String("rmir")),
      smcup(terminfo.String("smcup")),
      rmcup(terminfo.String("rmcup")),
      civis(terminfo.String("civis")),
      cnorm(terminfo.String("cnorm")),
      bel(terminfo.String("bel")),
      cr_length(ExpandedLength(cr)),
      cud1_length(ExpandedLength(cud1)),
      cuu1_length(ExpandedLength(cuu1)),
      cuf1_length(ExpandedLength(cuf1)),
      cub1_length(ExpandedLength(cub1)),
      cup_length(cup),
      cuu_length(cuu),
      cuf_length(cuf),
      cub_length(cub),
      hpa_length(hpa),
      vpa_length(vpa),
      back_colour_erase(terminfo.Flag("bce")),
      wraps_at_once(terminfo.Flag("am") && !terminfo.Flag("xenl")),
      sgr0_resets_charset(sgr0 && rmacs && std::strstr(sgr0, rmacs) != nullptr) {
    // The line-drawing set: pairs of a VT100 character and the terminal's.
    const char* pairs = terminfo.String("acsc");
    // Used only when the terminal is not taken as UTF-8 and acsc, smacs and rmacs are all present.
    line_drawing_used = !utf8 && pairs != nullptr && smacs != nullptr && rmacs != nullptr;
    if (line_drawing_used) {
        // acsc is read two characters at a time: a trailing odd character is ignored, and a code
        // of 128 or more has no slot and is skipped.
        for (std::size_t i = 0; pairs[i] != '\0' && pairs[i + 1] != '\0'; i += 2) {
            const auto code = static_cast<unsigned char>(pairs[i]);
            if (code < sizeof line_drawing) line_drawing[code] = pairs[i + 1];
        }
    }
}

}  // namespace tome::platform
