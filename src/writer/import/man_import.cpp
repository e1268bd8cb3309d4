// A man page as man renders it for a terminal: bold and underline written
// by overstriking (x BS x, _ BS x) or with SGR escapes. The page is already
// laid out, so its lines stay as they are, and those man filled into a
// paragraph are marked to flow, for the reader to fill afresh at its width;
// the headings at the left edge become sections and the NAME line the
// title. Bold is the highlight; underline (italic where the renderer has it)
// a colour of its own, as a page's two emphases say different things: a
// word to type, a word to replace.
#include <algorithm>
#include <string>

#include "text/utf8.h"
#include "viewer/image.h"
#include "writer/import/import_writer.h"
#include "writer/import/man_references.h"

namespace tome::writer {

namespace {

constexpr char32_t kEscape = 0x1B;
constexpr char32_t kBackspace = 0x08;
constexpr char32_t kBell = 0x07;
// An SGR parameter this large means nothing here; a longer run of digits
// stays at it.
constexpr int kNoSgrMeaning = 1000;
constexpr std::size_t kTabStop = 8;
// A subsection's heading stands this far in, in bold.
constexpr std::size_t kSubheadingIndent = 3;

struct RenderedLine {
    Cells cells;
    int number = 0;
};

// The highlight an SGR escape's parameters leave on.
std::uint8_t ApplySgr(std::u32string_view params, std::uint8_t style) {
    int value = 0;
    auto apply = [&] {
        if (value == 1)
            style = kBold;
        else if (value == 3 || value == 4)
            style = kEmphasis;
        else if (value == 0 || value == 22 || value == 23 || value == 24)
            style = kPlain;
        value = 0;
    };
    for (char32_t c : params) {
        if (c >= '0' && c <= '9')
            value = std::min(value * 10 + static_cast<int>(c - '0'), kNoSgrMeaning);
        else
            apply();
    }
    apply();
    return style;
}

// Skips an escape sequence at chars[i] (ESC); returns the index behind it and
// sets `style` for SGR. Hyperlinks and other strings are dropped.
std::size_t SkipEscape(const std::u32string& chars, std::size_t i, std::uint8_t& style) {
    if (i + 1 >= chars.size()) return i + 1;
    if (chars[i + 1] == '[') {
        std::size_t end = i + 2;
        while (end < chars.size() && !(chars[end] >= 0x40 && chars[end] <= 0x7E)) ++end;
        if (end < chars.size() && chars[end] == 'm')
            style = ApplySgr(std::u32string_view(chars).substr(i + 2, end - i - 2), style);
        return end + 1;
    }
    if (chars[i + 1] == ']') {
        std::size_t end = i + 2;
        while (end < chars.size() && chars[end] != kBell && chars[end] != kEscape) ++end;
        return end < chars.size() && chars[end] == kEscape ? end + 2 : end + 1;
    }
    // Any other escape: its intermediate bytes (a character set's "(" of
    // ESC ( B), then its final byte.
    std::size_t end = i + 1;
    while (end < chars.size() && chars[end] >= 0x20 && chars[end] <= 0x2F) ++end;
    return end + 1;
}

RenderedLine ReadLine(std::string_view bytes, int number, ImportWriter& out) {
    const std::u32string chars = out.Decode(bytes, number, 1);
    RenderedLine line{{}, number};
    std::uint8_t sgr = kPlain;
    int column = 0;
    for (std::size_t i = 0; i < chars.size();) {
        ++column;
        if (chars[i] == kEscape) {
            i = SkipEscape(chars, i, sgr);
            continue;
        }
        if (chars[i] == '\r') {
            ++i;
            continue;
        }
        // A backspace strikes over the character before it, which the next
        // one replaces; at the line's start it moves nowhere, as on a
        // terminal (a running line too long for the page starts so).
        if (chars[i] == kBackspace) {
            if (!line.cells.empty()) line.cells.pop_back();
            ++i;
            continue;
        }
        // One cell struck once or more: the last character struck shows,
        // as on a terminal; the first two tell bold from underline.
        if (i + 2 < chars.size() && chars[i + 1] == kBackspace && chars[i + 2] != kBackspace) {
            const char32_t under = chars[i], second = chars[i + 2];
            i += 3;
            while (i + 1 < chars.size() && chars[i] == kBackspace && chars[i + 1] != kBackspace)
                i += 2;
            char32_t shown = chars[i - 1];
            std::uint8_t style = kBold;
            if (under == '_' && second != '_') {
                style = kEmphasis;
            } else if ((under == '+' && second == 'o') || (under == 'o' && second == '+')) {
                shown = U'•';
                style = kPlain;
            } else if (under != second) {
                style = kPlain;
            }
            out.AddChar(shown, style, number, column, line.cells);
            continue;
        }
        if (chars[i] == '\t') {
            do out.AddChar(' ', kPlain, number, column, line.cells);
            while (line.cells.size() % kTabStop != 0);
            ++i;
            continue;
        }
        out.AddChar(chars[i], chars[i] == ' ' ? std::uint8_t{kPlain} : sgr, number, column,
                    line.cells);
        ++i;
    }
    while (!line.cells.empty() && line.cells.back().ch == ' ') line.cells.pop_back();
    return line;
}

std::string PlainText(const Cells& cells) {
    std::string utf8;
    for (const Cell& cell : cells) text::AppendUtf8(utf8, cell.ch);
    return utf8;
}

bool IsHeading(const Cells& cells) {
    return !cells.empty() && cells.front().ch != ' ';
}

// The first word of the running header ("LESS(1)") ends the footer too.
bool IsRunningLine(const Cells& cells, const std::string& page) {
    const std::string text = PlainText(cells);
    return !page.empty() && text.size() >= page.size() &&
           text.compare(text.size() - page.size(), page.size(), page) == 0;
}

Cells Plain(Cells cells, std::size_t limit) {
    while (!cells.empty() && cells.front().ch == ' ') cells.erase(cells.begin());
    if (cells.size() > limit) cells.resize(limit);
    for (Cell& cell : cells) cell.style = kPlain;
    return cells;
}

// NAME's first line, "less - opposite of more", or its name alone when the
// whole is too long for the title.
void WriteTitle(const Cells& name_line, int number, ImportWriter& out) {
    Cells name = Plain(name_line, name_line.size());
    if (name.size() > viewer::kDocTitleLength) {
        std::size_t dash = 0;
        while (dash + 2 < name.size() && !(name[dash].ch == ' ' && name[dash + 1].ch == '-'))
            ++dash;
        if (dash + 2 < name.size()) name.resize(dash);
    }
    out.Directive("title", CutTitle(name, viewer::kDocTitleLength, "title", out), number);
    std::vector<Cells> banner =
        WrapCells(Plain(name_line, name_line.size()), viewer::kTitlePageLineLength);
    banner.resize(std::min<std::size_t>(banner.size(), viewer::kMaxTitlePageLines));
    for (const Cells& part : banner) out.Directive("titlepage", part, number);
}

// The fields of a running line, apart where two or more blanks stand.
std::vector<Cells> Fields(const Cells& cells) {
    std::vector<Cells> fields(1);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const bool gap = cells[i].ch == ' ' && i + 1 < cells.size() && cells[i + 1].ch == ' ';
        if (gap && !fields.back().empty()) fields.emplace_back();
        if (!gap && !(cells[i].ch == ' ' && fields.back().empty()))
            fields.back().push_back(cells[i]);
    }
    if (fields.back().empty()) fields.pop_back();
    return fields;
}

// The info panel: the page, its section's manual, its source (the version)
// and its date, from the running header and footer.
void WriteInfo(const Cells* header, const Cells* footer, ImportWriter& out) {
    auto line = [&](const std::string& label, Cells value, int number) {
        Cells text;
        out.AddText(label, kPlain, number, 0, text);
        text.insert(text.end(), value.begin(), value.end());
        if (text.size() > viewer::kInfoLineLength) text.resize(viewer::kInfoLineLength);
        out.Directive("info", Plain(text, text.size()), number);
    };
    if (header) {
        const std::vector<Cells> fields = Fields(*header);
        Cells page = fields.front();
        if (fields.size() >= 3) {
            page.push_back({','});
            page.push_back({' '});
            page.insert(page.end(), fields[1].begin(), fields[1].end());
        }
        line("Page: ", page, header->front().line);
    }
    if (footer) {
        const std::vector<Cells> fields = Fields(*footer);
        if (fields.size() >= 2) line("Source: ", fields.front(), footer->front().line);
        if (fields.size() >= 3) line("Date: ", fields[fields.size() - 2], footer->front().line);
    }
    Cells none;
    line("Imported from a man page by tome-bind", none, 0);
}

// A subsection's heading: three blanks, then bold words.
bool IsSubheading(const Cells& cells) {
    if (cells.size() <= kSubheadingIndent || cells[kSubheadingIndent].ch == ' ') return false;
    for (std::size_t i = 0; i < kSubheadingIndent; ++i)
        if (cells[i].ch != ' ') return false;
    for (std::size_t i = kSubheadingIndent; i < cells.size(); ++i)
        if (cells[i].ch != ' ' && cells[i].style != kBold) return false;
    return true;
}

std::size_t Indent(const Cells& cells) {
    std::size_t i = 0;
    while (i < cells.size() && cells[i].ch == ' ') ++i;
    return i;
}

std::size_t FirstWordLength(const Cells& cells) {
    std::size_t i = Indent(cells), end = i;
    while (end < cells.size() && cells[end].ch != ' ') ++end;
    return end - i;
}

// The lines man filled into a paragraph, found by joining: a line goes on
// in the next when the next stands at the paragraph's body indent and its
// first word would not have fit behind it within the page's width (its
// widest line). joins[i] tells that line i goes on in line i + 1.
std::vector<bool> FilledLines(const std::vector<RenderedLine>& lines, std::size_t first,
                              std::size_t last) {
    std::size_t width = 0;
    for (std::size_t i = first; i < last; ++i) width = std::max(width, lines[i].cells.size());
    std::vector<bool> joins(lines.size(), false);
    auto body = [](const Cells& cells) {
        return !cells.empty() && !IsHeading(cells) && !IsSubheading(cells);
    };
    for (std::size_t i = first; i + 1 < last; ++i) {
        const Cells &line = lines[i].cells, &next = lines[i + 1].cells;
        if (!body(line) || !body(next)) continue;
        const bool continues = i > first && joins[i - 1];
        const bool at_body =
            continues ? Indent(next) == Indent(line) : Indent(next) >= Indent(line);
        joins[i] = at_body && line.size() + 1 + FirstWordLength(next) > width;
    }
    return joins;
}

// The headings that start sections, as ImportManPage writes them, for the
// references to them; a title too long is cut here without the warning
// that the writing gives.
ManHeadings SectionHeadings(const std::vector<RenderedLine>& lines, std::size_t first,
                            std::size_t last, int heading_depth, const std::string& file) {
    Imported unused;
    Diagnostics none;
    ImportWriter quiet(file, unused, none);
    ManHeadings headings;
    bool written = false;
    for (std::size_t at = first; at < last; ++at) {
        const Cells& cells = lines[at].cells;
        if (cells.empty()) continue;
        Cells words;
        if (IsHeading(cells))
            words = Plain(cells, cells.size());
        else if (IsSubheading(cells) && heading_depth >= kDefaultHeadingDepth && written)
            words = Plain(Cells(cells.begin() + kSubheadingIndent, cells.end()), cells.size());
        if (!words.empty())
            headings.Add(words, CutTitle(words, viewer::kSectionTitleLength, "title", quiet));
        written = true;
    }
    return headings;
}

}  // namespace

