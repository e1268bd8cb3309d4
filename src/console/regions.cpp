#include "console/regions.h"

#include <string>

namespace tome::console {

namespace {

constexpr int kShadowStyles = 5;  // styles 5 to 9: styles 0 to 4 with a shadow
constexpr std::uint8_t kMonoCursorStart = 12, kMonoCursorEnd = 13;
constexpr std::uint8_t kColourCursorStart = 6, kColourCursorEnd = 7;
constexpr std::uint8_t kHiddenCursorStart = 14, kHiddenCursorEnd = 0;

// Two bytes per cell; a rectangle given with its corners reversed needs none, e.g. (10,5)-(19,7)
// takes 10*3*2 = 60 bytes.
std::size_t BlockBytes(int x1, int y1, int x2, int y2) {
    if (x2 < x1 || y2 < y1) return 0;
    return static_cast<std::size_t>(x2 - x1 + 1) * static_cast<std::size_t>(y2 - y1 + 1) * 2;
}

}  // namespace

// Saves and restores the screen under pop-up windows on a stack of saved regions, and wraps the
// display's cursor calls. OpenWindow counts one level deeper, stores the covered cells, clusters,
// links and cursor in the slot for that depth, then draws the box and its shadow. CloseWindow puts
// these back in that order and pops; DropWindow pops without restoring. Each OpenWindow needs one
// CloseWindow or DropWindow, innermost first. Levels past kRegionSlots are counted but not saved,
// so their close restores nothing.
void Regions::RegionsInit() {
    for (auto& slot : RegionStack) slot.reset();
    RegionDepth = 0;
    ShadowBack = 0;
    ShadowFore = 3;
    NormalCursorStart = video_.IsColourScreen() ? kColourCursorStart : kMonoCursorStart;
}

// Cell by cell, so that on a plain CGA each one is read inside its own
// retrace wait.
void Regions::SaveBlock(int x1, int y1, int x2, int y2, std::uint8_t* buffer) {
    const int w = x2 - x1 + 1;
    for (int y = y1; y <= y2; ++y) {
        // Row-major buffer: each row holds w cells of character byte, then attribute byte.
        std::uint8_t* out = buffer + static_cast<std::size_t>(y - y1) * w * 2;
        for (int i = 0; i < w; ++i)
            video_.ReadCellAt(video_.OffsetOf(x1 + i, y), out[2 * i], out[2 * i + 1]);
    }
}

// Expects the layout and rectangle that SaveBlock used.
void Regions::RestoreBlock(int x1, int y1, int x2, int y2, const std::uint8_t* buffer) {
    const int w = x2 - x1 + 1;
    for (int y = y1; y <= y2; ++y) {
        const std::uint8_t* in = buffer + static_cast<std::size_t>(y - y1) * w * 2;
        for (int i = 0; i < w; ++i)
            video_.WriteCellAt(video_.OffsetOf(x1 + i, y), in[2 * i], in[2 * i + 1]);
    }
}

void Regions::ReadCell(int col, int row, std::uint8_t& attr, std::uint8_t& ch) {
    std::uint8_t cell[2];
    SaveBlock(col, row, col, row, cell);
    ch = cell[0];
    attr = cell[1];
}

std::uint8_t Regions::ReadCharAt(int col, int row) {
    std::uint8_t attr, ch;
    ReadCell(col, row, attr, ch);
    return ch;
}

void Regions::MoveTo(int col, int row) {
    video_.display().GotoXY(col, row);
}

int Regions::CursorCol() {
    return video_.display().WhereX();
}

int Regions::CursorRow() {
    return video_.display().WhereY();
}

CursorInfo Regions::GetCursor() {
    const platform::CursorState cursor = video_.display().ReadCursor();
    // Only the low four bits of each shape line are kept, e.g. 0x2E becomes 14.
    return CursorInfo{cursor.col, cursor.row, static_cast<std::uint8_t>(cursor.start & 0x0F),
                      static_cast<std::uint8_t>(cursor.end & 0x0F)};
}

void Regions::PlaceCursor(int col, int row) {
    video_.display().SetCursorPosition(col, row);
}

void Regions::SetCursorShape(std::uint8_t start_line, std::uint8_t end_line) {
    video_.display().SetCursorShape(start_line, end_line);
}

void Regions::ShowCursor() {
    SetCursorShape(NormalCursorStart, video_.IsColourScreen() ? kColourCursorEnd : kMonoCursorEnd);
}

void Regions::HideCursor() {
    SetCursorShape(kHiddenCursorStart, kHiddenCursorEnd);
}

// Saves what the window covers (with its shadow strip) and the cursor, then
// draws the window. A shadow needs a column left of the window.
void Regions::OpenWindow(int x1, int y1, int x2, int y2, int fore, int back, int style) {
    // Style 7 at x1 = 10 draws a style-2 box with a shadow and widens the saved rectangle to
    // column 9 and one row below y2.
    const bool shadow = style >= kShadowStyles && style < 2 * kShadowStyles && x1 > 1;
    // The depth grows even past kRegionSlots, so closes stay paired with opens.
    ++RegionDepth;
    if (RegionDepth <= kRegionSlots) {
        auto region = std::make_unique<SavedRegion>();
        region->x1 = static_cast<std::uint8_t>(shadow ? x1 - 1 : x1);
        region->y1 = static_cast<std::uint8_t>(y1);
        region->x2 = static_cast<std::uint8_t>(x2);
        region->y2 = static_cast<std::uint8_t>(shadow ? y2 + 1 : y2);
        region->cells.resize(BlockBytes(region->x1, region->y1, region->x2, region->y2));
        SaveBlock(region->x1, region->y1, region->x2, region->y2, region->cells.data());
        // Clusters and links are saved after the bytes, from the same widened rectangle.
        SaveGlyphs(*region);
        SaveLinks(*region);
        const CursorInfo cursor = GetCursor();
        region->cursorCol = static_cast<std::uint8_t>(cursor.col);
        region->cursorRow = static_cast<std::uint8_t>(cursor.row);
        region->cursorStart = cursor.startLine;
        region->cursorEnd = cursor.endLine;
        RegionStack[RegionDepth - 1] = std::move(region);
    }

    video_.DrawBox(x1, y1, x2, y2, fore, back, shadow ? style - kShadowStyles : style);
    if (shadow) DrawShadow(x1, y1, x2, y2);
}

// The clusters under a window go back with its bytes when it closes.
void Regions::SaveGlyphs(SavedRegion& region) {
    const platform::Display& display = video_.display();
    for (int row = region.y1; row <= region.y2; ++row) {
        // A cluster is stored once at its first cell; tail cells are skipped.
        if (!display.RowHasGlyphs(row)) continue;
        for (int col = region.x1; col <= region.x2; ++col) {
            const platform::Glyph* glyph = display.GlyphAt(col, row);
            if (glyph && glyph->kind != platform::GlyphKind::kTail)
                region.glyphs.push_back({col, row, display.CellText(col, row)});
        }
    }
}

void Regions::RestoreGlyphs(const SavedRegion& region) {
    const int width = region.x2 - region.x1 + 1;
    for (const auto& glyph : region.glyphs) {
        // Example: region from (9,4), 12 wide, glyph at (11,6): ((2*12)+2)*2 = 52, so the
        // attribute is byte 53.
        const std::size_t at = (static_cast<std::size_t>(glyph.row - region.y1) * width +
                                static_cast<std::size_t>(glyph.col - region.x1)) *
                               2;
        // Runs after RestoreBlock, so the cluster is written over the plain byte with its saved
        // attribute.
        video_.display().PutCluster(glyph.col, glyph.row, glyph.cluster, region.cells[at + 1]);
    }
}

// The links under a window go back with its bytes too.
void Regions::SaveLinks(SavedRegion& region) {
    const platform::Display& display = video_.display();
    for (int row = region.y1; row <= region.y2; ++row) {
        if (!display.RowHasLinks(row)) continue;
        for (int col = region.x1; col <= region.x2; ++col) {
            const std::string_view address = display.LinkAt(col, row);
            if (address.empty()) continue;
            // Neighbouring cells on one row with the same address become one run, e.g. columns 20,
            // 21 and 22 become col 20, count 3.
            SavedRegion::PlacedLink* last = region.links.empty() ? nullptr : &region.links.back();
            if (last && last->row == row && last->col + last->count == col &&
                last->address == address)
                ++last->count;
            else
                region.links.push_back({col, row, 1, std::string(address)});
        }
    }
}

void Regions::RestoreLinks(const SavedRegion& region) {
    for (const auto& link : region.links)
        video_.PutLink(link.col, link.row, link.count, link.address);
}

// The window's outline moved one column left and one row down takes the
// shadow colours; its characters stay.
void Regions::DrawShadow(int x1, int y1, int x2, int y2) {
    auto shade = [&](int col, int row) {
        video_.PutAttrRun(col, row, Video::MakeAttr(ShadowFore, ShadowBack), 1);
    };
    // With (10,5)-(30,12) this shades column 9 on rows 6 to 13, then row 13 from column 10 to 29.
    for (int y = y1 + 1; y <= y2 + 1; ++y) shade(x1 - 1, y);
    for (int x = x1; x <= x2 - 1; ++x) shade(x, y2 + 1);
}

void Regions::CloseWindow() {
    // Closing with no window open does nothing.
    if (RegionDepth == 0) return;
    if (RegionDepth <= kRegionSlots) {
        std::unique_ptr<SavedRegion> region = std::move(RegionStack[RegionDepth - 1]);
        // Bytes go back first; the clusters then take their attributes from these restored cells.
        RestoreBlock(region->x1, region->y1, region->x2, region->y2, region->cells.data());
        RestoreGlyphs(*region);
        RestoreLinks(*region);
        PlaceCursor(region->cursorCol, region->cursorRow);
        SetCursorShape(region->cursorStart, region->cursorEnd);
    }
    --RegionDepth;
}

void Regions::DropWindow() {
    if (RegionDepth == 0) return;
    // Discards the saved contents and leaves the screen as drawn.
    if (RegionDepth <= kRegionSlots) RegionStack[RegionDepth - 1].reset();
    --RegionDepth;
}

}  // namespace tome::console
