#include "fuzz_check.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "viewer/image.h"
#include "viewer/line_decode.h"

namespace tome::fuzz {

void Fail(const char* what) {
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}

void DecodeEveryLine(std::uint8_t* bytes) {
    viewer::ManuscriptImage image(bytes);
    viewer::LineDecoder decoder(image);
    decoder.MakeMarginText();
    std::string text;
    for (int n = 1; n <= image.lineCount() + 1; ++n) {
        decoder.LineText(n, false, text);
        if (text.size() > viewer::kMaxLineText) Fail("a line's text is longer than 255");
        decoder.LineText(n, true, text);
        if (n > image.lineCount()) break;
        const std::uint8_t* line = image.stream() + image.lineOffsets(n);
        if (viewer::LineWidth(line, image.phraseCoding() != 0, image.leftMargin()) >
            viewer::kMaxLineWidth)
            Fail("a line of an accepted image is wider than 255 columns");
    }
}

}  // namespace tome::fuzz
