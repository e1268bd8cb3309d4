// Markdown laid out for the 80-column reader. md4c reads the document and
// calls back for every block, span and run of text; the layout gathers a
// block's text as cells and writes it as source lines when the block ends.
#include <md4c.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "text/utf8.h"
#include "viewer/image.h"
#include "writer/import/import_writer.h"
#include "writer/source/anchors.h"

namespace tome::writer {

namespace {

constexpr int kScreenText = 76;
constexpr int kCodeIndent = 4;
constexpr int kMinColumn = 3;
// The longest label of a footnote, "[^label]", that is taken for one.
constexpr std::size_t kFootnoteLabel = 20;
// The cells of a paragraph gathered before its first lines are laid out.
constexpr std::size_t kLayAhead = 4096;
constexpr char32_t kQuoteBar = U'│';
constexpr char32_t kBullets[] = {U'•', U'-', U'·'};

// A container's contribution to the front of its lines: the first line of a
// list item shows its bullet, the others blanks as wide.
struct Frame {
    std::u32string first, rest;
    bool used = false;
};

struct List {
    bool ordered = false;
    bool tight = true;
    unsigned next = 1;
    char delimiter = '.';
};

struct Table {
    std::vector<std::vector<Cells>> rows;
    std::vector<MD_ALIGN> align;
    std::size_t head_rows = 0;
};

// A link's address with its %XX escapes read, as a web page reads an anchor.
std::string PercentDecoded(std::string_view address) {
    std::string decoded;
    for (std::size_t i = 0; i < address.size(); ++i) {
        const auto hex = [&](std::size_t at) {
            const char c = at < address.size() ? address[at] : 'g';
            return std::isxdigit(static_cast<unsigned char>(c))
                       ? std::stoi(std::string(1, c), nullptr, 16)
                       : -1;
        };
        if (address[i] == '%' && hex(i + 1) >= 0 && hex(i + 2) >= 0) {
            decoded += static_cast<char>(hex(i + 1) * 16 + hex(i + 2));
            i += 2;
        } else {
            decoded += address[i];
        }
    }
    return decoded;
}

class MarkdownLayout {
  public:
    MarkdownLayout(std::string_view doc, int width, int margin, int heading_depth,
                   ImportWriter& out)
        : copy_(doc),
          doc_(copy_),
          width_(width),
          margin_(margin),
          heading_depth_(heading_depth),
          out_(out) {
        line_starts_.push_back(0);
        for (std::size_t i = 0; i < doc.size(); ++i)
            if (doc[i] == '\n') line_starts_.push_back(i + 1);
    }

    void Run(std::size_t body_at, bool has_title);

  private:
    static int OnEnterBlock(MD_BLOCKTYPE type, void* detail, void* self) {
        static_cast<MarkdownLayout*>(self)->EnterBlock(type, detail);
        return 0;
    }
    static int OnLeaveBlock(MD_BLOCKTYPE type, void* detail, void* self) {
        static_cast<MarkdownLayout*>(self)->LeaveBlock(type, detail);
        return 0;
    }
    static int OnEnterSpan(MD_SPANTYPE type, void* detail, void* self) {
        static_cast<MarkdownLayout*>(self)->EnterSpan(type, detail);
        return 0;
    }
    static int OnLeaveSpan(MD_SPANTYPE type, void* /*detail*/, void* self) {
        static_cast<MarkdownLayout*>(self)->LeaveSpan(type);
        return 0;
    }
    static int OnText(MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* self) {
        static_cast<MarkdownLayout*>(self)->Text(type, std::string_view(text, size));
        return 0;
    }

    void EnterBlock(MD_BLOCKTYPE type, void* detail);
    void LeaveBlock(MD_BLOCKTYPE type, void* detail);
    void EnterSpan(MD_SPANTYPE type, void* detail);
    void LeaveSpan(MD_SPANTYPE type);
    void Text(MD_TEXTTYPE type, std::string_view text);
    void EntityText(std::string_view entity, int line, int column);
    void HtmlText(std::string_view text, int line, int column);
    void TableCodeText(std::string_view text, int line, int column);
    void TagDropped(int line, int column);

    // Line and column of a place in the document.
    void Locate(const char* at, int& line, int& column);
    std::uint8_t CurrentStyle() const {
        return styles_.empty() ? std::uint8_t{kPlain} : styles_.back();
    }

    int PrefixWidth() const;
    Cells Prefix(bool gap, int line);
    void Emit(const Cells& content, int line);
    void Gap();
    void StartFlow(int line);
    void EndFlow(int line);
    // Lays out the paragraph gathered so far; all but its last line unless
    // `all`.
    void FlushParagraph(bool all = true);
    void Heading(unsigned level);
    void NameHeading(const std::string& shown, const Cells* title);
    void PlaceAnchor(const std::string& anchor);
    void FindHtmlAnchors(std::string_view html);
    void PlaceHtmlAnchors(bool before_heading);
    void NameLinks();
    void CodeBlock();
    void LayTable();
    void Rule();

