// The source parser and the image writer against any source: a source that
// binds makes an image the reader accepts, and the dump of that image binds
// to the same image again.
//
// Sources that import art are left out: the art file would be read from
// wherever the input names, and the ANSI import has its own target.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "viewer/image.h"
#include "viewer/image_check.h"
#include "writer/coding/image_writer.h"
#include "writer/source/source_dump.h"
#include "writer/source/source_parser.h"

namespace {

using namespace tome::writer;

bool Bind(std::string_view source, std::vector<std::uint8_t>& image) {
    Manuscript manuscript;
    Diagnostics errors;
    const bool parsed = ParseSource(source, "fuzz.txt", manuscript, errors);
    return BuildImage(manuscript, image, errors) && parsed && errors.size() == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view source(reinterpret_cast<const char*>(data), size);
    if (source.find("@ansi") != std::string_view::npos) return 0;
    std::vector<std::uint8_t> image;
    if (!Bind(source, image)) return 0;
    if (!tome::viewer::CheckImage(image.data(), image.size()).empty())
        tome::fuzz::Fail("a source that binds makes an image the reader refuses");
    tome::fuzz::DecodeEveryLine(image.data(), image.size());
    std::string dumped, error;
    if (!DumpSource(image.data(), image.size(), dumped, error))
        tome::fuzz::Fail("a bound image does not dump");
    std::vector<std::uint8_t> again;
    if (!Bind(dumped, again)) tome::fuzz::Fail("the dump of a bound image does not bind");
    if (again != image) tome::fuzz::Fail("the dump of a bound image binds to another image");
    return 0;
}
