/*
 * Reads tome-bind's command line and carries out one job: bind a source or a ready image into a
 * copy of a reader, run such a copy in place (--view), take the image back out of a bound reader,
 * print its source, list the readers at hand, or write a web page. ReadOptions fills an Options
 * and refuses bad combinations before any file is read, then Run fills in the default reader and
 * dispatches on Mode. A source becomes an image in MakeImage, which parses it either in code page
 * 437 or in the Unicode form, builds the image and checks it. Bind then opens the reader, drops
 * any image already appended, places the new one in the block or behind the reader, confirms the
 * block's marker can still be found, and writes or runs the result. Every job returns an exit
 * code: 0, 1 for a failure, 2 for a usage error.
 */
#include "writer/bind/bind_command.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <functional>
#include <iostream>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "viewer/embedded_image.h"
#include "viewer/image.h"
#include "viewer/image_check.h"
#include "writer/bind/bind_report.h"
#include "writer/bind/private_program.h"
#include "writer/bind/reader_file.h"
#include "writer/bind/targets.h"
#include "writer/bind/web_page.h"
#include "writer/coding/image_writer.h"
#include "writer/files.h"
#include "writer/import/import_writer.h"
#include "writer/source/source_dump.h"
#include "writer/source/source_parser.h"

namespace {

using namespace tome;
using namespace tome::writer;

// A failed job exits with 1; a mistake on the command line exits with 2, after the usage text.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
// The largest image the large form can describe; a reader may carry one on
// top of its own bytes. Far beyond any sound reader, so that a wrong file is
// refused before it is read whole.
constexpr std::size_t kMaxImageSize = static_cast<std::size_t>(
    viewer::large::ImageSize(viewer::large::kMaxSections, viewer::large::kMaxSections,
                             viewer::large::kMaxLines, viewer::large::kMaxStreamBytes));
// A reader's own bytes may take up to 512 << 20 bytes, that is 536870912, on top of the largest
// image, so a bound reader carrying a large image still fits the cap that OpenReader reads with.
constexpr std::size_t kMaxReaderSize = kMaxImageSize + (std::size_t{512} << 20);

// Printed after every usage error and, followed by kHelp, for --help.
constexpr char kUsage[] =
    "usage: tome-bind SOURCE -o OUT [--from FORMAT] [--width N] [--strict]\n"
    "                [--code-page-437] [--target TARGET] [--reader READER]\n"
    "       tome-bind --view SOURCE [--from FORMAT] [--width N] [--strict]\n"
    "                [--code-page-437]\n"
    "       tome-bind --image IMAGE -o OUT [--target TARGET] [--reader READER]\n"
    "       tome-bind --target list\n"
    "       tome-bind --extract EXE -o IMAGE\n"
    "       tome-bind --dump EXE [-o SOURCE]\n"
    "       tome-bind --html SOURCE|EXE -o PAGE [--from FORMAT] [--width N]\n";

constexpr char kHelp[] =
    "\n"
    "Binds a manuscript into a copy of the tome reader, making one executable\n"
    "that shows it.\n"
    "\n"
    "  SOURCE -o OUT        code the UTF-8 source SOURCE and write the reader\n"
    "                       carrying it to OUT\n"
    "  -o OUT, --output OUT the file to write\n"
    "  --from FORMAT        the source's format: tome (the default), markdown\n"
    "                       (the default for .md and .markdown) or man (a page's\n"
    "                       roff source, packed or not, a page as man renders it,\n"
    "                       or a page's name, found where man finds it); SOURCE -\n"
    "                       reads the standard input\n"
    "  --width N            the width of Markdown text (default 76 less the\n"
    "                       margin), and of a man page rendered from its source\n"
    "  --headings N         the deepest heading that starts a section: 2 (\"##\",\n"
    "                       a man page's sections), 3 (the default: \"###\" and a\n"
    "                       man page's subsections start subsections) or 4\n"
    "  --code-page-437      keep to code page 437 where the source holds\n"
    "                       characters it lacks: fold them to a plain form or\n"
    "                       show them as a mark, rather than bind the Unicode form\n"
    "  --strict             a character placed in code page 437 without a form\n"
    "                       there is an error, not folded or shown as a mark\n"
    "  --view SOURCE        bind into a temporary reader and run it\n"
    "  --image IMAGE -o OUT bind a ready image as it stands: a standard image of\n"
    "                       101458 bytes (the header block, then the text\n"
    "                       stream) or a large one (see tome-bind(1))\n"
    "  --extract EXE -o IMAGE\n"
    "                       write the image that the reader EXE carries\n"
    "  --dump EXE           print the manuscript that EXE carries as source\n"
    "                       (to SOURCE with -o); with a document of another\n"
    "                       format, the source its import makes\n"
    "  --html               write the manual as one web page (HTML with its\n"
    "                       style and script inside, fetching nothing) from a\n"
    "                       source or from a bound reader\n"
    "  --target TARGET      the system the bound reader runs on: linux-x86_64,\n"
    "                       linux-arm64 or windows-x86_64 (default: this one);\n"
    "                       --target list names those this tome-bind carries\n"
    "  --reader READER      the reader to copy (default: the one for the target\n"
    "                       that came with tome-bind); any reader serves, bound\n"
    "                       or not\n"
    "  --help               show this help\n"
    "  --                   what follows is a file name, even when it begins\n"
    "                       with a dash\n"
    "\n"
    "An option's value may also follow an equals sign: --width=60, -o=OUT.\n"
    "\n"
    "A source line that begins with @ is a directive (each setting once):\n"
    "  @title TEXT          the title in the title bar, up to 30 characters\n"
    "  @titlepage TEXT      a line of the section menu's banner, up to 40; 3 at most\n"
    "  @info TEXT           a line of the info panel (key I), up to 58; 10 at most\n"
    "  @section TITLE       a section from the next line on, its title up to 40\n"
    "  @margin N            blank columns before each text line, 0 to 79 (default 0)\n"
    "  @colours N           the colour scheme, 0 to 18 (default 0)\n"
    "  @menu N              the section menu's style (default 1): the units its\n"
    "                       colours, 1 to 9 or 0 for 10; the tens its banner's\n"
    "                       shading: 0 graded, 1 light, 2 medium, 3 dark, more solid\n"
    "  @output WHAT         what the reader may do with the text: print, file,\n"
    "                       both (the default) or none\n"
    "  @phrases on|off      phrase coding (default on)\n"
    "  @block TEXT          a block line: {F/B} colours 0 to 15, {N*C} N times C\n"
    "  @ansi FILE           ANSI art as block lines, FILE beside the source\n"
    "  @# TEXT              a comment; @@ begins a text line with @\n"
    "The source format is described in tome-bind(1), README.md and the guide\n"
    "that tome shows when run as it is built.\n";

// The job to run. --view and --html are flags on top of kSource, or, for --html, of a bound
// reader, rather than modes of their own.
enum class Mode { kSource, kImage, kExtract, kDump, kListTargets };

// Filled by ReadOptions. An empty string means the option was not given; Run fills `reader` for
// the binding modes. `width` stays 0 unless --width gave 1 to kMaxLineWidth, and `heading_depth`
// lies from 2 to kMaxHeadingDepth.
struct Options {
    Mode mode = Mode::kSource;
    std::string input;
    std::string output;
    std::string reader;
    std::string target;
    std::string from;
    int width = 0;
    int heading_depth = kDefaultHeadingDepth;
    bool view = false;
    bool strict = false;
    bool code_page_437 = false;
    bool html = false;
};

// Reports a failure of the work itself, prefixed with the program's name, and gives the exit code
// for it.
int Fail(const std::string& message) {
    std::cerr << "tome-bind: " << message << "\n";
    return kExitFailure;
}

// Reports a misuse of the command line with the usage text after it, and gives the exit code 2.
int UsageError(const std::string& message) {
    std::cerr << "tome-bind: " << message << "\n" << kUsage;
    return kExitUsage;
}

// Reads the value of an option given as "--name VALUE" or "--name=VALUE".
bool TakeValue(int argc, char** argv, int& i, const std::string& name, std::string& value) {
    const std::string arg = argv[i];
    if (arg == name && i + 1 < argc) {
        value = argv[++i];
        return true;
    }
    if (arg.size() > name.size() + 1 && arg.compare(0, name.size() + 1, name + "=") == 0) {
        value = arg.substr(name.size() + 1);
        return true;
    }
    return false;
}

// A decimal number written whole: digits and nothing else.
bool ReadWholeNumber(std::string_view text, int& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end && !text.empty() && text[0] != '-';
}

// Returns 0 when the command line was read, otherwise the exit code.
int ReadOptions(int argc, char** argv, Options& options, bool& help) {
    // After "--" every argument is an input, even "--help" or one beginning with a dash.
    bool only_files = false;
    // --image, --extract and --dump count as inputs too, so "--image A B" is refused below as more
    // than one input.
    int inputs = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string value;
        // --help ends the reading at once, so arguments after it are never checked.
        if (!only_files && arg == "--help") {
            help = true;
            return 0;
        } else if (!only_files && arg == "--") {
            only_files = true;
        } else if (!only_files && (TakeValue(argc, argv, i, "-o", value) ||
                                   TakeValue(argc, argv, i, "--output", value))) {
            options.output = value;
        } else if (!only_files && TakeValue(argc, argv, i, "--reader", value)) {
            options.reader = value;
        } else if (!only_files && TakeValue(argc, argv, i, "--target", value)) {
            // An empty name names no target; the default is had by leaving
            // the option out.
            if (value.empty()) return UsageError("unknown target \"\": " + TargetNames());
            options.target = value;
        } else if (!only_files && TakeValue(argc, argv, i, "--from", value)) {
            options.from = value;
        } else if (!only_files && TakeValue(argc, argv, i, "--width", value)) {
            if (!ReadWholeNumber(value, options.width) || options.width < 1 ||
                options.width > viewer::kMaxLineWidth)
                return UsageError("--width is a number of columns, 1 to " +
                                  std::to_string(viewer::kMaxLineWidth) + ", not " + value);
        } else if (!only_files && TakeValue(argc, argv, i, "--headings", value)) {
            if (!ReadWholeNumber(value, options.heading_depth) || options.heading_depth < 2 ||
                options.heading_depth > kMaxHeadingDepth)
                return UsageError("--headings is 2, 3 or 4, not " + value);
        } else if (!only_files && arg == "--strict") {
            options.strict = true;
        } else if (!only_files && arg == "--code-page-437") {
            options.code_page_437 = true;
        } else if (!only_files && arg == "--view") {
            options.view = true;
        } else if (!only_files && arg == "--html") {
            options.html = true;
        } else if (!only_files && TakeValue(argc, argv, i, "--image", value)) {
            options.mode = Mode::kImage, options.input = value, ++inputs;
        } else if (!only_files && TakeValue(argc, argv, i, "--extract", value)) {
            options.mode = Mode::kExtract, options.input = value, ++inputs;
        } else if (!only_files && TakeValue(argc, argv, i, "--dump", value)) {
            options.mode = Mode::kDump, options.input = value, ++inputs;
        } else if (!only_files && arg.size() > 1 && arg[0] == '-') {
            return UsageError("unknown option or missing value: " + arg);
        } else {
            options.input = arg, ++inputs;
        }
    }
    // "list" is checked before the count of inputs because it takes none; any input, output,
    // reader or --view with it is refused.
    if (options.target == "list") {
        if (inputs != 0 || !options.output.empty() || !options.reader.empty() || options.view)
            return UsageError("--target list stands alone");
        options.mode = Mode::kListTargets;
        return 0;
    }
    if (inputs != 1) return UsageError(inputs == 0 ? "nothing to do" : "one input at a time");
    // FindTarget finds none for an unknown name; the message lists the names that are known.
    if (!options.target.empty() && !FindTarget(options.target))
        return UsageError("unknown target " + options.target + ": " + TargetNames());
    if (!options.target.empty() && (options.mode == Mode::kExtract || options.mode == Mode::kDump))
        return UsageError("--target is for binding");
    // --view runs the bound copy on this system, so a target is allowed only when it names this
    // system.
    if (options.view && !options.target.empty() && options.target != HostTarget().name)
        return UsageError("--view runs the reader here; bind for " + options.target + " with -o");
    if (options.html && (options.mode != Mode::kSource || options.view || !options.reader.empty() ||
                         !options.target.empty()))
        return UsageError("--html takes a source or a bound reader, and an output");
    if (options.view && (options.mode != Mode::kSource || !options.output.empty()))
        return UsageError("--view binds a source and needs no output");
    // --dump may print to the standard output and --view writes no file; every other job needs -o.
    if (options.output.empty() && options.mode != Mode::kDump && !options.view)
        return UsageError("no output: use -o");
    if (!options.reader.empty() && (options.mode == Mode::kExtract || options.mode == Mode::kDump))
        return UsageError("--reader is for binding");
    return 0;
}

