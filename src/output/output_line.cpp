#include "output/output_line.h"

namespace tome::output {

namespace {

constexpr std::string_view kScreenOnlyMark = "-C-";

}  // namespace

OutputKind OutputLine(viewer::LineDecoder& decoder, int n, std::string& text) {
    std::string line = decoder.LineText(n, true);
    if (!decoder.LineIsBlock && line.starts_with(kScreenOnlyMark)) {
        text.clear();
        return OutputKind::kScreenOnly;
    }
    text = decoder.marginText;
    text += line;
    if (text.size() > viewer::kMaxLineText) text.resize(viewer::kMaxLineText);
    return decoder.LineIsBlock ? OutputKind::kBlock : OutputKind::kText;
}

}  // namespace tome::output