    // The parser reads the document from a copy of its own: a read past
    // the end of what it is given (faults of that kind have been mended in
    // its releases) then finds a zero byte, where the caller's bytes may
    // simply stop.
    std::string copy_;
    std::string_view doc_;
    int width_;
    int margin_;
    int heading_depth_;
    ImportWriter& out_;
    // Links name a heading by its anchor in the document; the source names
    // sections as the parser does, by the titles written.
    AnchorNames heading_anchors_, section_names_;
    std::map<std::string, std::string> section_of_anchor_;
    std::vector<std::string> anchors_before_sections_;
    struct HeadingLink {
        std::string anchor;
        int line, column;
    };
    std::vector<HeadingLink> heading_links_;
    // The anchors of HTML ("<a id>", "<a name>") that wait for the next
    // heading, each with the count of lines written when it was found: a
    // heading that follows before any line names its section by them.
    std::vector<std::pair<std::string, int>> html_anchors_;
    std::vector<std::string> heading_html_anchors_;
    // The addresses put behind a heading's links, which its anchor leaves
    // out as a web page's does: where each begins and ends in `inline_`.
    std::vector<std::pair<std::size_t, std::size_t>> heading_addresses_;
    std::string section_name_;
    std::vector<std::size_t> line_starts_;
    int last_line_ = 0, last_column_ = 0;
    std::size_t last_offset_ = 0;
    const char* text_end_ = nullptr;  // where the last text from the document ended