// This tome-bind's own file.
std::filesystem::path SelfPath(const char* argv0) {
    // /proc/self/exe names the running program on Linux; where it cannot be read, argv[0] is used
    // as given, which may be a bare name or a relative path.
    std::error_code code;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", code);
    return code ? std::filesystem::path(argv0) : self;
}

// The directory holding this tome-bind.
std::filesystem::path SelfDirectory(const char* argv0) {
    return SelfPath(argv0).parent_path();
}

// The reader for `target` that came with this tome-bind; empty when there is
// none, with the places looked at in `looked`.
std::string ReaderFor(const ReaderTarget& target, const char* argv0, std::string& looked) {
    // ReaderPlaces gives the places in order of preference; the first that is a regular file wins.
    // Each place tried before it is added to `looked`, separated by ", ", for the error Run
    // reports when none is found.
    for (const std::filesystem::path& place : ReaderPlaces(target, SelfDirectory(argv0))) {
        std::error_code code;
        if (std::filesystem::is_regular_file(place, code)) return place.string();
        looked += (looked.empty() ? "" : ", ") + place.string();
    }
    return {};
}

int ListTargets(const char* argv0) {
    // Only targets with a reader found are printed, one per line as name, tab, path; a target with
    // no reader prints nothing.
    for (const ReaderTarget& target : ReaderTargets()) {
        std::string looked;
        const std::string reader = ReaderFor(target, argv0, looked);
        if (!reader.empty()) std::cout << target.name << "\t" << reader << "\n";
    }
    // Flushing before the stream is tested makes a failed write, such as to a closed pipe, give
    // exit code 1.
    std::cout << std::flush;
    return std::cout ? 0 : Fail("cannot write the standard output");
}

