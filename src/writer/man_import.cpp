/*
 * A manual-page import that accepts its arguments and always returns false.
 */
#include "writer/import_writer.h"

namespace tome::writer {

bool ImportManPage(std::string_view, const std::string&, Imported&, std::vector<Diagnostic>&) {
    return false;
}

}  // namespace tome::writer
