#include "writer/import/man_references.h"

#include <string_view>

#include "text/unicode.h"
#include "text/utf8.h"

namespace tome::writer {

namespace {

// The most words a reference behind "see" is looked for in.
constexpr std::size_t kMostWords = 6;

// The words of cells from..to; a run of blanks (man's justification) is
// one.
std::string Words(const Cells& cells, std::size_t from, std::size_t to) {
    std::string utf8;
    for (std::size_t i = from; i < to; ++i)
        if (cells[i].ch != ' ' || (i > from && cells[i - 1].ch != ' '))
            text::AppendUtf8(utf8, cells[i].ch);
    while (!utf8.empty() && utf8.back() == ' ') utf8.pop_back();
    return utf8;
}

std::string FoldedWords(const Cells& cells, std::size_t from, std::size_t to) {
    return text::FoldCase(Words(cells, from, to));
}

bool IsWordChar(char32_t ch) {
    return ch >= 0x80 || (ch >= '0' && ch <= '9') || ((ch | 0x20) >= 'a' && (ch | 0x20) <= 'z');
}

// Cells from..to stand as whole words: no letter or digit touches them.
bool WholeWords(const Cells& cells, std::size_t from, std::size_t to) {
    return (from == 0 || !IsWordChar(cells[from - 1].ch)) &&
           (to == cells.size() || !IsWordChar(cells[to].ch));
}

// A word of a line: its cells from..to.
struct Word {
    std::size_t from, to;
};

std::vector<Word> Words(const Cells& cells) {
    std::vector<Word> words;
    for (std::size_t i = 0; i < cells.size();) {
        if (cells[i].ch == ' ') {
            ++i;
            continue;
        }
        const std::size_t from = i;
        while (i < cells.size() && cells[i].ch != ' ') ++i;
        words.push_back({from, i});
    }
    return words;
}

// A reference's words end before the punctuation behind them.
std::size_t TrimPunctuation(const Cells& cells, std::size_t from, std::size_t to) {
    static constexpr std::u32string_view kTrailing = U".,;:)'\"";
    while (to > from && kTrailing.find(cells[to - 1].ch) != std::u32string_view::npos) --to;
    return to;
}

// The word is `plain` (lower case), ignoring case and an opening
// parenthesis in front.
bool WordIs(const Cells& cells, const Word& word, std::string_view plain) {
    const std::size_t from =
        word.from < word.to && cells[word.from].ch == '(' ? word.from + 1 : word.from;
    return FoldedWords(cells, from, word.to) == plain;
}

void MarkLink(Cells& cells, std::size_t from, std::size_t to, const std::string& section,
              ImportWriter& out) {
    for (std::size_t i = from; i < to; ++i)
        if (cells[i].link != 0) return;  // a reference already
    const int link = out.AddLink(section);
    for (std::size_t i = from; i < to; ++i) cells[i].link = link;
}

}  // namespace

void ManHeadings::Add(const Cells& words, const Cells& title) {
    std::string written;
    for (const Cell& cell : title) text::AppendUtf8(written, cell.ch);
    const std::string name = names_.Add(written);
    as_written_.emplace(Words(words, 0, words.size()), name);
    sections_.emplace(FoldedWords(words, 0, words.size()), name);
}

const std::string* ManHeadings::SectionOf(const Cells& cells, std::size_t from,
                                          std::size_t to) const {
    if (from >= to) return nullptr;
    const auto it = sections_.find(FoldedWords(cells, from, to));
    return it == sections_.end() ? nullptr : &it->second;
}

void ManHeadings::LinkReferences(Cells& cells, ImportWriter& out) const {
    if (sections_.empty()) return;
    LinkStyledPhrases(cells, out);
    LinkWordsAfterSee(cells, out);
}

// A phrase in bold, its words and the blanks between them, written as a
// heading is: bold words that only spell a heading otherwise ("readline")
// are a page's own words, and underlined ones words to replace ("NAME"),
// not references.
void ManHeadings::LinkStyledPhrases(Cells& cells, ImportWriter& out) const {
    for (std::size_t from = 0; from < cells.size();) {
        if (cells[from].style != kBold) {
            ++from;
            continue;
        }
        std::size_t to = from, end = from;
        while (to < cells.size() && (cells[to].style == kBold || cells[to].ch == ' ')) {
            if (cells[to].ch != ' ') end = to + 1;
            ++to;
        }
        end = TrimPunctuation(cells, from, end);
        const auto it = as_written_.find(Words(cells, from, end));
        if (it != as_written_.end() && WholeWords(cells, from, end))
            MarkLink(cells, from, end, it->second, out);
        from = to;
    }
}

// "see WORDS", "see section WORDS", "see the section WORDS": the most words
// that name a heading.
void ManHeadings::LinkWordsAfterSee(Cells& cells, ImportWriter& out) const {
    const std::vector<Word> words = Words(cells);
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (!WordIs(cells, words[i], "see")) continue;
        std::size_t first = i + 1;
        if (first + 1 < words.size() && WordIs(cells, words[first], "the") &&
            WordIs(cells, words[first + 1], "section"))
            first += 2;
        else if (first < words.size() && WordIs(cells, words[first], "section"))
            first += 1;
        const std::string* named = nullptr;
        std::size_t best = 0;
        for (std::size_t last = first; last < words.size() && last < first + kMostWords; ++last) {
            const std::size_t end = TrimPunctuation(cells, words[first].from, words[last].to);
            if (const std::string* section = SectionOf(cells, words[first].from, end)) {
                named = section;
                best = end;
            }
            if (end < words[last].to) break;  // punctuation ends the reference
        }
        if (named) MarkLink(cells, words[first].from, best, *named, out);
    }
}

}  // namespace tome::writer
