// The man-page import against any rendered page, overstruck or with SGR
// escapes: see CheckImport. A rendered page keeps its lines as they stand,
// so a line too wide is the binding's to refuse, at its place in the page.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "writer/import/import_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tome::writer;
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    try {
        Imported out;
        Diagnostics errors;
        const bool imported = ImportManPage(page, tome::fuzz::kDocumentName, out, errors);
        tome::fuzz::CheckImport(page, imported, out, errors, true);
    } catch (...) {
        tome::fuzz::Fail("an exception escaped the import or the binding");
    }
    return 0;
}
