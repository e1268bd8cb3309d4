#include "writer/bind/web_page.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string_view>

#include "console/text.h"
#include "console/video.h"
#include "launch/program_link.h"
#include "menu/section_menu.h"
#include "platform/display.h"
#include "search/text_search.h"
#include "text/cp437.h"
#include "text/unicode.h"
#include "text/utf8.h"
#include "viewer/colours.h"
#include "viewer/image.h"
#include "viewer/line_characters.h"
#include "viewer/line_decode.h"
#include "viewer/section_links.h"
#include "viewer/section_names.h"
#include "viewer/status_line.h"
#include "viewer/viewer.h"
#include "writer/bind/web_page_assets.h"

namespace tome::writer {

namespace {

using viewer::ItemKind;
using viewer::LineItem;
using viewer::LineWalk;
using viewer::ManuscriptImage;

// The page shows the reader as it stands on a 25-row screen.
constexpr int kScreenRows = 25;
constexpr int kScreenWidth = platform::kScreenColumns;

// A screen nobody sees: the title screen and the panels are drawn on it by
// the reader's own code and read back cell by cell.
class NoHost : public platform::DisplayAdapter {
  public:
    void PresentCells(platform::Display&) override {}
    void RepaintAll() override {}
    void RingBell() override {}
    void ShowTitle(std::string_view) override {}
};
struct Canvas {
    NoHost host;
    platform::Display display{kScreenRows, platform::Adapter::kVga, host};
};

void AppendChar(std::string& out, std::uint8_t code) {
    text::AppendUtf8(out, text::Cp437ToUnicode(code));
}

// A manuscript's text as UTF-8: a Unicode image's is UTF-8 already, the
// others' code page 437.
std::string Utf8Of(bool unicode, std::string_view text) {
    if (unicode) return std::string(text);
    std::string out;
    for (char ch : text) AppendChar(out, static_cast<std::uint8_t>(ch));
    return out;
}

// The title bar as the reader draws it: in a Unicode image the bar's text
// leaves the title's columns blank and the title is put over them.
std::string TitleBar(const ManuscriptImage& image) {
    std::string bar = Utf8Of(false, viewer::TitleBarText(image));
    if (!image.IsUnicode()) return bar;
    const std::string title = image.docTitle();
    const std::size_t cut = text::CutToColumns(title, viewer::kDocTitleLength);
    bar.replace(0, static_cast<std::size_t>(text::TextColumns(title.substr(0, cut))),
                title.substr(0, cut));
    return bar;
}

void AppendHtml(std::string& out, std::string_view utf8) {
    for (char ch : utf8) {
        switch (ch) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += ch;
        }
    }
}

// A JSON string; "<" is escaped so that the data cannot end its script
// element.
void AppendJson(std::string& out, std::string_view utf8) {
    out += '"';
    for (char ch : utf8) {
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (byte < 0x20 || ch == '<') {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        } else {
            out += ch;
        }
    }
    out += '"';
}

std::string Hex(std::uint8_t attr) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", attr);
    return hex;
}

// One stretch of a text line in one look: highlighted or not, and a tab
// that reaches past the last column (the script must tell its blanks from
// characters there, which alone earn the right edge mark).
struct Stretch {
    bool highlight = false;
    bool wide_tab = false;
    viewer::LineNumber link = 0;  // the link it belongs to, 0 none
    std::string text;             // UTF-8
    bool hang = false;            // the hang of a flowing paragraph's later line
};

// The links of one line, met character by character of its text.
class LineLinks {
  public:
    LineLinks(const ManuscriptImage& image, viewer::LineNumber n)
        : image_(image), n_(n), next_(image.linkCount() > 0 ? image.FirstLinkFrom(n) : 1) {}

    // The link that the next character of the text belongs to, or 0.
    viewer::LineNumber Next() {
        ++q_;
        if (current_ != 0 && q_ >= end_) current_ = 0;
        if (next_ <= image_.linkCount()) {
            const viewer::LineLink link = image_.link(next_);
            if (link.line == n_ && link.place == q_) {
                current_ = next_++;
                end_ = q_ + link.length;
            }
        }
        return current_;
    }

  private:
    const ManuscriptImage& image_;
    viewer::LineNumber n_, next_, current_ = 0;
    int q_ = 0, end_ = 0;
};

// An <a> to where link k leads: a section's anchor or the web address.
std::string LinkOpen(const ManuscriptImage& image, viewer::LineNumber k) {
    const viewer::LineLink link = image.link(k);
    std::string html = "<a href=\"";
    if (link.section > 0)
        html += "#section-" + std::to_string(link.section);
    else
        AppendHtml(html, std::string(link.address));
    return html + "\">";
}

