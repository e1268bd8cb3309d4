// The bytes that change the terminal's pen (its attributes and colours)
// from one to another, in one rendition sequence where the terminal's
// capabilities give several. Attributes can only be taken away all at
// once, with the colours. The same few changes come again and again, so
// the last ones are kept.
#pragma once

#include <cstddef>
#include <string>

#include "platform/terminal/capabilities.h"
#include "platform/terminal/look.h"

namespace tome::platform {

class PenChanges {
  public:
    explicit PenChanges(const TerminalCapabilities& caps) : caps_(caps) {}

    struct Change {
        bool reset = false;  // the pen is reset first
        std::string bytes;
    };
    // From `from` (`from_known`: else not known) to `to`.
    const Change& Between(bool from_known, const Look& from, const Look& to) const;

  private:
    struct Kept {
        bool kept = false;  // the slot holds one
        bool from_known = false;
        Look from, to;
        Change change;
    };
    Change Make(bool from_known, const Look& from, const Look& to) const;

    const TerminalCapabilities& caps_;
    static constexpr std::size_t kKept = 8;
    mutable Kept kept_[kKept];
};

}  // namespace tome::platform
