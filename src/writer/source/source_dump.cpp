#include "writer/source/source_dump.h"

#include <vector>

#include "text/cp437.h"
#include "text/unicode.h"
#include "text/utf8.h"
#include "viewer/image.h"
#include "viewer/line_characters.h"
#include "viewer/line_decode.h"
#include "writer/source/anchors.h"

namespace tome::writer {

using namespace tome::viewer;

namespace {

constexpr int kShortestRepeat = 4;  // shorter runs read better written out

// Bytes that have no character of their own in the source.
bool NeedsByteCode(std::uint8_t b) {
    return b == 0 || b == 255;
}

std::string ByteCode(std::uint8_t b) {
    static const char kHex[] = "0123456789ABCDEF";
    return std::string("x") + kHex[b >> 4] + kHex[b & 15];
}

// One character as the source writes it outside the codes of a text line.
void AppendCharacter(std::string& out, std::uint8_t b) {
    if (b == '{') {
        out += "{{";
    } else if (NeedsByteCode(b)) {
        out += '{' + ByteCode(b) + '}';
    } else {
        text::AppendUtf8(out, text::Cp437ToUnicode(b));
    }
}

// A title or another value: in a Unicode image UTF-8, written as it is.
void AppendValue(std::string& out, const char* directive, const std::string& bytes, bool unicode) {
    out += directive;
    if (!bytes.empty()) out += ' ';
    for (char c : bytes) {
        if (unicode && c != '{')
            out += c;
        else
            AppendCharacter(out, static_cast<std::uint8_t>(c));
    }
    out += '\n';
}

void AppendTextByte(std::string& out, std::uint8_t b) {
    switch (b) {
        case 6:
            out += "{b}";
            break;
        case 5:
            out += "{/b}";
            break;
        case 16:
            out += "{i}";
            break;
        case 17:
            out += "{/i}";
            break;
        case 3:
            out += "{u}";
            break;
        case 4:
            out += "{/u}";
            break;
        case kPageBreak:
            out += "{page}";
            break;
        case kFormFeed:
            out += "{ff}";
            break;
        case kTab:
            // A tab in the source goes to the next stop; the code keeps the
            // manuscript's tab, always eight blanks.
            out += "{x09}";
            break;
        default:
            AppendCharacter(out, b);
            break;
    }
}

// The links of one line as codes: each opens in front of its first
// character and closes behind its last.
class LinkCodes {
  public:
    LinkCodes(const ManuscriptImage& m, LineNumber n, const std::vector<std::string>& names)
        : m_(m), n_(n), names_(names), next_(m.FirstLinkFrom(n)) {}

    // Called in front of each character of the text, and once behind the last.
    void Before(std::string& out) {
        ++at_;
        if (open_ && at_ == end_) {
            out += "{/link}";
            open_ = false;
        }
        if (next_ > m_.linkCount()) return;
        const LineLink link = m_.link(next_);
        if (link.line != n_ || link.place != at_) return;
        out += "{link " +
               (link.section > 0 ? names_[link.section - 1] : std::string(link.address)) + "}";
        open_ = true;
        end_ = at_ + link.length;
        ++next_;
    }

