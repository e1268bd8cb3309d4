// The optimal parse: it spells the line exactly, is never longer than the
// greedy one, and is as short as any parse can be.
#include "writer/coding/phrase_coder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "viewer/image.h"
#include "viewer/phrase_table.h"

namespace tome::writer {
namespace {

using viewer::kFirstPhraseCode;
using viewer::kLastPhraseCode;
using viewer::Phrase;

std::string Expand(const std::string& coded) {
    std::string text;
    for (char c : coded) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= kFirstPhraseCode && b <= kLastPhraseCode)
            text += Phrase(b - kFirstPhraseCode);
        else
            text += c;
    }
    return text;
}

// The fewest codes that spell text[at..], trying every parse.
int BruteForce(const std::string& text, std::size_t at) {
    if (at == text.size()) return 0;
    int best = 1 + BruteForce(text, at + 1);
    for (int k = 0; k < viewer::kPhraseCount; ++k) {
        const std::string_view phrase = Phrase(k);
        if (text.compare(at, phrase.size(), phrase) == 0 &&
            std::all_of(phrase.begin(), phrase.end(), [](char c) { return c >= ' ' && c < '~'; }))
            best = std::min(best, 1 + BruteForce(text, at + phrase.size()));
    }
    return best;
}

// Random text made of phrase pieces, letters and codes, so that phrases
// overlap in many ways.
std::string RandomText(std::mt19937& random, int pieces) {
    static const std::string kLoose = "etaoinshrdlu ,.\t\x06\x05";
    std::string text;
    for (int i = 0; i < pieces; ++i) {
        if (random() % 3 == 0) {
            text += kLoose[random() % kLoose.size()];
        } else {
            const std::string_view phrase =
                Phrase(static_cast<int>(random() % viewer::kPhraseCount));
            text += phrase.substr(random() % phrase.size());
        }
    }
    return text;
}

TEST(PhraseCoder, OptimalSpellsTheTextAndNeverLosesToGreedy) {
    std::mt19937 random(7);
    std::size_t optimal_total = 0, greedy_total = 0;
    for (int i = 0; i < 2000; ++i) {
        const std::string text = RandomText(random, 1 + static_cast<int>(random() % 40));
        const std::string optimal = OptimalPhraseCoding(text);
        const std::string greedy = GreedyPhraseCoding(text);
        ASSERT_EQ(Expand(optimal), text);
        ASSERT_EQ(Expand(greedy), text);
        ASSERT_LE(optimal.size(), greedy.size()) << text;
        optimal_total += optimal.size();
        greedy_total += greedy.size();
    }
    // Over so many overlapping phrases the two must part somewhere.
    EXPECT_LT(optimal_total, greedy_total);
}

TEST(PhraseCoder, OptimalMatchesBruteForceOnShortTexts) {
    std::mt19937 random(11);
    for (int i = 0; i < 1500; ++i) {
        std::string text = RandomText(random, 1 + static_cast<int>(random() % 4));
        if (text.size() > 12) text.resize(12);
        ASSERT_EQ(static_cast<int>(OptimalPhraseCoding(text).size()), BruteForce(text, 0)) << text;
    }
}

TEST(PhraseCoder, PhrasesNeverCoverCodes) {
    // Every byte with a meaning of its own in a text line stays itself.
    const std::string codes = "\x03\x04\x05\x06\x09\x0c\x10\x11~";
    for (char code : codes) {
        for (int k = 0; k < viewer::kPhraseCount; ++k) {
            std::string text(Phrase(k));
            text.insert(1, 1, code);
            const std::string coded = OptimalPhraseCoding(text);
            ASSERT_NE(coded.find(code), std::string::npos) << k;
            ASSERT_EQ(Expand(coded), text);
        }
    }
}

TEST(PhraseCoder, RawOrPhraseCodedOrPlain) {
    EXPECT_EQ(CodeTextLine("\xc9\xcd the", true), "\x01\xc9\xcd the");
    EXPECT_EQ(CodeTextLine("\x01 the", true), "\x01\x01 the");
    EXPECT_EQ(CodeTextLine("\xc9 the", false), "\xc9 the");
    EXPECT_EQ(CodeTextLine("", true), "");
    const std::string prose = "the file of the section";
    EXPECT_LT(CodeTextLine(prose, true).size(), prose.size());
    EXPECT_EQ(Expand(CodeTextLine(prose, true)), prose);
}

}  // namespace
}  // namespace tome::writer