    std::vector<Frame> frames_;
    std::vector<List> lists_;
    std::vector<std::uint8_t> styles_;
    std::vector<std::size_t> link_starts_;  // where each open link's words begin
    std::vector<std::string> link_targets_;
    Cells inline_;
    bool in_code_ = false;
    bool in_html_ = false;
    bool in_tag_ = false, in_comment_ = false, warned_html_ = false;
    bool in_heading_ = false;
    bool need_gap_ = false;
    bool has_title_ = false;
    bool flowing_ = false;  // the lines written since "@flow" are a paragraph of it
    int section_lines_ = 0;
    int emitted_ = 0;  // text lines written
    Table table_;
    bool in_table_ = false;
};

void MarkdownLayout::Run(std::size_t body_at, bool has_title) {
    has_title_ = has_title;
    text_end_ = doc_.data() + body_at;
    MD_PARSER parser{};
    parser.abi_version = 0;
    parser.flags = MD_DIALECT_GITHUB;
    parser.enter_block = OnEnterBlock;
    parser.leave_block = OnLeaveBlock;
    parser.enter_span = OnEnterSpan;
    parser.leave_span = OnLeaveSpan;
    parser.text = OnText;
    md_parse(doc_.data() + body_at, static_cast<MD_SIZE>(doc_.size() - body_at), &parser, this);
    FlushParagraph();
    PlaceHtmlAnchors(false);
    if (out_.HasLinks()) NameLinks();
    if (!has_title_) {
        // Without a top heading the file's name, "README", is the title.
        Cells name;
        out_.AddText(std::filesystem::path(out_.file()).stem().string(), kPlain, 0, 0, name);
        out_.Warning(0, 0, "the document has no # heading; its title is taken from the file name");
        out_.Directive("title", CutTitle(name, viewer::kDocTitleLength, "title", out_), 0);
    }
}

// Most text lies in the document; what md4c makes up (line ends in code, the
// replacement character) takes the place of the text before it.
void MarkdownLayout::Locate(const char* at, int& line, int& column) {
    if (at < doc_.data() || at >= doc_.data() + doc_.size()) {
        line = last_line_, column = last_column_;
        return;
    }
    const auto offset = static_cast<std::size_t>(at - doc_.data());
    const auto it = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset) - 1;
    line = static_cast<int>(it - line_starts_.begin()) + 1;
    // The parser goes forward, so the count goes on from the last place on
    // the same line rather than from the line's start each time.
    std::size_t from = *it;
    column = 1;
    if (line == last_line_ && offset >= last_offset_ && last_offset_ >= from)
        from = last_offset_, column = last_column_;
    column += text::Utf8Length(doc_.substr(from, offset - from));
    last_line_ = line, last_column_ = column, last_offset_ = offset;
}

void MarkdownLayout::EnterBlock(MD_BLOCKTYPE type, void* detail) {
    if (type != MD_BLOCK_TABLE && type != MD_BLOCK_THEAD && type != MD_BLOCK_TBODY &&
        type != MD_BLOCK_TR && type != MD_BLOCK_TH && type != MD_BLOCK_TD)
        FlushParagraph();
    switch (type) {
        case MD_BLOCK_QUOTE:
            Gap();
            frames_.push_back({{kQuoteBar, ' '}, {kQuoteBar, ' '}});
            break;
        case MD_BLOCK_UL: {
            if (lists_.empty()) Gap();
            lists_.push_back({false, static_cast<MD_BLOCK_UL_DETAIL*>(detail)->is_tight != 0});
            break;
        }
        case MD_BLOCK_OL: {
            if (lists_.empty()) Gap();
            auto* ol = static_cast<MD_BLOCK_OL_DETAIL*>(detail);
            lists_.push_back({true, ol->is_tight != 0, ol->start, ol->mark_delimiter});
            break;
        }
        case MD_BLOCK_LI: {
            List& list = lists_.back();
            if (!list.tight) Gap();
            std::u32string mark;
            if (list.ordered) {
                for (char c : std::to_string(list.next++) + list.delimiter) mark += c;
            } else {
                mark = kBullets[(lists_.size() - 1) % std::size(kBullets)];
            }
            mark += ' ';
            auto* li = static_cast<MD_BLOCK_LI_DETAIL*>(detail);
            if (li->is_task) mark += li->task_mark == ' ' ? U"[ ] " : U"[x] ";
            frames_.push_back({mark, std::u32string(mark.size(), ' ')});
            need_gap_ = false;
            break;
        }
        case MD_BLOCK_H:
            PlaceHtmlAnchors(true);
            in_heading_ = true;
            break;
        case MD_BLOCK_CODE:
            in_code_ = true;
            break;
        case MD_BLOCK_HTML:
            in_html_ = true;
            break;
        case MD_BLOCK_TABLE:
            table_ = {};
            in_table_ = true;
            table_.head_rows = static_cast<MD_BLOCK_TABLE_DETAIL*>(detail)->head_row_count;
            break;
        case MD_BLOCK_TR:
            table_.rows.emplace_back();
            break;
        case MD_BLOCK_TH:
        case MD_BLOCK_TD:
            inline_.clear();
            if (table_.rows.size() == 1)
                table_.align.push_back(static_cast<MD_BLOCK_TD_DETAIL*>(detail)->align);
            break;
        default:
            break;
    }
}

void MarkdownLayout::LeaveBlock(MD_BLOCKTYPE type, void* detail) {
    switch (type) {
        case MD_BLOCK_P:
            FlushParagraph();
            need_gap_ = true;
            break;
        case MD_BLOCK_H:
            Heading(static_cast<MD_BLOCK_H_DETAIL*>(detail)->level);
            in_heading_ = false;
            break;
        case MD_BLOCK_CODE:
            CodeBlock();
            in_code_ = false;
            break;
        case MD_BLOCK_HTML:
            in_html_ = in_tag_ = in_comment_ = false;
            // Comments and tags alone leave nothing, not even a blank line.
            if (std::all_of(inline_.begin(), inline_.end(),
                            [](const Cell& cell) { return cell.ch == ' '; })) {
                inline_.clear();
                break;
            }
            FlushParagraph();
            need_gap_ = true;
            break;
        case MD_BLOCK_HR:
            Rule();
            break;
        case MD_BLOCK_QUOTE:
            FlushParagraph();
            frames_.pop_back();
            need_gap_ = true;
            break;
        case MD_BLOCK_LI:
            FlushParagraph();
            frames_.pop_back();
            break;
        case MD_BLOCK_UL:
        case MD_BLOCK_OL:
            lists_.pop_back();
            need_gap_ = lists_.empty() || !lists_.back().tight;
            break;
        case MD_BLOCK_TH:
        case MD_BLOCK_TD:
            table_.rows.back().push_back(std::move(inline_));
            inline_.clear();
            break;
        case MD_BLOCK_TABLE:
            LayTable();
            in_table_ = false;
            need_gap_ = true;
            break;
        default:
            break;
    }
}

void MarkdownLayout::EnterSpan(MD_SPANTYPE type, void* detail) {
    switch (type) {
        case MD_SPAN_STRONG:
            styles_.push_back(kBold);
            break;
        case MD_SPAN_EM:
            styles_.push_back(kItalic);
            break;
        case MD_SPAN_CODE:
            styles_.push_back(kCode);
            break;
        case MD_SPAN_DEL:
            styles_.push_back(kStrike);
            break;
        case MD_SPAN_A: {
            auto* a = static_cast<MD_SPAN_A_DETAIL*>(detail);
            link_starts_.push_back(inline_.size());
            link_targets_.emplace_back(a->href.text, a->href.size);
            break;
        }
        default:
            break;
    }
}

void MarkdownLayout::LeaveSpan(MD_SPANTYPE type) {
    switch (type) {
        case MD_SPAN_STRONG:
        case MD_SPAN_EM:
        case MD_SPAN_CODE:
        case MD_SPAN_DEL:
            // The parser has been seen to leave a span it never entered.
            if (!styles_.empty()) styles_.pop_back();
            break;
        case MD_SPAN_A: {
            if (link_starts_.empty()) break;
            std::string words;
            for (std::size_t i = link_starts_.back(); i < inline_.size(); ++i)
                text::AppendUtf8(words, inline_[i].ch);
            std::string target = link_targets_.back();
            const std::size_t start = link_starts_.back();
            link_starts_.pop_back();
            link_targets_.pop_back();
            // A link to a heading and a web address lead somewhere from the
            // reader too; the anchor is put in the section's name at the end.
            const bool web =
                target.find("://") != std::string::npos || target.starts_with("mailto:");
            std::size_t first = start, end = inline_.size();
            while (first < end && (inline_[first].ch == ' ' || inline_[first].ch == '\n')) ++first;
            while (end > first && (inline_[end - 1].ch == ' ' || inline_[end - 1].ch == '\n'))
                --end;
            if ((web || (target.size() > 1 && target[0] == '#')) && first < end &&
                target.find_first_of(" {}") == std::string::npos) {
                // A link to a heading is written with its number until the
                // headings are known.
                int link = 0;
                if (web) {
                    link = out_.AddLink(target);
                } else {
                    link = out_.AddLink("#" + std::to_string(heading_links_.size()));
                    heading_links_.push_back({PercentDecoded(target.substr(1)), inline_[first].line,
                                              inline_[first].column});
                }
                for (std::size_t i = first; i < end; ++i) inline_[i].link = link;
            }
            if (target.rfind("mailto:", 0) == 0 && words == target.substr(7)) break;
            if (target.empty() || target == words || target[0] == '#') break;
            const Cell at = inline_.empty() ? Cell{} : inline_.back();
            const std::size_t address = inline_.size();
            out_.AddText(" <" + target + ">", kPlain, at.line, at.column, inline_);
            if (in_heading_) heading_addresses_.emplace_back(address, inline_.size());
            break;
        }
        default:
            break;
    }
}

void MarkdownLayout::Text(MD_TEXTTYPE type, std::string_view text) {
    // Text the parser hands over from the document stays inside it.
    const char* const end = doc_.data() + doc_.size();
    if (text.data() >= doc_.data() && text.data() <= end)
        text = text.substr(0, std::min<std::size_t>(text.size(), end - text.data()));
    int line = 0, column = 0;
    // The parser hands the zero character over as text of its own; it stood
    // where the text before it ended.
    Locate(type == MD_TEXT_NULLCHAR ? text_end_ : text.data(), line, column);
    if (text.data() >= doc_.data() && text.data() < doc_.data() + doc_.size())
        text_end_ = text.data() + text.size();
    if (in_html_ || type == MD_TEXT_HTML) FindHtmlAnchors(text);
    if (in_html_) {
        HtmlText(text, line, column);
        return;
    }
    if (type == MD_TEXT_HTML) return;
    switch (type) {
        case MD_TEXT_BR:
            inline_.push_back({'\n', kPlain, line, column});
            break;
        case MD_TEXT_SOFTBR:
            inline_.push_back({' ', kPlain, line, column});
            break;
        case MD_TEXT_NULLCHAR:
            out_.AddChar(0, CurrentStyle(), line, column, inline_);
            if (text_end_) ++text_end_;
            break;
        case MD_TEXT_ENTITY:
            EntityText(text, line, column);
            break;
        case MD_TEXT_CODE:
            if (in_table_) {
                TableCodeText(text, line, column);
                break;
            }
            [[fallthrough]];
        default:
            out_.AddText(text, CurrentStyle(), line, column, inline_);
            break;
    }
    // A long paragraph is laid out as it comes, so that it never takes more
    // memory than a few of its lines; not inside a link, whose words are
    // still to be looked at when it ends.
    if (inline_.size() > kLayAhead && link_starts_.empty()) FlushParagraph(false);
}

// A code span in a table cell writes its bar as "\|", so that the bar does
// not end the cell; the span shows the bar alone.
void MarkdownLayout::TableCodeText(std::string_view text, int line, int column) {
    for (std::size_t at = 0; at < text.size();) {
        std::size_t bar = text.find("\\|", at);
        if (bar == std::string_view::npos) bar = text.size();
        out_.AddText(text.substr(at, bar - at), CurrentStyle(), line, column + static_cast<int>(at),
                     inline_);
        if (bar < text.size())
            out_.AddChar('|', CurrentStyle(), line, column + static_cast<int>(bar) + 1, inline_);
        at = bar + 2;
    }
}

// The text of an HTML block, its tags and comments left out: the words
// inside <details> or <div> are the document's too.
void MarkdownLayout::HtmlText(std::string_view text, int line, int column) {
    for (std::size_t at = 0; at < text.size();) {
        if (in_comment_) {
            const std::size_t end = text.find("-->", at);
            in_comment_ = end == std::string_view::npos;
            at = in_comment_ ? text.size() : end + 3;
        } else if (in_tag_) {
            const std::size_t end = text.find('>', at);
            in_tag_ = end == std::string_view::npos;
            at = in_tag_ ? text.size() : end + 1;
        } else if (text.substr(at).starts_with("<!--")) {
            in_comment_ = true;
            at += 4;
            TagDropped(line, column);
        } else if (text[at] == '<') {
            in_tag_ = true;
            ++at;
            TagDropped(line, column);
        } else {
            std::size_t end = text.find('<', at);
            if (end == std::string_view::npos) end = text.size();
            // Line ends part words as blanks do.
            for (std::size_t from = at; from < end;) {
                std::size_t stop = text.find_first_of("\r\n", from);
                if (stop == std::string_view::npos || stop > end) stop = end;
                out_.AddText(text.substr(from, stop - from), kPlain, line, column, inline_);
                if (stop < end) inline_.push_back({' ', kPlain, line, column});
                from = stop + 1;
            }
            at = end;
        }
    }
}

void MarkdownLayout::TagDropped(int line, int column) {
    if (warned_html_) return;
    warned_html_ = true;
    out_.Warning(line, column, "HTML tags are left out; the text between them is kept");
}

// "&amp;" and its kind: the named entities an author types, and numbers.
void MarkdownLayout::EntityText(std::string_view entity, int line, int column) {
    static const std::pair<std::string_view, char32_t> named[] = {
        {"&amp;", '&'},      {"&lt;", '<'},        {"&gt;", '>'},       {"&quot;", '"'},
        {"&apos;", '\''},    {"&nbsp;", 0xA0},     {"&copy;", 0xA9},    {"&mdash;", 0x2014},
        {"&ndash;", 0x2013}, {"&hellip;", 0x2026}, {"&laquo;", 0xAB},   {"&raquo;", 0xBB},
        {"&lsquo;", 0x2018}, {"&rsquo;", 0x2019},  {"&ldquo;", 0x201C}, {"&rdquo;", 0x201D},
        {"&times;", 0xD7},   {"&deg;", 0xB0},      {"&middot;", 0xB7},  {"&bull;", 0x2022}};
    char32_t ch = 0;
    for (const auto& [name, value] : named)
        if (entity == name) ch = value;
    if (ch == 0 && entity.size() > 3 && entity[1] == '#') {
        const bool hex = entity[2] == 'x' || entity[2] == 'X';
        ch = static_cast<char32_t>(
            std::strtoul(std::string(entity.substr(hex ? 3 : 2)).c_str(), nullptr, hex ? 16 : 10));
    }
    if (ch == 0) {
        out_.AddText(entity, CurrentStyle(), line, column, inline_);
        return;
    }
    out_.AddChar(ch, CurrentStyle(), line, column, inline_);
}

// Containers nested so deeply that their fronts would pass this width add
// nothing more, so that the text keeps room on the screen.
constexpr int kMaxPrefixWidth = 40;

int MarkdownLayout::PrefixWidth() const {
    int width = 0;
    for (const Frame& frame : frames_) {
        const int more = static_cast<int>(std::max(frame.first.size(), frame.rest.size()));
        if (width + more > kMaxPrefixWidth) break;
        width += more;
    }
    return width;
}

// The front of a line from the containers it stands in; a gap line shows the
// quote bars only.
Cells MarkdownLayout::Prefix(bool gap, int line) {
    Cells cells;
    const int room = PrefixWidth();
    int width = 0;
    for (Frame& frame : frames_) {
        const std::u32string& text = gap || frame.used ? frame.rest : frame.first;
        const int more = static_cast<int>(std::max(frame.first.size(), frame.rest.size()));
        if (width + more > room) break;
        width += more;
        if (!gap) frame.used = true;
        for (char32_t ch : text) cells.push_back({ch, kPlain, line, 0});
    }
    return cells;
}

void MarkdownLayout::Emit(const Cells& content, int line) {
    Cells cells = Prefix(false, line);
    cells.insert(cells.end(), content.begin(), content.end());
    out_.TextLine(cells, line);
    ++section_lines_, ++emitted_;
}

// The blank line between blocks, put off until the next block comes, so that
// no section begins or ends with one.
void MarkdownLayout::Gap() {
    if (need_gap_ && section_lines_ > 0) {
        const int line = inline_.empty() ? 0 : inline_.front().line;
        out_.TextLine(Prefix(true, line), line);
        ++section_lines_, ++emitted_;
    }
    need_gap_ = false;
}

// The lines that follow, up to EndFlow, are one paragraph that the reader
// lays out afresh at its width; its rows after the first begin with the
// containers' fronts.
void MarkdownLayout::StartFlow(int line) {
    if (flowing_) return;
    const int hang = PrefixWidth();
    out_.SourceLine(hang > 0 ? "@flow " + std::to_string(hang) : "@flow", line);
    flowing_ = true;
}

// A blank line or a directive ends the paragraph by itself, but a quote's
// gap line shows its bar.
void MarkdownLayout::EndFlow(int line) {
    if (flowing_ && !frames_.empty()) out_.SourceLine("@flow end", line);
    flowing_ = false;
}

// A footnote's marker "[^1]" and its note "[^1]: ..." both read "[1]", so
// that a search for the one finds the other.
void MarkFootnotes(Cells& cells) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const bool caret = cells[i].ch == '^' && i > 0 && cells[i - 1].ch == '[' &&
                           cells[i - 1].style == cells[i].style;
        if (caret) {
            std::size_t end = i + 1;
            while (end < cells.size() && end - i <= kFootnoteLabel && cells[end].ch != ']' &&
                   cells[end].ch != ' ' && cells[end].ch != '[')
                ++end;
            if (end < cells.size() && cells[end].ch == ']' && end > i + 1) continue;
        }
        cells[kept++] = cells[i];
    }
    cells.resize(kept);
}

