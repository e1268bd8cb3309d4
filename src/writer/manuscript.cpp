#include "writer/manuscript.h"

#include <algorithm>

namespace tome::writer {

void Diagnostics::push_back(Diagnostic diagnostic) {
    ++count_;
    const auto at =
        std::upper_bound(kept_.begin(), kept_.end(), diagnostic.place.line,
                         [](int line, const Diagnostic& kept) { return line < kept.place.line; });
    if (at == kept_.end() && kept_.size() == kKept) return;
    kept_.insert(at, std::move(diagnostic));
    if (kept_.size() > kKept) kept_.pop_back();
}

std::string FormatDiagnostic(const Diagnostic& diagnostic) {
    std::string text = diagnostic.place.file;
    if (diagnostic.place.line > 0) text += ':' + std::to_string(diagnostic.place.line);
    if (diagnostic.place.line > 0 && diagnostic.place.column > 0)
        text += ':' + std::to_string(diagnostic.place.column);
    return text + ": " + diagnostic.message;
}

}  // namespace tome::writer
