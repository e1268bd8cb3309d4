// The imports' figures: how long tome-bind takes to import and bind a 200 KB
// Markdown document and a man page the size of tmux(1), as far as they fit in
// the text stream, and to find that the whole does not fit.
//
//   tome-bench-import [MAN_PAGE]
//
// MAN_PAGE is a page as man renders it with overstrike (bench/import.sh
// renders tmux(1) when it is installed); without it, a page of the same size
// is made from the shipped test page. The Markdown document is made from the
// shipped sample and the bench prose. Beside the import stands the floor
// under it: md4c reading the same document with callbacks that do nothing.
// The program carries an empty manuscript block, so it serves as the reader
// that tome-bind copies.
#include <md4c.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "viewer/embedded_image.h"
#include "writer/bind/bind_command.h"
#include "writer/coding/image_writer.h"
#include "writer/import/import_writer.h"
#include "writer/source/source_parser.h"

namespace {

using namespace tome;
using namespace tome::writer;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 15;
constexpr std::size_t kMarkdownSize = 200 * 1024;
constexpr std::size_t kTmuxSize = 223161;  // tmux 3.3a rendered at 76 columns

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

template <typename Work>
double MedianMs(Work work) {
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Parts of Markdown: the sample's body with its sections one level down,
// behind a part heading and paragraphs of prose.
std::string MarkdownPart(int number, const std::string& body, const std::string& prose) {
    std::string part = "## Part " + std::to_string(number) + "\n\n";
    std::istringstream lines(prose);
    for (std::string line; std::getline(lines, line) && part.size() < 6000;) {
        if (line.find_first_not_of(' ') == std::string::npos) {
            part += "\n";
            continue;
        }
        part += line.substr(line.find_first_not_of(' ')) + "\n";
    }
    std::istringstream sample(body);
    for (std::string line; std::getline(sample, line);)
        part += (line.rfind("## ", 0) == 0 ? "#" : "") + line + "\n";
    return part + "\n";
}

// The sample's body: behind its settings and its title.
std::string SampleBody(const std::string& sample) {
    const std::size_t title = sample.find("\n# ");
    const std::size_t body = sample.find('\n', title + 1);
    return sample.substr(body + 1);
}

// A man page of `size` bytes: the shipped page again and again.
std::string SyntheticPage(const std::string& page, std::size_t size) {
    std::vector<std::string> lines;
    std::istringstream in(page);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::string out = lines.front() + "\n\n";
    // Ten rounds of sections; later rounds' headings are indented, as
    // subsections, to stay within the 56 sections.
    for (int round = 0; out.size() < size; ++round) {
        for (std::size_t i = 2; i + 1 < lines.size(); ++i) {
            const bool heading = !lines[i].empty() && lines[i][0] != ' ';
            out += (heading && round >= 10 ? "   " : "") + lines[i] + "\n";
        }
        out += "\n";
    }
    return out + lines.back() + "\n";
}

void Import(const std::string& document, const std::string& name, SourceFormat format,
            Imported& imported, Diagnostics& errors) {
    if (format == SourceFormat::kMarkdown)
        ImportMarkdown(document, name, 0, imported, errors);
    else
        ImportManPage(document, name, imported, errors);
}

// Binds the source in memory; true when it fits.
bool Fits(const std::string& document, SourceFormat format) {
    Imported imported;
    Diagnostics errors;
    Import(document, "d", format, imported, errors);
    Manuscript manuscript;
    std::vector<std::uint8_t> image;
    return errors.size() == 0 && ParseSource(imported.source, "d", manuscript, errors) &&
           BuildImage(manuscript, image, errors);
}

// The longest run of leading lines that fits.
std::string LeadingPartThatFits(const std::string& document, SourceFormat format) {
    std::vector<std::size_t> ends;
    for (std::size_t at = document.find('\n'); at != std::string::npos;
         at = document.find('\n', at + 1))
        ends.push_back(at + 1);
    std::size_t low = 0, high = ends.size();
    while (low < high) {
        const std::size_t mid = (low + high + 1) / 2;
        if (Fits(document.substr(0, ends[mid - 1]), format))
            low = mid;
        else
            high = mid - 1;
    }
    return document.substr(0, low == 0 ? 0 : ends[low - 1]);
}

int RunBind(std::vector<std::string> args) {
    args.insert(args.begin(), "tome-bind");
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    return writer::RunBindCommand(static_cast<int>(args.size()), argv.data());
}

int FoldedCount(const std::string& document, SourceFormat format) {
    Imported imported;
    Diagnostics errors;
    Import(document, "d", format, imported, errors);
    return imported.placements.folded();
}

void Report(const char* what, const std::string& document, SourceFormat format,
            const std::string& dir, const std::string& self, const char* ext) {
    const std::string fits = LeadingPartThatFits(document, format);
    const std::string whole_path = dir + "/whole" + ext, fits_path = dir + "/fits" + ext;
    WriteText(whole_path, document);
    WriteText(fits_path, fits);
    const std::string from = format == SourceFormat::kMarkdown ? "markdown" : "man";
    // The report and the overflow error are not part of the figures' output.
    std::ostringstream sink;
    std::streambuf* out = std::cout.rdbuf(sink.rdbuf());
    std::streambuf* err = std::cerr.rdbuf(sink.rdbuf());
    Imported imported;
    Diagnostics errors;
    const double import_ms = MedianMs([&] {
        imported = {};
        errors = Diagnostics();
        Import(document, whole_path, format, imported, errors);
    });
    int fits_code = 0, whole_code = 0;
    const double fits_ms = MedianMs([&] {
        fits_code = RunBind({"--from", from, fits_path, "-o", dir + "/out", "--reader", self});
    });
    const double whole_ms = MedianMs([&] {
        whole_code = RunBind({"--from", from, whole_path, "-o", dir + "/out", "--reader", self});
    });
    std::cout.rdbuf(out);
    std::cerr.rdbuf(err);
    const auto count_lines = [](const std::string& s) {
        return std::count(s.begin(), s.end(), '\n');
    };
    std::printf("%s: %zu bytes, %ld lines; %zu bytes (%ld lines) fit; %d characters folded\n", what,
                document.size(), count_lines(document), fits.size(), count_lines(fits),
                FoldedCount(document, format));
    std::printf("  import of the whole, in process         %7.2f ms\n", import_ms);
    std::printf("  tome-bind on the part that fits         %7.2f ms  (exit %d)\n", fits_ms,
                fits_code);
    std::printf("  tome-bind on the whole (stream full)    %7.2f ms  (exit %d)\n", whole_ms,
                whole_code);
}

double Md4cFloorMs(const std::string& document) {
    MD_PARSER parser{};
    parser.flags = MD_DIALECT_GITHUB;
    parser.enter_block = [](MD_BLOCKTYPE, void*, void*) { return 0; };
    parser.leave_block = [](MD_BLOCKTYPE, void*, void*) { return 0; };
    parser.enter_span = [](MD_SPANTYPE, void*, void*) { return 0; };
    parser.leave_span = [](MD_SPANTYPE, void*, void*) { return 0; };
    parser.text = [](MD_TEXTTYPE, const MD_CHAR*, MD_SIZE, void*) { return 0; };
    return MedianMs([&] {
        md_parse(document.data(), static_cast<MD_SIZE>(document.size()), &parser, nullptr);
    });
}

// One line of many short runs ("*a* " again and again): the import's time
// beside md4c's for the same line, at three sizes, so that the growth shows.
void RunsOnOneLine() {
    std::printf("One line of \"*a* \" runs: import, md4c alone, and their ratio\n");
    for (std::size_t size : {64u << 10, 512u << 10, 1u << 20}) {
        std::string line;
        while (line.size() < size) line += "*a* ";
        line += "\n";
        const double import_ms = MedianMs([&] {
            Imported imported;
            Diagnostics errors;
            ImportMarkdown(line, "d.md", 0, imported, errors);
        });
        const double floor_ms = Md4cFloorMs(line);
        std::printf("  %5zu KB  import %8.2f ms  md4c %7.2f ms  ratio %5.1f\n", size >> 10,
                    import_ms, floor_ms, import_ms / floor_ms);
    }
}

// The peak memory of a child that reads a document of one paragraph and
// does `work` with it, in bytes.
template <typename Work>
long PeakBytes(const std::string& document, Work work) {
    const pid_t child = fork();
    if (child == 0) {
        work(document);
        _exit(0);
    }
    int status = 0;
    struct rusage usage {};
    wait4(child, &status, 0, &usage);
    return usage.ru_maxrss * 1024L;
}

// A document of one paragraph of 10 MB: the import's peak memory beside
// md4c's reading it alone, both with the document in memory.
void OneParagraphMemory(const std::string& prose) {
    std::string document;
    while (document.size() < (10u << 20)) {
        std::istringstream words(prose);
        for (std::string word; words >> word && document.size() < (10u << 20);)
            document += word + " ";
    }
    document += "\n";
    const long floor = PeakBytes(document, [](const std::string& d) { Md4cFloorMs(d); });
    const long import = PeakBytes(document, [](const std::string& d) {
        Imported imported;
        Diagnostics errors;
        ImportMarkdown(d, "d.md", 0, imported, errors);
    });
    std::printf(
        "One paragraph of %zu MB: peak memory, import %ld MB, md4c alone %ld MB; "
        "the import's own %.1f bytes a byte of input\n",
        document.size() >> 20, import >> 20, floor >> 20,
        static_cast<double>(import - floor) / static_cast<double>(document.size()));
}

}  // namespace

int main(int argc, char** argv) {
    // Keeps the empty manuscript block in this program, the reader copied.
    if (!viewer::ImageIsEmpty(viewer::EmbeddedImage())) return 1;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string dir =
        (std::filesystem::temp_directory_path() /
         ("tome-bench-import-" + std::to_string(Clock::now().time_since_epoch().count())))
            .string();
    std::filesystem::create_directories(dir);

    const std::string sample = ReadText(TOME_BENCH_SAMPLE);
    const std::string prose = ReadText(TOME_BENCH_PROSE);
    std::string markdown = sample.substr(0, sample.find('\n', sample.find("\n# ") + 1) + 1);
    for (int part = 1; markdown.size() < kMarkdownSize; ++part)
        markdown += MarkdownPart(part, SampleBody(sample), prose);
    markdown.resize(markdown.rfind('\n', kMarkdownSize) + 1);
    std::printf("Medians of %d runs.\n", kRuns);
    Report("Markdown", markdown, SourceFormat::kMarkdown, dir, self, ".md");
    std::printf("  floor: md4c reading the whole, no layout %7.2f ms\n", Md4cFloorMs(markdown));

    std::string page = argc > 1 ? ReadText(argv[1]) : "";
    const char* what = "man page (tmux(1) as rendered)";
    if (page.empty()) {
        page = SyntheticPage(ReadText(TOME_BENCH_PAGE), kTmuxSize);
        what = "man page (synthetic, the size of tmux(1))";
    }
    Report(what, page, SourceFormat::kMan, dir, self, ".man");
    RunsOnOneLine();
    OneParagraphMemory(prose);
    std::filesystem::remove_all(dir);
    return 0;
}
