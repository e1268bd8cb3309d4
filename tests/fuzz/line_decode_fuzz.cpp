// The line decoders against any coded text: the input's lines (split at the
// line end byte 13) become the stream of an image, the first byte choosing
// the margin, phrase coding and the image's form (standard, large or
// Unicode). Whatever the image check
// accepts decodes within the format's limits.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "support/image_builder.h"
#include "viewer/image.h"
#include "viewer/image_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 8192) return 0;  // within the stream
    tome::testing::ImageBuilder b;
    b.Margin(data[0] & 0x0F).Phrases((data[0] & 0x80) == 0).Large((data[0] & 0x40) != 0);
    b.Unicode((data[0] & 0x20) != 0);
    b.Section("Fuzzed");
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    while (!text.empty() && b.LineCount() < tome::viewer::kMaxLines) {
        const std::size_t end = text.find('\r');
        b.Line(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    std::vector<std::uint8_t> image = b.Build();
    if (tome::viewer::CheckImage(image.data(), image.size()).empty())
        tome::fuzz::DecodeEveryLine(image.data(), image.size());
    else if (tome::viewer::CheckImageFrame(image.data(), image.size()).empty())
        tome::fuzz::DecodeEveryLineOfAFrame(image.data(), image.size());
    return 0;
}
