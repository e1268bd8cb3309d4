// The quick test of a scan for the form of the manual searched: the coded
// bytes of a line of the standard or large form against the upper-cased
// text, those of a Unicode manual against the folded text.
#pragma once

#include <optional>
#include <string_view>

#include "search/folded_filter.h"
#include "search/key_filter.h"
#include "viewer/image.h"

namespace tome::search {

class LineFilter {
  public:
    // `text`: as typed; `key`: upper-cased, as the standard form matches it.
    LineFilter(const viewer::ManuscriptImage& image, std::string_view text, std::string_view key)
        : image_(image) {
        const bool phrases = image.phraseCoding() != 0;
        if (image.IsUnicode())
            folded_.emplace(text, phrases);
        else
            standard_.emplace(key, phrases);
    }

    // False when line n cannot hold the text, which then need not be
    // decoded.
    bool MayHold(viewer::LineNumber n) const {
        const std::uint8_t* line = image_.Line(n);
        return folded_ ? folded_->MayHold(line) : standard_->MayHold(line);
    }

  private:
    const viewer::ManuscriptImage& image_;
    std::optional<KeyFilter> standard_;
    std::optional<FoldedKeyFilter> folded_;
};

}  // namespace tome::search
