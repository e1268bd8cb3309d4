/*
 * Gives section titles as UTF-8, turns them into web anchors, and resolves a typed name back to a
 * section. AnchorOf folds a title into an anchor, AnchorNames keeps repeated anchors apart, and
 * SectionAnchors runs every named section through one AnchorNames in section order. That order
 * matters because each anchor depends on the ones before it. FindSection tries a number first,
 * then whole and leading matches against titles and anchors.
 */
#include "viewer/section_names.h"

#include <algorithm>
#include <charconv>

#include "text/cp437.h"
#include "text/unicode.h"
#include "text/utf8.h"

namespace tome::viewer {

namespace {

bool KeptInAnchor(char c) {
    const auto code = static_cast<unsigned char>(c);
    // Bytes from 0x80 up are kept, so every byte of a multi-byte UTF-8 character passes whole.
    // Upper-case ASCII is not kept, since AnchorOf folds case first.
    return code >= 0x80 || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// The section a whole number names, or 0.
int SectionNumbered(std::string_view name, int sections) {
    int number = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
    // The name must be all digits: "12a", "+3" or an empty name give 0, and so does any number
    // outside 1..sections.
    if (error != std::errc() || end != name.data() + name.size()) return 0;
    return number >= 1 && number <= sections ? number : 0;
}

}  // namespace

int NamedSections(const ManuscriptImage& image) {
    return static_cast<int>(std::min(image.sectionCount(), image.sectionStartCount()));
}

std::string TitleText(const ManuscriptImage& image, int i) {
    std::string title;
    if (image.IsUnicode())
        title = image.sectionTitles(i);
    else
        for (const char c : image.sectionTitles(i))
            text::AppendUtf8(title, text::Cp437ToUnicode(static_cast<std::uint8_t>(c)));
    while (!title.empty() && title.back() == ' ') title.pop_back();
    return title;
}

std::string AnchorOf(std::string_view title) {
    std::string anchor;
    for (const char c : text::FoldCase(title)) {
        if (c == ' ')
            anchor += '-';
        else if (KeptInAnchor(c))
            anchor += c;
    }
    return anchor;
}

std::string AnchorNames::Unique(std::string anchor) {
    std::string name = anchor;
    while (uses_.contains(name)) name = anchor + "-" + std::to_string(uses_[anchor]++);
    uses_.emplace(name, 1);
    return name;
}

std::vector<std::string> SectionAnchors(const ManuscriptImage& image) {
    const int sections = NamedSections(image);
    std::vector<std::string> anchors;
    anchors.reserve(static_cast<std::size_t>(sections));
    AnchorNames names;
    for (int i = 1; i <= sections; ++i) {
        std::string anchor = AnchorOf(TitleText(image, i));
        // The fallback still goes through Unique, so it gains a suffix if an earlier anchor
        // already took that name.
        if (anchor.empty()) anchor = "section-" + std::to_string(i);
        anchors.push_back(names.Unique(std::move(anchor)));
    }
    return anchors;
}

// A whole title or anchor wins over the beginnings of others; of titles
// written alike, the first is taken.
SectionMatch FindSection(const ManuscriptImage& image, std::string_view name) {
    const int sections = NamedSections(image);
    if (const int number = SectionNumbered(name, sections); number > 0) return {number, {}};
    const std::string key = text::FoldCase(name);
    // The anchors are rebuilt on every call, from the same titles and in the same order, so they
    // match the ones SectionAnchors gives.
    const std::vector<std::string> anchors = SectionAnchors(image);
    SectionMatch match;
    for (int i = 1; i <= sections; ++i) {
        const std::string title = text::FoldCase(TitleText(image, i));
        const std::string& anchor = anchors[static_cast<std::size_t>(i - 1)];
        // An exact match returns at once, even after leading matches have been collected. An empty
        // key matches nothing, so every section ends up as a choice.
        if (!key.empty() && (title == key || anchor == key)) return {i, {}};
        if (!key.empty() && (title.starts_with(key) || anchor.starts_with(key)))
            match.choices.push_back(i);
    }
    // One leading match resolves to that section. Several set `several` and leave the section 0.
    // No match leaves the section 0 and offers every section.
    if (match.choices.size() == 1) return {match.choices[0], {}};
    match.several = !match.choices.empty();
    if (match.choices.empty())
        for (int i = 1; i <= sections; ++i) match.choices.push_back(i);
    return match;
}

}  // namespace tome::viewer