bool ImportManPage(std::string_view text, const std::string& file, Imported& out,
                   Diagnostics& errors, int heading_depth) {
    const std::size_t errors_before = errors.size();
    ImportWriter writer(file, out, errors);
    std::vector<RenderedLine> lines;
    for (std::size_t start = 0, number = 1; start < text.size(); ++number) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        lines.push_back(
            ReadLine(text.substr(start, end - start), static_cast<int>(number), writer));
        start = end + 1;
    }
    // The running header and footer are the pager's, not the page's.
    auto first = std::find_if(lines.begin(), lines.end(),
                              [](const RenderedLine& l) { return !l.cells.empty(); });
    auto last = std::find_if(lines.rbegin(), lines.rend(), [](const RenderedLine& l) {
                    return !l.cells.empty();
                }).base();
    std::string page;
    const Cells* header = nullptr;
    const Cells* footer = nullptr;
    if (first != lines.end() && IsHeading(first->cells)) {
        const std::string text = PlainText(first->cells);
        page = text.substr(0, text.find(' '));
        if (text.size() > page.size() && IsRunningLine(first->cells, page)) {
            header = &first->cells;
            ++first;
            // The footer, the page's or a system's name and the date, spaced
            // wide as no heading is.
            if (last > first && (IsRunningLine((last - 1)->cells, page) ||
                                 (IsHeading((last - 1)->cells) &&
                                  PlainText((last - 1)->cells).find("   ") != std::string::npos))) {
                --last;
                footer = &last->cells;
            }
        }
    }
    const auto first_at = static_cast<std::size_t>(first - lines.begin());
    const auto last_at = static_cast<std::size_t>(last - lines.begin());
    const std::vector<bool> joins = FilledLines(lines, first_at, last_at);
    const ManHeadings headings = SectionHeadings(lines, first_at, last_at, heading_depth, file);
    bool titled = false, name_section = false;
    int pending_blanks = 0, written = 0;
    for (auto it = first; it < last; ++it) {
        const RenderedLine& line = *it;
        const auto at = static_cast<std::size_t>(it - lines.begin());
        const bool joined_before = at > first_at && joins[at - 1];
        if (line.cells.empty()) {
            pending_blanks += written > 0 ? 1 : 0;
            continue;
        }
        if (IsHeading(line.cells)) {
            // The heading is the section's first line, with a blank line
            // before it at the end of the one above.
            if (written > 0) writer.SourceLine("", line.number);
            const Cells title = CutTitle(Plain(line.cells, line.cells.size()),
                                         viewer::kSectionTitleLength, "section title", writer);
            writer.Directive("section", title, line.number);
            if (written == 0) WriteInfo(header, footer, writer);
            name_section = PlainText(title) == "NAME";
            Cells heading = line.cells;
            for (Cell& cell : heading) cell.style = kBold;
            writer.TextLine(heading, line.number);
            ++written;
            pending_blanks = 0;
            continue;
        }
        if (name_section && !titled) {
            WriteTitle(line.cells, line.number, writer);
            titled = true;
        }
        if (pending_blanks > 0) writer.SourceLine("", line.number);
        pending_blanks = 0;
        if (joins[at] && !joined_before)
            writer.SourceLine("@flow " + std::to_string(Indent(lines[at + 1].cells)), line.number);
        if (IsSubheading(line.cells) && heading_depth >= kDefaultHeadingDepth && written > 0) {
            const Cells words(line.cells.begin() + kSubheadingIndent, line.cells.end());
            writer.Directive("subsection",
                             CutTitle(Plain(words, words.size()), viewer::kSectionTitleLength,
                                      "section title", writer),
                             line.number);
            Cells heading = line.cells;
            for (Cell& cell : heading) cell.style = kBold;
            writer.TextLine(heading, line.number);
        } else if (IsSubheading(line.cells)) {
            Cells heading = line.cells;
            for (std::size_t i = kSubheadingIndent; i < heading.size(); ++i)
                heading[i].style = kSubheading;
            writer.TextLine(heading, line.number);
        } else {
            Cells cells = line.cells;
            headings.LinkReferences(cells, writer);
            writer.TextLine(cells, line.number);
        }
        ++written;
        // A paragraph that a line of its own follows ends here.
        if (joined_before && !joins[at] && at + 1 < last_at && !lines[at + 1].cells.empty() &&
            !IsHeading(lines[at + 1].cells))
            writer.SourceLine("@flow end", line.number);
    }
    if (written == 0 && (header || footer)) WriteInfo(header, footer, writer);
    return errors.size() == errors_before;
}

}  // namespace tome::writer
