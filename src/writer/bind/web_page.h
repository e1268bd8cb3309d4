// The manual as one web page: the reader's screen drawn by the page's script
// from the same decoded lines, and the whole text readable without it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tome::writer {

// Lines of the manuscript held by one block of the page's text; the script
// decodes a block only when one of its lines comes near the screen.
constexpr int kWebPageBlockLines = 200;

// The page for a manuscript image (a sound one: CheckImage passed). The
// image is taken by value: the titles are trimmed and padded in it, as the
// reader does at start-up.
std::string WebPage(std::vector<std::uint8_t> image);

}  // namespace tome::writer
