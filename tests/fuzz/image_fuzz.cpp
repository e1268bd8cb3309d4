// The image check against damaged images: a sound image in either form with
// the input's patches laid over it, anywhere in the header, the tables or the
// stream. Whatever the check accepts, every line of it decodes within the
// format's limits; whatever the start-up check of the large form accepts is
// read without leaving the image.
//
// The input's first byte picks the form (odd: large) and how many bytes to
// cut from a large image's end; then come patches: two bytes of offset
// (doubled and taken modulo the image size, so that all of it is in reach), a
// length byte, then that many bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_check.h"
#include "support/coded_bytes.h"
#include "support/image_builder.h"
#include "viewer/image.h"
#include "viewer/image_check.h"

namespace {

using tome::testing::Coded;

std::vector<std::uint8_t> SoundImage(bool large) {
    tome::testing::ImageBuilder b;
    b.Large(large);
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
    static const std::vector<std::uint8_t> standard = SoundImage(false), large = SoundImage(true);
    if (size == 0) return 0;
    const bool is_large = (data[0] & 1) != 0;
    std::vector<std::uint8_t> image = is_large ? large : standard;
    if (is_large) image.resize(image.size() - std::min<std::size_t>(data[0] >> 1, 64));
    std::size_t at = 1;
    while (at + 3 <= size) {
        const std::size_t offset = 2u * (data[at] | data[at + 1] << 8) % image.size();
        std::size_t length = data[at + 2];
        at += 3;
        length = std::min({length, size - at, image.size() - offset});
        std::memcpy(image.data() + offset, data + at, length);
        at += length;
    }
    // An exact copy, so that a read past the end is caught.
    std::vector<std::uint8_t> exact(image);
    if (tome::viewer::CheckImage(exact.data(), exact.size()).empty())
        tome::fuzz::DecodeEveryLine(exact.data(), exact.size());
    else if (tome::viewer::CheckImageFrame(exact.data(), exact.size()).empty())
        tome::fuzz::DecodeEveryLineOfAFrame(exact.data(), exact.size());
    return 0;
}
