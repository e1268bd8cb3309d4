// Direct screen output: characters and attribute bytes written straight into
// the text video memory, with the retrace wait on a plain CGA.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"

namespace tome::console {

constexpr std::uint16_t kMonoSegment = 0xB000;
constexpr std::uint16_t kColourSegment = 0xB800;

// Frame styles 0 to 4 (0 blank, 1 single lines, 2 double lines); 5 to 9 are
// the same with a shadow (OpenWindow only).
constexpr int kFrameSingle = 1;

class Video {
  public:
    explicit Video(platform::Display& display) : display_(display) {}

    void VideoInit();
    bool IsColourScreen() const { return VideoSegment == kColourSegment; }
    bool IsEgaOrBetter();
    std::uint8_t BiosVideoMode();
    static std::uint8_t MakeAttr(int fore, int back) {
        return static_cast<std::uint8_t>((fore | (back * 16)) & 0xFF);
    }

    void PutText(int col, int row, std::uint8_t attr, std::string_view text);
    void PutChars(int col, int row, std::string_view text);
    void PutAttrRun(int col, int row, std::uint8_t attr, int count);
    // count cells laid out as in video memory, character then attribute.
    void PutCells(int col, int row, const std::uint8_t* cells, std::size_t count);
    // UTF-8 text, cluster by cluster from col, in at most `max_columns`
    // columns and never past the screen's last: a cluster that would cross
    // is left out and the rest of the field is not touched. Returns the
    // columns written.
    int PutUtf8(int col, int row, std::uint8_t attr, std::string_view utf8, int max_columns);
    // One cluster at col, whose width (text::ClusterWidth) the caller has.
    void PutCluster(int col, int row, std::uint8_t attr, std::string_view cluster, int width);
    // PutCluster for each of a row's clusters.
    void PutClusters(int row, const std::vector<platform::ClusterCell>& cells);
    // `count` cells from col, already written, lead to a web address.
    void PutLink(int col, int row, int count, std::string_view address) {
        display_.SetLink(col, row, count, address);
    }
    void WriteText(int col, int row, int fore, int back, std::string_view text);
    void WriteCentred(int left_col, int right_col, int row, int fore, int back,
                      std::string_view text);
    void ClearBlock(int x1, int y1, int x2, int y2, int fore, int back);
    void RecolourBlock(int x1, int y1, int x2, int y2, int fore, int back);
    void FillBlock(int x1, int y1, int x2, int y2, int fore, int back, std::uint8_t ch);
    void DrawFrame(int x1, int y1, int x2, int y2, int fore, int back, int style);
    void DrawBox(int x1, int y1, int x2, int y2, int fore, int back, int style);

    // One cell (two bytes) at a video memory offset, with the retrace wait
    // when AvoidSnow is set. Offsets past the screen read as 0 and drop writes.
    void ReadCellAt(std::size_t offset, std::uint8_t& ch, std::uint8_t& attr);
    void WriteCellAt(std::size_t offset, std::uint8_t ch, std::uint8_t attr);
    // The offset of a cell on a screen whose rows are `row_bytes` long.
    static std::size_t CellOffset(int col, int row, std::size_t row_bytes = platform::kRowBytes) {
        return static_cast<std::size_t>(row - 1) * row_bytes +
               static_cast<std::size_t>(col - 1) * 2;
    }
    std::size_t OffsetOf(int col, int row) const {
        return CellOffset(col, row, display_.RowBytes());
    }

    platform::Display& display() { return display_; }

    std::uint16_t VideoSegment = kColourSegment;
    bool AvoidSnow = false;

  private:
    std::string Repeat(int count, std::uint8_t ch) const;
    std::string_view CutToScreenWidth(std::string_view text) const;
    void WaitForRetrace();
    bool CellOnScreen(std::size_t offset) const;
    std::uint8_t* RunStart(std::size_t offset, std::size_t cells);
    void StoreByte(std::size_t offset, std::uint8_t value);
    // The cells a write of characters covers lose their clusters.
    void ForgetGlyphs(std::size_t offset, std::size_t cells) {
        display_.ForgetGlyphs(offset / 2, cells);
    }
    platform::Display& display_;
};

// count copies of ch: only the low byte of count counts; above 80 gives one.
std::string RepeatChar(int count, std::uint8_t ch);

}  // namespace tome::console
