// The names of sections that links use: a heading's words as a web page's
// anchor takes them, so that a Markdown link to a heading finds its section.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace tome::writer {

// The anchor of a UTF-8 heading, by the one rule the reader's deep links and
// the web page name sections by (viewer::AnchorOf).
std::string AnchorOf(std::string_view heading);

// Anchors made unique in the order of their headings: the second "intro"
// becomes "intro-1", the third "intro-2".
class AnchorNames {
  public:
    std::string Add(std::string_view heading);

  private:
    std::map<std::string, int> uses_;
};

}  // namespace tome::writer
