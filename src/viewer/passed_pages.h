// A long walk through the image (a search, an output of many lines, the
// check of the line order) reads every page of what it passes; of a large
// image that is megabytes the screen may never show again. The walk says
// where it stands, and the pages it has passed are given back to the system
// a short stretch at a time.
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

    // Given back in stretches of this many bytes, which bounds what a walk
    // holds behind it. Nothing is kept for the screen: a page given back
    // comes again from the page cache when it is shown.
    static constexpr std::size_t kStretch = 16 * 1024;
    // The system maps the pages around a page it reads with it, as many as
    // the page cache holds of a window this large (64 KB on Linux): a walk
    // holds up to that much ahead of its place whatever it gives back, and
    // a page it reads after a gap in the cache brings back some of those
    // behind it.
    static constexpr std::size_t kAround = 64 * 1024;

  private:
    PageRelease release_;
    const std::uint8_t* begin_ = nullptr;
    const std::uint8_t* end_ = nullptr;
    const std::uint8_t* mark_ = nullptr;  // where what was given back ends
};

}  // namespace tome::viewer