// The stretches of a text line's text, each in its look: a highlight that
// lasts to the line's end (class e) colours the rest of the row.
void AppendStretches(const ManuscriptImage& image, std::vector<Stretch>& stretches,
                     bool highlight_at_end, std::string& out) {
    if (highlight_at_end &&
        (stretches.back().wide_tab || !stretches.back().highlight || stretches.back().link != 0))
        stretches.push_back({true, false, 0, {}});
    viewer::LineNumber open_link = 0;
    for (std::size_t i = 0; i < stretches.size(); ++i) {
        const Stretch& s = stretches[i];
        if (s.link != open_link) {
            if (open_link != 0) out += "</a>";
            if (s.link != 0) out += LinkOpen(image, s.link);
            open_link = s.link;
        }
        const bool row_end = highlight_at_end && i + 1 == stretches.size();
        if (s.hang) out += "<var>";
        if (s.highlight) out += row_end ? "<b class=e>" : "<b>";
        if (s.wide_tab) out += "<u>";
        AppendHtml(out, s.text);
        if (s.wide_tab) out += "</u>";
        if (s.highlight) out += "</b>";
        if (s.hang) out += "</var>";
    }
    if (open_link != 0) out += "</a>";
}

// A text line: the hidden prefix in <s>, the margin, highlights in <b> (with
// class e when the highlight lasts to the line's end and so colours the rest
// of the row), tabs reaching past the last column in <u>, and the first
// `hang` columns of the text in <var> (a flowing paragraph's later line,
// whose hang the flowing text leaves out).
void AppendTextLine(const ManuscriptImage& image, viewer::LineNumber n, LineWalk& walk, int hang,
                    std::string& out) {
    const int margin = image.leftMargin();
    LineLinks links(image, n);
    std::string hidden;
    while (!walk.AtEnd() && walk.Hidden()) {
        const LineItem item = walk.Next();
        if (item.kind == ItemKind::kPhrase || item.kind == ItemKind::kUnicode)
            hidden += item.phrase;
        else if (item.kind == ItemKind::kTab)
            hidden.append(viewer::kTabWidth, ' ');
        else if (viewer::ItemTextLength(item) > 0)
            hidden += static_cast<char>(item.byte);
    }
    for (std::size_t i = 0; i < hidden.size(); ++i) links.Next();
    if (!hidden.empty()) {
        // A program link's marker shows in the text as it stands; the
        // screen hides it as the reader does.
        out += walk.Prefix() == viewer::LinePrefix::kProgramLink ? "<s class=l>" : "<s>";
        AppendHtml(out, Utf8Of(walk.IsUnicode(), hidden));
        out += "</s>";
    }
    std::vector<Stretch> stretches;
    bool highlight = false;
    // The column stops counting one past the screen's last: only a tab that
    // reaches beyond it is told apart.
    int col = margin + 1;
    auto advance = [&](int columns) { col = std::min(col + columns, kScreenWidth + 1); };
    int hang_left = 0;
    auto add = [&](std::string_view text, bool wide_tab, viewer::LineNumber link = 0) {
        const bool in_hang = hang_left > 0;
        hang_left -= text::Utf8Length(text);
        if (stretches.empty() || stretches.back().highlight != highlight ||
            stretches.back().wide_tab || wide_tab || stretches.back().link != link ||
            stretches.back().hang != in_hang)
            stretches.push_back({highlight, wide_tab, link, {}, in_hang});
        stretches.back().text += text;
    };
    // A character of the text, in the link it belongs to.
    auto add_char = [&](std::string_view text) { add(text, false, links.Next()); };
    add(std::string(static_cast<std::size_t>(margin), ' '), false);
    hang_left = hang;
    while (!walk.AtEnd()) {
        const LineItem item = walk.Next();
        switch (item.kind) {
            case ItemKind::kHighlightOn:
                highlight = true;
                break;
            case ItemKind::kHighlightOff:
                highlight = false;
                break;
            case ItemKind::kTab:
                add(std::string(viewer::kTabWidth, ' '),
                    col + viewer::kTabWidth - 1 > kScreenWidth);
                for (int i = 0; i < viewer::kTabWidth; ++i) links.Next();
                advance(viewer::kTabWidth);
                break;
            case ItemKind::kPhrase:
                for (char ch : item.phrase) add_char(std::string_view(&ch, 1));
                advance(static_cast<int>(item.phrase.size()));
                break;
            case ItemKind::kUnicode:
                add(item.phrase, false);
                advance(viewer::ItemColumns(item));
                break;
            case ItemKind::kFormFeed:
                add_char(" ");
                advance(1);
                break;
            case ItemKind::kPageBreak:
                links.Next();
                break;
            default: {
                std::string ch;
                AppendChar(ch, item.byte);
                add_char(ch);
                advance(1);
            }
        }
    }
    AppendStretches(image, stretches, highlight, out);
}

// The bytes of a Unicode manual's text line as the reader gathers them,
// each with what it is: in the hidden prefix, the tilde, highlighted.
struct GatheredLine {
    enum Kind : std::uint8_t { kShown, kHighlighted, kHidden, kTilde };
    std::string text;
    std::vector<Kind> kinds;
    bool ends_highlighted = false;

