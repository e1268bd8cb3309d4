/*
 * Converts between code page 437 bytes and Unicode characters, and places UTF-8 text into code
 * page 437. Cp437ToUnicode reads two glyph tables directly, and the reverse direction goes through
 * a hash map built lazily from the same tables. PlaceInCp437 tries, in order, an exact code, a
 * fold from the sorted kFolds table, and then a letter's successive bases, before falling back to
 * the replacement code. PlaceTextInCp437 applies it to each character of a text.
 */
#include "text/cp437.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "text/unicode.h"
#include "text/utf8.h"

namespace tome::text {

namespace {

// Codes 0..31, then 127..255; 32..126 are ASCII.
constexpr char32_t kLowGlyphs[32] = {
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼'};

// Indexed by code minus 127, so its 129 entries cover codes 127 through 255. Both directions of
// conversion read this table, so an entry changed here changes both.
constexpr char32_t kHighGlyphs[129] = {
    U'⌂', U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç',     U'ê', U'ë', U'è', U'ï', U'î', U'ì',
    U'Ä', U'Å', U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û',     U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£',
    U'¥', U'₧', U'ƒ', U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ',     U'ª', U'º', U'¿', U'⌐', U'¬', U'½',
    U'¼', U'¡', U'«', U'»', U'░', U'▒', U'▓', U'│', U'┤',     U'╡', U'╢', U'╖', U'╕', U'╣', U'║',
    U'╗', U'╝', U'╜', U'╛', U'┐', U'└', U'┴', U'┬', U'├',     U'─', U'┼', U'╞', U'╟', U'╚', U'╔',
    U'╩', U'╦', U'╠', U'═', U'╬', U'╧', U'╨', U'╤', U'╥',     U'╙', U'╘', U'╒', U'╓', U'╫', U'╪',
    U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀', U'α', U'ß',     U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ',
    U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩', U'≡',     U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷',
    U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0'};

// Characters that code page 437 lacks, each with the plain form nearest to
// it, written with characters the code page has. Sorted by character. A
// letter with marks that Unicode writes as a letter of the code page and
// marks needs no entry: it folds to that letter.
struct Fold {
    char32_t ch;
    // UTF-8 text. PlaceInCp437 decodes it one character at a time and converts each through
    // UnicodeToCp437, so each of its characters has to be one the code page holds.
    const char* form;
};

// PlaceInCp437 finds an entry with std::lower_bound on ch, so the entries must stay in strictly
// ascending order with no character twice. An entry out of order can be missed, and its character
// is then placed by its letter base instead. A character that UnicodeToCp437 already maps is never
// looked up here.
constexpr Fold kFolds[] = {
    {0x00A6, "|"},    {0x00A8, "\""},   {0x00A9, "(C)"},   {0x00AD, ""},    {0x00AE, "(R)"},
    {0x00AF, "-"},    {0x00B3, "3"},    {0x00B4, "'"},     {0x00B8, ","},   {0x00B9, "1"},
    {0x00BE, "3/4"},  {0x00D0, "D"},    {0x00D7, "x"},     {0x00D8, "O"},   {0x00DE, "Th"},
    {0x00F0, "d"},    {0x00F8, "o"},    {0x00FE, "th"},    {0x0110, "D"},   {0x0111, "d"},
    {0x0131, "i"},    {0x0141, "L"},    {0x0142, "l"},     {0x0152, "OE"},  {0x0153, "oe"},
    {0x02C6, "^"},    {0x02C7, "^"},    {0x02D8, "^"},     {0x02DC, "~"},   {0x2000, " "},
    {0x2001, " "},    {0x2002, " "},    {0x2003, " "},     {0x2004, " "},   {0x2005, " "},
    {0x2006, " "},    {0x2007, " "},    {0x2008, " "},     {0x2009, " "},   {0x200A, " "},
    {0x200B, ""},     {0x200C, ""},     {0x200D, ""},      {0x200E, ""},    {0x200F, ""},
    {0x2010, "-"},    {0x2011, "-"},    {0x2012, "-"},     {0x2013, "-"},   {0x2014, "--"},
    {0x2015, "--"},   {0x2016, "||"},   {0x2018, "'"},     {0x2019, "'"},   {0x201A, "'"},
    {0x201B, "'"},    {0x201C, "\""},   {0x201D, "\""},    {0x201E, "\""},  {0x201F, "\""},
    {0x2020, "+"},    {0x2021, "+"},    {0x2023, "•"},     {0x2024, "."},   {0x2025, ".."},
    {0x2026, "..."},  {0x2027, "·"},    {0x2028, " "},     {0x2029, " "},   {0x202F, " "},
    {0x2030, "o/oo"}, {0x2032, "'"},    {0x2033, "\""},    {0x2035, "`"},   {0x2039, "<"},
    {0x203A, ">"},    {0x203B, "*"},    {0x2043, "•"},     {0x2044, "/"},   {0x204E, "*"},
    {0x2052, "%"},    {0x205F, " "},    {0x2060, ""},      {0x2070, "0"},   {0x2071, "i"},
    {0x2074, "4"},    {0x2075, "5"},    {0x2076, "6"},     {0x2077, "7"},   {0x2078, "8"},
    {0x2079, "9"},    {0x2080, "0"},    {0x2081, "1"},     {0x2082, "2"},   {0x2083, "3"},
    {0x2084, "4"},    {0x2085, "5"},    {0x2086, "6"},     {0x2087, "7"},   {0x2088, "8"},
    {0x2089, "9"},    {0x20AC, "EUR"},  {0x20B9, "Rs"},    {0x2103, "°C"},  {0x2109, "°F"},
    {0x2116, "No"},   {0x2122, "(TM)"}, {0x2126, "Ω"},     {0x2153, "1/3"}, {0x2154, "2/3"},
    {0x215B, "1/8"},  {0x2194, "<->"},  {0x21A6, "|->"},   {0x21B5, "<-'"}, {0x21D0, "<="},
    {0x21D2, "=>"},   {0x21D4, "<=>"},  {0x21E6, "<-"},    {0x21E8, "->"},  {0x2200, "A"},
    {0x2202, "d"},    {0x2203, "E"},    {0x2205, "{}"},    {0x2206, "D"},   {0x2208, "e"},
    {0x2209, "!e"},   {0x2211, "Σ"},    {0x2212, "-"},     {0x2213, "-+"},  {0x2215, "/"},
    {0x2216, "\\"},   {0x2217, "*"},    {0x2218, "°"},     {0x2223, "|"},   {0x2225, "||"},
    {0x2227, "^"},    {0x2228, "v"},    {0x222A, "U"},     {0x222B, "⌠"},   {0x2234, ":."},
    {0x223C, "~"},    {0x2243, "≈"},    {0x2245, "≈"},     {0x2260, "!="},  {0x226A, "<<"},
    {0x226B, ">>"},   {0x2282, "(="},   {0x2283, "=)"},    {0x2295, "(+)"}, {0x2297, "(x)"},
    {0x22C5, "·"},    {0x22EF, "..."},  {0x2300, "0"},     {0x2303, "^"},   {0x2318, "#"},
    {0x2325, "Alt"},  {0x2326, "Del"},  {0x2328, "[kbd]"}, {0x2329, "<"},   {0x232A, ">"},
    {0x232B, "<X]"},  {0x23AA, "│"},    {0x23AF, "─"},     {0x23CE, "<-'"}, {0x2423, "_"},
    {0x2501, "─"},    {0x2503, "│"},    {0x2504, "─"},     {0x2505, "─"},   {0x2506, "│"},
    {0x2507, "│"},    {0x2508, "─"},    {0x2509, "─"},     {0x250A, "│"},   {0x250B, "│"},
    {0x250D, "┌"},    {0x250E, "┌"},    {0x250F, "┌"},     {0x2511, "┐"},   {0x2512, "┐"},
    {0x2513, "┐"},    {0x2515, "└"},    {0x2516, "└"},     {0x2517, "└"},   {0x2519, "┘"},
    {0x251A, "┘"},    {0x251B, "┘"},    {0x251D, "├"},     {0x2520, "├"},   {0x2523, "├"},
    {0x2525, "┤"},    {0x2528, "┤"},    {0x252B, "┤"},     {0x252F, "┬"},   {0x2530, "┬"},
    {0x2533, "┬"},    {0x2537, "┴"},    {0x2538, "┴"},     {0x253B, "┴"},   {0x253F, "┼"},
    {0x2542, "┼"},    {0x254B, "┼"},    {0x254C, "─"},     {0x254D, "─"},   {0x254E, "│"},
    {0x254F, "│"},    {0x256D, "┌"},    {0x256E, "┐"},     {0x256F, "┘"},   {0x2570, "└"},
    {0x2571, "/"},    {0x2572, "\\"},   {0x2573, "X"},     {0x2574, "─"},   {0x2575, "│"},
    {0x2576, "─"},    {0x2577, "│"},    {0x2578, "─"},     {0x2579, "│"},   {0x257A, "─"},
    {0x257B, "│"},    {0x257C, "─"},    {0x257D, "│"},     {0x257E, "─"},   {0x257F, "│"},
    {0x2581, "▄"},    {0x2582, "▄"},    {0x2583, "▄"},     {0x2585, "▄"},   {0x2586, "█"},
    {0x2587, "█"},    {0x2589, "█"},    {0x258A, "█"},     {0x258B, "▌"},   {0x258D, "▌"},
    {0x258E, "▌"},    {0x258F, "▌"},    {0x2594, "▀"},     {0x2595, "▐"},   {0x2596, "▄"},
    {0x2597, "▄"},    {0x2598, "▀"},    {0x2599, "█"},     {0x259A, "▒"},   {0x259B, "█"},
    {0x259C, "█"},    {0x259D, "▀"},    {0x259E, "▒"},     {0x259F, "█"},   {0x25A1, "[]"},
    {0x25AA, "■"},    {0x25AB, "[]"},   {0x25B6, ">"},     {0x25B8, ">"},   {0x25B9, ">"},
    {0x25BA, ">"},    {0x25BE, "▼"},    {0x25C0, "<"},     {0x25C2, "<"},   {0x25C3, "<"},
    {0x25C4, "<"},    {0x25C6, "*"},    {0x25C7, "*"},     {0x25CF, "•"},   {0x25E6, "•"},
    {0x2605, "*"},    {0x2606, "*"},    {0x2610, "[ ]"},   {0x2611, "[x]"}, {0x2612, "[x]"},
    {0x2713, "√"},    {0x2714, "√"},    {0x2715, "x"},     {0x2716, "x"},   {0x2717, "x"},
    {0x2718, "x"},    {0x2794, "->"},   {0x279C, "->"},    {0x27A1, "->"},  {0x27E8, "<"},
    {0x27E9, ">"},    {0x27F5, "<--"},  {0x27F6, "-->"},   {0x27F9, "==>"}, {0x2B05, "<-"},
    {0x2B06, "^"},    {0x2B07, "v"},    {0x3000, "  "},    {0x3001, ","},   {0x3002, "."},
    {0xFE58, "-"},    {0xFE63, "-"},    {0xFEFF, ""},      {0xFF0D, "-"},   {0xFFFC, ""},
};

const std::unordered_map<char32_t, std::uint8_t>& ReverseTable() {
    // Built on the first call only; a function-local static is initialised once, even when calls
    // come from several threads.
    static const auto table = [] {
        std::unordered_map<char32_t, std::uint8_t> map;
        // Code 0 is left out: its glyph is a plain blank, and characters below 127 never reach
        // this map because UnicodeToCp437 returns them as they are. If two codes shared a glyph,
        // emplace would keep the lower code.
        for (int code = 1; code < 32; ++code) map.emplace(kLowGlyphs[code], code);
        for (int code = 127; code < 256; ++code) map.emplace(kHighGlyphs[code - 127], code);
        return map;
    }();
    return table;
}

// A letter with marks as the nearest letter it is written with that code
// page 437 has: "ǟ" as "ä", "ĉ" as "c"; anything else as the replacement
// mark.
Cp437Place PlaceLetterBase(char32_t ch) {
    // Each step asks LetterBase for the base of the previous result until it yields 0. The first
    // base the code page holds wins, so a letter whose base is itself marked lands on that marked
    // form when code page 437 has it.
    for (char32_t base = LetterBase(ch); base != 0; base = LetterBase(base))
        if (const int code = UnicodeToCp437(base); code >= 0)
            return {Cp437Place::kFolded, std::string(1, static_cast<char>(code))};
    return {Cp437Place::kReplaced, std::string(1, static_cast<char>(kReplacementCode))};
}

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t code) {
    // Codes 0..31 read their glyph table, so code 0 gives a blank; 32..126 are their own ASCII
    // values; 127..255 index kHighGlyphs at code minus 127, so 255 reads index 128, the table's
    // last entry.
    if (code < 32) return kLowGlyphs[code];
    if (code < 127) return code;
    return kHighGlyphs[code - 127];
}

int UnicodeToCp437(char32_t ch) {
    // Every character below 127, controls included, comes back as its own value, so a tab stays a
    // control code rather than being matched to a glyph of codes 1..31. The result is -1 when the
    // code page lacks the character.
    if (ch < 127) return static_cast<int>(ch);
    const auto& table = ReverseTable();
    auto it = table.find(ch);
    return it == table.end() ? -1 : it->second;
}

Cp437Place PlaceInCp437(char32_t ch) {
    // Exact first, then the fold table, then the letter base: a character that the code page holds
    // always takes its exact code, even if kFolds also lists it.
    if (const int code = UnicodeToCp437(ch); code >= 0)
        return {Cp437Place::kExact, std::string(1, static_cast<char>(code))};
    const auto it = std::lower_bound(std::begin(kFolds), std::end(kFolds), ch,
                                     [](const Fold& fold, char32_t c) { return fold.ch < c; });
    if (it == std::end(kFolds) || it->ch != ch) return PlaceLetterBase(ch);
    std::string codes;
    // The form is converted one UTF-8 character at a time. U+2014 gives "--", two codes, and
    // U+2122 gives "(TM)", four, so one character can become several codes.
    for (std::string_view form = it->form; !form.empty();) {
        const Utf8Char next = DecodeUtf8Char(form);
        codes += static_cast<char>(UnicodeToCp437(next.ch));
        form.remove_prefix(next.length);
    }
    return {Cp437Place::kFolded, codes};
}

std::string PlaceTextInCp437(std::string_view utf8) {
    std::string codes;
    // Each character's codes are appended in turn, whatever kind of place it got. The result's
    // length therefore need not match the count of characters: an em dash adds two bytes and a
    // replaced character adds one.
    for (const char32_t ch : DecodeLeniently(utf8)) {
        const Cp437Place place = PlaceInCp437(ch);
        codes += place.codes;
    }
    return codes;
}

}  // namespace tome::text
