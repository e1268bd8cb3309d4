/*
 * Case-folds section titles for the menu filter and fits titles to columns too narrow for them.
 * MenuFilter folds every trimmed title once and keeps the matching section numbers in ascending
 * order; SetText filters that list again or rebuilds it first. TitlesCutAlike marks sections whose
 * cut titles would read the same, and ColumnTitle adds the number to exactly those marked, so they
 * can be told apart.
 */
#include "menu/menu_filter.h"

#include <unordered_map>

#include "console/text.h"
#include "text/cp437.h"
#include "text/unicode.h"
#include "text/utf8.h"

namespace tome::menu {

namespace {

std::string Utf8Of(std::string_view cp437) {
    std::string text;
    for (const char c : cp437)
        text::AppendUtf8(text, text::Cp437ToUnicode(static_cast<std::uint8_t>(c)));
    return text;
}

// A title's columns and the bytes of its first `columns` columns, in whole
// characters.
int TitleColumns(const viewer::ManuscriptImage& image, std::string_view title) {
    // A code page 437 title takes one column per byte.
    return image.IsUnicode() ? text::TextColumns(title) : static_cast<int>(title.size());
}
std::string_view TitleStart(const viewer::ManuscriptImage& image, std::string_view title,
                            int columns) {
    // For Unicode the byte count ends on a whole character.
    const auto bytes =
        image.IsUnicode() ? text::CutToColumns(title, columns) : static_cast<std::size_t>(columns);
    return title.substr(0, bytes);
}

}  // namespace

MenuFilter::MenuFilter(const viewer::ManuscriptImage& image) : unicode_(image.IsUnicode()) {
    const int n = static_cast<int>(image.sectionCount());
    folded_.reserve(static_cast<std::size_t>(n));
    shown_.reserve(static_cast<std::size_t>(n));
    for (int k = 1; k <= n; ++k) {
        folded_.push_back(Folded(console::TrimRight(image.sectionTitles(k))));
        shown_.push_back(k);
    }
}

std::string MenuFilter::Folded(std::string_view text) const {
    return unicode_ ? text::FoldCase(text) : console::UpperCase(text);
}

void MenuFilter::SetText(std::string_view text) {
    std::string key = Folded(text);
    // A key that extends the last one can only match titles that matched before, so only the
    // sections still shown are tested; the first key extends the empty one.
    const bool narrower = key.starts_with(key_);
    if (!narrower) {
        shown_.clear();
        for (int k = 1; k <= static_cast<int>(folded_.size()); ++k) shown_.push_back(k);
    }
    text_ = text;
    key_ = std::move(key);
    if (key_.empty()) return;
    std::erase_if(shown_, [this](int k) {
        return folded_[static_cast<std::size_t>(k - 1)].find(key_) == std::string::npos;
    });
}

std::vector<bool> TitlesCutAlike(const viewer::ManuscriptImage& image, int width) {
    const int n = static_cast<int>(image.sectionCount());
    // Indexed by section number; index 0 stays unused.
    std::vector<bool> alike(static_cast<std::size_t>(n) + 1, false);
    std::unordered_map<std::string, int> first_with;  // a cut title's first section
    for (int k = 1; k <= n; ++k) {
        const std::string title = console::TrimRight(image.sectionTitles(k));
        // A title that fits is never cut and so never alike.
        if (TitleColumns(image, title) <= width) continue;
        const auto [at, added] =
            first_with.try_emplace(std::string(TitleStart(image, title, width - 1)), k);
        if (added) continue;
        alike[static_cast<std::size_t>(k)] = true;
        // Both the first holder and the later one are marked; a third match marks the first again.
        alike[static_cast<std::size_t>(at->second)] = true;
    }
    return alike;
}

std::string TitleUtf8(const viewer::ManuscriptImage& image, std::string_view text) {
    return image.IsUnicode() ? std::string(text) : Utf8Of(text);
}

std::string ColumnTitle(const viewer::ManuscriptImage& image, int k, int width, bool alike) {
    const std::string title = console::TrimRight(image.sectionTitles(k));
    if (TitleColumns(image, title) <= width) return TitleUtf8(image, title);
    std::string number;
    if (alike) {
        number = ' ';
        number += std::to_string(k);
    }
    // For width 20 and section 12 alike, " 12" takes 3 columns, 16 are kept, then the ellipsis: 20
    // in all; max keeps very narrow widths from going negative.
    const int kept = std::max(0, width - 1 - static_cast<int>(number.size()));
    return TitleUtf8(image, TitleStart(image, title, kept)) + std::string(kEllipsis) + number;
}

}  // namespace tome::menu