// Reports the errors in source order, whichever check found them.
int ReportErrors(const Diagnostics& errors) {
    // Only the kept diagnostics are printed. The rest are summed up in one line: 25 errors with 20
    // kept print 20, then "5 more errors".
    for (const Diagnostic& error : errors.kept()) std::cerr << FormatDiagnostic(error) << "\n";
    if (errors.size() > errors.kept().size())
        std::cerr << "tome-bind: "
                  << Counted(errors.size() - errors.kept().size(), "more error", "more errors")
                  << "\n";
    return kExitFailure;
}

// Reads an executable and finds its image.
bool OpenReader(const std::string& path, std::vector<std::uint8_t>& exe, std::size_t& at,
                std::string& error) {
    // `at` receives the offset of the manuscript block within `exe`; a file over kMaxReaderSize is
    // refused without being read whole.
    if (!ReadRegularFile(path, kMaxReaderSize, exe, error)) return false;
    if (FindImage(exe, at, error)) return true;
    error = path + ": " + error;
    return false;
}

// Always fails: writing would overwrite a file this run is reading from.
int SameAsOutput(const Options& options, const std::string& input) {
    return Fail(options.output + ": is the same file as " + input + "; choose another output name");
}

// A reader bound to a large image carries it behind its own bytes; binding
// again starts from the reader alone.
bool DropAppendedImage(std::vector<std::uint8_t>& exe, std::size_t at, std::string& error) {
    viewer::AppendedImage place;
    // A reader whose block names no appended place is kept whole: it holds a standard image, or
    // none.
    if (!viewer::ReadAppendedPlace(exe.data() + at, place)) return true;
    // The recorded end of the reader's own bytes must lie past the block, at + kImageSize, and
    // within the file; anything else means the block cannot be trusted to describe the file.
    if (place.reader_length < at + viewer::kImageSize || place.reader_length > exe.size()) {
        error = "the reader's appended manuscript is misplaced: the reader is damaged";
        return false;
    }
    // Cutting the file at reader_length drops the old padding and image together.
    exe.resize(static_cast<std::size_t>(place.reader_length));
    return true;
}

