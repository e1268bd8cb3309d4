#include "writer/import/import_writer.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <iterator>

#include "text/cp437.h"
#include "text/unicode.h"
#include "text/utf8.h"
#include "viewer/colours.h"
#include "viewer/line_decode.h"
#include "writer/files.h"
#include "writer/import/man_source.h"

namespace tome::writer {

namespace {

// Far beyond any document whose layout fits a manuscript, so that a wrong
// file is refused before it is read whole.
constexpr std::size_t kMaxDocumentSize = 64 << 20;

const char* OpenCode(std::uint8_t style) {
    static const char* codes[] = {"", "{b}", "{i}", "{u}"};
    return codes[style];
}

const char* CloseCode(std::uint8_t style) {
    static const char* codes[] = {"", "{/b}", "{/i}", "{/u}"};
    return codes[style];
}

}  // namespace

void ImportWriter::AddChar(char32_t ch, std::uint8_t style, int line, int column, Cells& cells) {
    if (ch == '\t' || ch == '\n' || (ch >= ' ' && ch < 0x7F)) {
        cells.push_back({ch, style, line, column});
        return;
    }
    const Place place{file_, line, column};
    const bool control = ch < ' ' || ch == 0x7F || text::CellWidth(ch) < 0;
    if (!control && !out_.fold) {
        cells.push_back({ch, style, line, column});
        return;
    }
    const std::string codes =
        control
            ? out_.placements.Replace(
                  "control character " + CodePointName(ch) + " cannot stand in a manuscript", place)
            : out_.placements.Place(ch, place);
    for (char code : codes)
        cells.push_back(
            {text::Cp437ToUnicode(static_cast<std::uint8_t>(code)), style, line, column});
}

std::u32string ImportWriter::Decode(std::string_view bytes, int line, int column) {
    std::u32string chars;
    for (std::size_t at = 0; at < bytes.size(); ++column) {
        const text::Utf8Char c = text::DecodeUtf8CharLeniently(bytes.substr(at));
        if (c.status != text::Utf8Char::kGood && bad_utf8_++ < CharacterPlacements::kShown) {
            std::string shown;
            for (std::size_t k = 0; k < c.length; ++k) {
                static constexpr char kHex[] = "0123456789ABCDEF";
                const auto byte = static_cast<std::uint8_t>(bytes[at + k]);
                if (k > 0) shown += ' ';
                shown += kHex[byte >> 4];
                shown += kHex[byte & 15];
            }
            Warning(line, column, "bytes that are not UTF-8 (" + shown + ") are shown as U+FFFD");
        }
        chars += c.status == text::Utf8Char::kGood ? c.ch : text::kReplacementCharacter;
        at += c.length;
    }
    return chars;
}

void ImportWriter::AddText(std::string_view text, std::uint8_t style, int line, int column,
                           Cells& cells) {
    for (char32_t ch : Decode(text, line, column)) AddChar(ch, style, line, column++, cells);
}

namespace {

// Whether a text line can hold the cell as it stands: not a glyph whose code
// the line reads as a switch.
bool FitsTextLine(const Cell& cell) {
    if (cell.ch == '\t') return true;
    const auto code = static_cast<std::uint8_t>(text::UnicodeToCp437(cell.ch));
    return !viewer::IsHighlightOn(code) && !viewer::IsHighlightOff(code) &&
           code != viewer::kFormFeed && code != viewer::kLineEnd && code != viewer::kTab;
}

// What the reader would make of the text line the cells are written as: a
// line that opens with plain cells stores their codes first.
viewer::LinePrefix PrefixOf(const Cells& cells, std::size_t end) {
    std::string opening;
    for (std::size_t i = 0; i < std::min(end, viewer::kLongestLinePrefix); ++i) {
        if (cells[i].style != kPlain) break;
        opening += static_cast<char>(text::UnicodeToCp437(cells[i].ch));
    }
    return viewer::TextLinePrefix(opening);
}

// A foreground for a coloured style: the first of `choices` that stands
// apart from the text, its highlight and the background.
int Foreground(const viewer::TextAttrs& attrs, std::initializer_list<int> choices) {
    const int back = attrs.normal >> 4;
    for (int fore : choices)
        if (fore != (attrs.normal & 15) && fore != (attrs.highlight & 15) && fore != back)
            return fore;
    return attrs.highlight & 15;
}

}  // namespace

void ImportWriter::TextLine(const Cells& cells, int line) {
    std::size_t end = cells.size();
    while (end > 0 && cells[end - 1].ch == ' ') --end;
    bool tilde = false, highlight = false, coloured = false, lacking = false;
    bool block = end > 0 && cells[0].ch == U'←';
    for (std::size_t i = 0; i < end && !block; ++i) {
        tilde = tilde || cells[i].ch == '~';
        highlight = highlight || cells[i].style != kPlain;
        coloured = coloured || cells[i].style >= kStrike;
        lacking = lacking || (cells[i].ch >= 0x80 && text::UnicodeToCp437(cells[i].ch) < 0);
        block = !FitsTextLine(cells[i]);
    }
    // A text line shows a tilde among highlights only in the Unicode form,
    // which a character that code page 437 lacks asks for.
    block = block || (tilde && highlight && !lacking);
    // A line that needs a block line only for its colours and holds a
    // character code page 437 lacks stays a text line without them, which
    // keeps its links and highlights.
    const bool drop_colours = coloured && !block && lacking;
    block = block || (coloured && !drop_colours);
    // The document asked for no program link and no screen-only line: such
    // a line is shown as written.
    if (block || PrefixOf(cells, end) != viewer::LinePrefix::kNone) {
        BlockLine(cells, end, line);
        return;
    }
    std::string text;
    std::uint8_t style = kPlain;
    int link = 0;
    for (std::size_t i = 0; i < end; ++i) {
        if (cells[i].link != link) {
            if (link != 0) text += "{/link}";
            link = cells[i].link;
            if (link != 0) text += "{link " + link_targets_[link - 1] + "}";
        }
        const std::uint8_t wanted =
            cells[i].style >= kStrike ? std::uint8_t{kPlain} : cells[i].style;
        if (wanted != style) {
            text += CloseCode(style);
            style = wanted;
            text += OpenCode(style);
        }
        if (cells[i].ch == '{') text += '{';
        text::AppendUtf8(text, cells[i].ch);
    }
    text += CloseCode(style);
    if (link != 0) text += "{/link}";
    // Whatever the line begins with, a code or a character, an "@" in front
    // would make it a directive.
    if (text.starts_with('@')) text.insert(0, 1, '@');
    SourceLine(text, end > 0 ? cells[0].line : line, end > 0 ? cells[0].column : 1);
}

void ImportWriter::BlockLine(const Cells& cells, std::size_t end, int line) {
    const viewer::TextAttrs attrs = viewer::SchemeTextAttrs(static_cast<std::uint8_t>(scheme_));
    const int back = attrs.normal >> 4;
    auto colour = [&](std::uint8_t style) {
        switch (style) {
            case kPlain:
                return attrs.normal & 15;
            case kStrike:
                return Foreground(attrs, {8, 7, 6});
            case kCode:
                return Foreground(attrs, {3, 11, 2, 10, 13});
            case kSubheading:
                return Foreground(attrs, {10, 11, 13, 15});
            case kEmphasis:
                return Foreground(attrs, {11, 14, 13, 10});
            default:
                return attrs.highlight & 15;
        }
    };
    auto code = [&](int fore) {
        std::string colours = "{";
        colours += std::to_string(fore);
        colours += '/';
        colours += std::to_string(back);
        colours += '}';
        return colours;
    };
    std::string text = "@block ";
    int fore = -1;
    // The margin in the text's colours, as a text line has it.
    if (margin_ > 0) {
        fore = attrs.normal & 15;
        text += code(fore) + "{" + std::to_string(margin_) + "* }";
    }
    for (std::size_t i = 0; i < end; ++i) {
        if (const int f = colour(cells[i].style); f != fore) {
            fore = f;
            text += code(fore);
        }
        if (cells[i].ch == '{') text += '{';
        if (cells[i].ch == '\t')
            text += ' ';
        else
            text::AppendUtf8(text, cells[i].ch);
    }
    SourceLine(text, end > 0 ? cells[0].line : line, end > 0 ? cells[0].column : 1);
}

void ImportWriter::Directive(const std::string& name, const Cells& value, int line) {
    std::string text = "@" + name + " ";
    for (const Cell& cell : value) {
        if (cell.ch == '{') text += '{';
        text::AppendUtf8(text, cell.ch);
    }
    SourceLine(text, line);
}

void ImportWriter::SourceLine(const std::string& text, int line, int column) {
    out_.source += text;
    out_.source += '\n';
    out_.origins.push_back({file_, line, line > 0 ? std::max(column, 1) : 0});
}

int CellColumns(const Cell& cell) {
    if (cell.ch < 0x80) return 1;
    return std::max(text::CellWidth(cell.ch), 0);
}

int CellsColumns(const Cells& cells) {
    int columns = 0;
    for (const Cell& cell : cells) columns += CellColumns(cell);
    return columns;
}

std::vector<Cells> WrapCells(const Cells& cells, int width, int whole) {
    width = std::max(width, 1);
    std::vector<Cells> lines(1);
    int line_columns = 0;
    Cells word;
    auto place_word = [&] {
        if (word.empty()) return;
        const int word_columns = CellsColumns(word);
        Cells* line = &lines.back();
        if (!line->empty() && line_columns + 1 + word_columns > width) {
            lines.emplace_back();
            line = &lines.back();
            line_columns = 0;
        }
        if (!line->empty()) {
            // The blank between words takes the highlight only inside one.
            Cell blank = word.front();
            blank.ch = ' ';
            if (line->back().style != blank.style) blank.style = kPlain;
            if (line->back().link != blank.link) blank.link = 0;
            line->push_back(blank);
            ++line_columns;
        }
        const bool keep = word_columns > width && word_columns <= std::max(whole, 0);
        for (const Cell& cell : word) {
            const int columns = CellColumns(cell);
            // A cut comes before a character that would cross the edge,
            // never between a character and its marks.
            if (!keep && columns > 0 && line_columns + columns > width && !line->empty()) {
                lines.emplace_back();
                line = &lines.back();
                line_columns = 0;
            }
            line->push_back(cell);
            line_columns += columns;
        }
        word.clear();
    };
    for (const Cell& cell : cells) {
        if (cell.ch == ' ' || cell.ch == '\t') {
            place_word();
        } else if (cell.ch == '\n') {
            place_word();
            lines.emplace_back();
            line_columns = 0;
        } else {
            word.push_back(cell);
        }
    }
    place_word();
    return lines;
}

Cells CutTitle(const Cells& text, std::size_t limit, const std::string& what, ImportWriter& out) {
    // The cells that fit in the limit's columns, a character's marks with it.
    std::size_t fit = 0;
    std::size_t columns = 0;
    while (fit < text.size() && columns + static_cast<std::size_t>(CellColumns(text[fit])) <= limit)
        columns += static_cast<std::size_t>(CellColumns(text[fit++]));
    if (fit == text.size()) return text;
    std::size_t end = fit;
    while (end > 0 && text[end].ch != ' ') --end;
    if (end == 0) end = fit;
    while (end > 0 && text[end - 1].ch == ' ') --end;
    const Cells cut(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end));
    out.Warning(text.front().line, text.front().column,
                "the " + what + " is " + std::to_string(CellsColumns(text)) +
                    " characters long; cut at a word to " + std::to_string(CellsColumns(cut)) +
                    " (at most " + std::to_string(limit) + ")");
    return cut;
}

