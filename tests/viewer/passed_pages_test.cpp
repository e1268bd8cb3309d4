// A long walk through a large image gives back the pages it has passed: all
// but a short stretch behind it, never its place, and nothing of the image
// but the line offsets and the text stream, which the reader never changes.
#include "viewer/passed_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/image_builder.h"
#include "viewer/image.h"
#include "viewer/image_check.h"

namespace tome::testing {
namespace {

using viewer::PassedPages;

// The bytes given back, as offsets from `base`, joined where they touch.
struct GivenBack {
    explicit GivenBack(const std::uint8_t* base) : base(base) {}
    viewer::PageRelease Release() {
        return [this](const std::uint8_t* data, std::size_t size) {
            const std::size_t from = static_cast<std::size_t>(data - base);
            parts.emplace_back(from, from + size);
        };
    }
    // The parts joined, in order.
    std::vector<std::pair<std::size_t, std::size_t>> Joined() const {
        std::vector<std::pair<std::size_t, std::size_t>> sorted = parts, joined;
        std::sort(sorted.begin(), sorted.end());
        for (const auto& part : sorted) {
            if (!joined.empty() && part.first <= joined.back().second)
                joined.back().second = std::max(joined.back().second, part.second);
            else
                joined.push_back(part);
        }
        return joined;
    }
    bool Covers(std::size_t from, std::size_t to) const {
        for (const auto& part : Joined())
            if (part.first <= from && to <= part.second) return true;
        return false;
    }

    const std::uint8_t* base;
    std::vector<std::pair<std::size_t, std::size_t>> parts;
};

TEST(PassedPages, HoldsAtMostAStretchBehindAWalkInEitherDirection) {
    constexpr std::size_t kSize = 1 << 20, kStep = 100;
    constexpr std::size_t kHeld = PassedPages::kStretch + kStep;
    const std::vector<std::uint8_t> bytes(kSize);
    GivenBack given(bytes.data());
    PassedPages walk(given.Release(), bytes.data(), bytes.data() + kSize);

    for (std::size_t at = 0; at < kSize; at += kStep) {
        const std::size_t before = given.parts.size();
        walk.At(bytes.data() + at);
        for (std::size_t k = before; k < given.parts.size(); ++k) {
            EXPECT_LE(given.parts[k].second, at) << "forwards at " << at;
            EXPECT_LT(given.parts[k].first, given.parts[k].second);
        }
        if (at > kHeld) {
            ASSERT_TRUE(given.Covers(0, at - kHeld)) << "forwards at " << at;
        }
    }
    GivenBack back(bytes.data());
    PassedPages walk_back(back.Release(), bytes.data(), bytes.data() + kSize);
    for (std::size_t at = kSize; at >= kStep; at -= kStep) {
        const std::size_t before = back.parts.size();
        walk_back.At(bytes.data() + at);
        for (std::size_t k = before; k < back.parts.size(); ++k)
            EXPECT_GT(back.parts[k].first, at) << "back at " << at;
        if (at + kHeld < kSize) {
            ASSERT_TRUE(back.Covers(at + kHeld, kSize)) << "back at " << at;
        }
    }

    // Outside the bytes: nothing; a turn gives back nothing of its place.
    given.parts.clear();
    walk.At(bytes.data() + kSize + 1);
    EXPECT_TRUE(given.parts.empty());
    walk.At(bytes.data() + kSize / 2);
    for (const auto& [from, to] : given.parts) EXPECT_GT(from, kSize / 2);
}

// A page read after a gap in the page cache comes back with the pages the
// cache holds around it, some behind the walk, given back before: the walk
// gives them back again, so that what it holds stays near its place.
TEST(PassedPages, GivesBackAgainThePagesBroughtBackBehindIt) {
    constexpr std::size_t kSize = 1 << 20, kStep = 100, kAround = PassedPages::kAround;
    constexpr std::size_t kHeld = kAround + PassedPages::kStretch + kStep;
    const std::vector<std::uint8_t> bytes(kSize);
    std::vector<bool> mapped(kSize, false);
    const viewer::PageRelease release = [&](const std::uint8_t* data, std::size_t size) {
        std::fill_n(mapped.begin() + (data - bytes.data()), size, false);
    };
    // Each step maps the whole window around the walk's place; nothing
    // further than kAround from it is mapped again, so the bytes a step
    // leaves a hold's length behind stay as they are.
    auto step = [&](PassedPages& walk, std::size_t at) {
        const std::size_t window = at / kAround * kAround;
        std::fill_n(mapped.begin() + window, std::min(kAround, kSize - window), true);
        walk.At(bytes.data() + at);
    };
    auto mapped_in = [&](std::size_t from, std::size_t to) {
        return std::count(mapped.begin() + from, mapped.begin() + to, true);
    };

    PassedPages forwards(release, bytes.data(), bytes.data() + kSize);
    for (std::size_t at = 0; at < kSize; at += kStep) {
        step(forwards, at);
        if (at >= kHeld + kStep) {
            ASSERT_EQ(mapped_in(at - kHeld - kStep, at - kHeld), 0) << at;
        }
    }
    std::fill(mapped.begin(), mapped.end(), false);
    PassedPages backwards(release, bytes.data(), bytes.data() + kSize);
    for (std::size_t at = kSize - 1; at >= kStep; at -= kStep) {
        step(backwards, at);
        if (at + kHeld + kStep <= kSize) {
            ASSERT_EQ(mapped_in(at + kHeld, at + kHeld + kStep), 0) << at;
        }
    }
}

// A large image of many lines, so that its tables and text span many pages.
std::vector<std::uint8_t> ManyLines(int lines) {
    ImageBuilder b;
    b.Large().Title("Many lines").Section("One");
    for (int n = 1; n <= lines; ++n) b.Line("Line " + std::to_string(n) + " of a long manual");
    return b.Build();
}

TEST(PassedPages, TheImageGivesBackItsOffsetsAndTextOnly) {
    constexpr int kLines = 40000;
    std::vector<std::uint8_t> bytes = ManyLines(kLines);
    viewer::ManuscriptImage image(bytes.data(), bytes.size());
    const std::size_t offsets = static_cast<std::size_t>(image.LineOffsetTable() - bytes.data());
    const std::size_t stream = static_cast<std::size_t>(image.stream() - bytes.data());
    const std::size_t tail = PassedPages::kStretch + 64;

    // The start-up check: the offsets only.
    GivenBack checked(bytes.data());
    ASSERT_EQ(viewer::CheckImageFrame(bytes.data(), bytes.size(), checked.Release()), "");
    EXPECT_TRUE(checked.Covers(offsets, stream - tail));
    for (const auto& [from, to] : checked.parts) {
        EXPECT_GE(from, offsets);
        EXPECT_LE(to, stream);
    }

    // A walk over every line: the offsets and the text.
    GivenBack walked(bytes.data());
    image.SetPageRelease(walked.Release());
    for (viewer::LineNumber n = 1; n <= kLines; ++n) image.WalkedTo(n);
    EXPECT_TRUE(walked.Covers(offsets, stream - tail));
    EXPECT_TRUE(walked.Covers(stream, bytes.size() - tail));
    for (const auto& [from, to] : walked.parts) {
        EXPECT_GE(from, offsets);
        EXPECT_LE(to, bytes.size());
    }
}

}  // namespace
}  // namespace tome::testing