// What a large image puts behind the reader's own bytes: zeros up to its
// aligned place, then the image itself, written from where it was coded.
struct Behind {
    std::vector<std::uint8_t> padding;
    std::span<const std::uint8_t> image;
};

// A standard image goes into the block; a large one behind the reader, aligned,
// with its place in the block.
Behind PutImage(std::vector<std::uint8_t>& exe, std::size_t at,
                const std::vector<std::uint8_t>& image) {
    // A standard image is copied over the block at `at`, image.size() bytes. BindImage checks its
    // size and MakeImage checks it with CheckImage, so it fits the block.
    if (viewer::FormOf(image.data(), image.size()) == viewer::ImageForm::kStandard) {
        std::copy(image.begin(), image.end(), exe.begin() + static_cast<std::ptrdiff_t>(at));
        return {};
    }
    const std::uint64_t reader_length = exe.size();
    // Rounds the end of the reader up to the next multiple of kAppendAlignment: were the alignment
    // 16, a reader of 1000 bytes would put the image at offset 1008 after 8 bytes of zeros, while
    // a reader of 1008 bytes would need no padding.
    const std::uint64_t offset = (reader_length + viewer::kAppendAlignment - 1) /
                                 viewer::kAppendAlignment * viewer::kAppendAlignment;
    // The block records where the reader ends, where the image starts and how big it is.
    // DropAppendedImage reads the first of these to cut the reader back when it is bound again,
    // and TakeImage reads the others to find the image.
    viewer::WriteAppendedPlace(exe.data() + at, {reader_length, offset, image.size()});
    return {std::vector<std::uint8_t>(static_cast<std::size_t>(offset - reader_length), 0), image};
}

// Whether the bound reader, `exe` and what goes behind it, spells the block's
// marker only in front of the block at `at`.
bool MarkerOnlyAt(const std::vector<std::uint8_t>& exe, std::size_t at, const Behind& behind) {
    // Searching the bound reader must land on the same block as before the image went in; if it
    // finds no block, or another one, the result could not be read back.
    std::size_t again = 0;
    std::string unused;
    if (!FindImage(exe, again, unused) || again != at) return false;
    // A marker across the seams lies within the reader's last bytes, the
    // padding and the image's first bytes.
    const std::size_t edge = viewer::kMarkerSize - 1;
    std::vector<std::uint8_t> seam(
        exe.end() - static_cast<std::ptrdiff_t>(std::min(edge, exe.size())), exe.end());
    seam.insert(seam.end(), behind.padding.begin(), behind.padding.end());
    seam.insert(
        seam.end(), behind.image.begin(),
        behind.image.begin() + static_cast<std::ptrdiff_t>(std::min(edge, behind.image.size())));
    // For a standard image `behind` is empty and both searches are empty; the block check above is
    // then the whole test.
    return MarkerEnds(behind.image).empty() && MarkerEnds(seam).empty();
}