void MarkdownLayout::FlushParagraph(bool all) {
    if (inline_.empty() || in_heading_ || in_code_ || in_table_) return;
    Gap();
    MarkFootnotes(inline_);
    // A word too long for a line, a link's address most often, keeps a line
    // of its own whole where the reader's line is wide enough.
    std::vector<Cells> lines =
        WrapCells(inline_, width_ - PrefixWidth(), viewer::kMaxLineWidth - margin_ - PrefixWidth());
    // Lines are laid out afresh from a line's start, so the last line can
    // wait for the text that goes on after it.
    Cells rest;
    if (!all) {
        rest = std::move(lines.back());
        lines.pop_back();
        if (inline_.back().ch == ' ') rest.push_back(inline_.back());
    }
    const int first = inline_.front().line;
    if (!lines.empty()) StartFlow(first);
    for (const Cells& line : lines) Emit(line, line.empty() ? first : line.front().line);
    if (all) EndFlow(first);
    inline_ = std::move(rest);
}

void MarkdownLayout::Heading(unsigned level) {
    Cells text;
    std::string shown;
    auto address = heading_addresses_.begin();
    for (std::size_t i = 0; i < inline_.size(); ++i) {
        const Cell& cell = inline_[i];
        if (cell.ch != '\n') text.push_back(cell.ch == '\t' ? Cell{' ', kPlain, cell.line} : cell);
        if (address != heading_addresses_.end() && i >= address->second) ++address;
        const bool in_address =
            address != heading_addresses_.end() && i >= address->first && i < address->second;
        if (!in_address && cell.ch != '\n')
            text::AppendUtf8(shown, cell.ch == '\t' ? U' ' : cell.ch);
    }
    heading_addresses_.clear();
    const int line = text.empty() ? 0 : text.front().line;
    inline_.clear();
    const bool starts_section =
        (level > 1 || has_title_) && level <= static_cast<unsigned>(heading_depth_);
    if (!starts_section) NameHeading(shown, nullptr);
    if (level == 1 && !has_title_) {
        has_title_ = true;
        for (Cell& cell : text) cell.style = kPlain;
        out_.Directive("title", CutTitle(text, viewer::kDocTitleLength, "title", out_), line);
        std::vector<Cells> banner = WrapCells(text, viewer::kTitlePageLineLength);
        banner.resize(std::min<std::size_t>(banner.size(), viewer::kMaxTitlePageLines));
        for (const Cells& part : banner) out_.Directive("titlepage", part, line);
        return;
    }
    if (starts_section) {
        // The heading is the section's first line, with a blank line before
        // it at the end of what came above.
        if (emitted_ > 0) out_.SourceLine("", line);
        for (Cell& cell : text) cell.style = kPlain;
        static constexpr const char* kDirectives[] = {"section", "subsection", "subsubsection"};
        const Cells title = CutTitle(text, viewer::kSectionTitleLength, "section title", out_);
        out_.Directive(kDirectives[std::max(level, 2u) - 2], title, line);
        NameHeading(shown, &title);
        section_lines_ = 0;
        need_gap_ = false;
        for (Cell& cell : text) cell.style = kBold;
    } else {
        Gap();
        for (Cell& cell : text) cell.style = kSubheading;
    }
    if (text.empty()) text.push_back({' ', kPlain, line});
    StartFlow(line);
    for (const Cells& part : WrapCells(text, width_ - PrefixWidth())) Emit(part, line);
    EndFlow(line);
    need_gap_ = true;
}

