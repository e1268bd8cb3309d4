#include "output/output_line.h"

namespace tome::output {

OutputKind OutputLine(const viewer::LineDecoder& decoder, int n, std::string& text) {
    text.clear();
    const viewer::ManuscriptImage& image = decoder.image();
    if (n < 1 || n > image.lineCount()) {
        text = decoder.marginText;
        return OutputKind::kText;
    }
    viewer::LineWalk walk(image, n);
    if (walk.Prefix() == viewer::LinePrefix::kScreenOnly) return OutputKind::kScreenOnly;
    text = decoder.marginText;
    viewer::AppendLineText(walk, true, text);
    if (text.size() > viewer::kMaxLineText) text.resize(viewer::kMaxLineText);
    return walk.IsBlock() ? OutputKind::kBlock : OutputKind::kText;
}

}  // namespace tome::output
