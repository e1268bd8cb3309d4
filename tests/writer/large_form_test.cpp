// The large form: written only when a source passes a limit of the seed
// image, read back line for line, reported with its reason, and carried by a
// bound reader behind its own bytes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "viewer/embedded_image.h"
#include "viewer/image.h"
#include "viewer/line_decode.h"
#include "writer/bind/bind_command.h"
#include "writer/bind/bind_report.h"
#include "writer/bind/reader_file.h"
#include "writer/files.h"
#include "writer_helpers.h"

namespace tome::writer {
namespace {

namespace fs = std::filesystem;
using testing::TryBind;

// count lines: `text`, or `text` and its number.
std::string Lines(int count, const std::string& text, bool numbered = false) {
    std::string lines;
    for (int i = 1; i <= count; ++i)
        lines += text + (numbered ? std::to_string(i) : std::string()) + "\n";
    return lines;
}

std::string Sections(int count) {
    std::string source;
    for (int i = 1; i <= count; ++i) source += "@section S" + std::to_string(i) + "\nx\n";
    return source;
}

struct FormCase {
    const char* name;
    std::string source;
    std::string reason;  // what the report gives after "large form (", or "" for the seed
};

// Each limit of the seed form on either side: at the limit the seed form,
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

TEST(LargeForm, WrittenOnlyPastALimitOfTheSeedForm) {
    for (const FormCase& c : kForms) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> image;
        ASSERT_TRUE(TryBind(c.source, image).empty());
        ASSERT_EQ(viewer::CheckImage(image.data(), image.size()), "");
        const viewer::ImageForm form = viewer::FormOf(image.data(), image.size());
        const std::string report = BindReport(image, 0);
        if (c.reason.empty()) {
            EXPECT_EQ(form, viewer::ImageForm::kSeed);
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

class LargeBind : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("tome-large-bind-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        self_ = fs::read_symlink("/proc/self/exe").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    int Run(std::vector<std::string> args) {
        args.insert(args.begin(), "tome-bind");
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        std::ostringstream out, err;
        std::streambuf* saved_out = std::cout.rdbuf(out.rdbuf());
        std::streambuf* saved_err = std::cerr.rdbuf(err.rdbuf());
        const int code = RunBindCommand(static_cast<int>(argv.size()), argv.data());
        std::cout.rdbuf(saved_out);
        std::cerr.rdbuf(saved_err);
        out_ = out.str();
        err_ = err.str();
        return code;
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    std::vector<std::uint8_t> Read(const std::string& name) const {
        std::vector<std::uint8_t> bytes;
        std::string error;
        platform::ReadRegularFile(Path(name), std::size_t{1} << 30, bytes, error);
        return bytes;
    }
    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(Path(name), std::ios::binary) << text;
    }

    fs::path dir_;
    std::string self_, out_, err_;
};

// The bound reader is the reader, the zeros up to the next 64 KB, then the
// image; the block holds where. --extract gives the image, --image binds it
// back to the same bytes, and a reader bound to a large image serves as the
// reader for the next bind.
TEST_F(LargeBind, TheImageRidesBehindTheReaderAndComesBackWhole) {
    const std::string source = Sections(60) + Lines(100, "line ", true);
    Write("m.txt", source);
    ASSERT_EQ(Run({Path("m.txt"), "-o", Path("out"), "--reader", self_}), 0) << err_;
    EXPECT_NE(out_.find("; large form (60 sections above 56)"), std::string::npos) << out_;

    std::vector<std::uint8_t> image;
    ASSERT_TRUE(TryBind(source, image, Path("m.txt")).empty());
    std::vector<std::uint8_t> self, out = Read("out");
    std::string error;
    ASSERT_TRUE(platform::ReadRegularFile(self_, std::size_t{1} << 30, self, error));
    std::size_t at = 0;
    ASSERT_TRUE(FindImage(out, at, error)) << error;
    viewer::AppendedImage place;
    ASSERT_TRUE(viewer::ReadAppendedPlace(out.data() + at, place));
    EXPECT_EQ(place.reader_length, self.size());
    EXPECT_EQ(place.offset % viewer::kAppendAlignment, 0u);
    EXPECT_EQ(place.size, image.size());
    ASSERT_EQ(out.size(), place.offset + place.size);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), out.begin() + place.offset));
    EXPECT_TRUE(std::all_of(out.begin() + self.size(), out.begin() + place.offset,
                            [](std::uint8_t b) { return b == 0; }));
    // Apart from the block, the reader's bytes are as they were.
    std::copy(self.begin() + at, self.begin() + at + viewer::kImageSize, out.begin() + at);
    EXPECT_TRUE(std::equal(self.begin(), self.end(), out.begin()));

    ASSERT_EQ(Run({"--extract", Path("out"), "-o", Path("image")}), 0) << err_;
    EXPECT_TRUE(Read("image") == image);
    ASSERT_EQ(Run({"--image", Path("image"), "-o", Path("again"), "--reader", self_}), 0) << err_;
    EXPECT_TRUE(Read("again") == Read("out"));
    ASSERT_EQ(Run({"--image", Path("image"), "-o", Path("over"), "--reader", Path("out")}), 0);
    EXPECT_TRUE(Read("over") == Read("out"));

    // A seed manuscript bound into that reader drops the large image.
    Write("small.txt", "@section A\nsmall\n");
    ASSERT_EQ(Run({Path("small.txt"), "-o", Path("small"), "--reader", Path("out")}), 0) << err_;
    ASSERT_EQ(Run({Path("small.txt"), "-o", Path("small2"), "--reader", self_}), 0) << err_;
    EXPECT_TRUE(Read("small") == Read("small2"));

    ASSERT_EQ(Run({"--dump", Path("out"), "-o", Path("dumped.txt")}), 0) << err_;
    ASSERT_EQ(Run({Path("dumped.txt"), "-o", Path("second"), "--reader", self_}), 0) << err_;
    EXPECT_TRUE(Read("second") == Read("out"));
}

TEST_F(LargeBind, ADamagedLargeImageIsRefusedWithItsReason) {
    std::vector<std::uint8_t> image;
    ASSERT_TRUE(TryBind(Sections(60), image).empty());
    image[viewer::large::kLeftMargin] = 80;
    Write("bad", std::string(image.begin(), image.end()));
    Write("out", "old");
    EXPECT_EQ(Run({"--image", Path("bad"), "-o", Path("out"), "--reader", self_}), 1);
    EXPECT_NE(err_.find("not a sound image: the left margin 80 is above 79"), std::string::npos)
        << err_;
    EXPECT_TRUE(Read("out") == std::vector<std::uint8_t>({'o', 'l', 'd'}));
}

}  // namespace
}  // namespace tome::writer