// A heading's anchor, made of its words as shown (`shown`), leads to the
// section it starts (`title` the section's title as written) or stands in;
// so do the HTML anchors in it or just before it.
void MarkdownLayout::NameHeading(const std::string& shown, const Cells* title) {
    const std::string anchor = heading_anchors_.Add(shown);
    if (title != nullptr) {
        std::string words;
        for (const Cell& cell : *title) text::AppendUtf8(words, cell.ch);
        section_name_ = section_names_.Add(words);
        for (const std::string& before : anchors_before_sections_)
            section_of_anchor_.emplace(before, section_name_);
        anchors_before_sections_.clear();
    }
    PlaceAnchor(anchor);
    for (const std::string& html : heading_html_anchors_) PlaceAnchor(html);
    heading_html_anchors_.clear();
}

// The anchor leads to the section that stands here; before the first one,
// to the first.
void MarkdownLayout::PlaceAnchor(const std::string& anchor) {
    if (section_name_.empty())
        anchors_before_sections_.push_back(anchor);
    else
        section_of_anchor_.emplace(anchor, section_name_);
}

// The names that "<a id=...>" and "<a name=...>" give in a piece of HTML.
void MarkdownLayout::FindHtmlAnchors(std::string_view html) {
    for (std::size_t at = html.find("<a"); at != std::string_view::npos;
         at = html.find("<a", at + 2)) {
        std::size_t end = html.find('>', at);
        if (end == std::string_view::npos) end = html.size();
        const std::string_view tag = html.substr(at + 2, end - at - 2);
        if (tag.empty() || !std::isspace(static_cast<unsigned char>(tag[0]))) continue;
        for (const std::string_view attribute : {"id=", "name="}) {
            std::size_t is = tag.find(attribute);
            while (is != std::string_view::npos &&
                   !std::isspace(static_cast<unsigned char>(tag[is - 1])))
                is = tag.find(attribute, is + 1);
            if (is == std::string_view::npos) continue;
            std::string_view value = tag.substr(is + attribute.size());
            const char quote = value.empty() ? ' ' : value[0];
            if (quote == '"' || quote == '\'') {
                value = value.substr(1, value.find(quote, 1) - 1);
            } else {
                value = value.substr(0, value.find_first_of(" \t\r\n/"));
            }
            if (value.empty()) continue;
            if (in_heading_)
                heading_html_anchors_.emplace_back(value);
            else
                html_anchors_.emplace_back(std::string(value), emitted_);
        }
    }
}

