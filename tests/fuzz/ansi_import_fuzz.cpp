// The ANSI import against any art file: art that imports makes block lines
// that the image writer binds into an image the reader accepts, or refuses
// with a message.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "viewer/image.h"
#include "viewer/image_check.h"
#include "writer/coding/image_writer.h"
#include "writer/source/ansi_import.h"

namespace {

// The art imported into a manuscript of either form.
void ImportInto(std::string_view art, bool unicode) {
    using namespace tome::writer;
    Manuscript manuscript;
    manuscript.unicode = unicode;
    Diagnostics errors;
    CharacterPlacements placements;
    if (!ImportAnsiArt(art, "fuzz.ans", Place{"fuzz.txt", 1, 1}, manuscript, errors, placements)) {
        if (errors.size() == 0) tome::fuzz::Fail("art refused without a message");
        return;
    }
    std::vector<std::uint8_t> image;
    if (!BuildImage(manuscript, image, errors)) {
        if (errors.size() == 0) tome::fuzz::Fail("imported art refused without a message");
        return;
    }
    if (!tome::viewer::CheckImage(image.data(), image.size()).empty())
        tome::fuzz::Fail("imported art makes an image the reader refuses");
    tome::fuzz::DecodeEveryLine(image.data(), image.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view art(reinterpret_cast<const char*>(data), size);
    ImportInto(art, false);
    ImportInto(art, true);
    return 0;
}
