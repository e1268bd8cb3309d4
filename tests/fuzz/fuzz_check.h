// What every fuzz target shares: a finding ends the run with a message, the
// lines of an image that the reader would accept are all decoded, and an
// imported document is bound as tome-bind binds it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "writer/import/import_writer.h"

namespace tome::fuzz {

// Reports a broken invariant and aborts, so that libFuzzer keeps the input.
[[noreturn]] void Fail(const char* what);

// Decodes every line of a sound image as the reader does (plain and with the
// highlight codes, its width), checking that no line is wider than the
// format allows.
void DecodeEveryLine(std::uint8_t* image, std::size_t size);

// Decodes every line of an image that passed only the start-up check (the
// large form's frame), as the reader would: no read may leave the image,
// whatever the lines hold.
void DecodeEveryLineOfAFrame(std::uint8_t* image, std::size_t size);

// The name the import targets give their document.
inline constexpr const char* kDocumentName = "fuzz.doc";

// Checks what an import of `document` made and binds its source as tome-bind
// does: the import's answer agrees with its errors, every source line has its
// place in the document, a refusal comes with messages that point into the
// document, and an image that binds is one the reader accepts. Unless
// `lines_may_be_wide`, an import without errors or warnings makes no line
// wider than the reader shows.
void CheckImport(std::string_view document, bool imported, const writer::Imported& out,
                 const writer::Diagnostics& import_errors, bool lines_may_be_wide);

}  // namespace tome::fuzz
