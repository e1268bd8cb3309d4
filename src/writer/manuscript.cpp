#include "writer/manuscript.h"

#include <algorithm>
#include <new>

namespace tome::writer {

void Diagnostics::push_back(Diagnostic diagnostic) {
    ++count_;
    const auto at =
        std::upper_bound(kept_.begin(), kept_.end(), diagnostic.place.line,
                         [](int line, const Diagnostic& kept) { return line < kept.place.line; });
    if (at == kept_.end() && kept_.size() == kKept) return;
    kept_.insert(at, std::move(diagnostic));
    if (kept_.size() > kKept) kept_.pop_back();
}

std::string FormatDiagnostic(const Diagnostic& diagnostic) {
    std::string text = diagnostic.place.file;
    if (diagnostic.place.line > 0) text += ':' + std::to_string(diagnostic.place.line);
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
    std::size_t file = 0;
    while (file < files_.size() && files_[file] != line.place.file) ++file;
    if (file == files_.size()) files_.push_back(line.place.file);
    Record record{bytes_.size(),
                  0,
                  line.place.line,
                  line.place.column,
                  line.kind,
                  line.margin_blanks,
                  static_cast<std::uint16_t>(file)};
    if (line.kind == LineKind::kText) {
        // A line of 4 GiB is past every width check; what is kept of it
        // still fails them.
        record.count =
            static_cast<std::uint32_t>(std::min<std::size_t>(line.text.size(), UINT32_MAX));
        bytes_.append(line.text, 0, record.count);
    } else {
        record.count = static_cast<std::uint32_t>(line.runs.size());
        for (const viewer::BlockRun& run : line.runs)
            bytes_.append({static_cast<char>(run.attr), static_cast<char>(run.ch),
                           static_cast<char>(run.count)});
    }
    records_.push_back(record);
}

std::string_view LineStore::text(std::size_t i) const {
    const Record& r = records_[i];
    return r.kind == LineKind::kText ? std::string_view(bytes_).substr(r.at, r.count)
                                     : std::string_view();
}

Place LineStore::place(std::size_t i) const {
    const Record& r = records_[i];
    return {files_[r.file], r.line, r.column};
}

SourceLine LineStore::operator[](std::size_t i) const {
    const Record& r = records_[i];
    SourceLine line;
    line.kind = r.kind;
    line.margin_blanks = r.margin_blanks;
    line.place = place(i);
    if (r.kind == LineKind::kText) {
        line.text = text(i);
        return line;
    }
    line.runs.reserve(r.count);
    for (std::size_t k = 0; k < r.count; ++k) {
        const auto* run = reinterpret_cast<const std::uint8_t*>(bytes_.data() + r.at + 3 * k);
        line.runs.push_back({run[0], run[1], run[2]});
    }
    return line;
}

}  // namespace tome::writer