int Bind(const Options& options, const std::vector<std::uint8_t>& image) {
    std::vector<std::uint8_t> exe;
    std::size_t at = 0;
    std::string error;
    // `options.reader` was filled by Run when --reader was not given.
    if (!OpenReader(options.reader, exe, at, error)) return Fail(error);
    // With no --target, FindTarget finds none and the reader is taken for whatever system it was
    // made.
    if (const ReaderTarget* wanted = FindTarget(options.target)) {
        const ReaderTarget* made_for = TargetOfExecutable(exe);
        // `made_for` is null when the executable is of no known target; the message then names
        // only the wanted one.
        if (made_for != wanted)
            return Fail(options.reader + ": not a reader for " + std::string(wanted->name) +
                        (made_for ? " but for " + std::string(made_for->name) : ""));
    }
    // The old appended image is dropped first, so the checks and the placing that follow see the
    // reader alone.
    if (!DropAppendedImage(exe, at, error)) return Fail(options.reader + ": " + error);
    if (const std::string fault = LoadedPartFault(exe); !fault.empty())
        return Fail(options.reader + ": " + fault);
    const Behind behind = PutImage(exe, at, image);
    // The image must not spell the marker itself, or the block could not be
    // found again in the bound reader.
    if (!MarkerOnlyAt(exe, at, behind))
        return Fail(
            "the manuscript holds the manuscript block's marker; the bound reader "
            "could not be read back");
    // --view runs the whole bound reader from memory, so the padding and the image are joined onto
    // it here rather than written in pieces.
    if (options.view) {
        exe.insert(exe.end(), behind.padding.begin(), behind.padding.end());
        exe.insert(exe.end(), behind.image.begin(), behind.image.end());
        return RunPrivateCopy(exe, error) ? 0 : Fail(error);
    }
    if (!WriteFileSafely(options.output, {exe, behind.padding, behind.image}, true, error))
        return Fail(error);
    // The reader maps its code, and a large image, in place: all of it is
    // read back as the reader runs, a few pages at a time.
    ForgetCachedPages(options.output, 0, exe.size() + behind.padding.size() + behind.image.size());
    const std::filesystem::path out(options.output);
    // Only a warning: the file has been written. The target is taken from the bound reader itself,
    // so the warning holds whether or not --target was given.
    if (TargetOfExecutable(exe) == FindTarget("windows-x86_64") && out.extension() != ".exe" &&
        out.extension() != ".EXE")
        std::cerr << "tome-bind: warning: " << options.output
                  << ": Windows starts a program by a name that ends in .exe\n";
    return 0;
}

// Reads the source, importing a document of another format. Returns false
// with `error` set, or the import's errors in `errors`.
bool LoadSource(const Options& options, Imported& imported, Diagnostics& errors,
                std::string& error) {
    SourceFormat format = SourceFormat::kNative;
    // ChooseFormat fails for an unknown --from; the error names what was given.
    if (!ChooseFormat(options.from, options.input, format)) {
        error = "unknown format " + options.from + ": tome, markdown or man";
        return false;
    }
    // Running out of memory while reading becomes an ordinary failure naming the input, instead of
    // reaching RunBindCommand's general message.
    try {
        return ReadSource(options.input, format, options.width, imported, errors, error,
                          options.heading_depth);
    } catch (const std::bad_alloc&) {
        error = options.input +
                ": out of memory: the source needs more memory than tome-bind "
                "can have to be read";
        return false;
    }
}

// The sort is stable and by line only, so warnings on the same line keep their order; imported
// warnings placed in front by MakeImage come first among equals. Each message gains its prefix in
// place, so the list is meant to be reported once.
void ReportWarnings(std::vector<Diagnostic>& warnings) {
    std::stable_sort(
        warnings.begin(), warnings.end(),
        [](const Diagnostic& a, const Diagnostic& b) { return a.place.line < b.place.line; });
    for (Diagnostic& warning : warnings) {
        warning.message = "warning: " + warning.message;
        std::cerr << FormatDiagnostic(warning) << "\n";
    }
}

// The characters folded or replaced: their first places are warnings, or
// errors with --strict. Returns false when they are errors.
bool Placed(const Options& options, const CharacterPlacements& placements,
            std::vector<Diagnostic>& warnings, Diagnostics& errors) {
    // Every fold and replacement counts, not only the first places in `warnings`: with 3 folded, 2
    // replaced and 2 first places, --strict records 2 errors and then the line "5 characters in
    // all have no code page 437 form".
    const int count = placements.folded() + placements.replaced();
    if (!options.strict) {
        warnings.insert(warnings.end(), placements.warnings().begin(), placements.warnings().end());
        return true;
    }
    for (const Diagnostic& place : placements.warnings()) errors.push_back(place);
    if (count > static_cast<int>(placements.warnings().size())) {
        Diagnostic all;
        all.message =
            std::to_string(count) + " characters in all have no code page 437 form (--strict)";
        errors.push_back(std::move(all));
    }
    // Under --strict any fold or replacement fails the run, even one reported only in the summary
    // line.
    return count == 0;
}

// Parses the source into a manuscript; false when it has errors.
using SourceParse = std::function<bool(Manuscript&, Diagnostics&, CharacterPlacements&)>;

