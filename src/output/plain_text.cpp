#include "output/plain_text.h"

#include "output/output_line.h"
#include "text/cp437.h"
#include "text/utf8.h"

namespace tome::output {

namespace {

constexpr std::size_t kPieceSize = 65536;

// A control code stands for the glyph it shows on screen, so that nothing
// written is taken for a control by a terminal. In `utf8` text (a Unicode
// manual's lines and titles) the bytes above 127 are UTF-8 already.
void AppendLine(std::string_view text, bool utf8, std::string& out) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    for (const char c : text) {
        const auto code = static_cast<std::uint8_t>(c);
        if ((code >= ' ' && code < 0x7F) || (utf8 && code >= 0x80))
            out += c;
        else
            text::AppendUtf8(out, text::Cp437ToUnicode(code));
    }
    out += '\n';
}

std::string Trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// Lines first to last, each section that starts among them led by its
// title, after `out`.
bool WriteLines(const viewer::LineDecoder& decoder, viewer::LineNumber first,
                viewer::LineNumber last, std::string& out, const TextSink& sink) {
    const viewer::ManuscriptImage& image = decoder.image();
    std::string margin(image.leftMargin(), ' ');
    const bool unicode = image.IsUnicode();
    int section = 1;
    std::string text;
    for (viewer::LineNumber n = first; n <= last; ++n) {
        while (section <= image.sectionCount() && image.sectionStarts(section) <= n) {
            if (image.sectionStarts(section) == n) {
                if (n > first) out += '\n';
                AppendLine(Trimmed(image.sectionTitles(section)), unicode, out);
            }
            ++section;
        }
        image.WalkedTo(n);
        viewer::LineWalk walk(image, n);
        if (walk.Prefix() == viewer::LinePrefix::kScreenOnly) continue;
        if (walk.IsBlock()) {  // as the screen shows it
            text.clear();
            AppendBlockGlyphs(walk, text);
        } else {
            text = margin;
            viewer::AppendLineText(walk, false, text);
            // Form feeds and page-break marks say where the screen pages.
            std::erase(text, viewer::PageBreakInText(unicode));
            std::erase(text, static_cast<char>(viewer::kFormFeed));
        }
        AppendLine(text, unicode, out);
        if (out.size() >= kPieceSize) {
            if (!sink(out)) return false;
            out.clear();
        }
    }
    return out.empty() || sink(out);
}

}  // namespace

bool WritePlainText(const viewer::LineDecoder& decoder, const TextSink& sink) {
    const viewer::ManuscriptImage& image = decoder.image();
    std::string out;
    out.reserve(2 * kPieceSize);
    AppendLine(Trimmed(image.docTitle()), image.IsUnicode(), out);
    out += '\n';
    return WriteLines(decoder, 1, image.lineCount(), out, sink);
}

bool WriteSectionText(const viewer::LineDecoder& decoder, int i, const TextSink& sink) {
    const viewer::ManuscriptImage& image = decoder.image();
    const viewer::LineNumber last = i < static_cast<int>(image.sectionStartCount())
                                        ? image.sectionStarts(i + 1) - 1
                                        : image.lineCount();
    std::string out;
    out.reserve(2 * kPieceSize);
    return WriteLines(decoder, image.sectionStarts(i), last, out, sink);
}

}  // namespace tome::output
