/*
 * Builds the text for --help, -h and --version, but only when that option is the whole command
 * line; any other command line gets nothing and goes on to the viewer. The help text puts the
 * program's own name in the usage line and the colour scheme range from kMaxColourScheme before
 * the shared option list. The version text names the program and the reader and adds the licence
 * notices chosen for the platform at compile time.
 */
#include "reader/usage.h"

#include "viewer/image.h"

namespace tome::reader {

namespace {

constexpr std::string_view kReader = "tome";

// Descriptions start in column 19, matching the N line built in InformationFor, so a new option
// should keep that column.
constexpr char kOptions[] =
    "  --section NAME  open at a section: its number, its title or the beginning\n"
    "                  of just one title, or its anchor on the web page, in any\n"
    "                  case; into a pipe or a file, only that section's text\n"
    "  --search TEXT   open at the first line that holds the text, highlighted\n"
    "  +LINE           open with that line at the top\n"
    "                  A name or line the manual does not have lists the\n"
    "                  choices and ends with exit code 2.\n"
    "  -h, --help      show this help\n"
    "  --version       show the version\n"
    "\n"
    "In the text, H shows the keys, Q leaves.\n"
    "\n"
    "Environment:\n"
    "  TOME_LPT1       the printer: a file or device, or |command that takes each\n"
    "                  print on its standard input (default: lp -o raw, when\n"
    "                  lpstat -d names a queue)\n"
    "  TOME_SWAP_DIR   where the swap file is kept while a linked program runs\n"
    "                  (default: XDG_RUNTIME_DIR, then TMPDIR, then /tmp)\n"
    "  TOME_EMS_KB     kilobytes of emulated expanded memory to swap to instead\n"
    "                  (default: none)\n"
    "  NO_COLOR        when set, the monochrome rendering\n"
    "  TOME_HYPERLINKS never, always or auto (the default): web addresses as\n"
    "                  links a click opens, on terminals known to handle them\n"
    "  TERM            the terminal's kind; one the system has no entry for is\n"
    "                  taken as xterm where its name begins with xterm, else as\n"
    "                  a plain ANSI terminal\n"
    "  LC_ALL, LC_CTYPE, LANG\n"
    "                  whether the terminal takes UTF-8\n";

// An author who ships a bound manual ships these libraries with it.
#ifdef _WIN32
constexpr char kLicences[] =
    "Released under the MIT licence by the tome developers. The reader also\n"
    "carries the MinGW-w64 run-time (public domain, Zope Public License 2.1 and\n"
    "a few BSD-style notices) and GCC's libstdc++ and libgcc (GPL 3 or later\n"
    "with the GCC Runtime Library Exception 3.1). Their notices are in the\n"
    "copyright file of the tome package (/usr/share/doc/tome/copyright).\n";
#else
// These are the notices for every build other than Windows.
constexpr char kLicences[] =
    "Released under the MIT licence by the tome developers. The reader also\n"
    "carries ncurses (MIT/X11 licence), the GNU C Library (LGPL 2.1 or later)\n"
    "and GCC's libstdc++ and libgcc (GPL 3 or later with the\n"
    "GCC Runtime Library Exception 3.1). Their notices are in the copyright\n"
    "file of the tome package (/usr/share/doc/tome/copyright).\n";
#endif

}  // namespace

std::optional<std::string> InformationFor(std::string_view program,
                                          const std::vector<std::string>& arguments) {
    // There must be exactly one argument, so "--help --section x" is not a request for help but a
    // command line for the viewer.
    if (arguments.size() != 1) return std::nullopt;
    const std::string& argument = arguments[0];
    if (argument == "--version") {
        // A bound manual goes by its own name, and says whose reader it is.
        if (program == kReader) return std::string(kReader) + " " TOME_VERSION "\n" + kLicences;
        return std::string(program) + " (" + std::string(kReader) + " " TOME_VERSION ")\n" +
               kLicences;
    }
    if (argument == "--help" || argument == "-h") {
        // The scheme range is built from kMaxColourScheme, so the help follows the image's limit.
        return "usage: " + std::string(program) +
               " [N] [--section NAME] [--search TEXT] [+LINE]\n"
               "\n"
               "Shows the manual that this program carries, full-screen in the terminal;\n"
               "into a pipe or a file it writes the manual as plain text.\n"
               "\n"
               "  N               the colour scheme, 0 to " +
               std::to_string(viewer::kMaxColourScheme) + ", instead of the manual's own\n" +
               kOptions;
    }
    return std::nullopt;
}

}  // namespace tome::reader