// Parses the source in code page 437, as a manuscript that fits it was
// always bound, unless its texts hold characters code page 437 lacks and
// --code-page-437 does not ask for the fold: then in UTF-8, for the Unicode
// form, where that keeps them. `placements` counts the characters folded
// or replaced in the manuscript kept; `kept` those the Unicode form keeps.
// Returns whether the source parsed without errors.
bool ParseInEitherForm(const Options& options, const SourceParse& parse, Manuscript& manuscript,
                       Diagnostics& errors, CharacterPlacements& placements, int& kept) {
    // Each later parse starts again from the errors the caller already had, not from those the
    // first parse added.
    const Diagnostics before = errors;
    // Unless the fold was asked for, the first parse may stop at the first character outside code
    // page 437, as the note below says. The flag is cleared afterwards so the manuscript kept does
    // not carry it.
    manuscript.stop_beyond_code_page = !options.code_page_437;
    const bool parsed = parse(manuscript, errors, placements) && errors.size() == 0;
    manuscript.stop_beyond_code_page = false;
    // With --code-page-437, or with no character outside the code page, the first parse stands as
    // it is.
    if (options.code_page_437 || manuscript.beyond_code_page == 0) return parsed;
    // The reading stopped at the first such character.
    Manuscript unicode;
    unicode.unicode = true;
    Diagnostics unicode_errors = before;
    CharacterPlacements unicode_placements;
    const bool unicode_parsed =
        parse(unicode, unicode_errors, unicode_placements) && unicode_errors.size() == 0;
    // The Unicode form replaces the first parse only when it keeps at least one such character;
    // only then is `kept` set.
    if (unicode.beyond_code_page > 0) {
        kept = unicode.beyond_code_page;
        manuscript = std::move(unicode);
        errors = std::move(unicode_errors);
        placements = std::move(unicode_placements);
        return unicode_parsed;
    }
    // Otherwise the source is parsed a third time in code page 437, from a fresh start and without
    // stopping, so the folds and replacements are counted over the whole source rather than up to
    // where the first parse stopped.
    manuscript = Manuscript{};
    errors = before;
    placements = CharacterPlacements{};
    return parse(manuscript, errors, placements) && errors.size() == 0;
}

// Codes the source into an image; returns 0, or the exit code after the
// errors are reported. `placements` counts the characters folded or
// replaced, `kept` those that the Unicode form keeps.
int MakeImage(const Options& options, std::vector<std::uint8_t>& image,
              CharacterPlacements& placements, int& kept) {
    Imported imported;
    imported.fold = options.code_page_437;
    Diagnostics errors;
    std::string error;
    // A manuscript source in a file is read a piece at a time as it is
    // parsed, never held whole beside the lines it makes.
    SourceFormat format = SourceFormat::kNative;
    // The standard input, a file of another format, or an unknown --from is loaded whole by
    // LoadSource instead; for an unknown format that reports the error.
    const bool in_file = options.input != "-" &&
                         ChooseFormat(options.from, options.input, format) &&
                         format == SourceFormat::kNative;
    if (!in_file && !LoadSource(options, imported, errors, error)) return Fail(error);
    // An imported source is read under its own name; its places are then put
    // back into the document.
    const std::string name = imported.origins.empty() ? options.input : options.input + "#imported";
    // The lambda captures by reference. A read failure in ParseSourceFile goes into `error`,
    // counts as a failed parse, and is checked right after ParseInEitherForm.
    const SourceParse parse = [&](Manuscript& m, Diagnostics& e, CharacterPlacements& p) {
        if (!in_file) return ParseSource(imported.source, name, m, e, &p);
        return ParseSourceFile(options.input, m, e, &p, error) && error.empty();
    };
    Manuscript manuscript;
    // The limits are checked even after a syntax error, so that one run
    // reports every fault it can.
    bool parsed = false, built = false;
    try {
        parsed = ParseInEitherForm(options, parse, manuscript, errors, placements, kept);
        // A failure to read the file is reported alone, ahead of any syntax errors found up to
        // that point.
        if (!error.empty()) return Fail(error);
        // An import kept in code page 437 places its characters itself, each
        // at its own place in the document.
        if (!manuscript.unicode && !imported.fold && !imported.origins.empty() &&
            placements.folded() + placements.replaced() > 0) {
            imported = Imported{};
            imported.fold = true;
            errors = Diagnostics{};
            if (!LoadSource(options, imported, errors, error)) return Fail(error);
            manuscript = Manuscript{};
            placements = CharacterPlacements{};
            parsed = ParseSource(imported.source, name, manuscript, errors, &placements) &&
                     errors.size() == 0;
        }
        // The manuscript holds all it needs of the source: its memory goes
        // back before the image is coded.
        std::string().swap(imported.source);
        built = BuildImage(manuscript, image, errors);
    } catch (const std::bad_alloc&) {
        // The coding reports where it ran out itself; the parse stops here,
        // at the last line it took in.
        errors.push_back(
            {manuscript.lines.empty() ? Place{name, 0, 0} : manuscript.lines.back().place,
             "out of memory: the manuscript needs more memory than tome-bind can "
             "have; the source was read up to this line"});
        built = false;
    }
    // The three lists are mapped before the import's own placements and warnings are merged in,
    // since those are added to the lists only afterwards.
    MapToDocument(imported, name, errors.kept());
    MapToDocument(imported, name, manuscript.warnings);
    MapToDocument(imported, name, placements.warnings());
    placements.Add(imported.placements);
    manuscript.warnings.insert(manuscript.warnings.begin(), imported.warnings.begin(),
                               imported.warnings.end());
    // Placed may add errors, but the warnings are reported first in either case, so a failing run
    // still shows them.
    const bool placed = Placed(options, placements, manuscript.warnings, errors);
    ReportWarnings(manuscript.warnings);
    if (!placed) return ReportErrors(errors);
    if (!built || !parsed) return ReportErrors(errors);
    // An art file read by @ansi must not be the output, which writing the reader would overwrite.
    for (const std::string& art : manuscript.art_files) {
        if (SameFile(art, options.output)) return SameAsOutput(options, "the art file " + art);
    }
    // The coder should only make sound images, so a fault found here is reported as an internal
    // error.
    const std::string fault = viewer::CheckImage(image.data(), image.size());
    if (!fault.empty()) return Fail("internal error: the image made is unsound: " + fault);
    return 0;
}

