#include "writer/import/import_writer.h"

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "platform/cp437.h"
#include "writer/files.h"
#include "writer/source/typography.h"

namespace tome::writer {

namespace {

constexpr char32_t kUnknown = '?';
// Far beyond any document that fits a manuscript, so that a wrong file is
// refused before it is read whole.
constexpr std::size_t kMaxDocumentSize = 64 << 20;

// The next character of UTF-8 text; a malformed byte reads as U+FFFD. So
// does a character written with more bytes than it needs, which would
// otherwise slip a line end or a code past the checks on plain characters.
char32_t NextCharacter(std::string_view text, std::size_t& at) {
    static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    const auto lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80) return lead;
    const int length = lead >= 0xF8   ? -1
                       : lead >= 0xF0 ? 3
                       : lead >= 0xE0 ? 2
                       : lead >= 0xC0 ? 1
                                      : -1;
    if (length < 0) return 0xFFFD;
    char32_t ch = lead & (0x3F >> length);
    for (int more = length; more > 0; --more) {
        if (at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80)
            return 0xFFFD;
        ch = (ch << 6) | (static_cast<unsigned char>(text[at++]) & 0x3F);
    }
    return ch < kLeast[length] || ch > 0x10FFFF ? 0xFFFD : ch;
}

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
    if (ch == '\t' || ch == '\n' || platform::UnicodeToCp437(ch) >= 0) {
        cells.push_back({ch, style, line, column});
        return;
    }
    if (const char* folded = FoldedForm(ch)) {
        ++out_.folded;
        for (std::size_t at = 0; folded[at] != '\0';)
            cells.push_back({NextCharacter(folded, at), style, line, column});
        return;
    }
    errors_.push_back({{file_, line, column}, NoCodePageForm(ch)});
    cells.push_back({kUnknown, style, line, column});
}

void ImportWriter::AddText(std::string_view text, std::uint8_t style, int line, int column,
                           Cells& cells) {
    for (std::size_t at = 0; at < text.size(); ++column)
        AddChar(NextCharacter(text, at), style, line, column, cells);
}

void ImportWriter::TextLine(const Cells& cells, int line) {
    std::size_t end = cells.size();
    while (end > 0 && cells[end - 1].ch == ' ') --end;
    std::string text;
    if (end > 0 && cells[0].ch == '@') text += '@';
    std::uint8_t style = kPlain;
    for (std::size_t i = 0; i < end; ++i) {
        if (cells[i].style != style) {
            text += CloseCode(style);
            style = cells[i].style;
            text += OpenCode(style);
        }
        if (cells[i].ch == '{') text += '{';
        platform::AppendUtf8(text, cells[i].ch);
    }
    text += CloseCode(style);
    SourceLine(text, end > 0 ? cells[0].line : line);
}

void ImportWriter::Directive(const std::string& name, const Cells& value, int line) {
    std::string text = "@" + name + " ";
    for (const Cell& cell : value) {
        if (cell.ch == '{') text += '{';
        platform::AppendUtf8(text, cell.ch);
    }
    SourceLine(text, line);
}

void ImportWriter::SourceLine(const std::string& text, int line) {
    out_.source += text;
    out_.source += '\n';
    out_.origins.push_back({file_, line, 0});
}

std::u32string DecodeLeniently(std::string_view text) {
    std::u32string chars;
    for (std::size_t at = 0; at < text.size();) chars += NextCharacter(text, at);
    return chars;
}

std::vector<Cells> WrapCells(const Cells& cells, int width) {
    width = std::max(width, 1);
    std::vector<Cells> lines(1);
    Cells word;
    auto place_word = [&] {
        if (word.empty()) return;
        Cells* line = &lines.back();
        const std::size_t need = line->empty() ? word.size() : line->size() + 1 + word.size();
        if (!line->empty() && need > static_cast<std::size_t>(width)) {
            lines.emplace_back();
            line = &lines.back();
        }
        if (!line->empty()) {
            // The blank between words takes the highlight only inside one.
            Cell blank = word.front();
            blank.ch = ' ';
            if (line->back().style != blank.style) blank.style = kPlain;
            line->push_back(blank);
        }
        for (const Cell& cell : word) {
            if (line->size() == static_cast<std::size_t>(width)) {
                lines.emplace_back();
                line = &lines.back();
            }
            line->push_back(cell);
        }
        word.clear();
    };
    for (const Cell& cell : cells) {
        if (cell.ch == ' ' || cell.ch == '\t') {
            place_word();
        } else if (cell.ch == '\n') {
            place_word();
            lines.emplace_back();
        } else {
            word.push_back(cell);
        }
    }
    place_word();
    return lines;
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
                Diagnostics& errors, std::string& error) {
    std::vector<std::uint8_t> bytes;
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
    } else if (!platform::ReadRegularFile(file, kMaxDocumentSize, bytes, error)) {
        return false;
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const std::string name = file == "-" ? "stdin" : file;
    switch (format) {
        case SourceFormat::kNative:
            out.source.assign(text);
            break;
        case SourceFormat::kMarkdown:
            ImportMarkdown(text, name, width, out, errors);
            break;
        case SourceFormat::kMan:
            ImportManPage(text, name, out, errors);
            break;
    }
    return true;
}

}  // namespace tome::writer
