/*
 * Reads a link line's marker into a ProgramLinkCommand and decides whether a line, or any line of
 * the manuscript, is a program link. IsLinkLine rejects block lines and lines without the link
 * prefix before parsing the text with its codes kept. HasLinkLines takes the image's recorded
 * answer when there is one, else tries lines from 1 on and stops at the first link.
 */
#include "launch/program_link.h"

namespace tome::launch {

namespace {

constexpr std::string_view kMarker = viewer::kLinkMarkerStart;
constexpr int kOptionSlots = 2;

char UpperAscii(char ch) {
    return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}

}  // namespace

bool ParseProgramLink(std::string_view text, ProgramLinkCommand& link) {
    // Reset first, so a text that fails leaves the defaults behind.
    link = ProgramLinkCommand();
    if (text.substr(0, kMarker.size()) != kMarker) return false;
    std::size_t at = kMarker.size();
    // At most two options; a slot that finds no "-" reads nothing and leaves the position for the
    // next one.
    for (int slot = 0; slot < kOptionSlots; ++slot) {
        while (at < text.size() && text[at] == ' ') ++at;
        if (at >= text.size() || text[at] != '-') continue;
        // Any letter, known or not, takes two characters: "[X -p -s:RUN A]" sets both flags.
        const char letter = at + 1 < text.size() ? UpperAscii(text[at + 1]) : '\0';
        if (letter == 'P') link.no_pause = true;
        if (letter == 'S') link.no_swap = true;
        at += 2;
    }
    // A "-" at the very end pushes the position past the text, hence the min.
    const std::size_t colon = text.find(':', std::min(at, text.size()));
    if (colon == std::string_view::npos) return false;
    // The character right after ":" always belongs to the command.
    const std::size_t start = colon + 1;
    // The search skips the character after ":", so "[X:]x]" gives the command "]x".
    const std::size_t close = text.find(']', start + 1);
    if (close == std::string_view::npos) return false;
    const std::string_view command = text.substr(start, close - start);

    const std::size_t space = command.find(' ');
    std::string_view program = command.substr(0, space);
    if (space != std::string_view::npos) {
        std::string_view rest = command.substr(space);
        rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
        // Leading blanks of the parameters are dropped; the rest is cut to kMaxParameters.
        link.parameters = rest.substr(0, kMaxParameters);
    }
    for (char ch : program) link.program += UpperAscii(ch);
    return true;
}

// The one place that asks whether a line is a link: a block line never is.
bool IsLinkLine(viewer::LineDecoder& decoder, viewer::LineNumber n) {
    const viewer::LineWalk walk(decoder.image(), n);
    if (walk.IsBlock() || walk.Prefix() != viewer::LinePrefix::kProgramLink) return false;
    ProgramLinkCommand ignored;
    return ParseProgramLink(decoder.LineText(n, true), ignored);
}

bool HasLinkLines(viewer::LineDecoder& decoder) {
    // A large manuscript's bind recorded it, so that it is not walked whole.
    const viewer::large::ProgramLinks recorded = decoder.image().programLinks();
    if (recorded != viewer::large::kLinksNotRecorded) return recorded == viewer::large::kSomeLinks;
    const viewer::LineNumber lines = decoder.image().lineCount();
    for (viewer::LineNumber n = 1; n <= lines; ++n)
        if (IsLinkLine(decoder, n)) return true;
    return false;
}

}  // namespace tome::launch
