// The names a section goes by: its title, its number and its anchor, the
// name the web page gives it and a deep link opens it by.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/image.h"

namespace tome::viewer {

// The sections that have both a title and a start.
int NamedSections(const ManuscriptImage& image);

// Section i's title as UTF-8, without the blanks at its end.
std::string TitleText(const ManuscriptImage& image, int i);

// The anchor of a title (UTF-8), as headings get theirs on the web: case
// folded, blanks as hyphens, letters, digits, hyphens and underscores kept,
// other punctuation left out.
std::string AnchorOf(std::string_view title);

// Anchors told apart in the order of their headings, by the one rule the
// writer's links, the web page and the reader's deep links share: the
// second of a name gets "-1", the third "-2" and so on, and a name given
// before, as a heading's own or made unique, is passed over ("intro",
// "intro", "intro-1" are "intro", "intro-1", "intro-1-1").
class AnchorNames {
  public:
    std::string Add(std::string_view title) { return Unique(AnchorOf(title)); }
    std::string Unique(std::string anchor);

  private:
    std::map<std::string, int, std::less<>> uses_;
};

// Every section's anchor, told apart by AnchorNames; a title with nothing
// to make one of is "section-N".
std::vector<std::string> SectionAnchors(const ManuscriptImage& image);

// A section named by its number, its title or its anchor, or by the
// beginning of just one title or anchor, ignoring case: its number, or 0
// and the sections the name could stand for (all when it stands for none).
struct SectionMatch {
    int section = 0;
    std::vector<int> choices;
    bool several = false;  // the beginning of more than one
};
SectionMatch FindSection(const ManuscriptImage& image, std::string_view name);

}  // namespace tome::viewer