    void Put(std::string_view bytes, Kind kind) {
        text += bytes;
        kinds.insert(kinds.end(), bytes.size(), kind);
    }
};

GatheredLine GatherUnicodeLine(LineWalk& walk) {
    GatheredLine line;
    bool highlight = false;
    while (!walk.AtEnd()) {
        const LineItem item = walk.Next();
        const GatheredLine::Kind kind = item.hidden ? GatheredLine::kHidden
                                        : highlight ? GatheredLine::kHighlighted
                                                    : GatheredLine::kShown;
        const char byte = item.kind == ItemKind::kFormFeed ? ' ' : static_cast<char>(item.byte);
        switch (item.kind) {
            case ItemKind::kHighlightOn:
                highlight = true;
                break;
            case ItemKind::kHighlightOff:
                highlight = false;
                break;
            case ItemKind::kTab:
                line.Put(std::string(viewer::kTabWidth, ' '), kind);
                break;
            case ItemKind::kPhrase:
            case ItemKind::kUnicode:
                line.Put(item.phrase, kind);
                break;
            case ItemKind::kPageBreak:
                line.Put(std::string_view(&byte, 1), GatheredLine::kTilde);
                break;
            default:
                line.Put(std::string_view(&byte, 1), kind);
        }
    }
    line.ends_highlighted = highlight;
    return line;
}

// A Unicode manual's text line: as AppendTextLine writes one, with its links
// counted in characters as the reader counts them, and a tab's blanks as
// any other (a character past the last column cuts the line whatever it
// is).
void AppendUnicodeTextLine(const ManuscriptImage& image, viewer::LineNumber n, LineWalk& walk,
                           int hang, std::string& out) {
    LineLinks links(image, n);
    const GatheredLine line = GatherUnicodeLine(walk);
    std::string hidden;
    std::vector<Stretch> stretches{{false, false, 0, std::string(image.leftMargin(), ' ')}};
    for (std::size_t at = 0; at < line.text.size();) {
        const std::size_t end = viewer::CharacterEnd(line.text, at);
        const std::string_view ch = std::string_view(line.text).substr(at, end - at);
        const GatheredLine::Kind kind = line.kinds[at];
        const viewer::LineNumber link = links.Next();
        at = end;
        if (kind == GatheredLine::kHidden) hidden += ch;
        if (kind != GatheredLine::kShown && kind != GatheredLine::kHighlighted) continue;
        const bool highlight = kind == GatheredLine::kHighlighted;
        const bool in_hang = hang > 0;
        hang -= ch.size() == 1 ? 1 : std::max(text::ClusterWidth(ch), 0);
        if (stretches.back().highlight != highlight || stretches.back().link != link ||
            stretches.back().hang != in_hang)
            stretches.push_back({highlight, false, link, {}, in_hang});
        stretches.back().text += ch;
    }
    if (!hidden.empty()) {
        out += walk.Prefix() == viewer::LinePrefix::kProgramLink ? "<s class=l>" : "<s>";
        AppendHtml(out, hidden);
        out += "</s>";
    }
    AppendStretches(image, stretches, line.ends_highlighted, out);
}

// A block line: its runs in <i>, with class aXX for the attribute XX (none:
// the text colours); an <i> always opens it, so the script knows the kind.
void AppendBlockLine(LineWalk& walk, std::array<bool, 256>& used, std::string& out) {
    bool open = false;
    int open_attr = -1;
    while (!walk.AtEnd()) {
        const viewer::BlockRun run = walk.Next().run;
        const int attr = walk.BlockHasAttrs() ? run.attr : -1;
        if (!open || attr != open_attr) {
            if (open) out += "</i>";
            out += attr < 0 ? "<i>" : "<i class=a" + Hex(static_cast<std::uint8_t>(attr)) + ">";
            if (attr >= 0) used[static_cast<std::size_t>(attr)] = true;
            open = true;
            open_attr = attr;
        }
        std::string ch(run.cluster);
        if (ch.empty()) AppendChar(ch, run.ch);
        std::string text;
        for (int k = 0; k < run.count; ++k) text += ch;
        AppendHtml(out, text);
    }
    if (!open) out += "<i>";
    out += "</i>";
}

void AppendLine(const ManuscriptImage& image, int n, int hang, std::array<bool, 256>& used,
                std::string& out) {
    LineWalk walk(image, n);
    if (walk.IsBlock())
        AppendBlockLine(walk, used, out);
    else if (walk.IsUnicode())
        AppendUnicodeTextLine(image, n, walk, hang, out);
    else
        AppendTextLine(image, n, walk, hang, out);
    out += '\n';
}

