#include "writer/coding/phrase_coder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "viewer/image.h"
#include "viewer/phrase_table.h"
#include "writer/manuscript.h"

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

// The usable phrases by their first two characters, longest first: in most
// places of a line no phrase starts, and where one does only a few share its
// first two characters, so a line is coded without trying the whole table.
class PhraseIndex {
  public:
    PhraseIndex() {
        std::vector<int> usable;
        for (int k = 0; k < kPhraseCount; ++k)
            if (IsUsablePhrase(Phrase(k))) usable.push_back(k);
        std::stable_sort(usable.begin(), usable.end(), [](int a, int b) {
            if (Key(Phrase(a)) != Key(Phrase(b))) return Key(Phrase(a)) < Key(Phrase(b));
            return Phrase(a).size() > Phrase(b).size();
        });
        for (int k : usable) {
            ++start_[Key(Phrase(k)) + 1];
            phrases_.push_back(static_cast<std::uint8_t>(k));
        }
        for (std::size_t key = 1; key < start_.size(); ++key) start_[key] += start_[key - 1];
    }

    // The phrases that may start at text[at], which has a character behind it.
    std::span<const std::uint8_t> At(std::string_view text, std::size_t at) const {
        const std::size_t key = Key(text.substr(at, 2));
        return {phrases_.data() + start_[key], phrases_.data() + start_[key + 1]};
    }

  private:
    static std::size_t Key(std::string_view two) {
        return static_cast<unsigned char>(two[0]) * 256u + static_cast<unsigned char>(two[1]);
    }

    std::array<std::uint16_t, 256 * 256 + 1> start_{};
    std::vector<std::uint8_t> phrases_;
};

const PhraseIndex& Phrases() {
    static const PhraseIndex index;
    return index;
}

// The phrase matches at `at`, where its first two characters already do.
bool RestMatchesAt(std::string_view text, std::size_t at, std::string_view phrase) {
    if (text.size() - at < phrase.size()) return false;
    // Phrases are a few characters long: a loop beats a call to compare.
    for (std::size_t k = 2; k < phrase.size(); ++k)
        if (text[at + k] != phrase[k]) return false;
    return true;
}

// The candidates of a place: none for the last character of a line.
std::span<const std::uint8_t> PhrasesAt(std::string_view text, std::size_t at) {
    if (at + 1 >= text.size()) return {};
    return Phrases().At(text, at);
}

char PhraseCode(int k) {
    return static_cast<char>(kFirstPhraseCode + k);
}

// Whether text[i] is a character beyond ASCII, a byte of UTF-8 in a Unicode
// manuscript's line.
bool InUtf8(std::string_view text, std::size_t i) {
    return static_cast<unsigned char>(text[i]) >= 0x80 && text[i] != SourceLine::kShownTilde;
}

// A Unicode manuscript's character as its line holds it: a tilde shown as
// itself behind the run byte.
void AppendCharacter(char c, std::string& coded) {
    if (c == SourceLine::kShownTilde) {
        coded += static_cast<char>(viewer::unicode::kRunOpen);
        coded += static_cast<char>(viewer::unicode::kShownTilde);
    } else {
        coded += c;
    }
}

// The text as a Unicode image's line holds it: each stretch of UTF-8 opened
// by the run byte.
void AppendRuns(std::string_view text, std::string& coded) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (InUtf8(text, i) && (i == 0 || !InUtf8(text, i - 1)))
            coded += static_cast<char>(viewer::unicode::kRunOpen);
        AppendCharacter(text[i], coded);
    }
}

// In a Unicode manuscript (`runs`) the stretches of UTF-8 are opened by the
// run byte, and no phrase follows one right behind: its code would read as
// part of the run.
void AppendOptimalPhraseCoding(std::string_view text, std::string& coded, bool runs = false) {
    const std::size_t n = text.size();
    // cost[i]: the fewest bytes that code text[i..n); step[i]: the phrase
    // that starts the best coding there, or -1 for the character itself.
    // Kept between lines, so that a manuscript of many lines allocates them
    // once.
    static thread_local std::vector<int> cost, step;
    cost.assign(n + 1, 0);
    step.assign(n + 1, -1);
    for (std::size_t i = n; i-- > 0;) {
        cost[i] = cost[i + 1] + 1;
        if (runs && InUtf8(text, i) && (i == 0 || !InUtf8(text, i - 1))) ++cost[i];
        if (runs && text[i] == SourceLine::kShownTilde) ++cost[i];
        if (runs && i > 0 && InUtf8(text, i - 1)) continue;
        for (int k : PhrasesAt(text, i)) {
            const std::string_view phrase = Phrase(k);
            if (RestMatchesAt(text, i, phrase) && cost[i + phrase.size()] + 1 < cost[i]) {
                cost[i] = cost[i + phrase.size()] + 1;
                step[i] = k;
            }
        }
    }
    coded.reserve(coded.size() + static_cast<std::size_t>(cost[0]));
    for (std::size_t i = 0; i < n;) {
        if (step[i] < 0) {
            if (runs && InUtf8(text, i) && (i == 0 || !InUtf8(text, i - 1)))
                coded += static_cast<char>(viewer::unicode::kRunOpen);
            if (runs)
                AppendCharacter(text[i++], coded);
            else
                coded += text[i++];
        } else {
            coded += PhraseCode(step[i]);
            i += Phrase(step[i]).size();
        }
    }
}

}  // namespace

std::string OptimalPhraseCoding(std::string_view text) {
    std::string coded;
    AppendOptimalPhraseCoding(text, coded);
    return coded;
}

std::string GreedyPhraseCoding(std::string_view text) {
    std::string coded;
    for (std::size_t i = 0; i < text.size();) {
        int found = -1;
        for (int k : PhrasesAt(text, i)) {
            if (RestMatchesAt(text, i, Phrase(k))) {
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

void AppendTextLine(std::string_view text, bool phrase_coding, std::string& coded, bool unicode) {
    if (!phrase_coding) {
        if (unicode)
            AppendRuns(text, coded);
        else
            coded += text;
        return;
    }
    // In UTF-8 the bytes beyond ASCII are runs, not characters of code page
    // 437; only the byte 127 needs the raw line.
    const bool needs_raw =
        (!text.empty() && text[0] == viewer::kRawMarker) ||
        std::any_of(text.begin(), text.end(), [&](char c) {
            const auto b = static_cast<unsigned char>(c);
            return unicode ? b == kFirstPhraseCode : b >= kFirstPhraseCode && b <= kLastPhraseCode;
        });
    if (!needs_raw) {
        AppendOptimalPhraseCoding(text, coded, unicode);
        return;
    }
    coded += static_cast<char>(viewer::kRawMarker);
    if (unicode)
        AppendRuns(text, coded);
    else
        coded += text;
}

std::string CodeTextLine(std::string_view text, bool phrase_coding, bool unicode) {
    std::string coded;
    AppendTextLine(text, phrase_coding, coded, unicode);
    return coded;
}

}  // namespace tome::writer
