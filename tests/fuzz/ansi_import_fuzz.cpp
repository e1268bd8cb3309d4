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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tome::writer;
    const std::string_view art(reinterpret_cast<const char*>(data), size);
    Manuscript manuscript;
    Diagnostics errors;
    CharacterPlacements placements;
    if (!ImportAnsiArt(art, "fuzz.ans", Place{"fuzz.txt", 1, 1}, manuscript.lines, errors,
                       placements)) {
        if (errors.size() == 0) tome::fuzz::Fail("art refused without a message");
        return 0;
    }
    std::vector<std::uint8_t> image;
    if (!BuildImage(manuscript, image, errors)) {
        if (errors.size() == 0) tome::fuzz::Fail("imported art refused without a message");
        return 0;
    }
    if (!tome::viewer::CheckImage(image.data(), image.size()).empty())
        tome::fuzz::Fail("imported art makes an image the reader refuses");
    tome::fuzz::DecodeEveryLine(image.data(), image.size());
    return 0;
}
