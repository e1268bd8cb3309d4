#include "writer/source/source_parser.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include "text/cp437.h"
#include "text/unicode.h"
#include "text/utf8.h"
#include "viewer/image.h"
#include "viewer/line_characters.h"
#include "viewer/line_decode.h"
#include "writer/coding/block_coder.h"
#include "writer/files.h"
#include "writer/source/anchors.h"
#include "writer/source/ansi_import.h"
#include "writer/source/typography.h"

namespace tome::writer {

namespace {

constexpr char kSigil = '@';
constexpr std::uint8_t kDefaultBlockAttr = 0x07;  // light grey on black
constexpr int kMaxRepeat = 9999;
constexpr int kMaxNumber = 99999;
constexpr int kTabWidth = 8;
// Art drawn for one text screen is a few kilobytes; this is far beyond any.
constexpr std::size_t kMaxArtSize = 1 << 20;

// Where a piece of text is read: a source line decoded to characters, with
// the column of each character (1-based) being its index plus one.
struct LineInput {
    std::u32string chars;
    int number = 0;
};

// What an inline text may hold.
enum class TextMode {
    kTextLine,   // characters, highlight switches, {page}, {ff}, tabs
    kBlockLine,  // characters, colours, repeats
    kValue,      // characters only: titles, title-page and info lines
};

// A character in quotes, for messages.
std::string Quoted(char32_t ch) {
    std::string s = "'";
    text::AppendUtf8(s, ch);
    return s + "'";
}

// The UTF-8 of the character a code page 437 byte shows.
std::string GlyphUtf8(char code) {
    std::string utf8;
    text::AppendUtf8(utf8, text::Cp437ToUnicode(static_cast<std::uint8_t>(code)));
    return utf8;
}

// Decodes one line of UTF-8. On a malformed sequence returns false with
// bad_column set to the column where it starts.
bool DecodeUtf8(std::string_view bytes, std::u32string& out, int& bad_column) {
    out.clear();
    for (std::size_t at = 0; at < bytes.size();) {
        const text::Utf8Char decoded = text::DecodeUtf8Char(bytes.substr(at));
        if (decoded.status != text::Utf8Char::kGood) {
            bad_column = static_cast<int>(out.size()) + 1;
            return false;
        }
        out += decoded.ch;
        at += decoded.length;
    }
    return true;
}

bool IsHexDigit(char32_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int HexValue(char32_t c) {
    if (c <= '9') return static_cast<int>(c - '0');
    return static_cast<int>((c | 0x20) - 'a' + 10);
}

// "xHH": a byte by its code.
bool ReadByteCode(std::u32string_view name, std::uint8_t& value) {
    if (name.size() != 3 || name[0] != 'x' || !IsHexDigit(name[1]) || !IsHexDigit(name[2]))
        return false;
    value = static_cast<std::uint8_t>(HexValue(name[1]) * 16 + HexValue(name[2]));
    return true;
}

// A decimal number of at most `max`; false for anything else.
bool ReadDecimal(std::u32string_view digits, int max, int& value) {
    if (digits.empty() || digits.size() > 5) return false;
    value = 0;
    for (char32_t c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<int>(c - '0');
    }
    return value <= max;
}

// What a code means where a text line holds it, for codes that cannot be
// written as characters there.
const char* TextLineMeaning(std::uint8_t code) {
    if (viewer::IsHighlightOn(code) || viewer::IsHighlightOff(code)) return "a highlight switch";
    switch (code) {
        case viewer::kTab:
            return "a tab";
        case viewer::kFormFeed:
            return "a form feed";
        case viewer::kLineEnd:
            return "the line end";
        default:
            return nullptr;
    }
}

// The value of a directive that takes a word, without its blanks.
std::string Word(const LineInput& line, std::size_t from) {
    std::string word;
    for (std::size_t i = from; i < line.chars.size(); ++i) {
        if (line.chars[i] != ' ') text::AppendUtf8(word, line.chars[i]);
    }
    return word;
}

// The codes of a text line as the author writes them.
const std::map<std::u32string, std::uint8_t>& TextLineCodes() {
    static const std::map<std::u32string, std::uint8_t> codes = {
        {U"b", 6},
        {U"/b", 5},
        {U"i", 16},
        {U"/i", 17},
        {U"u", 3},
        {U"/u", 4},
        {U"page", viewer::kPageBreak},
        {U"ff", viewer::kFormFeed},
    };
    return codes;
}

// The directives that start a section, by its level.
const std::map<std::string, int>& SectionDirectives() {
    static const std::map<std::string, int> levels = {
        {"section", 1}, {"subsection", 2}, {"subsubsection", 3}};
    return levels;
}

// A link's target names a section unless it is a web address.
bool IsWebAddress(std::string_view target) {
    return target.find("://") != std::string_view::npos || target.starts_with("mailto:");
}

// The characters a text line's bytes make in its text as the reader decodes
// it: a highlight switch none, a tab eight; in a Unicode manual a grapheme
// cluster one, as the reader draws the line cluster by cluster.
int TextCharacters(std::string_view bytes, bool utf8) {
    int count = 0;
    std::string text;  // a Unicode manual's text, to be told in grapheme clusters
    for (char c : bytes) {
        const auto b = static_cast<std::uint8_t>(c);
        if (viewer::IsHighlightOn(b) || viewer::IsHighlightOff(b)) continue;
        if (!utf8)
            count += b == viewer::kTab ? kTabWidth : 1;
        else if (b == viewer::kTab)
            text.append(kTabWidth, ' ');
        else
            text += c;
    }
    for (std::size_t at = 0; at < text.size(); at = viewer::CharacterEnd(text, at)) ++count;
    return count;
}

// Whether characters make one grapheme cluster.
bool IsOneCluster(std::u32string_view chars) {
    std::string utf8;
    for (char32_t ch : chars) text::AppendUtf8(utf8, ch);
    return !utf8.empty() && text::NextGraphemeBoundary(utf8, 0) == utf8.size();
}

// Empties a text and gives its memory back: a refused line costs no more
// than an empty one, however long it was.
void Release(std::string& text) {
    std::string().swap(text);
}

class SourceParser {
  public:
    SourceParser(const std::string& file, Manuscript& manuscript, Diagnostics& errors,
                 CharacterPlacements& placements)
        : file_(file), manuscript_(manuscript), errors_(errors), placements_(placements) {}

    void ParseLine(const LineInput& line);
    // Ends what the source leaves open.
    void Finish() { EndFlow(); }
    // Finds the section each link names, once every section is known.
    void ResolveLinks();

  private:
    void Error(const LineInput& line, std::size_t index, std::string message) {
        errors_.push_back({{file_, line.number, static_cast<int>(index) + 1}, std::move(message)});
    }
    Place PlaceOf(const LineInput& line, std::size_t index) const {
        return {file_, line.number, static_cast<int>(index) + 1};
    }

    void ParseDirective(const LineInput& line);
    void ParseTextLine(const LineInput& line, std::size_t from);
    void ParseBlockLine(const LineInput& line, std::size_t from);
    void StoreAsBlockLine(const LineInput& line, std::size_t at,
                          const std::vector<std::size_t>& tildes, SourceLine& out);
    bool ParseValue(const LineInput& line, std::size_t from, Text& text);
    void ParseNumber(const LineInput& line, std::size_t from, Number& number);
    void ParsePhrases(const LineInput& line, std::size_t from);
    void ParseOutput(const LineInput& line, std::size_t from);
    void ImportArt(const LineInput& line, std::size_t from);
    bool FirstTime(const LineInput& line, const std::string& directive);
    void StartFlow(const LineInput& line, std::size_t from);
    void EndFlow();
    void ExtendFlow();
    void StartSection(const LineInput& line, std::size_t from, int level);
    void NameSection(const LineInput& line, std::size_t from);
    bool ReadLinkCode(const LineInput& line, std::size_t at, std::u32string_view name,
                      const std::string& bytes);
    void CloseLink(const LineInput& line, std::size_t at, const std::string& bytes);

    // Reads one character or code of an inline text at `at` and moves past
    // it. A character, and a code of a text line or value, is appended to
    // `bytes`; a block line's code adds its cells to the line itself.
    // Returns false after reporting an error.
    bool ReadPiece(const LineInput& line, std::size_t& at, TextMode mode, std::string& bytes);
    bool ReadCode(const LineInput& line, std::size_t& at, TextMode mode, std::string& bytes);
    bool ReadBlockCode(const LineInput& line, std::size_t at, std::u32string_view name);
    bool MapCharacter(const LineInput& line, std::size_t at, TextMode mode, std::string& codes);
    // Cells of a code page 437 byte written by its code.
    void AppendByteCells(std::uint8_t code, int count);
    // A repeat of a cluster, in the Unicode form: `what`, which starts at
    // `at`.
    bool RepeatCluster(const LineInput& line, std::size_t at, int count, std::u32string_view what);
    // Adds the clusters of a block line's UTF-8 to its cells: all of them,
    // or all but the last, which the next character may still join.
    void PutClusters(std::string& pending, bool all);

    const std::string& file_;
    Manuscript& manuscript_;
    Diagnostics& errors_;
    CharacterPlacements& placements_;
    // The columns of the text read so far on this line, counted as the text
    // grows, for the tab stops.
    int ColumnsSoFar(TextMode mode, const std::string& bytes);
    void StartColumns() { counted_bytes_ = counted_runs_ = 0, columns_ = 0; }
    std::size_t counted_bytes_ = 0, counted_runs_ = 0;
    int columns_ = 0;
    std::map<std::string, int> first_use_;  // directive → the source line of its first use

    // Section names and the sections they name (0: the lines in front of
    // the first section).
    AnchorNames anchors_;
    std::map<std::string, std::size_t> named_;
    // The links of the text line being read, and the one open.
    std::vector<Link> line_links_;
    bool link_open_ = false;

    // The block line being read.
    std::vector<viewer::BlockRun> runs_;
    std::uint8_t attr_ = kDefaultBlockAttr;
    bool with_attrs_ = false;
    bool flowing_ = false;  // the last of manuscript_.flows takes the lines that follow
};

void SourceParser::ParseLine(const LineInput& line) {
    const std::u32string& c = line.chars;
    if (c.empty()) EndFlow();
    if (c.empty() || c[0] != kSigil) {
        ParseTextLine(line, 0);
    } else if (c.size() > 1 && c[1] == kSigil) {
        ParseTextLine(line, 1);
    } else if (c.size() > 1 && c[1] == '#') {
        return;  // a comment
    } else {
        ParseDirective(line);
    }
    ExtendFlow();
}

// "@flow [HANG]" opens a paragraph of flowing text, "@flow end" closes it;
// an empty line or any directive but @block closes it too.
void SourceParser::StartFlow(const LineInput& line, std::size_t from) {
    if (Word(line, from) == "end") return;
    Number hang;
    if (Word(line, from).empty())
        hang.place = PlaceOf(line, 0);
    else
        ParseNumber(line, from, hang);
    if (hang.value >= viewer::kMaxLineWidth) {
        Error(line, from,
              "a hanging indent of " + std::to_string(hang.value) + " columns; the limit is " +
                  std::to_string(viewer::kMaxLineWidth - 1));
        return;
    }
    manuscript_.flows.push_back(
        {static_cast<int>(manuscript_.lines.size()) + 1, 0, hang.value, hang.place});
    flowing_ = true;
}

void SourceParser::EndFlow() {
    if (flowing_ && manuscript_.flows.back().lines == 0) manuscript_.flows.pop_back();
    flowing_ = false;
}

void SourceParser::ExtendFlow() {
    if (!flowing_) return;
    Flow& flow = manuscript_.flows.back();
    flow.lines = static_cast<int>(manuscript_.lines.size()) - flow.first_line + 1;
}

bool SourceParser::FirstTime(const LineInput& line, const std::string& directive) {
    auto [it, fresh] = first_use_.emplace(directive, line.number);
    if (!fresh) {
        Error(line, 0,
              "@" + directive + " given twice (first on line " + std::to_string(it->second) + ")");
    }
    return fresh;
}

void SourceParser::ParseDirective(const LineInput& line) {
    const std::u32string& c = line.chars;
    std::size_t end = 1;
    std::string name;
    while (end < c.size() && c[end] != ' ' && c[end] != '\t') text::AppendUtf8(name, c[end++]);
    // The value starts behind the name and one blank, and is taken as written.
    const std::size_t value = end < c.size() ? end + 1 : end;

    if (name != "block") EndFlow();
    if (name == "title") {
        if (FirstTime(line, name)) ParseValue(line, value, manuscript_.doc_title);
    } else if (name == "titlepage") {
        manuscript_.title_page.emplace_back();
        if (!ParseValue(line, value, manuscript_.title_page.back()))
            Release(manuscript_.title_page.back().bytes);
    } else if (name == "info") {
        manuscript_.info.emplace_back();
        if (!ParseValue(line, value, manuscript_.info.back()))
            Release(manuscript_.info.back().bytes);
    } else if (SectionDirectives().contains(name)) {
        StartSection(line, value, SectionDirectives().at(name));
    } else if (name == "anchor") {
        NameSection(line, value);
    } else if (name == "margin") {
        if (FirstTime(line, name)) ParseNumber(line, value, manuscript_.left_margin);
    } else if (name == "colours") {
        if (FirstTime(line, name)) ParseNumber(line, value, manuscript_.colour_scheme);
    } else if (name == "menu") {
        if (FirstTime(line, name)) ParseNumber(line, value, manuscript_.menu_style);
    } else if (name == "phrases") {
        if (FirstTime(line, name)) ParsePhrases(line, value);
    } else if (name == "output") {
        if (FirstTime(line, name)) ParseOutput(line, value);
    } else if (name == "block") {
        ParseBlockLine(line, value);
    } else if (name == "flow") {
        StartFlow(line, value);
    } else if (name == "ansi") {
        ImportArt(line, value);
    } else {
        Error(line, 0,
              "unknown directive @" + name + " (write @@ for a text line that begins with @)");
    }
}

void SourceParser::StartSection(const LineInput& line, std::size_t from, int level) {
    Section section;
    section.first_line = static_cast<int>(manuscript_.lines.size()) + 1;
    section.level = level;
    if (!ParseValue(line, from, section.title)) return;
    manuscript_.sections.push_back(section);
    std::string heading;
    for (std::size_t i = from; i < line.chars.size(); ++i) text::AppendUtf8(heading, line.chars[i]);
    named_.emplace(anchors_.Add(heading), manuscript_.sections.size());
}

// @anchor NAME: another name for the section it stands in.
void SourceParser::NameSection(const LineInput& line, std::size_t from) {
    std::string name;
    for (std::size_t i = from; i < line.chars.size(); ++i) text::AppendUtf8(name, line.chars[i]);
    if (name.empty() || name.find(' ') != std::string::npos) {
        Error(line, from, "@anchor takes one name, without blanks");
        return;
    }
    const std::size_t section = manuscript_.sections.size();
    auto [it, fresh] = named_.emplace(name, section);
    if (!fresh && it->second != section)
        Error(line, from,
              "the name " + name + " already names section " + std::to_string(it->second));
}

// {link TARGET} opens a link, {/link} closes it; a link ends with its line
// at the latest.
bool SourceParser::ReadLinkCode(const LineInput& line, std::size_t at, std::u32string_view name,
                                const std::string& bytes) {
    if (name == U"/link") {
        if (!link_open_) {
            Error(line, at, "{/link} closes no link");
            return false;
        }
        CloseLink(line, at, bytes);
        return true;
    }
    if (link_open_) {
        Error(line, at, "a link cannot stand inside a link");
        return false;
    }
    constexpr std::size_t kTargetFrom = 5;  // behind "link "
    std::string target;
    for (std::size_t i = kTargetFrom; i < name.size(); ++i) {
        // A web address may reach the terminal as a hyperlink: a control
        // character in it would reach the terminal as a command.
        if (text::CellWidth(name[i]) < 0) {
            Error(
                line, at + 1 + i,
                "control character " + CodePointName(name[i]) + " cannot stand in a link's target");
            return false;
        }
        text::AppendUtf8(target, name[i]);
    }
    if (target.starts_with("#")) target.erase(0, 1);
    if (target.empty() || target.find(' ') != std::string::npos) {
        Error(line, at,
              "a link is written {link NAME}text{/link}, NAME a section's or a web address");
        return false;
    }
    Link link;
    link.line = manuscript_.lines.size();
    link.place = TextCharacters(bytes, manuscript_.unicode) + 1;
    link.target = std::move(target);
    link.where = PlaceOf(line, at);
    line_links_.push_back(std::move(link));
    link_open_ = true;
    return true;
}

void SourceParser::CloseLink(const LineInput& line, std::size_t at, const std::string& bytes) {
    link_open_ = false;
    Link& link = line_links_.back();
    link.length = TextCharacters(bytes, manuscript_.unicode) + 1 - link.place;
    if (link.length == 0) {
        Error(line, at, "the link to " + link.target + " has no text");
        line_links_.pop_back();
    }
}

void SourceParser::ResolveLinks() {
    for (Link& link : manuscript_.links) {
        if (IsWebAddress(link.target)) continue;
        auto it = named_.find(link.target);
        if (it == named_.end()) {
            errors_.push_back({link.where, "no section is named " + link.target});
            continue;
        }
        link.section = static_cast<int>(std::max<std::size_t>(it->second, 1));
        if (manuscript_.sections.empty())
            errors_.push_back(
                {link.where, "the link to " + link.target + " has no section to lead to"});
    }
}

bool SourceParser::MapCharacter(const LineInput& line, std::size_t at, TextMode mode,
                                std::string& codes) {
    const char32_t ch = line.chars[at];
    if (mode == TextMode::kTextLine && ch == '\f') {
        codes = static_cast<char>(viewer::kFormFeed);
        return true;
    }
    if (ch < ' ' || ch == 0x7F) {
        Error(line, at, "control character " + CodePointName(ch) + " cannot stand in a manuscript");
        return false;
    }
    if (ch < 0x7F) {
        codes = std::string(1, static_cast<char>(ch));
    } else if (!manuscript_.unicode) {
        text::Cp437Place placed = text::PlaceInCp437(ch);
        if (placed.fit != text::Cp437Place::kExact) ++manuscript_.beyond_code_page;
        codes = placements_.Place(ch, std::move(placed), PlaceOf(line, at));
    } else {
        // In UTF-8 a character stands as itself, a control character as the
        // mark; neither is a code of a text line.
        codes.clear();
        if (text::CellWidth(ch) < 0) {
            codes = GlyphUtf8(placements_.Replace(
                "control character " + CodePointName(ch) + " cannot stand in a manuscript",
                PlaceOf(line, at))[0]);
        } else {
            text::AppendUtf8(codes, ch);
            if (text::UnicodeToCp437(ch) < 0) ++manuscript_.beyond_code_page;
        }
        return true;
    }
    const auto code = static_cast<std::uint8_t>(codes[0]);
    if (codes.size() == 1 && mode == TextMode::kTextLine && TextLineMeaning(code) != nullptr) {
        Error(line, at,
              Quoted(ch) + " cannot stand in a text line: its code " + std::to_string(code) +
                  " is " + TextLineMeaning(code));
        return false;
    }
    return true;
}

int SourceParser::ColumnsSoFar(TextMode mode, const std::string& bytes) {
    if (mode == TextMode::kBlockLine) {
        for (; counted_runs_ < runs_.size(); ++counted_runs_)
            columns_ += viewer::RunColumns(runs_[counted_runs_]);
        return columns_;
    }
    // Phrases are coded later, so a code here is a character of its own;
    // UTF-8 takes its clusters' columns.
    while (counted_bytes_ < bytes.size()) {
        const auto byte = static_cast<std::uint8_t>(bytes[counted_bytes_]);
        if (!manuscript_.unicode || byte < 0x80) {
            columns_ += viewer::ByteColumns(byte, false);
            ++counted_bytes_;
            continue;
        }
        std::size_t end = counted_bytes_;
        while (end < bytes.size() && static_cast<std::uint8_t>(bytes[end]) >= 0x80) ++end;
        columns_ +=
            text::TextColumns(std::string_view(bytes).substr(counted_bytes_, end - counted_bytes_));
        counted_bytes_ = end;
    }
    return columns_;
}

bool SourceParser::ReadPiece(const LineInput& line, std::size_t& at, TextMode mode,
                             std::string& bytes) {
    const std::u32string& c = line.chars;
    if (c[at] == '{' && at + 1 < c.size() && c[at + 1] == '{') {
        bytes += '{';
        at += 2;
        return true;
    }
    if (c[at] == '{') return ReadCode(line, at, mode, bytes);
    if (c[at] == '\t') {
        // Tabs go to the next stop of every eight columns, as the author saw
        // them in an editor.
        const int column = ColumnsSoFar(mode, bytes);
        bytes.append(static_cast<std::size_t>(kTabWidth - column % kTabWidth), ' ');
        ++at;
        return true;
    }
    std::string codes;
    const bool ok = MapCharacter(line, at, mode, codes);
    ++at;
    if (ok) bytes += codes;
    return ok;
}

bool SourceParser::ReadCode(const LineInput& line, std::size_t& at, TextMode mode,
                            std::string& bytes) {
    const std::u32string& c = line.chars;
    const std::size_t open = at;
    // A repeat's character may be a brace, so it closes at the first brace
    // behind that character. The star is looked for only inside the code, so
    // that a line of many codes is read in one pass.
    std::size_t close = c.find('}', open + 1);
    const std::size_t star = std::u32string_view(c).substr(0, close).find('*', open + 1);
    if (mode == TextMode::kBlockLine && star != std::u32string::npos && star + 1 < c.size())
        close = c.find('}', star + 2);
    if (close == std::u32string::npos) {
        Error(line, open, "'{' opens a code that is never closed; write {{ for a brace");
        at = c.size();
        return false;
    }
    at = close + 1;
    const std::u32string_view name(c.data() + open + 1, close - open - 1);
    std::uint8_t value = 0;
    if (mode == TextMode::kBlockLine) return ReadBlockCode(line, open, name);
    if (ReadByteCode(name, value)) {
        if (mode == TextMode::kTextLine && value == viewer::kLineEnd) {
            Error(line, open, "code 13 cannot stand in a text line: it ends the line");
            return false;
        }
        if (mode == TextMode::kTextLine && value == '~') {
            Error(line, open,
                  "code 126 is the page-break mark in a text line: write ~ to show a tilde, "
                  "{page} for a page break");
            return false;
        }
        // In UTF-8 a byte beyond ASCII, and a control byte in a title or
        // another value, stands for its code page 437 glyph.
        if (manuscript_.unicode &&
            (value >= 0x80 || (mode == TextMode::kValue && (value < ' ' || value == 0x7F))))
            bytes += GlyphUtf8(static_cast<char>(value));
        else
            bytes += static_cast<char>(value);
        return true;
    }
    if (mode == TextMode::kTextLine && (name == U"/link" || name.starts_with(U"link ")))
        return ReadLinkCode(line, open, name, bytes);
    if (mode == TextMode::kTextLine) {
        auto it = TextLineCodes().find(std::u32string(name));
        if (it != TextLineCodes().end()) {
            bytes += static_cast<char>(it->second);
            return true;
        }
    }
    std::string shown;
    for (char32_t ch : name) text::AppendUtf8(shown, ch);
    Error(line, open, "unknown code {" + shown + "}; write {{ for a brace");
    return false;
}

// In a block line: {F/B} sets the colours, {N*c} repeats a character,
// {xHH} is a character by its code.
bool SourceParser::ReadBlockCode(const LineInput& line, std::size_t at, std::u32string_view name) {
    std::uint8_t value = 0;
    if (ReadByteCode(name, value)) {
        AppendByteCells(value, 1);
        return true;
    }
    const std::size_t slash = name.find('/');
    const std::size_t star = name.find('*');
    int a = 0, b = 0;
    if (slash != std::u32string_view::npos && star == std::u32string_view::npos) {
        if (!ReadDecimal(name.substr(0, slash), 15, a) ||
            !ReadDecimal(name.substr(slash + 1), 15, b)) {
            Error(line, at, "colours are written {foreground/background}, each 0 to 15");
            return false;
        }
        attr_ = static_cast<std::uint8_t>(b * 16 + a);
        with_attrs_ = true;
        return true;
    }
    if (star != std::u32string_view::npos) {
        const std::u32string_view what = name.substr(star + 1);
        if (!ReadDecimal(name.substr(0, star), kMaxRepeat, a) || a == 0) {
            Error(line, at, "a repeat is written {count*character}, the count 1 or more");
            return false;
        }
        if (manuscript_.unicode && !ReadByteCode(what, value))
            return RepeatCluster(line, at + 2 + star, a, what);
        if (what.size() == 1) {
            std::string codes;
            if (!MapCharacter(line, at + 2 + star, TextMode::kBlockLine, codes)) return false;
            if (codes.size() != 1) {
                Error(line, at + 2 + star,
                      "the repeated character has no single code page 437 form; write xHH");
                return false;
            }
            value = static_cast<std::uint8_t>(codes[0]);
        } else if (!ReadByteCode(what, value)) {
            // One cluster of several characters asks for the Unicode form.
            if (IsOneCluster(what)) ++manuscript_.beyond_code_page;
            Error(line, at,
                  "a repeat is written {count*character}, the character one "
                  "character or xHH");
            return false;
        }
        AppendByteCells(value, a);
        return true;
    }
    std::string shown;
    for (char32_t ch : name) text::AppendUtf8(shown, ch);
    Error(line, at, "unknown code {" + shown + "} in a block line; write {{ for a brace");
    return false;
}

void SourceParser::ParseTextLine(const LineInput& line, std::size_t from) {
    StartColumns();
    line_links_.clear();
    link_open_ = false;
    SourceLine out;
    out.kind = LineKind::kText;
    out.place = PlaceOf(line, from);
    bool ok = true;
    // A text line stores the tilde as its page-break mark, so a line that
    // shows one becomes a block line, except in the Unicode form, which
    // marks a tilde shown as itself; its places in the text are kept apart
    // from those of {page}.
    std::vector<std::size_t> tildes;
    std::size_t first_tilde = 0;
    for (std::size_t at = from; at < line.chars.size();) {
        if (line.chars[at] == '~') {
            if (tildes.empty()) first_tilde = at;
            if (!manuscript_.unicode) tildes.push_back(out.text.size());
            // Shown as itself, unlike a page-break mark, it takes a column.
            ColumnsSoFar(TextMode::kTextLine, out.text);
            out.text += manuscript_.unicode ? SourceLine::kShownTilde : '~';
            ++counted_bytes_, ++columns_;
            ++at;
            continue;
        }
        // A plain character stands for itself.
        const char32_t ch = line.chars[at];
        if (ch >= ' ' && ch < 0x7F && ch != '{') {
            out.text += static_cast<char>(ch);
            ++at;
            continue;
        }
        ok = ReadPiece(line, at, TextMode::kTextLine, out.text) && ok;
    }
    if (link_open_) CloseLink(line, line.chars.size(), out.text);
    if (!tildes.empty()) {
        if (ok) StoreAsBlockLine(line, first_tilde, tildes, out);
        manuscript_.lines.push_back(std::move(out));
        return;
    }
    if (ok && !out.text.empty()) {
        const auto first = static_cast<std::uint8_t>(out.text[0]);
        if (first == viewer::kBlockPlain || first == viewer::kBlockWithAttrs) {
            Error(line, from,
                  "a text line cannot begin with code " + std::to_string(first) +
                      ": it would mark a block line");
            ok = false;
        }
    }
    if (ok && viewer::TextLinePrefix(out.text) == viewer::LinePrefix::kProgramLink) {
        const std::size_t close = out.text.find(']');
        const std::size_t colon = out.text.find(':');
        if (close == std::string::npos || colon > close || colon + 1 == close) {
            Error(line, from,
                  "a line that begins with [X is a program link: "
                  "[X options :program parameters] caption");
            ok = false;
        }
    }
    // A refused line is kept, empty, so that the lines behind it keep their
    // numbers, but is not measured again, and holds no memory of its text.
    if (!ok) Release(out.text);
    if (ok)
        manuscript_.links.insert(manuscript_.links.end(), line_links_.begin(), line_links_.end());
    manuscript_.lines.push_back(std::move(out));
}

void SourceParser::StoreAsBlockLine(const LineInput& line, std::size_t at,
                                    const std::vector<std::size_t>& tildes, SourceLine& out) {
    std::vector<std::string> dropped;
    const viewer::LinePrefix prefix = viewer::TextLinePrefix(out.text);
    if (prefix != viewer::LinePrefix::kNone)
        dropped.push_back("its " +
                          std::string(prefix == viewer::LinePrefix::kScreenOnly
                                          ? viewer::kScreenOnlyPrefix
                                          : viewer::kLinkMarkerStart) +
                          " prefix is shown as text");
    bool highlights = false, page_marks = false;
    std::size_t next_tilde = 0;
    for (std::size_t i = 0; i < out.text.size(); ++i) {
        const auto code = static_cast<std::uint8_t>(out.text[i]);
        const bool tilde = next_tilde < tildes.size() && tildes[next_tilde] == i;
        next_tilde += tilde ? 1 : 0;
        if (viewer::IsHighlightOn(code) || viewer::IsHighlightOff(code)) {
            highlights = true;
        } else if (code == viewer::kPageBreak && !tilde) {
            page_marks = true;
        } else if (code == viewer::kTab) {
            AppendCells(out.runs, 0, ' ', kTabWidth);
        } else {
            AppendCells(out.runs, 0, code == viewer::kFormFeed ? ' ' : code, 1);
        }
    }
    if (highlights) dropped.push_back("its highlights are dropped");
    if (page_marks) dropped.push_back("its page-break marks are dropped");
    if (!line_links_.empty()) dropped.push_back("its links are dropped");
    if (!dropped.empty()) {
        std::string message = "the tilde makes this a block line";
        for (std::size_t i = 0; i < dropped.size(); ++i)
            message += (i == 0 ? ": " : ", ") + dropped[i];
        manuscript_.warnings.push_back({PlaceOf(line, at), message});
    }
    out.kind = LineKind::kBlockPlain;
    out.text.clear();
    out.margin_blanks = true;
}

void SourceParser::AppendByteCells(std::uint8_t code, int count) {
    // In the Unicode form the byte 255 marks a cluster: its no-break space
    // is one, as where the character itself is written.
    if (manuscript_.unicode && code == viewer::unicode::kClusterRun)
        AppendClusterCells(runs_, attr_, "\u00A0", count);
    else
        AppendCells(runs_, attr_, code, count);
}

bool SourceParser::RepeatCluster(const LineInput& line, std::size_t at, int count,
                                 std::u32string_view what) {
    std::string cluster;
    for (std::size_t i = 0; i < what.size(); ++i) {
        std::string codes;
        if (!MapCharacter(line, at + i, TextMode::kBlockLine, codes)) return false;
        cluster += codes;
    }
    if (!IsOneCluster(what)) {
        Error(line, at,
              "a repeat is written {count*character}, the character one character (one "
              "cluster, with its marks) or xHH");
        return false;
    }
    AppendClusterCells(runs_, attr_, cluster, count);
    return true;
}

void SourceParser::PutClusters(std::string& pending, bool all) {
    std::size_t at = 0;
    while (at < pending.size()) {
        const std::size_t end = text::NextGraphemeBoundary(pending, at);
        // The last cluster may still take the marks that follow it.
        if (end == pending.size() && !all) break;
        AppendClusterCells(runs_, attr_, std::string_view(pending).substr(at, end - at), 1);
        at = end;
    }
    pending.erase(0, at);
}

void SourceParser::ParseBlockLine(const LineInput& line, std::size_t from) {
    runs_.clear();
    StartColumns();
    attr_ = kDefaultBlockAttr;
    with_attrs_ = false;
    bool ok = true;
    // In the Unicode form the characters gather into grapheme clusters, a
    // cell each, until a code or a tab.
    std::string pending;
    const std::u32string& c = line.chars;
    for (std::size_t at = from; at < c.size();) {
        const bool code = c[at] == '{' && !(at + 1 < c.size() && c[at + 1] == '{');
        if (manuscript_.unicode && (code || c[at] == '\t')) PutClusters(pending, true);
        // A code adds its cells itself; a character, or the blanks of a tab,
        // come back in `some`.
        std::string some;
        if (!ReadPiece(line, at, TextMode::kBlockLine, some)) {
            ok = false;
        } else if (manuscript_.unicode) {
            pending += some;
            PutClusters(pending, false);
        } else {
            for (char one : some) AppendCells(runs_, attr_, static_cast<std::uint8_t>(one), 1);
        }
    }
    PutClusters(pending, true);
    SourceLine out;
    out.kind = with_attrs_ ? LineKind::kBlockWithAttrs : LineKind::kBlockPlain;
    // A refused line keeps its place, as a text line does, and no cells.
    if (ok) out.runs = runs_;
    out.place = PlaceOf(line, 0);
    manuscript_.lines.push_back(std::move(out));
}

bool SourceParser::ParseValue(const LineInput& line, std::size_t from, Text& text) {
    text.place = PlaceOf(line, from);
    StartColumns();
    bool ok = true;
    for (std::size_t at = from; at < line.chars.size();) {
        ok = ReadPiece(line, at, TextMode::kValue, text.bytes) && ok;
    }
    return ok;
}

void SourceParser::ParseNumber(const LineInput& line, std::size_t from, Number& number) {
    std::size_t begin = from, end = line.chars.size();
    while (begin < end && line.chars[begin] == ' ') ++begin;
    while (end > begin && line.chars[end - 1] == ' ') --end;
    number.place = PlaceOf(line, begin);
    const std::u32string_view digits(line.chars.data() + begin, end - begin);
    if (!ReadDecimal(digits, kMaxNumber, number.value)) Error(line, begin, "a number was expected");
}

void SourceParser::ParsePhrases(const LineInput& line, std::size_t from) {
    const std::string word = Word(line, from);
    if (word == "on" || word == "off")
        manuscript_.phrase_coding = word == "on";
    else
        Error(line, from, "@phrases is on or off");
}

void SourceParser::ParseOutput(const LineInput& line, std::size_t from) {
    static const std::map<std::string, int> permissions = {{"print", viewer::kPermitPrint},
                                                           {"file", viewer::kPermitFile},
                                                           {"both", viewer::kPermitBoth},
                                                           {"none", kPermitNothing}};
    auto it = permissions.find(Word(line, from));
    if (it != permissions.end())
        manuscript_.output_permission = it->second;
    else
        Error(line, from, "@output is print, file, both or none");
}

void SourceParser::ImportArt(const LineInput& line, std::size_t from) {
    std::string name;
    for (std::size_t i = from; i < line.chars.size(); ++i) text::AppendUtf8(name, line.chars[i]);
    if (name.empty()) {
        Error(line, from, "@ansi names an art file");
        return;
    }
    std::filesystem::path path(name);
    if (path.is_relative()) path = std::filesystem::path(file_).parent_path() / path;
    std::vector<std::uint8_t> art;
    std::string error;
    if (!ReadRegularFile(path.string(), kMaxArtSize, art, error)) {
        Error(line, from, "cannot read the art file " + error);
        return;
    }
    manuscript_.art_files.push_back(path.string());
    ImportAnsiArt(std::string_view(reinterpret_cast<const char*>(art.data()), art.size()),
                  path.string(), PlaceOf(line, 0), manuscript_, errors_, placements_);
}

}  // namespace

namespace {

// One reading of a source, a line at a time.
class SourceReading {
  public:
    SourceReading(const std::string& file, Manuscript& manuscript, Diagnostics& errors,
                  CharacterPlacements* placements, std::size_t lines, std::size_t bytes)
        : manuscript_(manuscript),
          errors_(errors),
          errors_before_(errors.size()),
          parser_(file, manuscript, errors, placements ? *placements : own_) {
        manuscript.file = file;
        manuscript.lines.reserve(lines, bytes);
    }