// The paragraph of flowing text that holds line n, if any.
std::optional<viewer::FlowParagraph> FlowAt(const ManuscriptImage& image, int n) {
    const viewer::LineNumber k = image.flowCount() > 0 ? image.FlowOf(n) : 0;
    if (k == 0) return std::nullopt;
    return image.flow(k);
}

// Whether the first `hang` columns of line n show anything but blanks: a
// quote's bar that every row of the paragraph begins with.
bool HangShows(const ManuscriptImage& image, viewer::LineNumber n, int hang) {
    LineWalk walk(image, n);
    int col = 0;
    while (!walk.AtEnd() && col < hang) {
        const LineItem item = walk.Next();
        if (item.hidden) continue;
        const bool blank = item.kind == ItemKind::kTab ||
                           (item.kind == ItemKind::kChar && item.byte == ' ') ||
                           (item.kind == ItemKind::kPhrase &&
                            item.phrase.find_first_not_of(' ') >= std::size_t(hang - col));
        if (!blank && viewer::ItemColumns(item) > 0) return true;
        col += viewer::ItemColumns(item);
    }
    return false;
}

// How a flowing paragraph's hang shows in the text that the browser fills:
// under the first row's hang (a list item's bullet), or, where every row
// begins with it (a quote's bar), as a rule down the paragraph's left.
struct FlowLook {
    int first_hang = 0;  // the columns of the first line's text left out
    bool rule = false;
};

FlowLook LookOf(const ManuscriptImage& image, const viewer::FlowParagraph& paragraph) {
    const bool rule = paragraph.hang > 0 && paragraph.lines > 1 &&
                      HangShows(image, paragraph.first + 1, paragraph.hang);
    return {rule ? paragraph.hang : 0, rule};
}

// A flowing paragraph (or the part of one in a block) in a <span class=f>
// that the browser fills to its width, its later lines' hangs left out.
std::string FlowOpen(const ManuscriptImage& image, const viewer::FlowParagraph& paragraph,
                     const FlowLook& look) {
    const std::string margin = std::to_string(image.leftMargin());
    const std::string hang = std::to_string(paragraph.hang);
    if (look.rule)
        return "<span class=\"f r\" style=\"margin-left:" + margin + "ch;padding-left:" + hang +
               "ch\">";
    const int indent = image.leftMargin() + paragraph.hang;
    if (indent == 0) return "<span class=f>";
    return "<span class=f style=\"padding-left:" + std::to_string(indent) + "ch;text-indent:-" +
           hang + "ch\">";
}

// The blocks of lines from..to (a newline right behind <pre> would be
// dropped by the parser, so one is given for it).
void AppendBlocks(const ManuscriptImage& image, int from, int to, std::vector<int>& block_starts,
                  std::array<bool, 256>& used, std::string& out) {
    for (int first = from; first <= to; first += kWebPageBlockLines) {
        block_starts.push_back(first);
        out += "<pre class=k>\n";
        const int last = std::min(to, first + kWebPageBlockLines - 1);
        for (int n = first; n <= last; ++n) {
            const std::optional<viewer::FlowParagraph> flow = FlowAt(image, n);
            const bool starts = flow && n == static_cast<int>(flow->first);
            const int end = flow ? static_cast<int>(flow->first + flow->lines) - 1 : 0;
            const bool opens = flow && (starts || n == first);
            const FlowLook look = opens ? LookOf(image, *flow) : FlowLook{};
            if (opens) out += FlowOpen(image, *flow, look);
            AppendLine(image, n, !flow ? 0 : starts ? look.first_hang : flow->hang, used, out);
            if (flow && (n == end || n == last)) out += "</span>";
        }
        out += "</pre>\n";
    }
}

// JSON lists: of values already in JSON, of numbers, of texts.
std::string JsonList(const std::vector<std::string>& jsons) {
    std::string out = "[";
    for (const std::string& json : jsons) out += (out.size() > 1 ? "," : "") + json;
    return out + "]";
}
std::string JsonInts(const std::vector<int>& values) {
    std::vector<std::string> jsons;
    for (int value : values) jsons.push_back(std::to_string(value));
    return JsonList(jsons);
}
std::string JsonTexts(const std::vector<std::string>& values) {
    std::vector<std::string> jsons;
    for (const std::string& value : values) {
        jsons.emplace_back();
        AppendJson(jsons.back(), value);
    }
    return JsonList(jsons);
}

// The page's data for its script, a JSON object built key by key.
class JsonObject {
  public:
    JsonObject& Int(std::string_view key, int value) { return Raw(key, std::to_string(value)); }
    JsonObject& Text(std::string_view key, std::string_view utf8) {
        std::string json;
        AppendJson(json, utf8);
        return Raw(key, json);
    }
    JsonObject& Ints(std::string_view key, const std::vector<int>& values) {
        return Raw(key, JsonInts(values));
    }
    JsonObject& Texts(std::string_view key, const std::vector<std::string>& values) {
        return Raw(key, JsonTexts(values));
    }
    JsonObject& Raw(std::string_view key, std::string_view json) {
        out_ += out_.empty() ? "{" : ",";
        AppendJson(out_, key);
        out_ += ':';
        out_ += json;
        return *this;
    }
    std::string Close() const { return out_.empty() ? "{}" : out_ + "}"; }

