#include "output/output_line.h"

#include <algorithm>

#include "text/unicode.h"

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
    const bool raw_glyphs = walk.IsBlock() && glyphs == BlockGlyphs::kKept;
    if (image.IsUnicode() && !raw_glyphs)
        text.resize(text::CutToColumns(text, viewer::kMaxLineText));
    else if (text.size() > viewer::kMaxLineText)
        text.resize(viewer::kMaxLineText);
    return walk.IsBlock() ? OutputKind::kBlock : OutputKind::kText;
}

void AppendBlockGlyphs(viewer::LineWalk& walk, std::string& text) {
    constexpr auto kMax = static_cast<std::size_t>(viewer::kMaxLineText);
    while (!walk.AtEnd() && text.size() < kMax) {
        const viewer::BlockRun run = walk.Next().run;
        text.append(std::min<std::size_t>(run.count, kMax - text.size()),
                    static_cast<char>(run.ch));
    }
}

}  // namespace tome::output
