#include "writer/coding/phrase_coder.h"

#include <algorithm>
#include <array>
#include <vector>

#include "viewer/image.h"
#include "viewer/phrase_table.h"

namespace tome::writer {

using viewer::kFirstPhraseCode;
using viewer::kLastPhraseCode;
using viewer::kPhraseCount;
using viewer::Phrase;

namespace {

// A phrase may stand only for plain characters: a byte with a meaning of its
// own in a text line (tab, highlight switch, tilde, ...) would decode
// differently from inside a phrase.
bool IsPlainCharacter(unsigned char c) {
    return c >= ' ' && c < viewer::kPageBreak;
}

bool IsUsablePhrase(std::string_view phrase) {
    return phrase.size() >= 2 && std::all_of(phrase.begin(), phrase.end(), [](char c) {
               return IsPlainCharacter(static_cast<unsigned char>(c));
           });
}

// The usable phrases by their first character, longest first.
using PhraseIndex = std::array<std::vector<int>, 256>;

const PhraseIndex& PhrasesByFirstCharacter() {
    static const PhraseIndex index = [] {
        PhraseIndex by_first;
        for (int k = 0; k < kPhraseCount; ++k) {
            if (IsUsablePhrase(Phrase(k)))
                by_first[static_cast<unsigned char>(Phrase(k)[0])].push_back(k);
        }
        for (auto& list : by_first) {
            std::stable_sort(list.begin(), list.end(),
                             [](int a, int b) { return Phrase(a).size() > Phrase(b).size(); });
        }
        return by_first;
    }();
    return index;
}

bool PhraseMatchesAt(std::string_view text, std::size_t at, std::string_view phrase) {
    return text.size() - at >= phrase.size() && text.compare(at, phrase.size(), phrase) == 0;
}

char PhraseCode(int k) {
    return static_cast<char>(kFirstPhraseCode + k);
}

}  // namespace

std::string OptimalPhraseCoding(std::string_view text) {
    const PhraseIndex& index = PhrasesByFirstCharacter();
    const std::size_t n = text.size();
    // cost[i]: the fewest bytes that code text[i..n); step[i]: the phrase
    // that starts the best coding there, or -1 for the character itself.
    std::vector<int> cost(n + 1, 0);
    std::vector<int> step(n + 1, -1);
    for (std::size_t i = n; i-- > 0;) {
        cost[i] = cost[i + 1] + 1;
        for (int k : index[static_cast<unsigned char>(text[i])]) {
            const std::string_view phrase = Phrase(k);
            if (PhraseMatchesAt(text, i, phrase) && cost[i + phrase.size()] + 1 < cost[i]) {
                cost[i] = cost[i + phrase.size()] + 1;
                step[i] = k;
            }
        }
    }
    std::string coded;
    coded.reserve(cost[0]);
    for (std::size_t i = 0; i < n;) {
        if (step[i] < 0) {
            coded += text[i++];
        } else {
            coded += PhraseCode(step[i]);
            i += Phrase(step[i]).size();
        }
    }
    return coded;
}

std::string GreedyPhraseCoding(std::string_view text) {
    const PhraseIndex& index = PhrasesByFirstCharacter();
    std::string coded;
    for (std::size_t i = 0; i < text.size();) {
        int found = -1;
        for (int k : index[static_cast<unsigned char>(text[i])]) {
            if (PhraseMatchesAt(text, i, Phrase(k))) {
                found = k;
                break;
            }
        }
        if (found < 0) {
            coded += text[i++];
        } else {
            coded += PhraseCode(found);
            i += Phrase(found).size();
        }
    }
    return coded;
}

std::string CodeTextLine(std::string_view text, bool phrase_coding) {
    if (!phrase_coding) return std::string(text);
    const bool needs_raw = (!text.empty() && text[0] == viewer::kRawMarker) ||
                           std::any_of(text.begin(), text.end(), [](char c) {
                               const auto b = static_cast<unsigned char>(c);
                               return b >= kFirstPhraseCode && b <= kLastPhraseCode;
                           });
    if (!needs_raw) return OptimalPhraseCoding(text);
    std::string coded(1, static_cast<char>(viewer::kRawMarker));
    coded += text;
    return coded;
}

}  // namespace tome::writer
