// The large form: written only when a source passes a limit of the standard
// image, read back line for line, reported with its reason, and carried by a
// bound reader behind its own bytes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "launch/program_link.h"
#include "support/temp_dir.h"
#include "viewer/embedded_image.h"
#include "viewer/image.h"
#include "viewer/image_check.h"
#include "viewer/line_decode.h"
#include "writer/bind/bind_command.h"
#include "writer/bind/bind_report.h"
#include "writer/bind/reader_file.h"
#include "writer/files.h"
#include "writer/source/source_parser.h"
#include "writer_helpers.h"

namespace tome::writer {
namespace {

namespace fs = std::filesystem;
using testing::Lines;
using testing::Sections;
using testing::TryBind;

struct FormCase {
    const char* name;
    std::string source;
    std::string reason;  // what the report gives after "large form (", or "" for the standard form
};

// Each limit of the standard form on either side: at the limit the standard form,
// past it the large one.
const FormCase kForms[] = {
    {"lines at the limit", Lines(16800, "x"), ""},
    {"lines past it", Lines(16801, "x"), "16801 lines above 16800"},
    // Letters no phrase holds: "qzq", its number and the line end, 96894
    // bytes in all.
    {"stream past it", Lines(12000, "qzq", true), "96894 coded bytes above 64512"},
    {"sections at the limit", Sections(56), ""},
    {"sections past it", Sections(57), "57 sections above 56"},
    {"every limit past", Sections(57) + Lines(20000, "qzq", true),
     "169008 coded bytes above 64512, 20057 lines above 16800, 57 sections above 56"},
};

TEST(LargeForm, WrittenOnlyPastALimitOfTheStandardForm) {
    for (const FormCase& c : kForms) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> image;
        ASSERT_TRUE(TryBind(c.source, image).empty());
        ASSERT_EQ(viewer::CheckImage(image.data(), image.size()), "");
        const viewer::ImageForm form = viewer::FormOf(image.data(), image.size());
        const std::string report = BindReport(image, 0);
        if (c.reason.empty()) {
            EXPECT_EQ(form, viewer::ImageForm::kStandard);
            EXPECT_EQ(image.size(), viewer::kImageSize);
            EXPECT_EQ(report.find("large form"), std::string::npos) << report;
            continue;
        }
        EXPECT_EQ(form, viewer::ImageForm::kLarge);
        EXPECT_NE(report.find("; large form (" + c.reason + ")"), std::string::npos) << report;

        // Every line and section start reads back as the source has it.
        const viewer::ManuscriptImage m(image.data(), image.size());
        viewer::LineDecoder decoder(m);
        std::istringstream source(c.source);
        std::string line;
        viewer::LineNumber n = 0, section = 0;
        while (std::getline(source, line)) {
            if (line.rfind("@section ", 0) == 0) {
                ++section;
                EXPECT_EQ(m.sectionStarts(section), n + 1);
                EXPECT_EQ(m.sectionTitles(section), line.substr(9));
                continue;
            }
            ASSERT_EQ(decoder.LineText(++n, false), line) << "line " << n;
        }
        EXPECT_EQ(m.lineCount(), n);
        EXPECT_EQ(m.sectionCount(), section);
    }
}

// The bind records whether a line is a program link, as the reader finds
// one, so that the reader need not walk a large manuscript to learn it.
TEST(LargeForm, RecordsWhetherALineIsAProgramLink) {
    using viewer::large::ProgramLinks;
    const struct {
        const char* name;
        std::string line;
        ProgramLinks recorded;
    } cases[] = {
        {"none", "plain text", viewer::large::kNoLinks},
        {"a link", "[X -P :DATE +%Y] the date", viewer::large::kSomeLinks},
        {"a marker on a block line", "[X :DATE] a ~ makes a block line", viewer::large::kNoLinks},
        {"a marker behind a highlight", "{b}[X :DATE] the date", viewer::large::kNoLinks},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> image;
        ASSERT_TRUE(TryBind(Sections(57) + c.line + "\n", image).empty());
        EXPECT_EQ(image[viewer::large::kProgramLinks], c.recorded);
    }

    // The reader takes the record as it stands, and walks the lines only of
    // an image bound before there was one.
    std::vector<std::uint8_t> image;
    ASSERT_TRUE(TryBind(Sections(57) + "[X :DATE] the date\n", image).empty());
    const std::pair<ProgramLinks, bool> readings[] = {{viewer::large::kNoLinks, false},
                                                      {viewer::large::kLinksNotRecorded, true}};
    for (const auto& [recorded, has_links] : readings) {
        image[viewer::large::kProgramLinks] = recorded;
        const viewer::ManuscriptImage m(image.data(), image.size());
        viewer::LineDecoder decoder(m);
        EXPECT_EQ(launch::HasLinkLines(decoder), has_links) << int{recorded};
    }
}

// A fault the large form cannot take is still reported at its line.
TEST(LargeForm, ItsOwnLimitsNameTheirLine) {
    std::vector<std::uint8_t> image;
    const std::vector<Diagnostic> errors =
        TryBind(Sections(60) + std::string(256, 'w') + "\n", image);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(FormatDiagnostic(errors[0]),
              "m.txt:121:1: the line is 256 columns wide, margin "
              "included; the limit is 255");
}

// A source file is read a piece at a time: a byte order mark, lines across
// the pieces' seams, a line end split between its "\r" and its "\n", a line
// longer than a piece, a line that is not UTF-8 and a last line without its
// end make the manuscript and the errors that the source read whole makes.
TEST(LargeForm, ASourceReadInPiecesIsReadAsAWhole) {
    constexpr std::size_t kPiece = 65536;
    std::string source = "\xEF\xBB\xBF@title Pieces\n@section One\n";
    for (int i = 0; source.size() + 40 < kPiece; ++i)
        source += "line " + std::to_string(i) + " of {b}text{/b}\n";
    source += std::string(kPiece - 1 - source.size(), 'x') + "\r\n";
    source += std::string(kPiece + 100, 'w') + "\nnot \xC3( UTF-8\n@section Two\nthe last line";
    ASSERT_EQ(source.substr(kPiece - 1, 2), "\r\n");
    const tome::testing::TempDir dir("pieces");
    dir.Make("m.txt", source);
    Manuscript whole, pieces;
    Diagnostics whole_errors, pieces_errors;
    EXPECT_FALSE(ParseSource(source, dir.Path("m.txt"), whole, whole_errors));
    std::string error;
    EXPECT_FALSE(ParseSourceFile(dir.Path("m.txt"), pieces, pieces_errors, nullptr, error));
    EXPECT_EQ(error, "");
    ASSERT_EQ(pieces.lines.size(), whole.lines.size());
    for (std::size_t i = 0; i < whole.lines.size(); ++i) {
        EXPECT_EQ(pieces.lines.kind(i), whole.lines.kind(i)) << i;
        EXPECT_EQ(pieces.lines.text(i), whole.lines.text(i)) << i;
        EXPECT_EQ(pieces.lines.place(i).line, whole.lines.place(i).line) << i;
    }
    EXPECT_EQ(pieces.lines.text(pieces.lines.size() - 1), "the last line");
    ASSERT_EQ(pieces.sections.size(), 2u);
    EXPECT_EQ(pieces.doc_title.bytes, "Pieces");
    ASSERT_EQ(pieces_errors.kept().size(), 1u);
    EXPECT_EQ(FormatDiagnostic(pieces_errors.kept()[0]), FormatDiagnostic(whole_errors.kept()[0]));
}

}  // namespace
}  // namespace tome::writer
