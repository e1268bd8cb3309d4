#include "console/text.h"

#include <algorithm>
#include <array>

#include "text/cp437.h"

namespace tome::console {

namespace {

constexpr int kMaxTextLength = 255;

}  // namespace

std::string UpperCase(std::string_view text) {
    std::string upper(text);
    UpperCaseInPlace(upper);
    return upper;
}

void UpperCaseInPlace(std::string& text) {
    for (char& ch : text) ch = static_cast<char>(text::UpperCaseKey(static_cast<std::uint8_t>(ch)));
}

// A skip search: the pattern's last character is lined up under text
// position e; a text character that cannot end a match moves e on by the
// distance from its last place in the pattern to the pattern's end.
int FindText(std::string_view pattern, std::string_view text) {
    const int m = static_cast<int>(pattern.size());
    const int n = static_cast<int>(text.size());
    if (m == 0 || n == 0) return 0;
    // Characters at 1-based positions, as unsigned bytes.
    auto pat = [&](int i) { return static_cast<unsigned char>(pattern[i - 1]); };
    auto txt = [&](int i) { return static_cast<unsigned char>(text[i - 1]); };

    if (m == 1) {
        for (int i = 1; i <= n; ++i)
            if (txt(i) == pat(1)) return i;
        return 0;
    }

    std::array<int, 256> shift;
    shift.fill(m);
    for (int k = 1; k <= m - 1; ++k) shift[pat(k)] = m - k;
    shift[pat(m)] = 0;

    if (n < m) return 0;
    int e = m;
    for (;;) {
        const int s = shift[txt(e)];
        if (s > 0) {
            if (e + s > n) return 0;
            e += s;
            continue;
        }
        int k = 0;
        while (k < m && txt(e - k) == pat(m - k)) ++k;
        if (k == m) return e - m + 1;
        if (e + 1 > n) return 0;
        ++e;
    }
}

std::string FillText(std::uint8_t ch, int count) {
    return std::string(static_cast<std::size_t>(std::clamp(count, 0, kMaxTextLength)),
                       static_cast<char>(ch));
}

std::string PadRight(std::string_view text, int width) {
    std::string padded(text);
    if (static_cast<int>(padded.size()) < width) padded.append(width - padded.size(), ' ');
    return padded;
}

std::string TrimRight(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return std::string(text);
}

}  // namespace tome::console
