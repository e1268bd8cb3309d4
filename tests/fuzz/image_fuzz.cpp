// The image check against damaged images: a sound image with the input's
// patches laid over it, anywhere in the header or the stream. Whatever the
// check accepts, every line of it decodes within the format's limits.
//
// The input is a series of patches: two bytes of offset (doubled and taken
// modulo the image size, so that all of it is in reach), a length byte, then
// that many bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_check.h"
#include "support/coded_bytes.h"
#include "support/image_builder.h"
#include "viewer/image.h"

namespace {

using tome::testing::Coded;

std::vector<std::uint8_t> SoundImage() {
    tome::testing::ImageBuilder b;
    b.Title("Fuzzed").TitlePage("A page").Info("An info line").Margin(2);
    b.Line("Intro").Section("One").Line(Coded("{6}Bold{5} text\twith a tab{16}it{17}"));
    b.Line(Coded("{27}{31}A{10}")).Line(Coded("{1}{196}{196}{127}")).Line(Coded("a{126}b"));
    b.Section("Two").Line("").Line(Coded("{0}{0}{0}3{2}")).Line(Coded("{128}{200}{254}x"));
    b.Section("Three").Line(Coded("-C-screen only")).Line("[X -P :prog]caption");
    std::vector<std::uint8_t> image = b.Build();
    if (!tome::viewer::CheckImage(image.data(), image.size()).empty())
        tome::fuzz::Fail("the base image is damaged");
    return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<std::uint8_t> sound = SoundImage();
    std::vector<std::uint8_t> image = sound;
    std::size_t at = 0;
    while (at + 3 <= size) {
        const std::size_t offset = 2u * (data[at] | data[at + 1] << 8) % image.size();
        std::size_t length = data[at + 2];
        at += 3;
        length = std::min({length, size - at, image.size() - offset});
        std::memcpy(image.data() + offset, data + at, length);
        at += length;
    }
    if (tome::viewer::CheckImage(image.data(), image.size()).empty()) tome::fuzz::DecodeEveryLine(image.data());
    return 0;
}
