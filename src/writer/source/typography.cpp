#include "writer/source/typography.h"

#include <sstream>

#include "platform/cp437.h"

namespace tome::writer {

const char* FoldedForm(char32_t ch) {
    switch (ch) {
        case U'\u00A0':  // no-break space
        case U'\u2002':  // en, em, thin and hair spaces
        case U'\u2003':
        case U'\u2009':
        case U'\u200A':
        case U'\u202F':  // narrow no-break space
            return " ";
        case U'\u00AD':  // soft hyphen
        case U'\u200B':  // zero-width space
            return "";
        case U'\u2010':  // hyphen
        case U'\u2011':  // non-breaking hyphen
        case U'\u2012':  // figure dash
        case U'\u2013':  // en dash
        case U'\u2212':  // minus sign
            return "-";
        case U'\u2014':  // em dash
        case U'\u2015':  // horizontal bar
            return "--";
        case U'\u2018':
        case U'\u2019':
        case U'\u201A':
        case U'\u201B':
        case U'\u2032':  // prime
            return "'";
        case U'\u201C':
        case U'\u201D':
        case U'\u201E':
        case U'\u201F':
        case U'\u2033':  // double prime
            return "\"";
        case U'\u2026':
            return "...";
        case U'\u00A9':
            return "(C)";
        case U'\u00AE':
            return "(R)";
        case U'\u2122':
            return "(TM)";
        case U'\u23AA':  // curly bracket extension: man's \(bv, the bar of a syntax
            return "|";
        case U'\u2023':  // triangular, hyphen and white bullets
        case U'\u2043':
        case U'\u25E6':
            return "\u2022";
        default:
            return nullptr;
    }
}

std::string CodePointName(char32_t ch) {
    std::ostringstream out;
    out << "U+" << std::uppercase << std::hex;
    out.width(4);
    out.fill('0');
    out << static_cast<unsigned>(ch);
    return out.str();
}

std::string NoCodePageForm(char32_t ch) {
    std::string message = "'";
    platform::AppendUtf8(message, ch);
    message += "' (" + CodePointName(ch) + ") has no code page 437 form";
    if (const char* folded = FoldedForm(ch))
        message += *folded == '\0' ? "; leave it out" : "; write '" + std::string(folded) + "'";
    return message;
}

}  // namespace tome::writer
