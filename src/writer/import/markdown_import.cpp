// Markdown laid out for the 80-column reader. md4c reads the document and
// calls back for every block, span and run of text; the layout gathers a
// block's text as cells and writes it as source lines when the block ends.
#include <md4c.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/cp437.h"
#include "viewer/image.h"
#include "writer/import/import_writer.h"

namespace tome::writer {

namespace {

constexpr int kScreenText = 76;
constexpr int kCodeIndent = 4;
constexpr int kMinColumn = 3;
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

class MarkdownLayout {
  public:
    MarkdownLayout(std::string_view doc, int width, int margin, ImportWriter& out)
        : doc_(doc), width_(width), margin_(margin), out_(out) {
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

    // Line and column of a place in the document.
    void Locate(const char* at, int& line, int& column);
    std::uint8_t CurrentStyle() const {
        return styles_.empty() ? std::uint8_t{kPlain} : styles_.back();
    }

    int PrefixWidth() const;
    Cells Prefix(bool gap, int line);
    void Emit(const Cells& content, int line);
    void Gap();
    void FlushParagraph();
    void Heading(unsigned level);
    void CodeBlock();
    void LayTable();
    void Rule();
    void EndSection();

    std::string_view doc_;
    int width_;
    int margin_;
    ImportWriter& out_;
    std::vector<std::size_t> line_starts_;
    int last_line_ = 0, last_column_ = 0;

    std::vector<Frame> frames_;
    std::vector<List> lists_;
    std::vector<std::uint8_t> styles_;
    std::vector<std::size_t> link_starts_;  // where each open link's words begin
    std::vector<std::string> link_targets_;
    Cells inline_;
    bool in_code_ = false;
    bool in_html_ = false;
    bool in_heading_ = false;
    bool need_gap_ = false;
    bool has_title_ = false;
    bool in_section_ = false;
    int section_lines_ = 0;
    Table table_;
    bool in_table_ = false;
};

void MarkdownLayout::Run(std::size_t body_at, bool has_title) {
    has_title_ = has_title;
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
    EndSection();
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
    column = 1;
    for (std::size_t i = *it; i < offset; ++i)
        if ((static_cast<unsigned char>(doc_[i]) & 0xC0) != 0x80) ++column;
    last_line_ = line, last_column_ = column;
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
            in_html_ = false;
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
            styles_.push_back(kUnderline);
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
            // The parser has been seen to leave a span it never entered.
            if (!styles_.empty()) styles_.pop_back();
            break;
        case MD_SPAN_A: {
            if (link_starts_.empty()) break;
            std::string words;
            for (std::size_t i = link_starts_.back(); i < inline_.size(); ++i)
                platform::AppendUtf8(words, inline_[i].ch);
            std::string target = link_targets_.back();
            link_starts_.pop_back();
            link_targets_.pop_back();
            if (target.rfind("mailto:", 0) == 0 && words == target.substr(7)) break;
            if (target.empty() || target == words || target[0] == '#') break;
            const Cell at = inline_.empty() ? Cell{} : inline_.back();
            out_.AddText(" <" + target + ">", kPlain, at.line, at.column, inline_);
            break;
        }
        default:
            break;
    }
}

void MarkdownLayout::Text(MD_TEXTTYPE type, std::string_view text) {
    if (in_html_ || type == MD_TEXT_HTML) return;
    int line = 0, column = 0;
    Locate(text.data(), line, column);
    switch (type) {
        case MD_TEXT_BR:
            inline_.push_back({'\n', kPlain, line, column});
            break;
        case MD_TEXT_SOFTBR:
            inline_.push_back({' ', kPlain, line, column});
            break;
        case MD_TEXT_NULLCHAR:
            out_.AddChar(0xFFFD, CurrentStyle(), line, column, inline_);
            break;
        case MD_TEXT_ENTITY:
            EntityText(text, line, column);
            break;
        default:
            out_.AddText(text, CurrentStyle(), line, column, inline_);
            break;
    }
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
    ++section_lines_;
}

// The blank line between blocks, put off until the next block comes, so that
// no section begins or ends with one.
void MarkdownLayout::Gap() {
    if (need_gap_ && section_lines_ > 0) {
        const int line = inline_.empty() ? 0 : inline_.front().line;
        out_.TextLine(Prefix(true, line), line);
        ++section_lines_;
    }
    need_gap_ = false;
}

void MarkdownLayout::FlushParagraph() {
    if (inline_.empty() || in_heading_ || in_code_ || in_table_) return;
    Gap();
    for (const Cells& line : WrapCells(inline_, width_ - PrefixWidth()))
        Emit(line, line.empty() ? inline_.front().line : line.front().line);
    inline_.clear();
}

void MarkdownLayout::EndSection() {
    if (in_section_ && section_lines_ == 0) out_.SourceLine("", 0);
}

void MarkdownLayout::Heading(unsigned level) {
    Cells text;
    for (const Cell& cell : inline_)
        if (cell.ch != '\n') text.push_back(cell.ch == '\t' ? Cell{' ', kPlain, cell.line} : cell);
    for (Cell& cell : text) cell.style = kPlain;
    const int line = text.empty() ? 0 : text.front().line;
    inline_.clear();
    if (level == 1 && !has_title_) {
        has_title_ = true;
        Cells title(text.begin(),
                    text.begin() + std::min<std::size_t>(text.size(), viewer::kDocTitleLength));
        out_.Directive("title", title, line);
        std::vector<Cells> banner = WrapCells(text, viewer::kTitlePageLineLength);
        banner.resize(std::min<std::size_t>(banner.size(), viewer::kMaxTitlePageLines));
        for (const Cells& part : banner) out_.Directive("titlepage", part, line);
        return;
    }
    if (level <= 2) {
        EndSection();
        text.resize(std::min<std::size_t>(text.size(), viewer::kSectionTitleLength));
        out_.Directive("section", text, line);
        in_section_ = true;
        section_lines_ = 0;
        need_gap_ = false;
        return;
    }
    Gap();
    for (Cell& cell : text) cell.style = kBold;
    for (const Cells& part : WrapCells(text, width_ - PrefixWidth())) Emit(part, line);
    need_gap_ = true;
}

void MarkdownLayout::CodeBlock() {
    Gap();
    const int limit = viewer::kMaxLineWidth - margin_ - PrefixWidth() - kCodeIndent;
    Cells row;
    auto put_row = [&] {
        if (static_cast<int>(row.size()) > limit) {
            out_.Warning(row[limit].line, row[limit].column,
                         "the code line is " + std::to_string(row.size()) +
                             " columns wide; cut at " + std::to_string(limit));
            row.resize(limit);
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
            do row.push_back({' ', kPlain, cell.line, cell.column});
            while (row.size() % 8 != 0);
        } else {
            Cell plain = cell;
            plain.style = kPlain;
            row.push_back(plain);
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
    std::vector<int> widths(columns, 1);
    for (const auto& row : table_.rows)
        for (std::size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], static_cast<int>(row[c].size()));
    int total = 1;
    for (int w : widths) total += w + 3;
    while (total > width_ - PrefixWidth()) {
        auto widest = std::max_element(widths.begin(), widths.end());
        if (*widest <= kMinColumn) break;
        --*widest, --total;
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
                const int room = widths[c] - static_cast<int>(text.size());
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
std::size_t FrontBlock(std::string_view doc, ImportWriter& out, bool& has_title, int& margin) {
    std::size_t at = 0;
    int line = 0;
    while (at < doc.size() && doc[at] == '@') {
        std::size_t end = doc.find('\n', at);
        if (end == std::string_view::npos) end = doc.size();
        std::string text(doc.substr(at, end - at));
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (text.rfind("@title ", 0) == 0) has_title = true;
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
                    Diagnostics& errors) {
    const std::size_t errors_before = errors.size();
    text = platform::SkipByteOrderMark(text);
    ImportWriter writer(file, out, errors);
    bool has_title = false;
    int margin = 0;
    const std::size_t body = FrontBlock(text, writer, has_title, margin);
    if (width <= 0) width = std::max(kScreenText - margin, 1);
    MarkdownLayout layout(text, width, margin, writer);
    layout.Run(body, has_title);
    return errors.size() == errors_before;
}

}  // namespace tome::writer