  private:
    std::string out_;
};

// The widths the script needs to lay a Unicode manual's characters out in
// cells, as the reader does: each character of the page that does not take
// one cell, and each grapheme cluster whose width is not its first
// character's that takes any (an emoji asked for by a variation selector).
class WidthTable {
  public:
    void Note(std::string_view utf8) {
        for (std::size_t at = 0; at < utf8.size();) {
            const std::size_t end = text::NextGraphemeBoundary(utf8, at);
            NoteCluster(utf8.substr(at, end - at));
            at = end;
        }
    }
    std::string Characters() const { return Json(characters_); }
    std::string Clusters() const { return Json(clusters_); }

  private:
    void NoteCluster(std::string_view cluster) {
        int base = 0;
        for (char32_t ch : text::DecodeLeniently(cluster)) {
            const int width = text::CellWidth(ch);
            std::string utf8;
            text::AppendUtf8(utf8, ch);
            // The script takes a code below 128 as one cell by itself.
            if (width != 1 && ch >= 0x80) characters_.emplace(utf8, width);
            if (base == 0) base = width;
        }
        const int width = text::ClusterWidth(cluster);
        if (width != base && base != 0) clusters_.emplace(cluster, width);
    }
    static std::string Json(const std::map<std::string, int, std::less<>>& widths) {
        JsonObject object;
        for (const auto& [key, width] : widths) object.Int(key, width);
        return object.Close();
    }

    std::map<std::string, int, std::less<>> characters_, clusters_;
};

// Section i's anchor: a section without a title has its number.
std::string Anchor(const std::vector<std::string>& anchors, int i) {
    if (i <= static_cast<int>(anchors.size())) return anchors[static_cast<std::size_t>(i - 1)];
    return "section-" + std::to_string(i);
}

std::string Trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// One cell's text in a row sent as one string: a character of one UTF-16
// unit, as the script indexes strings.
bool OneUnit(std::string_view cell) {
    return !cell.empty() && text::Utf8Length(cell) == 1 &&
           static_cast<unsigned char>(cell[0]) < 0xF0;
}

// The cells of a part of the screen as rows of text and of attributes. A
// row whose every cell is one such character is one string; any other (a
// wide character, a combining mark, a character beyond the first plane) is
// a list of its cells' texts, a wide one's second cell "".
std::string ScreenRows(const platform::Display& display, int left, int top, int right, int bottom) {
    std::vector<std::string> rows, attrs;
    for (int row = top; row <= bottom; ++row) {
        std::vector<std::string> cells;
        std::string a;
        bool plain = true;
        for (int col = left; col <= right; ++col) {
            cells.push_back(display.CellText(col, row));
            plain = plain && OneUnit(cells.back());
            a += Hex(display.AttrAt(col, row));
        }
        std::string joined;
        for (const std::string& cell : cells) joined += cell;
        if (plain)
            AppendJson(rows.emplace_back(), joined);
        else
            rows.push_back(JsonTexts(cells));
        attrs.push_back(a);
    }
    return JsonObject().Raw("text", JsonList(rows)).Texts("attrs", attrs).Close();
}

// A screen drawn by `draw` as its rows of text and of attributes.
std::string ScreenJson(const std::function<void(console::Video&)>& draw) {
    Canvas canvas;
    console::Video video(canvas.display);
    video.VideoInit();
    draw(video);
    return ScreenRows(canvas.display, 1, 1, kScreenWidth, kScreenRows);
}

// What the menu's filter draws with: the screen without items, where a page
// of items stands, and every title as a page shows it.
std::string FilterData(const ManuscriptImage& image, const menu::MenuLook& look) {
    const int n = static_cast<int>(image.sectionCount());
    const menu::MenuLayout layout = menu::PagedMenuLayout(image, kScreenRows, 1, 1);
    const int width = menu::ColumnTitleLimit(layout);
    const std::vector<int> none;
    const std::string base = ScreenJson([&](console::Video& video) {
        menu::DrawMenuScreen(video, image, layout, look, kScreenRows, 1, {.shown = &none}, "");
    });
    const std::vector<bool> alike = menu::TitlesCutAlike(image, width);
    std::vector<std::string> titles;
    for (int k = 1; k <= n; ++k)
        titles.push_back(menu::ColumnTitle(image, k, width, alike[static_cast<std::size_t>(k)]));
    return JsonObject()
        .Raw("base", base)
        .Ints("cols", {layout.x1, layout.x2, layout.x3})
        .Int("first", layout.r0 + 1)
        .Int("rows", layout.rows)
        .Int("width", width)
        .Texts("titles", titles)
        .Texts("line", {std::string(menu::kFilterLead), std::string(menu::kFilterLeft),
                        std::string(menu::kFilterNone)})
        .Close();
}

