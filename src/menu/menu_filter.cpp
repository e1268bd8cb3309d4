#include "menu/menu_filter.h"

#include <unordered_map>

#include "console/text.h"
#include "text/cp437.h"
#include "text/utf8.h"

namespace tome::menu {

namespace {

std::string Utf8Of(std::string_view cp437) {
    std::string text;
    for (const char c : cp437)
        text::AppendUtf8(text, text::Cp437ToUnicode(static_cast<std::uint8_t>(c)));
    return text;
}

}  // namespace

MenuFilter::MenuFilter(const viewer::ManuscriptImage& image) {
    const int n = static_cast<int>(image.sectionCount());
    folded_.reserve(static_cast<std::size_t>(n));
    shown_.reserve(static_cast<std::size_t>(n));
    for (int k = 1; k <= n; ++k) {
        folded_.push_back(console::UpperCase(console::TrimRight(image.sectionTitles(k))));
        shown_.push_back(k);
    }
}

void MenuFilter::SetText(std::string_view text) {
    std::string key = console::UpperCase(text);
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
    std::vector<bool> alike(static_cast<std::size_t>(n) + 1, false);
    std::unordered_map<std::string, int> first_with;  // a cut title's first section
    for (int k = 1; k <= n; ++k) {
        const std::string title = console::TrimRight(image.sectionTitles(k));
        if (static_cast<int>(title.size()) <= width) continue;
        const auto [at, added] = first_with.try_emplace(title.substr(0, width - 1), k);
        if (added) continue;
        alike[static_cast<std::size_t>(k)] = true;
        alike[static_cast<std::size_t>(at->second)] = true;
    }
    return alike;
}

// Code page 437 titles take a column a byte.
std::string ColumnTitle(const viewer::ManuscriptImage& image, int k, int width, bool alike) {
    const std::string title = console::TrimRight(image.sectionTitles(k));
    if (static_cast<int>(title.size()) <= width) return Utf8Of(title);
    std::string number;
    if (alike) {
        number = ' ';
        number += std::to_string(k);
    }
    const int kept = std::max(0, width - 1 - static_cast<int>(number.size()));
    return Utf8Of(std::string_view(title).substr(0, static_cast<std::size_t>(kept))) +
           std::string(kEllipsis) + number;
}

}  // namespace tome::menu
