/*
 * Matches text without regard to case, for Unicode manuals. AppendSearchFold lowers ASCII letters,
 * folds other well-formed characters through text::FoldCase (possibly into several), and copies
 * malformed bytes unchanged. FoldedMatcher folds its key once and each line whole, finds the key
 * among the folded bytes and maps each hit back to the line's grapheme clusters. It drops any hit
 * with an edge inside one cluster's fold. A hit gives its first cluster, counted from 1, and its
 * cluster count; position 0 means none.
 */
#include "search/folded_match.h"

#include "text/unicode.h"
#include "text/utf8.h"

namespace tome::search {

namespace {

constexpr char32_t kCapitalIWithDot = 0x130;

}  // namespace

void AppendSearchFold(std::string_view text, std::string& out) {
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            out += static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte);
            ++at;
            continue;
        }
        const text::Utf8Char next = text::DecodeUtf8Char(text.substr(at));
        if (next.status != text::Utf8Char::kGood) {
            out.append(text.substr(at, next.length));
        } else if (next.ch == kCapitalIWithDot) {
            out += 'i';
        } else {
            const text::FoldedCase folded = text::FoldCase(next.ch);
            for (int i = 0; i < folded.count; ++i) text::AppendUtf8(out, folded.chars[i]);
        }
        at += next.length;
    }
}

void FoldedMatcher::SetKey(std::string_view key) {
    key_.clear();
    AppendSearchFold(key, key_);
}

// The whole line is folded and searched at once; only a candidate is
// walked by clusters, to see that it covers whole characters.
FoldedHit FoldedMatcher::Find(std::string_view line) {
    // An empty key would match everywhere, so it finds nothing instead.
    if (key_.empty()) return {};
    folded_.clear();
    AppendSearchFold(line, folded_);
    std::size_t from = 0;
    return Next(line, from);
}

void FoldedMatcher::FindAll(std::string_view line, std::vector<FoldedHit>& hits) {
    hits.clear();
    if (key_.empty()) return;
    folded_.clear();
    AppendSearchFold(line, folded_);
    for (std::size_t from = 0;;) {
        const FoldedHit hit = Next(line, from);
        if (hit.position == 0) return;
        hits.push_back(hit);
    }
}

FoldedHit FoldedMatcher::Next(std::string_view line, std::size_t& from) {
    for (std::size_t at = folded_.find(key_, from); at != std::string::npos;
         at = folded_.find(key_, at + 1)) {
        const FoldedHit hit = WholeCharacters(line, at, at + key_.size());
        if (hit.position != 0) {
            // The search goes on past the whole hit, so FindAll gives no overlapping hits. A
            // rejected candidate is retried one byte further on.
            from = at + key_.size();
            return hit;
        }
    }
    from = std::string::npos;
    return {};
}

// The clusters of the line whose folded forms span folded bytes start to
// end exactly; none when either edge falls inside a cluster's fold.
FoldedHit FoldedMatcher::WholeCharacters(std::string_view line, std::size_t start,
                                         std::size_t end) {
    std::size_t folded = 0;
    int cluster = 0, first = 0;
    for (std::size_t at = 0; at < line.size() && folded < end;) {
        // With line abc and key bc, start is 1 and end is 3. The second cluster opens at folded
        // byte 1, and the loop ends with folded at 3 and cluster at 3, giving position 2 and
        // length 2.
        if (folded == start) first = cluster + 1;
        const std::size_t next = text::NextGraphemeBoundary(line, at);
        cluster_.clear();
        AppendSearchFold(line.substr(at, next - at), cluster_);
        folded += cluster_.size();
        ++cluster;
        at = next;
        if (first == 0 && folded > start) return {};
    }
    if (first == 0 || folded != end) return {};
    return {first, cluster - first + 1};
}

}  // namespace tome::search
