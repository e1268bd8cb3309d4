#include "writer/source/anchors.h"

#include "viewer/section_names.h"

namespace tome::writer {

std::string AnchorOf(std::string_view heading) {
    return viewer::AnchorOf(heading);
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
