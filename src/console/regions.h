// Saved screen regions, single cells, the cursor and pop-up windows.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/video.h"

namespace tome::console {

struct SavedRegion {
    std::vector<std::uint8_t> cells;  // (character, attribute) pairs, row by row
    struct PlacedGlyph {
        int col, row;
        std::string cluster;
    };
    std::vector<PlacedGlyph> glyphs;  // the clusters the cells showed, tails left out
    struct PlacedLink {
        int col, row, count;
        std::string address;
    };
    std::vector<PlacedLink> links;  // the runs of cells that led to a web address
    std::uint8_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::uint8_t cursorCol = 0, cursorRow = 0;
    std::uint8_t cursorStart = 0, cursorEnd = 0;
};

struct CursorInfo {
    int col = 1, row = 1;
    std::uint8_t startLine = 0, endLine = 0;
};

constexpr int kRegionSlots = 10;

class Regions {
  public:
    explicit Regions(Video& video) : video_(video) {}

    void RegionsInit();
    void SaveBlock(int x1, int y1, int x2, int y2, std::uint8_t* buffer);
    void RestoreBlock(int x1, int y1, int x2, int y2, const std::uint8_t* buffer);
    void ReadCell(int col, int row, std::uint8_t& attr, std::uint8_t& ch);
    std::uint8_t ReadCharAt(int col, int row);

    // The console's output position (window-relative).
    void MoveTo(int col, int row);
    int CursorCol();
    int CursorRow();

    CursorInfo GetCursor();
    void PlaceCursor(int col, int row);
    void SetCursorShape(std::uint8_t start_line, std::uint8_t end_line);
    void ShowCursor();
    void HideCursor();

    void OpenWindow(int x1, int y1, int x2, int y2, int fore, int back, int style);
    void CloseWindow();
    // Forgets the innermost window without putting back what it covered,
    // when the screen under it has been drawn anew.
    void DropWindow();

    // Slot i holds the window opened at depth i + 1. Windows nested deeper
    // than the slots are drawn but not saved: closing them restores nothing.
    std::array<std::unique_ptr<SavedRegion>, kRegionSlots> RegionStack;
    int RegionDepth = 0;
    std::uint8_t ShadowFore = 3, ShadowBack = 0;
    std::uint8_t NormalCursorStart = 6;

    Video& video() { return video_; }

  private:
    void DrawShadow(int x1, int y1, int x2, int y2);
    void SaveGlyphs(SavedRegion& region);
    void RestoreGlyphs(const SavedRegion& region);
    void SaveLinks(SavedRegion& region);
    void RestoreLinks(const SavedRegion& region);

    Video& video_;
};

}  // namespace tome::console