// The HTML anchors found since the last heading: those with no line written
// after them name the heading that comes (`before_heading`), the others the
// section they stand in.
void MarkdownLayout::PlaceHtmlAnchors(bool before_heading) {
    for (const auto& [anchor, written] : html_anchors_) {
        if (before_heading && written == emitted_)
            heading_html_anchors_.push_back(anchor);
        else
            PlaceAnchor(anchor);
    }
    html_anchors_.clear();
}

// Each "{link #number}" written becomes "{link name}" of the section its
// heading starts or stands in. A link to an anchor that no heading has is a
// warning where the document has it, and its words stay as text: the
// document still reads, as it does in a browser.
void MarkdownLayout::NameLinks() {
    std::vector<const std::string*> names;
    for (const HeadingLink& link : heading_links_) {
        auto it = section_of_anchor_.find(link.anchor);
        names.push_back(it == section_of_anchor_.end() ? nullptr : &it->second);
        if (!names.back())
            out_.Warning(link.line, link.column,
                         "no heading has the anchor #" + link.anchor + "; its words stay as text");
    }
    auto code_at = [](const std::string& text, std::size_t at) {
        std::size_t braces = 0;
        while (braces < at && text[at - braces - 1] == '{') ++braces;
        return braces % 2 == 0;
    };
    std::string& source = out_.source();
    static constexpr std::string_view kOpen = "{link #";
    std::string named;
    named.reserve(source.size());
    std::size_t from = 0;
    static constexpr std::string_view kClose = "{/link}";
    for (std::size_t at = source.find(kOpen); at != std::string::npos;
         at = source.find(kOpen, at + 1)) {
        // A brace written twice is a brace of the text.
        if (!code_at(source, at)) continue;
        // Only the import's own marks name a link by its number; the same
        // letters in the author's front block stay as they are.
        const std::size_t close = source.find('}', at);
        std::size_t number = 0;
        const char* digits = source.data() + at + kOpen.size();
        const auto [digits_end, failed] =
            std::from_chars(digits, source.data() + source.size(), number);
        if (close == std::string::npos || failed != std::errc{} ||
            digits_end != source.data() + close || number >= names.size())
            continue;
        named.append(source, from, at - from);
        from = close + 1;
        if (names[number] != nullptr) {
            named += "{link " + *names[number] + "}";
            continue;
        }
        std::size_t end = source.find(kClose, from);
        while (end != std::string::npos && !code_at(source, end))
            end = source.find(kClose, end + 1);
        named.append(source, from, end - from);
        if (end == std::string::npos) {
            from = source.size();
            break;
        }
        from = end + kClose.size();
    }
    named.append(source, from);
    source.swap(named);
}