// The title screen as the menu draws it, its rows as text and attributes
// (one screen for each page of a menu shown a page at a time), with where
// each item stands and where Left, Right, PgUp and PgDn lead from it.
std::string MenuData(ManuscriptImage& image, std::uint8_t& title_width) {
    const menu::MenuLook look = menu::ChooseMenuLook(image, true);
    const int n = static_cast<int>(image.sectionCount());
    const bool paged = menu::MenuIsPaged(n);
    const auto layout_for = [&](int k) {
        return paged ? menu::PagedMenuLayout(image, kScreenRows, k)
                     : menu::LayOutMenu(image, title_width);
    };
    const menu::MenuLayout first = layout_for(1);
    const std::string filter = FilterData(image, look);
    if (paged) title_width = static_cast<std::uint8_t>(menu::ColumnTitleLimit(first));
    const std::vector<bool> alike =
        paged ? menu::TitlesCutAlike(image, title_width) : std::vector<bool>();
    const menu::MenuItems items{.alike = paged ? &alike : nullptr};
    std::vector<std::string> screens;
    std::vector<int> tops;
    for (int top = 1; top <= n; top += paged ? first.PerPage() : n) {
        screens.push_back(ScreenJson([&](console::Video& video) {
            menu::DrawMenuScreen(video, image, layout_for(top), look, kScreenRows, top, items);
        }));
        tops.push_back(top);
    }
    std::vector<int> cols, rows, pages, left, right, page_up, page_down;
    for (int k = 1; k <= n; ++k) {
        const menu::MenuLayout layout = paged ? layout_for(k) : first;
        cols.push_back(layout.ItemColumn(k));
        rows.push_back(layout.ItemRow(k));
        pages.push_back(paged ? (k - 1) / first.PerPage() : 0);
        left.push_back(menu::MoveSelection(layout, n, k, console::scan::kLeft));
        right.push_back(menu::MoveSelection(layout, n, k, console::scan::kRight));
        page_up.push_back(menu::MoveSelection(layout, n, k, console::scan::kPgUp));
        page_down.push_back(menu::MoveSelection(layout, n, k, console::scan::kPgDn));
    }
    return JsonObject()
        .Raw("screens", JsonList(screens))
        .Ints("tops", tops)
        .Ints("cols", cols)
        .Ints("rows", rows)
        .Ints("pages", pages)
        .Ints("left", left)
        .Ints("right", right)
        .Ints("pageUp", page_up)
        .Ints("pageDown", page_down)
        .Int("width", title_width)
        .Int("screen", look.ScreenAttr())
        .Int("highlight", look.highlight)
        .Raw("filter", filter)
        .Close();
}

// A panel as the reader opens it over the page: its box (which it covers
// whole) from its top left corner, rows of text and attributes.
std::string PanelData(int bottom,
                      const std::function<void(console::Video&, int, int)>& write_lines) {
    Canvas canvas;
    console::Video video(canvas.display);
    video.VideoInit();
    video.DrawBox(viewer::kPanelLeft, viewer::kPanelTop, viewer::kPanelRight, bottom,
                  viewer::kPanelFore, viewer::kPanelBack, console::kFrameSingle);
    write_lines(video, viewer::kPanelFore, viewer::kPanelBack);
    return JsonObject()
        .Int("left", viewer::kPanelLeft)
        .Int("top", viewer::kPanelTop)
        .Raw("cells", ScreenRows(canvas.display, viewer::kPanelLeft, viewer::kPanelTop,
                                 viewer::kPanelRight, bottom))
        .Close();
}

// The text view's attributes for every colour scheme: normal, highlight,
// bars, messages, links.
std::vector<std::array<int, 5>> SchemeAttributes(ManuscriptImage& image) {
    Canvas canvas;
    console::Video video(canvas.display);
    viewer::Colours colours(video, image);
    const std::uint8_t own = image.colourScheme();
    std::vector<std::array<int, 5>> schemes;
    for (int s = 0; s < viewer::kColourSchemeCount; ++s) {
        colours.ApplyColourScheme(static_cast<std::uint8_t>(s));
        image.setColourScheme(static_cast<std::uint8_t>(s));
        colours.SetMessageAttr();
        schemes.push_back({colours.NormalAttr, colours.HighlightAttr, colours.BarAttr,
                           colours.MessageAttr, colours.LinkAttr});
    }
    image.setColourScheme(own);
    return schemes;
}