void MapToDocument(const Imported& imported, const std::string& source_name,
                   std::vector<Diagnostic>& diagnostics) {
    for (Diagnostic& d : diagnostics) {
        if (d.place.file != source_name || imported.origins.empty()) continue;
        if (d.place.line >= 1 && d.place.line <= static_cast<int>(imported.origins.size()))
            d.place = imported.origins[d.place.line - 1];
        else
            d.place = {imported.origins.front().file, 0, 0};
    }
}

bool ChooseFormat(const std::string& from, const std::string& file, SourceFormat& format) {
    if (from.empty()) {
        const std::string ext = std::filesystem::path(file).extension().string();
        format =
            ext == ".md" || ext == ".markdown" ? SourceFormat::kMarkdown : SourceFormat::kNative;
        return true;
    }
    if (from == "markdown")
        format = SourceFormat::kMarkdown;
    else if (from == "man")
        format = SourceFormat::kMan;
    else if (from == "tome")
        format = SourceFormat::kNative;
    else
        return false;
    return true;
}

}  // namespace tome::writer

namespace tome::writer {

bool ReadSource(const std::string& file, SourceFormat format, int width, Imported& out,
                Diagnostics& errors, std::string& error, int heading_depth) {
    if (format == SourceFormat::kNative) {
        // A manuscript source is read straight into its place, at any size:
        // its lines are coded as they come, and the coding says where the
        // large form's stream is full.
        if (file != "-") return ReadRegularFile(file, SIZE_MAX, out.source, error);
        out.source.assign(std::istreambuf_iterator<char>(std::cin), {});
        return true;
    }
    std::vector<std::uint8_t> bytes;
    std::string path = file;
    if (format == SourceFormat::kMan && !FindManPage(path, error)) return false;
    if (file == "-") {
        char chunk[1 << 16];
        while (std::cin.read(chunk, sizeof chunk) || std::cin.gcount() > 0) {
            bytes.insert(bytes.end(), chunk, chunk + std::cin.gcount());
            if (bytes.size() > kMaxDocumentSize) {
                error = "the standard input is larger than " +
                        std::to_string(kMaxDocumentSize >> 20) + " MiB";
                return false;
            }
        }
    } else if (!ReadRegularFile(path, kMaxDocumentSize, bytes, error)) {
        return false;
    }
    bool rendered = false;
    if (format == SourceFormat::kMan && !RenderManSource(path, width, bytes, rendered, error))
        return false;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Places in a rendered page are its lines as man shows them.
    const std::string name = (file == "-" ? "stdin" : path) + (rendered ? " as rendered" : "");
    if (format == SourceFormat::kMarkdown)
        ImportMarkdown(text, name, width, out, errors, heading_depth);
    else
        ImportManPage(text, name, out, errors, heading_depth);
    return true;
}

}  // namespace tome::writer