  private:
    const ManuscriptImage& m_;
    LineNumber n_;
    const std::vector<std::string>& names_;
    LineNumber next_;
    int at_ = 0, end_ = 0;
    bool open_ = false;
};

void AppendTextByte(std::string& out, std::uint8_t b, LinkCodes& links) {
    if (!IsHighlightOn(b) && !IsHighlightOff(b)) links.Before(out);
    // A tab is eight characters of the text; a link never starts inside one.
    if (b == kTab)
        for (int i = 1; i < kTabWidth; ++i) links.Before(out);
    AppendTextByte(out, b);
}

// A byte of a text line of a Unicode image: there the text is UTF-8, so a
// control byte is written by its code.
void AppendUnicodeTextByte(std::string& out, std::uint8_t b) {
    if ((b < ' ' || b == 0x7F) && !IsHighlightOn(b) && !IsHighlightOff(b) && b != kTab &&
        b != kFormFeed)
        out += '{' + ByteCode(b) + '}';
    else
        AppendTextByte(out, b);
}

// Where the grapheme clusters of a Unicode image's text line start, by byte
// of its text as the reader draws it: a link's place counts them.
std::vector<bool> ClusterStarts(LineWalk walk) {
    std::string text;
    while (!walk.AtEnd()) {
        const LineItem item = walk.Next();
        if (item.kind == ItemKind::kPhrase || item.kind == ItemKind::kUnicode)
            text += item.phrase;
        else if (item.byte == kTab)
            text.append(kTabWidth, ' ');
        else if (!IsHighlightOn(item.byte) && !IsHighlightOff(item.byte))
            text += static_cast<char>(item.byte);
    }
    std::vector<bool> starts(text.size(), false);
    for (std::size_t at = 0; at < text.size(); at = CharacterEnd(text, at)) starts[at] = true;
    return starts;
}

void AppendUnicodeTextLine(std::string& body, LineWalk& walk, LinkCodes& links) {
    const std::vector<bool> starts = ClusterStarts(walk);
    std::size_t at = 0;
    auto next = [&](std::size_t bytes) {
        for (std::size_t i = 0; i < bytes; ++i)
            if (starts[at++]) links.Before(body);
    };
    while (!walk.AtEnd()) {
        const LineItem item = walk.Next();
        if (item.kind == ItemKind::kPhrase || item.kind == ItemKind::kUnicode) {
            for (char c : item.phrase) {
                next(1);
                body += c;
            }
            continue;
        }
        if (item.byte == kTab)
            next(kTabWidth);
        else if (!IsHighlightOn(item.byte) && !IsHighlightOff(item.byte))
            next(1);
        AppendUnicodeTextByte(body, item.byte);
    }
}

void AppendTextLine(std::string& out, LineWalk& walk, LinkCodes& links) {
    std::string body;
    if (walk.IsUnicode()) AppendUnicodeTextLine(body, walk, links);
    while (!walk.AtEnd()) {
        const LineItem item = walk.Next();
        if (item.kind == ItemKind::kPhrase) {
            for (char c : item.phrase) AppendTextByte(body, static_cast<std::uint8_t>(c), links);
        } else {
            AppendTextByte(body, item.byte, links);
        }
    }
    links.Before(body);
    if (!body.empty() && body[0] == '@') out += '@';
    out += body;
    out += '\n';
}

void AppendRun(std::string& out, const BlockRun& run) {
    if (run.count < kShortestRepeat) {
        for (int i = 0; i < run.count; ++i) AppendCharacter(out, run.ch);
        return;
    }
    out += '{' + std::to_string(run.count) + '*';
    if (run.ch == '{' || run.ch == '}' || NeedsByteCode(run.ch)) {
        out += ByteCode(run.ch);
    } else {
        text::AppendUtf8(out, text::Cp437ToUnicode(run.ch));
    }
    out += "}";
}

// The characters a cell of a Unicode image's block run shows.
std::string CellText(const BlockRun& run) {
    if (!run.cluster.empty()) return std::string(run.cluster);
    std::string text;
    text::AppendUtf8(text, text::Cp437ToUnicode(run.ch));
    return text;
}

// A run of a Unicode image's block line. The source gathers a block line's
// characters into grapheme clusters, a cell each, so a cell that would join
// the one written before it (`before`, empty after a code) is written as a
// code of its own.
void AppendUnicodeRun(std::string& out, const BlockRun& run, std::string& before) {
    const std::string text = CellText(run);
    const bool byte = run.cluster.empty();
    if (run.count >= kShortestRepeat) {
        const bool coded = byte && (run.ch == '{' || run.ch == '}' || NeedsByteCode(run.ch));
        out += '{' + std::to_string(run.count) + '*' + (coded ? ByteCode(run.ch) : text) + '}';
        before.clear();
        return;
    }
    for (int i = 0; i < run.count; ++i) {
        const bool joins =
            !before.empty() && text::NextGraphemeBoundary(before + text, 0) != before.size();
        if ((byte && NeedsByteCode(run.ch)) || joins) {
            out += byte ? '{' + ByteCode(run.ch) + '}' : "{1*" + text + '}';
            before.clear();
            continue;
        }
        if (text.starts_with('{')) out += '{';
        out += text;
        before = text;
    }
}

void AppendBlockLine(std::string& out, LineWalk& walk) {
    const bool with_attrs = walk.BlockHasAttrs();
    std::string body;
    std::string before;  // the last cell written as its characters
    int attr = -1;
    while (!walk.AtEnd()) {
        const BlockRun run = walk.Next().run;
        if (run.count == 0) continue;
        if (with_attrs && run.attr != attr) {
            attr = run.attr;
            body += '{' + std::to_string(attr & 15) + '/' + std::to_string(attr >> 4) + '}';
            before.clear();
        }
        if (walk.IsUnicode())
            AppendUnicodeRun(body, run, before);
        else
            AppendRun(body, run);
    }
    // A block line with attributes and no runs still needs a colour to say so.
    if (with_attrs && attr < 0) body += "{7/0}";
    out += "@block";
    if (!body.empty()) out += " " + body;
    out += '\n';
}

// Whether the source of line n closes a paragraph of flowing text before it
// by itself: an empty line does.
bool LineEndsFlow(const ManuscriptImage& m, LineNumber n) {
    LineWalk walk(m, n);
    return walk.AtEnd() && !walk.IsBlock() && !walk.IsRaw();
}

const char* PermissionWord(std::uint8_t permission) {
    switch (permission) {
        case kPermitPrint:
            return "print";
        case kPermitFile:
            return "file";
        case kPermitBoth:
            return "both";
        default:
            return "none";
    }
}

void AppendSettings(std::string& out, const ManuscriptImage& m) {
    AppendValue(out, "@title", m.docTitle(), m.IsUnicode());
    for (int i = 1; i <= m.titlePageCount(); ++i)
        AppendValue(out, "@titlepage", m.titlePageLines(i), m.IsUnicode());
    for (int i = 1; i <= m.infoCount(); ++i)
        AppendValue(out, "@info", m.infoLines(i), m.IsUnicode());
    out += "@margin " + std::to_string(m.leftMargin()) + "\n";
    out += "@colours " + std::to_string(m.colourScheme()) + "\n";
    out += "@menu " + std::to_string(m.MenuStyle()) + "\n";
    out += std::string("@output ") + PermissionWord(m.outputPermission()) + "\n";
    out += std::string("@phrases ") + (m.phraseCoding() != 0 ? "on" : "off") + "\n";
}

constexpr const char* kSectionDirectives[] = {"@section", "@subsection", "@subsubsection"};

// The names the parser gives the sections, from their titles as the dump
// writes them; a manuscript without links needs none.
std::vector<std::string> SectionNames(const ManuscriptImage& m) {
    std::vector<std::string> names;
    if (m.linkCount() == 0) return names;
    AnchorNames anchors;
    for (LineNumber i = 1; i <= m.sectionCount(); ++i) {
        std::string title;
        AppendValue(title, "", m.sectionTitles(i), m.IsUnicode());
        // The title as the dump writes it, without the blank and line end
        // around it.
        const std::size_t from = title.starts_with(' ') ? 1 : 0;
        names.push_back(anchors.Add(std::string_view(title).substr(from, title.size() - 1 - from)));
    }
    return names;
}

// Opens the paragraph of flowing text that starts at line n, and closes the
// one before where nothing else would: a line that is empty, a directive or a
// block line ends it without a word.
void AppendFlow(std::string& out, const ManuscriptImage& m, LineNumber n, LineNumber& flow) {
    const bool opens = flow <= m.flowCount() && m.flow(flow).first == n;
    if (flow > 1 && !opens) {
        const FlowParagraph last = m.flow(flow - 1);
        if (last.first + last.lines == n && !LineEndsFlow(m, n)) out += "@flow end\n";
    }
    if (!opens) return;
    const int hang = m.flow(flow).hang;
    out += hang > 0 ? "@flow " + std::to_string(hang) + "\n" : "@flow\n";
    ++flow;
}

}  // namespace

bool DumpSource(const std::uint8_t* image, std::size_t size, std::string& source,
                std::string& error) {
    // The image is only read; the accessors take a writable pointer.
    const ManuscriptImage m(const_cast<std::uint8_t*>(image), size);
    if (m.sectionCount() != m.sectionStartCount()) {
        error = "the image has " + std::to_string(m.sectionCount()) + " section titles but " +
                std::to_string(m.sectionStartCount()) +
                " section starts; a source gives each section both";
        return false;
    }
    source.clear();
    AppendSettings(source, m);
    const std::vector<std::string> names = SectionNames(m);
    LineNumber section = 1, flow = 1;
    for (LineNumber n = 1; n <= m.lineCount(); ++n) {
        if (section <= m.sectionCount() && m.sectionStarts(section) == n) {
            AppendValue(source, kSectionDirectives[m.sectionLevel(section) - 1],
                        m.sectionTitles(section), m.IsUnicode());
            ++section;
        }
        AppendFlow(source, m, n, flow);
        LineWalk walk(m, n);
        LinkCodes links(m, n, names);
        if (walk.IsBlock())
            AppendBlockLine(source, walk);
        else
            AppendTextLine(source, walk, links);
    }
    return true;
}

}  // namespace tome::writer