// The text: the lines in front of the first section, then each section
// with its anchor. Notes where each block starts and the block colours used.
std::string TextOfSections(const ManuscriptImage& image, const std::vector<std::string>& anchors,
                           std::vector<int>& block_starts, std::array<bool, 256>& used) {
    std::string text;
    const int lines = image.lineCount();
    const int section_starts = image.sectionStartCount();
    const int first_start = section_starts > 0 ? image.sectionStarts(1) : lines + 1;
    if (first_start > 1) AppendBlocks(image, 1, first_start - 1, block_starts, used, text);
    for (int i = 1; i <= section_starts; ++i) {
        const int to = i < section_starts ? image.sectionStarts(i + 1) - 1 : lines;
        text += "<section id=\"";
        AppendHtml(text, Anchor(anchors, i));
        text += '"';
        if (i <= image.sectionCount()) {
            text += " aria-label=\"";
            AppendHtml(text, Utf8Of(image.IsUnicode(), Trimmed(image.sectionTitles(i))));
            text += '"';
        }
        text += ">\n";
        AppendBlocks(image, image.sectionStarts(i), to, block_starts, used, text);
        text += "</section>\n";
    }
    return text;
}

std::string Colour(int c) {
    return "var(--c" + std::to_string(c) + ")";
}

// A scheme's colours of the text: normal, highlighted, links.
std::string TextColours(const std::array<int, 5>& scheme) {
    return "{--nf:" + Colour(scheme[0] & 15) + ";--nb:" + Colour(scheme[0] >> 4) +
           ";--hf:" + Colour(scheme[1] & 15) + ";--hb:" + Colour(scheme[1] >> 4) +
           ";--lf:" + Colour(scheme[4] & 15) + "}\n";
}

// The manuscript's own colours for the text as it stands without script
// (in a browser that asks for a light look, the first scheme's, which the
// style sheet gives light colours), and the block colours it uses.
std::string OwnColours(const std::array<int, 5>& scheme, const std::array<int, 5>& light,
                       const std::array<bool, 256>& used) {
    std::string css = ":root" + TextColours(scheme) +
                      "@media (prefers-color-scheme:light){:root:not(.chosen)" +
                      TextColours(light) + "}\n";
    for (int a = 0; a < 256; ++a) {
        if (!used[static_cast<std::size_t>(a)]) continue;
        css += ".a" + Hex(static_cast<std::uint8_t>(a)) + "{color:" + Colour(a & 15) +
               ";background:" + Colour(a >> 4) + "}\n";
    }
    return css;
}

// The title page and the section list as links.
std::string TitlePage(const ManuscriptImage& image, const std::vector<std::string>& anchors) {
    std::string html = "<header>\n";
    if (image.titlePageCount() > 0) {
        html += "<h1>";
        for (int i = 1; i <= image.titlePageCount(); ++i) {
            if (i > 1) html += "<br>";
            AppendHtml(html, Utf8Of(image.IsUnicode(), image.titlePageLines(i)));
        }
        html += "</h1>\n";
    }
    const int sections = std::min<int>(image.sectionCount(), image.sectionStartCount());
    if (sections >= 1) {
        html += "<nav aria-label=Sections><ol id=toc>\n";
        for (int i = 1; i <= sections; ++i) {
            const int level = image.sectionLevel(i);
            html += level > 1 ? "<li class=l" + std::to_string(level) + "><a href=\"#"
                              : "<li><a href=\"#";
            AppendHtml(html, Anchor(anchors, i));
            html += "\">";
            AppendHtml(html, Utf8Of(image.IsUnicode(), Trimmed(image.sectionTitles(i))));
            html += "</a></li>\n";
        }
        html += "</ol></nav>\n";
    }
    return html + "</header>\n";
}

