// Line decoding shared by every reader of the manuscript: the plain text of a
// line, the line-kind flags, block-line runs and the margin text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "viewer/image.h"

namespace tome::viewer {

constexpr int kMaxLineText = 255;
constexpr int kMaxMarginText = 80;

// One run of a block line as read from the stream.
struct BlockRun {
    std::uint8_t attr = 0;  // only in a block line with attributes
    std::uint8_t ch = 0;
    std::uint8_t count = 0;
    bool cut = false;  // the line end came before the run's last byte
};

// Reads one run at stream position p (escapes 0 0 digit count three bytes);
// returns the position after it. Never reads past the line's end byte: a run
// cut short by the line end stops there (the missing bytes read as 0, and
// cut is set); the 13 is not consumed, even where an escape digit is due.
std::size_t ReadBlockRun(const std::uint8_t* stream, std::size_t p, bool with_attr, BlockRun& run);

// The columns a coded line takes on screen, from its first byte up to its end
// byte: the margin for a text line, eight for a tab, a phrase's length for a
// phrase code, a run's count for a block run, nothing for the raw marker, the
// highlight codes and the tilde, one for any other byte.
int LineWidth(const std::uint8_t* line, bool phraseCoding, int leftMargin);

class LineDecoder {
  public:
    explicit LineDecoder(const ManuscriptImage& image) : image_(image) {}

    // The plain characters of line n (1-based), at most 255; empty beyond
    // lineCount (the flags then keep their values). keepCodes keeps the
    // highlight codes 3, 4, 5, 6, 16, 17 in place.
    std::string LineText(int n, bool keepCodes);
    void LineText(int n, bool keepCodes, std::string& out);  // reuses out's storage
    void ClearLineKind() { BlockHasAttrs = LineIsBlock = false; }
    // Sets the flags from a line's first byte.
    void SetLineKind(std::uint8_t first_byte) {
        BlockHasAttrs = first_byte == kBlockWithAttrs;
        LineIsBlock = BlockHasAttrs || first_byte == kBlockPlain;
    }
    void MakeMarginText();  // leftMargin spaces, at most 80

    bool BlockHasAttrs = false;
    bool LineIsBlock = false;
    std::string marginText;

    const ManuscriptImage& image() const { return image_; }

  private:
    const ManuscriptImage& image_;
};

}  // namespace tome::viewer
