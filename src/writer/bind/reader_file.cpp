/*
 * Finds the embedded manuscript block in a reader executable. MarkerEnds finds each marker head
 * with a Boyer–Moore–Horspool searcher, compares the tail behind it byte by byte, and records the
 * offset just past each whole marker. FindImage accepts exactly one such marker, and only if at
 * least kImageSize bytes follow it.
 */
#include "writer/bind/reader_file.h"

#include <algorithm>
#include <functional>

#include "viewer/embedded_image.h"
#include "viewer/image.h"

namespace tome::writer {

std::vector<std::size_t> MarkerEnds(std::span<const std::uint8_t> bytes) {
    using viewer::kMarkerHead;
    using viewer::kMarkerHeadSize;
    using viewer::kMarkerTail;
    const std::boyer_moore_horspool_searcher head(kMarkerHead, kMarkerHead + kMarkerHeadSize);
    const std::size_t tail_size = viewer::kMarkerSize - kMarkerHeadSize;
    std::vector<std::size_t> ends;
    for (auto it = std::search(bytes.begin(), bytes.end(), head); it != bytes.end();
         it = std::search(it + 1, bytes.end(), head)) {
        const auto tail = it + static_cast<std::ptrdiff_t>(kMarkerHeadSize);
        // A head too close to the end to hold the full tail is skipped, so a marker cut off by the
        // end of the file is not counted.
        if (static_cast<std::size_t>(bytes.end() - tail) >= tail_size &&
            std::equal(kMarkerTail, kMarkerTail + tail_size, tail,
                       [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; }))
            ends.push_back(static_cast<std::size_t>(tail - bytes.begin()) + tail_size);
    }
    return ends;
}

bool FindImage(const std::vector<std::uint8_t>& exe, std::size_t& at, std::string& error) {
    const std::vector<std::size_t> ends = MarkerEnds(exe);
    const std::size_t found = ends.size();
    if (found > 0) at = ends.back();
    if (found == 0) {
        error = "no manuscript block: this is not a tome reader";
        return false;
    }
    // Two whole markers make the block ambiguous, so binding stops rather than guess which one to
    // use.
    if (found > 1) {
        error = "the manuscript block's marker occurs " + std::to_string(found) +
                " times; the block cannot be told apart";
        return false;
    }
    // at never exceeds exe.size(), so this subtraction cannot wrap.
    if (exe.size() - at < viewer::kImageSize) {
        error = "the manuscript block is cut short";
        return false;
    }
    return true;
}

}  // namespace tome::writer
