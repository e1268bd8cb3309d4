/*
 * Keeps the earliest errors of a run, formats error messages, and packs source lines into a
 * compact store. LineStore::push_back encodes each line as a 16-byte record plus bytes appended to
 * one shared string. operator[] decodes a line from those bytes, taking its span as ending where
 * the next record's bytes start. Block runs take three bytes each; a cluster run is followed by a
 * length byte and the cluster. When read back, clusters are interned through KeepCluster, so the
 * views that runs hold stay valid.
 */
#include "writer/manuscript.h"

#include <algorithm>
#include <new>
#include <unordered_set>

#include "text/unicode.h"

namespace tome::writer {

namespace {

// is_transparent lets the cluster set be searched by string_view without building a std::string
// first.
struct ClusterHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view cluster) const {
        return std::hash<std::string_view>{}(cluster);
    }
};

}  // namespace

void Diagnostics::push_back(Diagnostic diagnostic) {
    ++count_;
    const auto at =
        std::upper_bound(kept_.begin(), kept_.end(), diagnostic.place.line,
                         [](int line, const Diagnostic& kept) { return line < kept.place.line; });
    // When the list is full and the new error comes after every kept one, it is dropped; otherwise
    // it is inserted and the latest is evicted, so the list stays at kKept.
    if (at == kept_.end() && kept_.size() == kKept) return;
    kept_.insert(at, std::move(diagnostic));
    if (kept_.size() > kKept) kept_.pop_back();
}

std::string FormatDiagnostic(const Diagnostic& diagnostic) {
    std::string text = diagnostic.place.file;
    if (diagnostic.place.line > 0) text += ':' + std::to_string(diagnostic.place.line);
    // The column is shown only with a line: {"a.txt", 0, 7} gives "a.txt: message".
    if (diagnostic.place.line > 0 && diagnostic.place.column > 0)
        text += ':' + std::to_string(diagnostic.place.column);
    return text + ": " + diagnostic.message;
}

void LineStore::reserve(std::size_t lines, std::size_t bytes) {
    // Only a hint: without the room the store grows as lines come.
    try {
        records_.reserve(lines);
        bytes_.reserve(bytes);
    } catch (const std::bad_alloc&) {
    }
}

void LineStore::push_back(const SourceLine& line) {
    // A linear search gives the file's index, appending the name when it is new.
    std::size_t file = 0;
    while (file < files_.size() && files_[file] != line.place.file) ++file;
    if (file == files_.size()) files_.push_back(line.place.file);
    constexpr std::size_t kMostBytes = std::size_t{1} << 40, kMostFiles = std::size_t{1} << 21;
    // These limits match the 40-bit at and 21-bit file fields of Record.
    if (bytes_.size() >= kMostBytes || file >= kMostFiles) throw std::bad_alloc();
    const Record record{bytes_.size(),
                        file,
                        static_cast<std::uint64_t>(line.kind),
                        line.margin_blanks,
                        line.place.line,
                        line.place.column};
    if (line.kind == LineKind::kText) {
        // A line of 4 GiB is past every width check; what is kept of it
        // still fails them.
        bytes_.append(line.text, 0, std::min<std::size_t>(line.text.size(), UINT32_MAX));
    } else {
        // A run of the cluster byte holds its cluster's length (0: none)
        // and bytes behind it.
        for (const viewer::BlockRun& run : line.runs) {
            // Each run is stored as attr, ch, count, one byte each; operator[] reads them back in
            // that order.
            bytes_.append({static_cast<char>(run.attr), static_cast<char>(run.ch),
                           static_cast<char>(run.count)});
            if (run.ch != viewer::unicode::kClusterRun) continue;
            bytes_ += static_cast<char>(run.cluster.size());
            bytes_ += run.cluster;
        }
    }
    records_.push_back(record);
}

std::size_t LineStore::ByteCount(std::size_t i) const {
    // The last line's bytes run to the end of bytes_.
    return (i + 1 < records_.size() ? records_[i + 1].at : bytes_.size()) - records_[i].at;
}

std::string_view LineStore::text(std::size_t i) const {
    return kind(i) == LineKind::kText
               ? std::string_view(bytes_).substr(records_[i].at, ByteCount(i))
               : std::string_view();
}

Place LineStore::place(std::size_t i) const {
    const Record& r = records_[i];
    return {files_[r.file], r.line, r.column};
}

SourceLine LineStore::operator[](std::size_t i) const {
    SourceLine line;
    line.kind = kind(i);
    line.margin_blanks = records_[i].margin_blanks;
    line.place = place(i);
    if (line.kind == LineKind::kText) {
        line.text = text(i);
        return line;
    }
    const auto* run = reinterpret_cast<const std::uint8_t*>(bytes_.data() + records_[i].at);
    const std::uint8_t* const end = run + ByteCount(i);
    line.runs.reserve(ByteCount(i) / 3);
    // Steps three bytes per run, plus a length byte and the cluster's bytes after a cluster run.
    while (run < end) {
        line.runs.push_back({run[0], run[1], run[2]});
        run += 3;
        if (line.runs.back().ch != viewer::unicode::kClusterRun) continue;
        const std::string_view cluster(reinterpret_cast<const char*>(run + 1), run[0]);
        run += 1 + cluster.size();
        // A length byte of 0 means no cluster; the run keeps an empty cluster and default width.
        if (cluster.empty()) continue;
        line.runs.back().cluster = KeepCluster(cluster);
        // The width is 2 only when ClusterWidth reports 2; any other value gives 1.
        line.runs.back().width =
            static_cast<std::uint8_t>(text::ClusterWidth(cluster) == 2 ? 2 : 1);
    }
    return line;
}

std::string_view KeepCluster(std::string_view cluster) {
    // Each cluster lives in a node of its own, which never moves.
    static std::unordered_set<std::string, ClusterHash, std::equal_to<>> kept;
    auto it = kept.find(cluster);
    if (it == kept.end()) it = kept.emplace(cluster).first;
    return *it;
}

}  // namespace tome::writer