void MarkdownLayout::CodeBlock() {
    Gap();
    const int limit = viewer::kMaxLineWidth - margin_ - PrefixWidth() - kCodeIndent;
    Cells row;
    auto put_row = [&] {
        if (const int columns = CellsColumns(row); columns > limit) {
            std::size_t fit = 0;
            for (int used = 0; used + CellColumns(row[fit]) <= limit;)
                used += CellColumns(row[fit++]);
            out_.Warning(row[fit].line, row[fit].column,
                         "the code line is " + std::to_string(columns) + " columns wide; cut at " +
                             std::to_string(limit));
            row.resize(fit);
        }
        Cells cells(kCodeIndent, Cell{' ', kPlain, row.empty() ? 0 : row.front().line});
        cells.insert(cells.end(), row.begin(), row.end());
        Emit(cells, cells.front().line);
        row.clear();
    };
    for (const Cell& cell : inline_) {
        if (cell.ch == '\n') {
            put_row();
        } else if (cell.ch == '\t') {
            do row.push_back({' ', kCode, cell.line, cell.column});
            while (row.size() % 8 != 0);
        } else {
            Cell code = cell;
            code.style = kCode;
            row.push_back(code);
        }
    }
    if (!row.empty()) put_row();
    inline_.clear();
    need_gap_ = true;
}

void MarkdownLayout::Rule() {
    Gap();
    Emit(Cells(std::max(width_ - PrefixWidth(), 1), Cell{U'─'}), 0);
    need_gap_ = true;
}

