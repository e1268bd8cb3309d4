// The manuscript as plain text for a pipe: it goes out in pieces as it is
// made, never held whole, and stops at the first piece refused.
#include "output/plain_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/image_builder.h"

namespace tome::testing {
namespace {

constexpr int kLines = 30000;  // about 330 kB of text

struct PlainTextTest : ::testing::Test {
    PlainTextTest()
        : bytes(ImageBuilder().Large().Title("Piped").Lines(kLines).Build()),
          image(bytes.data(), bytes.size()),
          decoder(image) {}

    std::vector<std::uint8_t> bytes;
    viewer::ManuscriptImage image;
    viewer::LineDecoder decoder;
};

TEST_F(PlainTextTest, TheTextGoesOutInPiecesAsItIsMade) {
    std::vector<std::string> pieces;
    ASSERT_TRUE(output::WritePlainText(decoder, [&](std::string_view piece) {
        pieces.emplace_back(piece);
        return true;
    }));
    std::string text;
    for (const std::string& piece : pieces) {
        EXPECT_LE(piece.size(), 70000u);
        text += piece;
    }
    EXPECT_GT(pieces.size(), 4u);
    EXPECT_EQ(text.substr(0, 22), "Piped\n\nLine 1\nLine 2\nL");
    EXPECT_EQ(text.substr(text.size() - 11), "Line 30000\n");
}

TEST_F(PlainTextTest, NothingMoreIsMadeAfterARefusedPiece) {
    int calls = 0;
    EXPECT_FALSE(output::WritePlainText(decoder, [&](std::string_view) {
        ++calls;
        return false;
    }));
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace tome::testing
