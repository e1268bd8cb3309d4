#include "writer/coding/block_coder.h"

#include "text/cp437.h"
#include "text/unicode.h"
#include "text/utf8.h"
#include "viewer/image.h"
#include "writer/manuscript.h"

namespace tome::writer {

namespace {

// A run byte goes in as an escape (0, 0, digit) when it is 13, which would
// end the line, or a 0 whose next byte starts with 0, which would be read as
// an escape; every other byte goes in as it is.
void AppendRunBytes(std::string& coded, const std::vector<std::uint8_t>& values) {
    for (std::size_t j = 0; j < values.size(); ++j) {
        const std::uint8_t v = values[j];
        const bool next_starts_with_zero =
            j + 1 < values.size() && (values[j + 1] == 0 || values[j + 1] == viewer::kLineEnd);
        if (v == viewer::kLineEnd) {
            coded.append({'\0', '\0', '3'});
        } else if (v == 0 && next_starts_with_zero) {
            coded.append({'\0', '\0', '0'});
        } else {
            coded += static_cast<char>(v);
        }
    }
}

// Adds count copies of a cell, joined to the last run where it shows the
// same: the same attribute, character byte and cluster.
void AppendCell(std::vector<viewer::BlockRun>& runs, const viewer::BlockRun& cell, int count) {
    while (count > 0) {
        if (runs.empty() || runs.back().attr != cell.attr || runs.back().ch != cell.ch ||
            runs.back().cluster != cell.cluster || runs.back().count == 255) {
            runs.push_back(cell);
            runs.back().count = 0;
        }
        const int room = 255 - runs.back().count;
        const int take = count < room ? count : room;
        runs.back().count = static_cast<std::uint8_t>(runs.back().count + take);
        count -= take;
    }
}

// The one character a cluster is, or none (-1).
char32_t LoneCharacter(std::string_view cluster) {
    const text::Utf8Char c = text::DecodeUtf8Char(cluster);
    return c.status == text::Utf8Char::kGood && c.length == cluster.size()
               ? c.ch
               : static_cast<char32_t>(-1);
}

}  // namespace

void AppendCells(std::vector<viewer::BlockRun>& runs, std::uint8_t attr, std::uint8_t ch,
                 int count) {
    AppendCell(runs, {attr, ch, 0, false, 1, {}}, count);
}

void AppendClusterCells(std::vector<viewer::BlockRun>& runs, std::uint8_t attr,
                        std::string_view cluster, int count) {
    if (cluster.empty()) return;
    const char32_t lone = LoneCharacter(cluster);
    const int code = lone == static_cast<char32_t>(-1) ? -1 : text::UnicodeToCp437(lone);
    if (code > 0 && code != viewer::unicode::kClusterRun)
        return AppendCells(runs, attr, static_cast<std::uint8_t>(code), count);
    std::string held(cluster);
    if (text::ClusterWidth(cluster) <= 0) held.insert(held.begin(), ' ');
    cluster = held;
    // The length byte counts at most 255 bytes: a longer cluster keeps the
    // characters that fit.
    std::size_t fits = 0;
    while (fits < cluster.size()) {
        const std::size_t next = fits + text::DecodeUtf8CharLeniently(cluster.substr(fits)).length;
        if (next > kMaxClusterBytes) break;
        fits = next;
    }
    const std::string_view kept = KeepCluster(cluster.substr(0, fits));
    const auto width = static_cast<std::uint8_t>(text::ClusterWidth(kept) == 2 ? 2 : 1);
    AppendCell(runs, {attr, viewer::unicode::kClusterRun, 0, false, width, kept}, count);
}

std::string CodeBlockLine(const std::vector<viewer::BlockRun>& runs, bool with_attrs,
                          bool unicode) {
    // The cluster that a run of the code page 437 byte 255 (a no-break
    // space) takes in the Unicode form, where that byte marks a cluster.
    constexpr std::string_view kNoBreakSpace = "\xC2\xA0";
    std::vector<std::uint8_t> values;
    values.reserve(runs.size() * 3);
    for (const viewer::BlockRun& run : runs) {
        if (with_attrs) values.push_back(run.attr);
        values.push_back(run.ch);
        if (unicode && run.ch == viewer::unicode::kClusterRun) {
            // A cluster's bytes are never 0 or 13, so they go in as they are.
            const std::string_view cluster = run.cluster.empty() ? kNoBreakSpace : run.cluster;
            values.push_back(static_cast<std::uint8_t>(cluster.size()));
            values.insert(values.end(), cluster.begin(), cluster.end());
        }
        values.push_back(run.count);
    }
    std::string coded(
        1, static_cast<char>(with_attrs ? viewer::kBlockWithAttrs : viewer::kBlockPlain));
    AppendRunBytes(coded, values);
    return coded;
}

}  // namespace tome::writer