    // Takes the next line, without its line end; false once the parse wants
    // no more.
    bool Line(std::string_view bytes) {
        if (line_.number == 0) bytes = text::SkipByteOrderMark(bytes);
        if (!bytes.empty() && bytes.back() == '\r') bytes.remove_suffix(1);
        ++line_.number;
        int bad_column = 0;
        if (!DecodeUtf8(bytes, line_.chars, bad_column)) {
            errors_.push_back(
                {{manuscript_.file, line_.number, bad_column}, "the line is not valid UTF-8"});
            return true;
        }
        parser_.ParseLine(line_);
        return !(manuscript_.stop_beyond_code_page && manuscript_.beyond_code_page > 0);
    }

    bool Finish() {
        parser_.Finish();
        parser_.ResolveLinks();
        manuscript_.warnings.insert(manuscript_.warnings.end(), own_.warnings().begin(),
                                    own_.warnings().end());
        return errors_.size() == errors_before_;
    }

  private:
    Manuscript& manuscript_;
    Diagnostics& errors_;
    const std::size_t errors_before_;
    CharacterPlacements own_;
    SourceParser parser_;
    LineInput line_;
};

}  // namespace

bool ParseSource(std::string_view source, const std::string& file, Manuscript& manuscript,
                 Diagnostics& errors, CharacterPlacements* placements) {
    SourceReading reading(
        file, manuscript, errors, placements,
        static_cast<std::size_t>(std::count(source.begin(), source.end(), '\n')) + 1,
        source.size());
    for (std::size_t start = 0; start < source.size();) {
        std::size_t end = source.find('\n', start);
        if (end == std::string_view::npos) end = source.size();
        if (!reading.Line(source.substr(start, end - start))) break;
        start = end + 1;
    }
    return reading.Finish();
}

bool ParseSourceFile(const std::string& path, Manuscript& manuscript, Diagnostics& errors,
                     CharacterPlacements* placements, std::string& error) {
    // Counted first, so that the lines are stored without growing by copies.
    std::size_t lines = 1, bytes = 0;
    const auto count = [&](std::string_view piece) {
        lines += static_cast<std::size_t>(std::count(piece.begin(), piece.end(), '\n'));
        return true;
    };
    if (!ReadRegularFileInPieces(path, SIZE_MAX, count, error, &bytes)) return false;
    SourceReading reading(path, manuscript, errors, placements, lines, bytes);
    std::string partial;  // a line that goes on in the next piece
    bool more = true;
    const auto take = [&](std::string_view piece) {
        for (std::size_t start = 0; more && start < piece.size();) {
            const std::size_t end = piece.find('\n', start);
            if (end == std::string_view::npos) {
                partial.append(piece.substr(start));
                break;
            }
            if (partial.empty()) {
                more = reading.Line(piece.substr(start, end - start));
            } else {
                partial.append(piece.substr(start, end - start));
                more = reading.Line(partial);
                partial.clear();
            }
            start = end + 1;
        }
        return more;
    };
    if (!ReadRegularFileInPieces(path, SIZE_MAX, take, error)) return false;
    if (more && !partial.empty()) reading.Line(partial);
    return reading.Finish();
}

}  // namespace tome::writer
