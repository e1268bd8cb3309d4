// A long walk through the image (a search, an output of many lines, the
// check of the line order) reads every page of what it passes; of a large
// image that is megabytes the screen may never show again. The walk says
// where it stands, and the pages it has passed are given back to the system
// a stretch at a time, those just around its place kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

namespace tome::viewer {

// Gives the whole pages of `size` bytes at `data` back to the system, where
// the host brings them back as they were when they are read again.
using PageRelease = std::function<void(const std::uint8_t* data, std::size_t size)>;

class PassedPages {
  public:
    // A walk that gives nothing back.
    PassedPages() = default;
    // A walk through the bytes from `begin` up to `end`.
    PassedPages(PageRelease release, const std::uint8_t* begin, const std::uint8_t* end)
        : release_(std::move(release)), begin_(begin), end_(end) {}

    // The walk stands at `at`, forwards or backwards from where it stood.
    void At(const std::uint8_t* at);

    // Given back in stretches of this many bytes, which also bounds what a
    // walk keeps behind it.
    static constexpr std::size_t kStretch = 64 * 1024;
    // The bytes next to the walk's place, on the side it came from, that are
    // kept: the lines a screen around its place shows.
    static constexpr std::size_t kKept = 32 * 1024;

  private:
    PageRelease release_;
    const std::uint8_t* begin_ = nullptr;
    const std::uint8_t* end_ = nullptr;
    const std::uint8_t* mark_ = nullptr;  // where what was given back ends
};

}  // namespace tome::viewer
