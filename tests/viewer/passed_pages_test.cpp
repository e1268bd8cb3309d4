// A long walk through a large image gives back the pages it has passed: the
// stretches it gives back cover what lies behind it, never its place and the
// bytes just behind, and nothing of the image but the line offsets and the
// text stream, which the reader never changes.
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

TEST(PassedPages, GivesBackWhatAWalkPassedInEitherDirection) {
    constexpr std::size_t kSize = 1 << 20, kStep = 100;
    const std::vector<std::uint8_t> bytes(kSize);
    GivenBack given(bytes.data());
    PassedPages walk(given.Release(), bytes.data(), bytes.data() + kSize);
    const std::size_t near = PassedPages::kKept;

    for (std::size_t at = 0; at < kSize; at += kStep) {
        given.parts.clear();
        walk.At(bytes.data() + at);
        for (const auto& [from, to] : given.parts) {
            EXPECT_LE(to + near, at) << "forwards at " << at;
            EXPECT_LT(from, to);
        }
    }
    given.parts.clear();
    for (std::size_t at = kSize - kStep; at >= kStep; at -= kStep) {
        walk.At(bytes.data() + at);
        for (const auto& [from, to] : given.parts) EXPECT_GE(from, at + near) << "back at " << at;
    }
    // Walked back to the start: what lies behind it was given back.
    EXPECT_TRUE(given.Covers(near + PassedPages::kStretch + kStep, kSize / 2));

    GivenBack forwards(bytes.data());
    PassedPages again(forwards.Release(), bytes.data(), bytes.data() + kSize);
    for (std::size_t at = 0; at < kSize; at += kStep) again.At(bytes.data() + at);
    EXPECT_TRUE(forwards.Covers(0, kSize - near - PassedPages::kStretch - kStep));
    forwards.parts.clear();
    again.At(bytes.data() + kSize + 1);  // outside the bytes: nothing
    again.At(bytes.data() + kSize / 2 - 1);
    for (const auto& [from, to] : forwards.parts) EXPECT_GE(from, kSize / 2 - 1 + near);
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
    const std::size_t tail = PassedPages::kKept + PassedPages::kStretch + 64;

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
