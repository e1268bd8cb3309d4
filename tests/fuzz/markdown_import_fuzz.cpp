// The Markdown import against any document: see CheckImport. Documents that
// import art are left out: their front block passes "@ansi" on, and the art
// file would be read from wherever the input names.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "writer/import/import_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tome::writer;
    const std::string_view document(reinterpret_cast<const char*>(data), size);
    if (document.find("@ansi") != std::string_view::npos) return 0;
    try {
        Imported out;
        Diagnostics errors;
        const bool imported = ImportMarkdown(document, tome::fuzz::kDocumentName, 0, out, errors);
        // The front block's lines are the author's own, passed on as they stand.
        const bool front_block = !document.empty() && document[0] == '@';
        tome::fuzz::CheckImport(document, imported, out, errors, front_block);
    } catch (...) {
        tome::fuzz::Fail("an exception escaped the import or the binding");
    }
    return 0;
}
