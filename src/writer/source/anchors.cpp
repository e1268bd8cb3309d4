/*
 * Forwards to the reader's own anchor rule, so that the writer and the reader name sections alike.
 */
#include "writer/source/anchors.h"

namespace tome::writer {

std::string AnchorOf(std::string_view heading) {
    return viewer::AnchorOf(heading);
}

}  // namespace tome::writer