int BindSource(const Options& options) {
    std::vector<std::uint8_t> image;
    CharacterPlacements placements;
    int kept = 0;
    if (int code = MakeImage(options, image, placements, kept); code != 0) return code;
    // A --view run ends once the copy has run; the report line is printed only for a written
    // reader.
    if (int code = Bind(options, image); code != 0 || options.view) return code;
    std::cout << "tome-bind: " << options.output << ": "
              << BindReport(image, placements.folded(), placements.replaced(), kept) << std::endl;
    return 0;
}

int BindImage(const Options& options) {
    std::vector<std::uint8_t> image;
    std::string error;
    // kMaxImageSize caps the read, so a wrong file is refused before it is read whole.
    if (!ReadRegularFile(options.input, kMaxImageSize, image, error)) return Fail(error);
    const bool standard =
        viewer::FormOf(image.data(), image.size()) == viewer::ImageForm::kStandard;
    // A standard image has exactly kImageSize bytes; an image of any other form starts with its
    // own mark, which FormOf reads.
    if (standard && image.size() != viewer::kImageSize) {
        return Fail(options.input + ": an image has " + std::to_string(viewer::kImageSize) +
                    " bytes, not " + std::to_string(image.size()) +
                    " (or starts with the mark of the large or the Unicode form)");
    }
    const std::string fault = viewer::CheckImage(image.data(), image.size());
    if (!fault.empty()) return Fail(options.input + ": not a sound image: " + fault);
    return Bind(options, image);
}

// The image that a bound reader carries.
bool TakeImage(const std::string& path, std::vector<std::uint8_t>& image, std::string& error) {
    std::vector<std::uint8_t> exe;
    std::size_t at = 0;
    if (!OpenReader(path, exe, at, error)) return false;
    viewer::AppendedImage place;
    if (viewer::ReadAppendedPlace(exe.data() + at, place)) {
        // The check is written as a subtraction so that a huge offset plus size cannot wrap: with
        // offset 900 and size 200 in a 1000-byte file, 200 > 100 and the image is cut short.
        if (place.offset > exe.size() || place.size > exe.size() - place.offset) {
            error = path + ": the reader's appended manuscript is cut short";
            return false;
        }
        image.assign(exe.begin() + static_cast<std::ptrdiff_t>(place.offset),
                     exe.begin() + static_cast<std::ptrdiff_t>(place.offset + place.size));
        return true;
    }
    image.assign(exe.begin() + static_cast<std::ptrdiff_t>(at),
                 exe.begin() + static_cast<std::ptrdiff_t>(at + viewer::kImageSize));
    // A reader that was never bound has an empty block, and there is nothing to extract or dump.
    if (viewer::ImageIsEmpty(image.data())) {
        error = path + ": the reader carries no manuscript";
        return false;
    }
    return true;
}

int Extract(const Options& options) {
    std::vector<std::uint8_t> image;
    std::string error;
    // The image is written exactly as the reader carries it, in whichever form.
    if (!TakeImage(options.input, image, error) ||
        !WriteFileSafely(options.output, image, false, error))
        return Fail(error);
    return 0;
}

// The source that the import of a document makes, as it would be bound.
int DumpImport(const Options& options) {
    Imported imported;
    imported.fold = options.code_page_437;
    Diagnostics errors;
    std::string error;
    if (!LoadSource(options, imported, errors, error)) return Fail(error);
    if (!Placed(options, imported.placements, imported.warnings, errors))
        return ReportErrors(errors);
    ReportWarnings(imported.warnings);
    // Errors from the import itself are checked after the warnings, so those are shown either way.
    if (errors.size() != 0) return ReportErrors(errors);
    if (const int folded = imported.placements.folded(); folded > 0)
        std::cerr << "tome-bind: "
                  << Counted(static_cast<std::size_t>(folded), "character folded",
                             "characters folded")
                  << "\n";
    if (const int replaced = imported.placements.replaced(); replaced > 0)
        std::cerr << "tome-bind: " << replaced << " replaced by the mark\n";
    if (options.output.empty()) {
        std::cout << imported.source << std::flush;
        return std::cout ? 0 : Fail("cannot write the standard output");
    }
    if (!WriteFileSafely(options.output,
                         std::vector<std::uint8_t>(imported.source.begin(), imported.source.end()),
                         false, error))
        return Fail(error);
    return 0;
}

