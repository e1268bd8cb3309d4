#include "writer/source/anchors.h"

#include "text/unicode.h"

namespace tome::writer {

std::string AnchorOf(std::string_view heading) {
    std::string anchor;
    for (char c : text::FoldCase(heading)) {
        const auto b = static_cast<unsigned char>(c);
        if (b == ' ')
            anchor += '-';
        else if (b >= 0x80 || c == '-' || c == '_' || (c >= '0' && c <= '9') ||
                 (c >= 'a' && c <= 'z'))
            anchor += c;
    }
    return anchor;
}

std::string AnchorNames::Add(std::string_view heading) {
    const std::string anchor = AnchorOf(heading);
    std::string name = anchor;
    // A name made unique may itself be a later heading's anchor; it is
    // skipped as a web page skips it.
    while (uses_.contains(name)) name = anchor + "-" + std::to_string(uses_[anchor]++);
    uses_.emplace(name, 1);
    return name;
}

}  // namespace tome::writer
