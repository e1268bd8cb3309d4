// A man page's references to a section of the same page, made links: a
// phrase in bold that is a heading's words as the heading writes them ("\fBEXPANSION\fR"), and the
// words behind "see", "see section" or "see the section" that are one ignoring case ("see shell
// grammar below"); the width of the blanks between words does not count. A reference to another
// page, "name(n)", names no heading and stays text; so does one broken across two lines.
#pragma once

#include <map>
#include <string>

#include "viewer/section_names.h"
#include "writer/import/import_writer.h"

namespace tome::writer {

class ManHeadings {
  public:
    // A heading that starts a section, its words as the page has them and
    // the title it is written with, in the order of the page: its section
    // is named as the source names it.
    void Add(const Cells& words, const Cells& title);
    // Marks the references of a line of text as links to their sections.
    void LinkReferences(Cells& cells, ImportWriter& out) const;

  private:
    // The section a phrase names, or null.
    const std::string* SectionOf(const Cells& cells, std::size_t from, std::size_t to) const;
    void LinkStyledPhrases(Cells& cells, ImportWriter& out) const;
    void LinkWordsAfterSee(Cells& cells, ImportWriter& out) const;

    viewer::AnchorNames names_;
    std::map<std::string, std::string> sections_;    // folded words → section name
    std::map<std::string, std::string> as_written_;  // words as the heading has them → name
};

}  // namespace tome::writer
