#include "writer/manuscript.h"

namespace tome::writer {

std::string FormatDiagnostic(const Diagnostic& diagnostic) {
    std::string text = diagnostic.place.file;
    if (diagnostic.place.line > 0) text += ':' + std::to_string(diagnostic.place.line);
    if (diagnostic.place.line > 0 && diagnostic.place.column > 0)
        text += ':' + std::to_string(diagnostic.place.column);
    return text + ": " + diagnostic.message;
}

}  // namespace tome::writer