int Dump(const Options& options) {
    SourceFormat format = SourceFormat::kNative;
    // --from, or a file name whose format is not native, means a document to import; anything else
    // is taken for a bound reader.
    if (!options.from.empty() ||
        (ChooseFormat("", options.input, format) && format != SourceFormat::kNative))
        return DumpImport(options);
    std::vector<std::uint8_t> image;
    std::string error;
    if (!TakeImage(options.input, image, error)) return Fail(error);
    const std::string fault = viewer::CheckImage(image.data(), image.size());
    if (!fault.empty()) return Fail(options.input + ": the manuscript is damaged: " + fault);
    std::string source;
    if (!DumpSource(image.data(), image.size(), source, error))
        return Fail(options.input + ": " + error);
    if (options.output.empty()) {
        std::cout << source << std::flush;
        return std::cout ? 0 : Fail("cannot write the standard output");
    }
    if (!WriteFileSafely(options.output, std::vector<std::uint8_t>(source.begin(), source.end()),
                         false, error))
        return Fail(error);
    return 0;
}

// A reader that carries a manuscript, rather than a source.
bool IsBoundReader(const std::string& path) {
    // "-" is the standard input, which is always read as a source.
    if (path == "-") return false;
    std::vector<std::uint8_t> exe;
    std::size_t at = 0;
    std::string error;
    // Any file in which a manuscript block is found counts, whether or not it carries a
    // manuscript; anything else is taken for a source.
    return OpenReader(path, exe, at, error);
}

int WriteWebPage(const Options& options) {
    std::vector<std::uint8_t> image;
    std::string error;
    if (IsBoundReader(options.input)) {
        // A bound reader needs no format; --from with it is a usage error rather than being
        // ignored.
        if (!options.from.empty()) return UsageError("--from is for a source, not a reader");
        if (!TakeImage(options.input, image, error)) return Fail(error);
        const std::string fault = viewer::CheckImage(image.data(), image.size());
        if (!fault.empty()) return Fail(options.input + ": the manuscript is damaged: " + fault);
    } else {
        CharacterPlacements placements;
        int kept = 0;
        if (int code = MakeImage(options, image, placements, kept); code != 0) return code;
    }
    const std::string page = WebPage(image);
    if (!WriteFileSafely(options.output, std::vector<std::uint8_t>(page.begin(), page.end()), false,
                         error))
        return Fail(error);
    // The counts come from the image, whether it was taken from a reader or coded from a source.
    const viewer::ManuscriptImage manuscript(image.data(), image.size());
    std::cout << "tome-bind: " << options.output << ": " << manuscript.lineCount() << " lines, "
              << manuscript.sectionCount() << " sections, a page of " << page.size() << " bytes"
              << std::endl;
    return 0;
}

// Help comes first, then the same-file checks before any file is opened, so that no input is
// overwritten by its own output.
int Run(int argc, char** argv) {
    Options options;
    bool help = false;
    if (int code = ReadOptions(argc, argv, options, help); code != 0) return code;
    if (help) {
        std::cout << kUsage << kHelp;
        return 0;
    }
    if (!options.output.empty() && SameFile(options.input, options.output))
        return SameAsOutput(options, "the input " + options.input);
    // A relative or bare argv[0] from SelfPath may not name this program, in which case this check
    // finds no match.
    if (!options.output.empty() && SameFile(SelfPath(argv[0]).string(), options.output))
        return SameAsOutput(options, "this tome-bind");
    if (options.html) return WriteWebPage(options);
    if (options.mode == Mode::kListTargets) return ListTargets(argv[0]);
    // The default reader is sought only for the binding modes; --html returned above and never
    // needs a reader.
    if (options.reader.empty() && (options.mode == Mode::kSource || options.mode == Mode::kImage)) {
        const ReaderTarget* target = FindTarget(options.target);
        // With no --target the reader for the system tome-bind runs on is used.
        if (!target) target = &HostTarget();
        std::string looked;
        options.reader = ReaderFor(*target, argv[0], looked);
        if (options.reader.empty())
            return Fail("no " + std::string(target->name) +
                        " reader came with this tome-bind (looked for " + looked +
                        "); name one with --reader");
    }
    const bool binds = options.mode == Mode::kSource || options.mode == Mode::kImage;
    // Checked again here because the reader may only now be known, having been filled in above.
    if (binds && !options.output.empty() && SameFile(options.reader, options.output))
        return SameAsOutput(options, "the reader " + options.reader);
    switch (options.mode) {
        case Mode::kSource:
            return BindSource(options);
        case Mode::kImage:
            return BindImage(options);
        case Mode::kExtract:
            return Extract(options);
        case Mode::kDump:
            return Dump(options);
        case Mode::kListTargets:
            break;
    }
    return kExitFailure;
}

}  // namespace

namespace tome::writer {

// Out of memory or any other exception escaping Run becomes a message and exit code 1 instead of
// ending the program uncaught.
int RunBindCommand(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        return Fail("out of memory: the files need more memory than tome-bind can have");
    } catch (const std::exception& e) {
        return Fail(std::string("internal error: ") + e.what());
    }
}

}  // namespace tome::writer