// What the script draws the screen from, besides the text.
JsonObject ScreenData(ManuscriptImage& image, const std::vector<std::array<int, 5>>& schemes) {
    std::uint8_t title_width = viewer::NormaliseTitles(image);
    const int sections = image.sectionCount();
    JsonObject data;
    data.Int("lines", image.lineCount())
        .Int("margin", image.leftMargin())
        // A Unicode manual folds case in any script when it searches.
        .Int("unicode", image.IsUnicode() ? 1 : 0)
        .Int("scheme", image.colourScheme())
        .Int("output", image.outputPermission());
    std::vector<std::string> scheme_lists;
    for (const std::array<int, 5>& a : schemes)
        scheme_lists.push_back(JsonInts({a.begin(), a.end()}));
    data.Raw("schemes", JsonList(scheme_lists));
    // The menu cuts titles too wide for its columns, for the title bar too.
    data.Raw("menu", sections >= 2 ? MenuData(image, title_width) : "null");
    data.Raw("infoPanel",
             PanelData(viewer::kPanelBottom, [&image](console::Video& video, int fore, int back) {
                 viewer::WriteInfoLines(video, image, fore, back);
             }));
    viewer::LineDecoder decoder(image);
    const std::vector<std::string_view> keys =
        viewer::KeysPanelLines(launch::HasLinkLines(decoder), image.linkCount() > 0);
    data.Raw("keysPanel", PanelData(viewer::KeysPanelBottom(keys),
                                    [&keys](console::Video& video, int fore, int back) {
                                        viewer::WriteKeysLines(video, keys, fore, back);
                                    }));
    std::vector<int> starts;
    for (int i = 1; i <= image.sectionStartCount(); ++i) starts.push_back(image.sectionStarts(i));
    std::vector<std::string> bar_titles;
    for (int i = 1; i <= sections; ++i)
        bar_titles.push_back(Utf8Of(image.IsUnicode(), viewer::SectionIndicatorText(image, i)));
    data.Ints("starts", starts)
        .Texts("barTitles", bar_titles)
        .Text("titleBar", TitleBar(image))
        // The status bar's texts are the reader's own, in code page 437 in
        // every form.
        .Text("statusBar", Utf8Of(false, viewer::StatusBarText(image)))
        // The line number's columns in the counter, as wide as the reader
        // draws it for this many lines (" 100%" behind it).
        .Int(
            "counterWidth",
            static_cast<int>(viewer::LineCounterText(image.lineCount(), image.lineCount()).size()) -
                5)
        .Text("prompt", search::kTextPrompt)
        .Text("scope", search::kScopeQuestion)
        .Texts("findPrompts",
               {std::string(search::kForwardPrompt), std::string(search::kBackwardPrompt)})
        .Texts("findMessages", {std::string(search::kWrappedToStart),
                                std::string(search::kWrappedToEnd), std::string(search::kNotFound)})
        .Texts("failures", {std::string(search::FailureMessage(false, true)),
                            std::string(search::FailureMessage(false, false)),
                            std::string(search::FailureMessage(true, true)),
                            std::string(search::FailureMessage(true, false))})
        .Int("failureAttr", console::Video::MakeAttr(search::kFailureFore, search::kFailureBack))
        .Int("hitAttr", console::Video::MakeAttr(search::kHitFore, search::kHitBack))
        .Int("hitRow", search::kHitRow)
        .Int("failureMs", search::kFailureMilliseconds)
        .Text("pickPrompt", viewer::kPickPrompt)
        .Text("noLinks", viewer::MessageLine(viewer::kNoLinks, false))
        .Ints("pickAttrs", {viewer::PickPromptAttr(true), viewer::ChosenLinkAttr(true)})
        .Int("field", viewer::kPromptFieldLength)
        .Int("shiftLimit", viewer::kShiftLimit)
        .Int("shiftStep", viewer::kShiftTabStep)
        // Section titles of every width: the indicator's span is cleared
        // for each.
        .Int("clearIndicator", image.sectionCount() > viewer::kMaxSectionTitles ? 1 : 0)
        .Ints("indicators",
              {viewer::kCounterColumn, viewer::kSectionTitleLeft, viewer::kSectionTitleRight});
    return data;
}

}  // namespace

std::string WebPage(std::vector<std::uint8_t> bytes) {
    ManuscriptImage image(bytes.data(), bytes.size());
    // Made before the menu may cut the titles, as the reader makes them.
    const std::vector<std::string> anchors = viewer::SectionAnchors(image);
    const std::vector<std::array<int, 5>> schemes = SchemeAttributes(image);
    JsonObject data = ScreenData(image, schemes);
    data.Texts("anchors", anchors);
    std::vector<int> block_starts;
    std::array<bool, 256> used{};
    const std::string text = TextOfSections(image, anchors, block_starts, used);
    data.Ints("blocks", block_starts);
    if (image.IsUnicode()) {
        WidthTable widths;
        widths.Note(data.Close());
        widths.Note(text);
        data.Raw("widths", widths.Characters()).Raw("clusterWidths", widths.Clusters());
    }

    std::string page =
        "<!DOCTYPE html>\n<html lang=en>\n<head>\n<meta charset=utf-8>\n"
        "<meta name=viewport content=\"width=device-width\">\n"
        // No icon is fetched either.
        "<link rel=icon href=\"data:,\">\n<title>";
    const std::string title = Utf8Of(image.IsUnicode(), Trimmed(image.docTitle()));
    AppendHtml(page, title.empty() ? "Manual" : title);
    page += "</title>\n<style>\n";
    page += kWebPageStyle;
    const int scheme = std::min<int>(image.colourScheme(), viewer::kMaxColourScheme);
    page += OwnColours(schemes[static_cast<std::size_t>(scheme)], schemes[0], used);
    page += "</style>\n</head>\n<body>\n";
    // The script comes before the text, so that the screen is drawn while
    // the rest of a large page is still read in.
    page += "<div id=tv hidden></div>\n<div id=tools hidden></div>\n";
    page += "<script type=\"application/json\" id=data>";
    page += data.Close();
    page += "</script>\n<script>\n";
    page += kWebPageScript;
    page += "</script>\n<main id=doc>\n";
    page += TitlePage(image, anchors);
    page += text;
    page += "</main>\n</body>\n</html>\n";
    return page;
}

}  // namespace tome::writer
