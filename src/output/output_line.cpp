#include "output/output_line.h"

#include <algorithm>

#include "text/cp437.h"
#include "text/unicode.h"
#include "text/utf8.h"

namespace tome::output {

OutputKind OutputLine(const viewer::LineDecoder& decoder, int n, BlockGlyphs glyphs,
                      std::string& text) {
    text.clear();
    const viewer::ManuscriptImage& image = decoder.image();
    if (n < 1 || n > image.lineCount()) {
        text = decoder.marginText;
        return OutputKind::kText;
    }
    viewer::LineWalk walk(image, n);
    if (walk.Prefix() == viewer::LinePrefix::kScreenOnly) return OutputKind::kScreenOnly;
    // A block line stands at the screen's left edge, whatever margin it
    // drew for itself: it is written as it shows.
    if (!walk.IsBlock()) text = decoder.marginText;
    if (walk.IsBlock() && glyphs == BlockGlyphs::kKept)
        AppendBlockGlyphs(walk, text);
    else
        viewer::AppendLineText(walk, true, text);
    // A Unicode manual's line text is UTF-8: cut by columns, never inside a
    // character.
    if (image.IsUnicode())
        text.resize(text::CutToColumns(text, viewer::kMaxLineText));
    else if (text.size() > viewer::kMaxLineText)
        text.resize(viewer::kMaxLineText);
    return walk.IsBlock() ? OutputKind::kBlock : OutputKind::kText;
}

namespace {

// A Unicode manual's block line in UTF-8, at most 255 columns: each glyph
// as the character it shows, each cluster as itself.
void AppendBlockCharacters(viewer::LineWalk& walk, std::string& text) {
    std::string glyph;
    for (int columns = 0; !walk.AtEnd();) {
        const viewer::BlockRun run = walk.Next().run;
        glyph.clear();
        if (run.cluster.empty())
            text::AppendUtf8(glyph, text::Cp437ToUnicode(run.ch));
        else
            glyph = run.cluster;
        for (int k = 0; k < run.count; ++k, columns += run.width) {
            if (columns + run.width > viewer::kMaxLineText) return;
            text += glyph;
        }
    }
}

}  // namespace

void AppendBlockGlyphs(viewer::LineWalk& walk, std::string& text) {
    if (walk.IsUnicode()) return AppendBlockCharacters(walk, text);
    constexpr auto kMax = static_cast<std::size_t>(viewer::kMaxLineText);
    while (!walk.AtEnd() && text.size() < kMax) {
        const viewer::BlockRun run = walk.Next().run;
        text.append(std::min<std::size_t>(run.count, kMax - text.size()),
                    static_cast<char>(run.ch));
    }
}

}  // namespace tome::output