// A table in columns with box-drawing lines; when it is wider than the text,
// the widest columns give way and their cells wrap.
void MarkdownLayout::LayTable() {
    std::size_t columns = 0;
    for (const auto& row : table_.rows) columns = std::max(columns, row.size());
    if (columns == 0) return;
    // Each column as wide as its widest cell; when the table is wider than
    // the text, the widest column that still holds its longest word gives
    // way first, so that words are split only where nothing else fits.
    std::vector<int> widths(columns, 1), words(columns, 1);
    for (const auto& row : table_.rows)
        for (std::size_t c = 0; c < row.size(); ++c) {
            widths[c] = std::max(widths[c], CellsColumns(row[c]));
            int word = 0;
            for (const Cell& cell : row[c]) {
                word = cell.ch == ' ' ? 0 : word + CellColumns(cell);
                words[c] = std::max(words[c], word);
            }
        }
    int total = 1;
    for (int w : widths) total += w + 3;
    while (total > width_ - PrefixWidth()) {
        std::size_t give = columns;
        for (std::size_t c = 0; c < columns; ++c)
            if (widths[c] > std::max(words[c], kMinColumn) &&
                (give == columns || widths[c] > widths[give]))
                give = c;
        if (give == columns)
            give = static_cast<std::size_t>(std::max_element(widths.begin(), widths.end()) -
                                            widths.begin());
        if (widths[give] <= kMinColumn) break;
        --widths[give], --total;
    }
    const int line = table_.rows.front().empty() || table_.rows.front().front().empty()
                         ? 0
                         : table_.rows.front().front().front().line;
    // Columns narrowed as far as they go may still not fit the reader.
    if (const int limit = viewer::kMaxLineWidth - margin_ - PrefixWidth(); total > limit) {
        out_.Error(line, 0,
                   "the table is " + std::to_string(total) + " columns wide with its " +
                       std::to_string(columns) + " columns narrowed; the limit is " +
                       std::to_string(limit));
        table_ = {};
        return;
    }
    auto border = [&](char32_t left, char32_t middle, char32_t right) {
        Cells cells{Cell{left, kPlain, line}};
        for (std::size_t c = 0; c < columns; ++c) {
            cells.insert(cells.end(), widths[c] + 2, Cell{U'─', kPlain, line});
            cells.push_back({c + 1 < columns ? middle : right, kPlain, line});
        }
        Emit(cells, line);
    };
    Gap();
    border(U'┌', U'┬', U'┐');
    for (std::size_t r = 0; r < table_.rows.size(); ++r) {
        if (r == table_.head_rows && r > 0) border(U'├', U'┼', U'┤');
        std::vector<std::vector<Cells>> wrapped(columns);
        std::size_t height = 1;
        for (std::size_t c = 0; c < columns; ++c) {
            Cells cell = c < table_.rows[r].size() ? table_.rows[r][c] : Cells{};
            if (r < table_.head_rows)
                for (Cell& each : cell) each.style = kBold;
            wrapped[c] = WrapCells(cell, widths[c]);
            height = std::max(height, wrapped[c].size());
        }
        for (std::size_t k = 0; k < height; ++k) {
            Cells cells{Cell{U'│', kPlain, line}};
            for (std::size_t c = 0; c < columns; ++c) {
                Cells text = k < wrapped[c].size() ? wrapped[c][k] : Cells{};
                const int room = widths[c] - CellsColumns(text);
                const MD_ALIGN align = c < table_.align.size() ? table_.align[c] : MD_ALIGN_DEFAULT;
                const int before = align == MD_ALIGN_RIGHT    ? room
                                   : align == MD_ALIGN_CENTER ? room / 2
                                                              : 0;
                cells.insert(cells.end(), before + 1, Cell{' ', kPlain, line});
                cells.insert(cells.end(), text.begin(), text.end());
                cells.insert(cells.end(), room - before + 1, Cell{' ', kPlain, line});
                cells.push_back({U'│', kPlain, line});
            }
            Emit(cells, cells[1].line);
        }
    }
    border(U'└', U'┴', U'┘');
    table_ = {};
}

// The leading lines that begin with "@": settings for the manuscript, passed
// on as they are. Returns where the document proper begins.
std::size_t FrontBlock(std::string_view doc, ImportWriter& out, bool& has_title, bool& has_info,
                       int& margin, int& scheme) {
    std::size_t at = 0;
    int line = 0;
    while (at < doc.size() && doc[at] == '@') {
        std::size_t end = doc.find('\n', at);
        if (end == std::string_view::npos) end = doc.size();
        std::string text(doc.substr(at, end - at));
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (text.rfind("@title ", 0) == 0) has_title = true;
        if (text.rfind("@info ", 0) == 0) has_info = true;
        if (text.rfind("@colours ", 0) == 0)
            scheme = std::clamp(std::atoi(text.c_str() + 9), 0, viewer::kMaxColourScheme);
        // The directive goes on as written, and the bind judges its value;
        // the layout keeps to a margin the reader can have.
        if (text.rfind("@margin ", 0) == 0)
            margin = std::clamp(std::atoi(text.c_str() + 8), 0, viewer::kMaxLeftMargin);
        out.SourceLine(text, ++line);
        at = end + 1;
    }
    return std::min(at, doc.size());
}

}  // namespace

bool ImportMarkdown(std::string_view text, const std::string& file, int width, Imported& out,
                    Diagnostics& errors, int heading_depth) {
    const std::size_t errors_before = errors.size();
    text = text::SkipByteOrderMark(text);
    ImportWriter writer(file, out, errors);
    bool has_title = false, has_info = false;
    int margin = 0, scheme = 0;
    const std::size_t body = FrontBlock(text, writer, has_title, has_info, margin, scheme);
    writer.SetLook(margin, scheme);
    if (!has_info) {
        Cells name, made;
        writer.AddText("Source: " + std::filesystem::path(file).filename().string(), kPlain, 0, 0,
                       name);
        if (name.size() > viewer::kInfoLineLength) name.resize(viewer::kInfoLineLength);
        writer.Directive("info", name, 0);
        writer.AddText("Imported from Markdown by tome-bind", kPlain, 0, 0, made);
        writer.Directive("info", made, 0);
    }
    if (width <= 0) width = std::max(kScreenText - margin, 1);
    MarkdownLayout layout(text, width, margin, heading_depth, writer);
    layout.Run(body, has_title);
    return errors.size() == errors_before;
}

}  // namespace tome::writer
