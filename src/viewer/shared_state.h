// State of the text view's later commands that start-up and the command loop
// read or set. It is kept here so that the commands, which sit above the
// viewer, work on it without the viewer knowing them.
#pragma once

#include <cstdint>
#include <string>

namespace tome::viewer {

// Kept from one search to the next.
struct SearchState {
    std::string SearchText;  // as the user typed it at the last F
    std::string SearchKey;   // the upper-cased text that is matched
    bool SearchGlobal = true;
    std::uint16_t ResumeLine = 0;  // the line after the last hit
    bool RepeatOnEnter = false;    // a plain Enter in the text view repeats the search
    bool RepeatMode = false;       // set only while the loop runs a repeat search
    std::uint8_t HitAttr = 0x30;
};

// The line range of a search scan, also set by the output range question.
struct OutputRange {
    std::uint16_t RangeFirst = 0;
    std::uint16_t RangeLast = 0;
};

}  // namespace tome::viewer
