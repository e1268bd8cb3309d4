// tome-bind from its command line, run in this process with this test
// program as the reader to copy: it carries an empty manuscript block.
#include "writer/bind/bind_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "support/image_builder.h"
#include "viewer/embedded_image.h"
#include "viewer/image.h"
#include "viewer/image_check.h"
#include "writer/bind/reader_file.h"
#include "writer/bind/targets.h"
#include "writer/files.h"
#include "writer_helpers.h"

namespace tome::writer {
namespace {

namespace fs = std::filesystem;

// Reads a whole file through the writer's own reader with a cap of 1 GiB (1 << 30). The error text
// is dropped, so a failed read shows up only as a mismatch in the comparison that uses the bytes.
std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    writer::ReadRegularFile(path.string(), 1 << 30, bytes, error);
    return bytes;
}

// Writes the string's bytes unchanged in binary mode, replacing any file at that path. The
// temporary stream is flushed and closed at the end of the statement.
void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Builds the marker that opens a reader's block by joining its head and tail. The fake readers
// below put kImageSize zero bytes behind it to make an empty block.
std::string Marker() {
    return std::string(viewer::kMarkerHead) + viewer::kMarkerTail;
}

// A manuscript source that touches many kinds of line: settings, highlights, hex codes, escaped
// braces and at signs, block lines, and an @ansi line that pulls in art.ans. Each test that uses
// it writes art.ans beside it first.
const char kRichSource[] =
    "@# every kind of line\n"
    "@title Rich {{ manuscript ~\n"
    "@titlepage  centred \n"
    "@info first\n"
    "@info\n"
    "@margin 4\n"
    "@colours 7\n"
    "@menu 23\n"
    "@output file\n"
    "front matter\n"
    "@section One\n"
    "{page}{b}Bold{/b} {i}italic{/i} {u}under{/u}\tand a tab{ff}{x09}a tab code\n"
    "╔══ raw ══╗ {x00}{xff}\n"
    "☺ begins with 1\n"
    "-C-screen only\n"
    "[X -P :DATE +%Y] the date\n"
    "@@at the start\n"
    "\n"
    "@section Two\n"
    "@block\n"
    "@block {7/0}\n"
    "@block plain ♪ {x00}{x00} {{}\n"
    "@block {14/1}{80*▀}{0/0}{170*x00}\n"
    "@ansi art.ans\n"
    "the end of the file of the section\n";

// The art.ans fixture has ANSI colour, cursor-forward and reverse-video escape sequences, CRLF
// line ends and raw high bytes, so importing the art meets more than plain text.
const char kArt[] = "\x1b[1;33;44mTOME\x1b[0m\x1b[5Cart\r\n\x1b[32m\xdb\xdb\x1b[7m\xb0\r\n";

// Each test gets its own empty temporary directory and calls the bind command in this process, so
// its exit code and both output streams can be checked directly.
class BindCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The random seed and the test name keep the directory apart for each test and each run.
        // remove_all then clears anything an interrupted earlier run left at that name.
        dir_ =
            fs::temp_directory_path() /
            ("tome-bind-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The running test program itself serves as the reader template. Reading /proc/self/exe
        // ties this to Linux.
        self_ = fs::read_symlink("/proc/self/exe").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs tome-bind; returns its exit code, with its standard output and
    // error in out_ and err_.
    int Run(std::vector<std::string> args) {
        // RunBindCommand sees argv[0] as the program name, as a shell would pass it, so the test's
        // own arguments begin at argv[1].
        args.insert(args.begin(), "tome-bind");
        std::vector<char*> argv;
        // The pointers stay valid because args is this function's own copy and is not changed
        // again before RunBindCommand returns. The null entry closes argv as a C main expects.
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        std::ostringstream out, err;
        // Both standard streams point at string buffers during the call and are put back right
        // after it, so the report and warnings land in out_ and err_ rather than on the terminal.
        std::streambuf* saved_out = std::cout.rdbuf(out.rdbuf());
        std::streambuf* saved_err = std::cerr.rdbuf(err.rdbuf());
        const int code = RunBindCommand(static_cast<int>(args.size()), argv.data());
        std::cout.rdbuf(saved_out);
        std::cerr.rdbuf(saved_err);
        // Each call overwrites out_ and err_, so a test must check them before its next Run.
        out_ = out.str();
        err_ = err.str();
        return code;
    }
    // Every file a test names lives in that test's own directory, so tests never see one another's
    // outputs.
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    // Lists the directory's file names in sorted order. Two listings then compare equal exactly
    // when the same names exist, whatever order the directory yields them in.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
    std::string self_;
    // Standard output and standard error of the most recent Run.
    std::string out_, err_;
};

// The test binary is linked with an unbound reader, so its embedded image must read as empty and
// the reader's own check must name the missing manuscript.
TEST_F(BindCommandTest, AnUnboundReaderCarriesOneEmptyBlock) {
    EXPECT_TRUE(viewer::ImageIsEmpty(viewer::EmbeddedImage()));
    EXPECT_EQ(viewer::EmbeddedImageProblem(viewer::EmbeddedImage(), viewer::kImageSize),
              "this reader carries no manuscript: bind one with tome-bind");
    std::vector<std::uint8_t> exe = ReadBytes(self_);
    std::size_t at = 0;
    std::string error;
    // FindImage locates the block in the executable file on disk, and those bytes must be as empty
    // as the copy in memory.
    ASSERT_TRUE(FindImage(exe, at, error)) << error;
    EXPECT_TRUE(viewer::ImageIsEmpty(exe.data() + at));
}

TEST_F(BindCommandTest, BindsASourceIntoACopyOfTheReader) {
    WriteBytes(Path("m.txt"), kRichSource);
    WriteBytes(Path("art.ans"), kArt);
    // A plain bind takes the source, -o for the output and --reader for the template. Success is
    // exit code 0 with nothing on standard error.
    ASSERT_EQ(Run({Path("m.txt"), "-o", Path("out"), "--reader", self_}), 0) << err_;
    EXPECT_EQ(err_, "");
    // The output must be executable by its owner, since it is a program the user runs.
    EXPECT_NE(fs::status(Path("out")).permissions() & fs::perms::owner_exec, fs::perms::none);

    std::vector<std::uint8_t> image;
    // TryBind builds the image in this process from the same text, giving the exact bytes the
    // bound reader's block must hold. An empty result means no errors.
    ASSERT_TRUE(testing::TryBind(kRichSource, image, Path("m.txt")).empty());
    ASSERT_EQ(Run({"--extract", Path("out"), "-o", Path("image")}), 0) << err_;
    EXPECT_TRUE(ReadBytes(Path("image")) == image);
    // CheckImage returns an empty string for an image it finds sound.
    EXPECT_EQ(viewer::CheckImage(image.data(), image.size()), "");

    // The copy differs from the reader in the image bytes only.
    std::vector<std::uint8_t> reader = ReadBytes(self_), out = ReadBytes(Path("out"));
    // Binding rewrites the block in place, so a standard-form reader keeps its size.
    ASSERT_EQ(out.size(), reader.size());
    std::size_t at = 0;
    std::string error;
    ASSERT_TRUE(FindImage(out, at, error));
    // Copying the template's block over the bound copy's block undoes the bind. If any byte
    // outside the block had changed, the two files would still differ.
    std::copy(reader.begin() + at, reader.begin() + at + viewer::kImageSize, out.begin() + at);
    EXPECT_TRUE(out == reader);
}

// --image binds ready-made image bytes without a source, and --extract must give back exactly
// those bytes.
TEST_F(BindCommandTest, ImageThenExtractGivesTheSameBytes) {
    // An image made elsewhere: no phrase coding, a line that begins with 1.
    std::vector<std::uint8_t> image = tome::testing::ImageBuilder()
                                          .Phrases(false)
                                          .Section("A")
                                          .Line("\x01 smile \xc9")
                                          .Section("B")
                                          .Lines(3)
                                          .Build();
    WriteBytes(Path("image"), std::string(image.begin(), image.end()));
    ASSERT_EQ(Run({"--image", Path("image"), "-o", Path("out"), "--reader", self_}), 0) << err_;
    ASSERT_EQ(Run({"--extract", Path("out"), "-o", Path("back")}), 0) << err_;
    EXPECT_TRUE(ReadBytes(Path("back")) == image);

    // A bound reader serves as the template too.
    ASSERT_EQ(Run({"--image", Path("image"), "-o", Path("again"), "--reader", Path("out")}), 0);
    // Equality shows that the earlier bind's block is replaced whole, leaving nothing of it
    // behind.
    EXPECT_TRUE(ReadBytes(Path("again")) == ReadBytes(Path("out")));
}

// A dump of a bound reader is a source that binds back to the same reader byte for byte, so the
// dump loses nothing the image holds.
TEST_F(BindCommandTest, DumpThenBindGivesTheSameImage) {
    WriteBytes(Path("m.txt"), kRichSource);
    WriteBytes(Path("art.ans"), kArt);
    ASSERT_EQ(Run({Path("m.txt"), "-o", Path("first"), "--reader", self_}), 0) << err_;
    ASSERT_EQ(Run({"--dump", Path("first"), "-o", Path("dumped.txt")}), 0) << err_;
    ASSERT_EQ(Run({Path("dumped.txt"), "-o", Path("second"), "--reader", self_}), 0) << err_;
    EXPECT_TRUE(ReadBytes(Path("first")) == ReadBytes(Path("second")));
}

// A manual in the Unicode form comes back byte for byte from the reader, from
// an image bound again, and from its dumped source bound again; a source
// with invalid UTF-8 is refused at its place.
TEST_F(BindCommandTest, AUnicodeManualRoundTrips) {
    // Greek, Cyrillic and Japanese text, with a highlight and a block line of box-drawing
    // characters, makes the binder choose the Unicode form.
    WriteBytes(Path("m.txt"),
               "@title Ελληνικά\n@section Русский\nТекст {b}жирный{/b} and prose.\n"
               "@section 日本語\n日本語の文章\n@block {14/1}═══\n");
    ASSERT_EQ(Run({Path("m.txt"), "-o", Path("first"), "--reader", self_}), 0) << err_;
    // The report counts the characters that have no code page 437 form; this source has 35 of
    // them.
    EXPECT_NE(out_.find("; Unicode form (35 characters without a code page 437 form)"),
              std::string::npos)
        << out_;
    ASSERT_EQ(Run({"--extract", Path("first"), "-o", Path("image")}), 0) << err_;
    const std::vector<std::uint8_t> image = ReadBytes(Path("image"));
    // The first 16 bytes of a Unicode-form image are the literal shown, so the extracted image
    // carries that form's header.
    EXPECT_EQ(std::string(image.begin(), image.begin() + 16), "\x02TOME utf-8 form");
    ASSERT_EQ(Run({"--image", Path("image"), "-o", Path("second"), "--reader", self_}), 0) << err_;
    EXPECT_TRUE(ReadBytes(Path("second")) == ReadBytes(Path("first")));
    ASSERT_EQ(Run({"--dump", Path("first"), "-o", Path("dumped.txt")}), 0) << err_;
    ASSERT_EQ(Run({Path("dumped.txt"), "-o", Path("third"), "--reader", self_}), 0) << err_;
    EXPECT_TRUE(ReadBytes(Path("third")) == ReadBytes(Path("first")));

    WriteBytes(Path("bad.txt"), "ok\nab\xC3\x28\n");
    EXPECT_EQ(Run({Path("bad.txt"), "-o", Path("bad"), "--reader", self_}), 1);
    // The error has the form file:line:column, and the bind exits with 1.
    EXPECT_EQ(err_, Path("bad.txt") + ":2:3: the line is not valid UTF-8\n");
}

// Block lines of the Unicode form keep every character: ANSI art in UTF-8
// and the source's own block lines, with wide characters, marks, flags,
// a cluster whose length is the line end's byte and the code page 437 byte
// that marks a cluster; they come back byte for byte.
TEST_F(BindCommandTest, UnicodeBlockLinesRoundTrip) {
    // One base letter followed by six combining acute accents makes a single character cluster: 1
    // + 6 × 2 = 13 bytes.
    const std::string marks = "e\u0301\u0301\u0301\u0301\u0301\u0301";  // 13 bytes
    // TOME_FIXTURES is a macro naming the fixture directory. The block line mixes repeat codes, a
    // wide character, the accent cluster, a hex code and regional-indicator letters.
    WriteBytes(Path("m.txt"), "@title Art\n@ansi " + std::string(TOME_FIXTURES) +
                                  "/unicode-art.ans\n@block {2/0}a{5*\u65E5}b " + marks +
                                  " {xFF}{1*\U0001F1EB}\U0001F1EB\U0001F1F7\n");
    ASSERT_EQ(Run({Path("m.txt"), "-o", Path("first"), "--reader", self_}), 0) << err_;
    // No @section appears, so the 6 lines counted are the art file's lines plus the one @block
    // line.
    EXPECT_NE(out_.find(": 6 lines, 0 sections, "), std::string::npos) << out_;
    EXPECT_NE(out_.find("; Unicode form (39 characters without a code page 437 form)"),
              std::string::npos)
        << out_;
    EXPECT_EQ(err_, "");
    ASSERT_EQ(Run({"--extract", Path("first"), "-o", Path("image")}), 0) << err_;
    ASSERT_EQ(Run({"--image", Path("image"), "-o", Path("second"), "--reader", self_}), 0) << err_;
    EXPECT_TRUE(ReadBytes(Path("second")) == ReadBytes(Path("first")));
    ASSERT_EQ(Run({"--dump", Path("first"), "-o", Path("dumped.txt")}), 0) << err_;
    const std::vector<std::uint8_t> dumped = ReadBytes(Path("dumped.txt"));
    const std::string source(dumped.begin(), dumped.end());
    // Each of these dumped block lines must appear whole. A dump may spell a character differently
    // from the source, for example the last line's hex code and repeat.
    for (const std::string& line : std::vector<std::string>{
             "@block {7/0}\u041F\u0440\u0438\u0432\u0435\u0442 \U0001F642 e\u0301 "
             "\U0001F44D\U0001F3FD \U0001F1EB\U0001F1F7\n",
             "@block {7/0}\u6F22\n",
             // A flag's first half alone stays apart from the flag behind it.
             "@block {2/0}a{5*\u65E5}b " + marks + " \u00A0\U0001F1EB{1*\U0001F1EB\U0001F1F7}\n"})
        EXPECT_NE(source.find(line), std::string::npos) << source;
    // Binding the dumped source must reproduce the first reader exactly, which shows that the
    // dump's different spelling stands for the same characters.
    ASSERT_EQ(Run({Path("dumped.txt"), "-o", Path("third"), "--reader", self_}), 0) << err_;
    EXPECT_TRUE(ReadBytes(Path("third")) == ReadBytes(Path("first")));
}

// A line that shows a tilde beside characters code page 437 lacks keeps
// every one of them, with its highlights, and comes back byte for byte.
TEST_F(BindCommandTest, ATildeLineKeepsEveryCharacter) {
    // Each case imports a fixture through --from and gives one line that its dump must contain.
    struct {
        const char* fixture;
        const char* from;
        const char* dumped;
    } cases[] = {
        {"keys.1", "man", "from {b}~/.ssh/id_rsa{/b} \u201Cas is\u201D \u2014 never copied.\n"},
        {"tilde.md", "markdown", "A {b}bold ~ tilde{/b} \u2014 with \u201Cquotes\u201D.\n"},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE adds the fixture name to every failure inside the loop.
        SCOPED_TRACE(c.fixture);
        const std::string source = std::string(TOME_FIXTURES) + "/" + c.fixture;
        ASSERT_EQ(Run({source, "--from", c.from, "-o", Path("first"), "--reader", self_}), 0)
            << err_;
        // The import must choose the Unicode form and report nothing folded or replaced, since
        // that form keeps every character.
        EXPECT_NE(out_.find("; Unicode form ("), std::string::npos) << out_;
        EXPECT_EQ(out_.find("folded"), std::string::npos) << out_;
        EXPECT_EQ(out_.find("replaced"), std::string::npos) << out_;
        EXPECT_EQ(err_, "");
        ASSERT_EQ(Run({"--extract", Path("first"), "-o", Path("image")}), 0) << err_;
        // The extract-then-rebind and dump-then-rebind round trips below must each reproduce the
        // first reader.
        ASSERT_EQ(Run({"--image", Path("image"), "-o", Path("second"), "--reader", self_}), 0);
        EXPECT_TRUE(ReadBytes(Path("second")) == ReadBytes(Path("first")));
        ASSERT_EQ(Run({"--dump", Path("first"), "-o", Path("dumped.txt")}), 0) << err_;
        const std::vector<std::uint8_t> dumped = ReadBytes(Path("dumped.txt"));
        // The dumped line keeps the curly quotes, the dash, the tilde and the {b} highlight around
        // them.
        EXPECT_NE(std::string(dumped.begin(), dumped.end()).find(c.dumped), std::string::npos);
        ASSERT_EQ(Run({Path("dumped.txt"), "-o", Path("third"), "--reader", self_}), 0) << err_;
        EXPECT_TRUE(ReadBytes(Path("third")) == ReadBytes(Path("first")));
    }
}

// The report on the standard output, the warnings on the standard error; a
// document of another format is imported first and its places kept.
TEST_F(BindCommandTest, ReportsWhatWasBound) {
    WriteBytes(Path("m.txt"), "@section A\nab\n{b}ab~{/b}\n");
    ASSERT_EQ(Run({Path("m.txt"), "-o", Path("out"), "--reader", self_}), 0) << err_;
    // The whole report is one line on standard output, with singular "section" for a count of one.
    EXPECT_EQ(out_,
              "tome-bind: " + Path("out") +
                  ": 2 lines, 1 section, 10 of 64512 coded bytes (0.0%), coding ratio 1.43\n");
    // Columns count from 1: in "{b}ab~{/b}" the tilde is the 6th character, hence 3:6.
    EXPECT_EQ(err_, Path("m.txt") +
                        ":3:6: warning: the tilde makes this a block line: its highlights are "
                        "dropped\n");

    // In code page 437 a character without a form of its own never stops a
    // bind: it is folded or shown as the mark, counted, and its place told;
    // --strict makes that an error. (The heart makes the line a block line,
    // which the Unicode form keeps whole too.)
    WriteBytes(Path("m.md"), "# T\n\n## S\n\n**a \u2665 b** \u2014 c \u2603 {b}\n");
    // Without --code-page-437 nothing is folded, and the report counts 2 characters that lack a
    // code page 437 form.
    ASSERT_EQ(Run({Path("m.md"), "-o", Path("out"), "--reader", self_}), 0) << err_;
    EXPECT_NE(out_.find("; Unicode form (2 characters without a code page 437 form)\n"),
              std::string::npos)
        << out_;
    ASSERT_EQ(Run({Path("m.md"), "-o", Path("out"), "--reader", self_, "--code-page-437"}), 0)
        << err_;
    // With --code-page-437 one character is folded and one replaced, and the report counts each.
    EXPECT_NE(out_.find(", 1 character folded, 1 replaced; large form (for its flowing text)\n"),
              std::string::npos)
        << out_;
    // Columns count characters, not bytes. In "**a ♥ b** — c ☃ {b}" the dash is the 11th character
    // and the snowman the 15th, though each takes several UTF-8 bytes.
    EXPECT_EQ(err_, Path("m.md") +
                        ":5:11: warning: '\u2014' (U+2014) has no code page 437 form; written as "
                        "'--'\n" +
                        Path("m.md") +
                        ":5:15: warning: '\u2603' (U+2603) has no code page 437 form; shown as "
                        "\u25A0\n");
    // --strict turns the same two places into errors with exit code 1, and the messages lose the
    // "warning: " prefix.
    EXPECT_EQ(
        Run({Path("m.md"), "-o", Path("strict"), "--reader", self_, "--strict", "--code-page-437"}),
        1);
    EXPECT_EQ(err_, Path("m.md") + ":5:11: '\u2014' (U+2014) has no code page 437 form; " +
                        "written as '--'\n" + Path("m.md") +
                        ":5:15: '\u2603' (U+2603) has no code page 437 form; shown as \u25A0\n");
    // A refused bind creates no output file.
    EXPECT_FALSE(std::filesystem::exists(Path("strict")));
    // Where the Unicode form keeps such a character, it is written, and the
    // report says so; --code-page-437 asks for the fold instead.
    WriteBytes(Path("m.md"), "# T\n\n## S\n\n**a b** \u2014 c {b}\n");
    // The settings the Markdown import writes ahead of the text, as --dump prints them. The
    // heading "# T" shows up as the title and "## S" as the section.
    const std::string settings =
        "@title T\n@titlepage T\n@info Source: m.md\n@info Imported from Markdown by "
        "tome-bind\n@margin 0\n@colours 0\n@menu 1\n@output both\n@phrases on\n"
        "@section S\n@flow\n{b}S{/b}\n\n@flow\n";
    ASSERT_EQ(Run({Path("m.md"), "-o", Path("out"), "--reader", self_}), 0) << err_;
    EXPECT_NE(out_.find(": 3 lines, 1 section, "), std::string::npos) << out_;
    EXPECT_NE(out_.find("; Unicode form (1 character without a code page 437 form)\n"),
              std::string::npos)
        << out_;
    EXPECT_EQ(err_, "");
    // --dump without -o prints the source on standard output.
    ASSERT_EQ(Run({"--dump", Path("out")}), 0) << err_;
    // The dash survives in the Unicode form. A literal {b} in the Markdown text is dumped as {{b},
    // so binding the dump reads it as text and not as a highlight code.
    EXPECT_EQ(out_, settings + "{b}a b{/b} \u2014 c {{b}\n");
    ASSERT_EQ(Run({Path("m.md"), "-o", Path("out"), "--reader", self_, "--code-page-437"}), 0)
        << err_;
    EXPECT_NE(out_.find(": 3 lines, 1 section, "), std::string::npos) << out_;
    EXPECT_NE(out_.find(", 1 character folded; large form (for its flowing text)\n"),
              std::string::npos)
        << out_;
    ASSERT_EQ(Run({"--dump", Path("out")}), 0) << err_;
    // Under --code-page-437 the dash is already "--" in the image, so the dump shows the fold.
    EXPECT_EQ(out_, settings + "{b}a b{/b} -- c {{b}\n");
}

// Every failing run here must leave the directory exactly as it was: no new file, no partly
// written output, and the old "out" untouched.
TEST_F(BindCommandTest, FailuresLeaveNothingBehind) {
    WriteBytes(Path("bad.txt"), "fine\na {zz} code\n");
    WriteBytes(Path("short.img"), "too short");
    std::vector<std::uint8_t> unsound = tome::testing::ImageBuilder().Lines(2).Build();
    unsound[viewer::offset::kLineOffsets + 2] = 0xFF;  // line 2 outside the stream
    unsound[viewer::offset::kLineOffsets + 3] = 0xFF;
    WriteBytes(Path("unsound.img"), std::string(unsound.begin(), unsound.end()));
    WriteBytes(Path("good.txt"), "good\n");
    // An existing output with known content, checked at the end to show that failures do not
    // overwrite it.
    WriteBytes(Path("out"), "old");
    const std::vector<std::string> before = Files();

    // A failed bind over an existing file and a failed bind to a new name must both leave the
    // directory unchanged.
    EXPECT_EQ(Run({Path("bad.txt"), "-o", Path("out"), "--reader", self_}), 1);
    EXPECT_NE(err_.find("bad.txt:2:3: unknown code"), std::string::npos) << err_;
    EXPECT_EQ(Run({Path("bad.txt"), "-o", Path("new"), "--reader", self_}), 1);
    EXPECT_EQ(Run({"--image", Path("short.img"), "-o", Path("out"), "--reader", self_}), 1);
    // The file "too short" is 9 bytes, and the message gives both the size an image must have and
    // the size found.
    EXPECT_NE(err_.find("an image has 101458 bytes, not 9"), std::string::npos) << err_;
    EXPECT_EQ(Run({"--image", Path("unsound.img"), "-o", Path("out"), "--reader", self_}), 1);
    EXPECT_NE(err_.find("not a sound image"), std::string::npos) << err_;
    // The test program is an unbound reader, so there is nothing to extract.
    EXPECT_EQ(Run({"--extract", self_, "-o", Path("out")}), 1);
    EXPECT_NE(err_.find("carries no manuscript"), std::string::npos) << err_;
    // A missing directory makes the write fail after a sound bind, and still nothing is left
    // behind.
    EXPECT_EQ(Run({Path("good.txt"), "-o", Path("no-such-dir/out"), "--reader", self_}), 1);

    // Comparing sorted listings catches any stray or temporary file a failed run might leave.
    EXPECT_EQ(Files(), before);
    EXPECT_TRUE(ReadBytes(Path("out")) == std::vector<std::uint8_t>({'o', 'l', 'd'}));
}

// A manuscript source is taken at any size the large form holds: this one,
// past 64 MiB, is most of it comments.
TEST_F(BindCommandTest, TakesAManuscriptSourceOfAnySize) {
    {
        // The stream lives in its own scope so it is closed and flushed before the file's size is
        // read.
        std::ofstream source(Path("big.txt"), std::ios::binary);
        // Each comment line is "@#" plus 1 MiB of x plus a newline. 65 of them give 65 MiB plus
        // 195 bytes ahead of the one real line.
        const std::string comment = "@#" + std::string(1 << 20, 'x') + "\n";
        for (int i = 0; i < 65; ++i) source << comment;
        source << "the one line\n";
    }
    // The source must pass 64 MiB (64 << 20 bytes) for the test to prove anything.
    ASSERT_GT(fs::file_size(Path("big.txt")), std::uintmax_t{64} << 20);
    ASSERT_EQ(Run({Path("big.txt"), "-o", Path("out"), "--reader", self_}), 0) << err_;
    EXPECT_EQ(err_, "");
}

TEST_F(BindCommandTest, RefusesAReaderWithoutExactlyOneBlock) {
    // An empty block as a reader carries it: the marker followed by kImageSize zero bytes.
    const std::string block = Marker() + std::string(viewer::kImageSize, '\0');
    // Four bad readers: a script without the marker, a file holding the block twice, one whose
    // block lacks its last byte, and a path that does not exist.
    WriteBytes(Path("none"), "#!/bin/sh\necho not a reader\n");
    WriteBytes(Path("two"), "head" + block + "middle" + block);
    WriteBytes(Path("cut"), "head" + block.substr(0, block.size() - 1));
    WriteBytes(Path("m.txt"), "x\n");
    struct Case {
        const char* reader;
        const char* message;
    };
    // Each reader fails with exit code 1 and its own reason. For the missing path, the reason is
    // the system's usual error text.
    for (const Case& c : {Case{"none", "not a tome reader"}, Case{"two", "occurs 2 times"},
                          Case{"cut", "cut short"}, Case{"missing", "No such file"}}) {
        SCOPED_TRACE(c.reader);
        EXPECT_EQ(Run({Path("m.txt"), "-o", Path("out"), "--reader", Path(c.reader)}), 1);
        EXPECT_NE(err_.find(c.message), std::string::npos) << err_;
    }
    // None of the four failures creates the output.
    EXPECT_FALSE(fs::exists(Path("out")));
}

TEST_F(BindCommandTest, WritesOneWebPageFromASourceOrFromABoundReader) {
    WriteBytes(Path("m.txt"), kRichSource);
    WriteBytes(Path("art.ans"), kArt);
    // --html needs no reader and writes one page straight from the source.
    ASSERT_EQ(Run({"--html", Path("m.txt"), "-o", Path("from-source.html")}), 0) << err_;
    EXPECT_NE(out_.find("from-source.html: 15 lines, 2 sections, a page of"), std::string::npos)
        << out_;
    ASSERT_EQ(Run({Path("m.txt"), "-o", Path("manual"), "--reader", self_}), 0) << err_;
    ASSERT_EQ(Run({"--html", Path("manual"), "-o", Path("from-reader.html")}), 0) << err_;
    const std::vector<std::uint8_t> bytes = ReadBytes(Path("from-source.html"));
    // Byte equality shows the page depends only on the manuscript, whether it comes from the
    // source or from a reader's image.
    EXPECT_TRUE(bytes == ReadBytes(Path("from-reader.html")));

    // The page must fetch nothing: no attribute, style rule, scheme or linked stylesheet that
    // loads another file.
    const std::string page(bytes.begin(), bytes.end());
    // Everything is inside: nothing names another file or address.
    for (const char* fetch : {"src=", "url(", "@import", "http:", "https:", "<link rel=style"})
        EXPECT_EQ(page.find(fetch), std::string::npos) << fetch;
    // The text is there as text, code page 437 as its Unicode forms, each
    // section with its anchor, the name --section takes.
    for (const char* text :
         {"Bold", "italic", "\u2554\u2550\u2550 raw", "the end of the file of the section",
          "<section id=\"one\" aria-label=\"One\">", "<section id=\"two\"",
          "<a href=\"#two\">Two</a>"})
        EXPECT_NE(page.find(text), std::string::npos) << text;
}

// A manuscript past every limit of the standard image: its reader carries the
// large image behind its own bytes, and the page is read from either.
TEST_F(BindCommandTest, WritesTheWebPageOfALargeManuscriptFromItsSourceOrItsReader) {
    // 57 sections and 20000 generated lines are more than the standard image holds, so the bind
    // must choose the large form.
    WriteBytes(Path("m.txt"), testing::Sections(57) + testing::Lines(20000, "qzq", true));
    ASSERT_EQ(Run({Path("m.txt"), "-o", Path("manual"), "--reader", self_}), 0) << err_;
    EXPECT_NE(out_.find("large form"), std::string::npos) << out_;
    ASSERT_EQ(Run({"--html", Path("m.txt"), "-o", Path("from-source.html")}), 0) << err_;
    // The report counts 20057 lines, 57 beyond the 20000 generated, along with the 57 sections.
    EXPECT_NE(out_.find("20057 lines, 57 sections, a page of"), std::string::npos) << out_;
    // Reading the page from this reader means following its block to the large image appended
    // behind it.
    ASSERT_EQ(Run({"--html", Path("manual"), "-o", Path("from-reader.html")}), 0) << err_;
    const std::vector<std::uint8_t> bytes = ReadBytes(Path("from-source.html"));
    EXPECT_TRUE(bytes == ReadBytes(Path("from-reader.html")));
    const std::string page(bytes.begin(), bytes.end());
    // The last section's anchor and the text qzq20000 must both be present, so the page reaches
    // the manuscript's end.
    for (const char* text : {"<section id=\"s57\"", "qzq20000"})
        EXPECT_NE(page.find(text), std::string::npos) << text;
}

// The title, a section name, the text and a block line all carry markup and closing tags that the
// page must show as text.
TEST_F(BindCommandTest, TheManuscriptsTextCannotBreakOutOfThePage) {
    WriteBytes(Path("m.txt"),
               "@title </script><script>\n@section </pre>\nA <b> & </script> \"quoted\"\n"
               "@section Two\n@block </i></pre>\n");
    ASSERT_EQ(Run({"--html", Path("m.txt"), "-o", Path("page.html")}), 0) << err_;
    const std::vector<std::uint8_t> bytes = ReadBytes(Path("page.html"));
    const std::string page(bytes.begin(), bytes.end());
    // The page's own two script elements end, and nothing else does.
    std::size_t ends = 0;
    // The search resumes one byte past each match, so every occurrence is counted exactly once.
    for (std::size_t at = page.find("</script>"); at != std::string::npos;
         at = page.find("</script>", at + 1))
        ++ends;
    // Only the page's own two script elements close. An unescaped </script> from the manuscript
    // would add a third.
    EXPECT_EQ(ends, 2u);
    // The section name becomes an escaped aria-label attribute value.
    EXPECT_NE(page.find("aria-label=\"&lt;/pre&gt;\""), std::string::npos);
    // <, >, & and " in flowing text come out as character entities.
    EXPECT_NE(page.find("A &lt;b&gt; &amp; &lt;/script&gt; &quot;quoted&quot;"), std::string::npos);
    // The block line's text is escaped inside an <i> element.
    EXPECT_NE(page.find("<i>&lt;/i&gt;&lt;/pre&gt;</i>"), std::string::npos);
}

// A failing --html run, whether from a bad source or an unbound reader, leaves an existing page
// untouched.
TEST_F(BindCommandTest, AFailedWebPageLeavesTheOutputAsItWas) {
    WriteBytes(Path("bad.txt"), "fine\na {zz} code\n");
    WriteBytes(Path("page.html"), "old");
    EXPECT_EQ(Run({"--html", Path("bad.txt"), "-o", Path("page.html")}), 1);
    EXPECT_NE(err_.find("bad.txt:2:3: unknown code"), std::string::npos) << err_;
    // The test program carries no manuscript, so it fails as a --html input.
    EXPECT_EQ(Run({"--html", self_, "-o", Path("page.html")}), 1);
    EXPECT_NE(err_.find("carries no manuscript"), std::string::npos) << err_;
    EXPECT_TRUE(ReadBytes(Path("page.html")) == std::vector<std::uint8_t>({'o', 'l', 'd'}));
    // Usage errors exit with 2, unlike the failures above that exit with 1. --html needs -o and
    // takes neither --image nor --reader.
    EXPECT_EQ(Run({"--html", Path("bad.txt")}), 2);  // no -o
    EXPECT_EQ(Run({"--html", "--image", Path("bad.txt"), "-o", Path("x")}), 2);
    EXPECT_EQ(Run({"--html", Path("bad.txt"), "-o", Path("x"), "--reader", self_}), 2);
}

// Command-line misuse exits with 2: no arguments, no -o, two sources, an unknown option, or
// --reader beside --dump.
TEST_F(BindCommandTest, CommandLine) {
    EXPECT_EQ(Run({}), 2);
    EXPECT_EQ(Run({"a.txt"}), 2);  // no -o
    EXPECT_EQ(Run({"a.txt", "b.txt", "-o", "x"}), 2);
    EXPECT_EQ(Run({"--frobnicate", "a.txt", "-o", "x"}), 2);
    EXPECT_EQ(Run({"--dump", "a", "--reader", "r"}), 2);
    // The misuse above prints the usage text on standard error.
    EXPECT_NE(err_.find("usage: tome-bind"), std::string::npos);
    // --help succeeds and prints its text on standard output.
    EXPECT_EQ(Run({"--help"}), 0);
    EXPECT_NE(out_.find("--extract EXE -o IMAGE"), std::string::npos);
    // Every option the command line takes is in the help.
    for (const char* option : {"-o OUT", "--output", "--from", "--width", "--view", "--image",
                               "--extract", "--dump", "--reader", "--help", "\n  --  "}) {
        EXPECT_NE(out_.find(option), std::string::npos) << option;
    }
}

// A number is taken whole or refused: nothing is read from its front.
TEST_F(BindCommandTest, WidthIsAWholeNumber) {
    // Four words on one line, so a small width must wrap them.
    WriteBytes(Path("m.md"), "# T\n\n## S\n\nword word word word\n");
    // Each value must be refused with exit code 2. The list covers trailing or leading junk, the
    // empty string, 0 and 256 just outside the range, signs, spaces, exponent form, and a number
    // past the range of any 64-bit integer.
    for (const char* width : {"12abc", "abc", "", "0", "256", "-3", "+12", " 12", "12 ", "1e2",
                              "99999999999999999999"}) {
        SCOPED_TRACE(width);
        EXPECT_EQ(Run({Path("m.md"), "-o", Path("out"), "--reader", self_, "--width", width}), 2);
        // The message repeats the refused text exactly as given, even when it is empty.
        EXPECT_NE(err_.find("--width is a number of columns, 1 to 255, not " + std::string(width)),
                  std::string::npos)
            << err_;
    }
    // None of the refused widths lets a bind start.
    EXPECT_FALSE(fs::exists(Path("out")));
    // The --width=9 form is taken too.
    ASSERT_EQ(Run({Path("m.md"), "-o", Path("out"), "--reader", self_, "--width=9"}), 0) << err_;
    ASSERT_EQ(Run({"--dump", Path("out")}), 0) << err_;
    // At width 9, "word word word word" wraps after every second word, since "word word" is
    // exactly 9 columns.
    EXPECT_NE(out_.find("\nword word\nword word\n"), std::string::npos) << out_;
}

// The count of errors beyond those shown, plural only where it belongs.
TEST_F(BindCommandTest, CountsTheErrorsNotShown) {
    // One error past the kept ones must say "1 more error"; two must say "2 more errors".
    for (int more : {1, 2}) {
        std::string source;
        // Each "{zz}" line is one unknown-code error, so the source has Diagnostics::kKept + more
        // errors in all.
        for (std::size_t i = 0; i < Diagnostics::kKept + static_cast<std::size_t>(more); ++i)
            source += "{zz}\n";
        WriteBytes(Path("bad.txt"), source);
        EXPECT_EQ(Run({Path("bad.txt"), "-o", Path("out"), "--reader", self_}), 1);
        EXPECT_NE(err_.find(more == 1 ? "tome-bind: 1 more error\n" : "tome-bind: 2 more errors\n"),
                  std::string::npos)
            << err_;
    }
}

// The bound reader is the reader, the zeros up to the next 64 KB, then the
// image; the block holds where. --extract gives the image, --image binds it
// back to the same bytes, and a reader bound to a large image serves as the
// reader for the next bind.
TEST_F(BindCommandTest, TheImageRidesBehindTheReaderAndComesBackWhole) {
    // 60 sections, more than the 56 the report names as the standard limit, force the large form.
    const std::string source = testing::Sections(60) + testing::Lines(100, "line ", true);
    WriteBytes(Path("m.txt"), source);
    ASSERT_EQ(Run({Path("m.txt"), "-o", Path("out"), "--reader", self_}), 0) << err_;
    EXPECT_NE(out_.find("; large form (60 sections above 56)"), std::string::npos) << out_;

    std::vector<std::uint8_t> image;
    ASSERT_TRUE(testing::TryBind(source, image, Path("m.txt")).empty());
    std::vector<std::uint8_t> self = ReadBytes(self_), out = ReadBytes(Path("out"));
    std::string error;
    std::size_t at = 0;
    // The block is still found in the bound reader; here it records where the appended image lies.
    ASSERT_TRUE(FindImage(out, at, error)) << error;
    viewer::AppendedImage place;
    // ReadAppendedPlace reads the reader's length and the image's offset and size from the block.
    ASSERT_TRUE(viewer::ReadAppendedPlace(out.data() + at, place));
    // The reader's own bytes come first, at their original length.
    EXPECT_EQ(place.reader_length, self.size());
    // The image starts on a kAppendAlignment boundary, and the file ends exactly where the image
    // ends.
    EXPECT_EQ(place.offset % viewer::kAppendAlignment, 0u);
    EXPECT_EQ(place.size, image.size());
    ASSERT_EQ(out.size(), place.offset + place.size);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), out.begin() + place.offset));
    // The gap from the end of the reader up to the image's start is zero padding.
    EXPECT_TRUE(std::all_of(out.begin() + self.size(), out.begin() + place.offset,
                            [](std::uint8_t b) { return b == 0; }));
    // Apart from the block, the reader's bytes are as they were.
    std::copy(self.begin() + at, self.begin() + at + viewer::kImageSize, out.begin() + at);
    // With the block restored from the template, the first self.size() bytes match the template,
    // so the block is the only change in the reader part.
    EXPECT_TRUE(std::equal(self.begin(), self.end(), out.begin()));

    // --extract follows the place in the block and returns the appended image byte for byte.
    ASSERT_EQ(Run({"--extract", Path("out"), "-o", Path("image")}), 0) << err_;
    EXPECT_TRUE(ReadBytes(Path("image")) == image);
    ASSERT_EQ(Run({"--image", Path("image"), "-o", Path("again"), "--reader", self_}), 0) << err_;
    EXPECT_TRUE(ReadBytes(Path("again")) == ReadBytes(Path("out")));
    // A reader already carrying a large image serves as the template. Its old appended image is
    // dropped, so the result equals a bind into the plain reader.
    ASSERT_EQ(Run({"--image", Path("image"), "-o", Path("over"), "--reader", Path("out")}), 0);
    EXPECT_TRUE(ReadBytes(Path("over")) == ReadBytes(Path("out")));

    // A standard-form manuscript bound into that reader drops the large image.
    WriteBytes(Path("small.txt"), "@section A\nsmall\n");
    // A standard-form bind into the large-form reader must match a bind into the plain reader, so
    // nothing of the old appended image survives.
    ASSERT_EQ(Run({Path("small.txt"), "-o", Path("small"), "--reader", Path("out")}), 0) << err_;
    ASSERT_EQ(Run({Path("small.txt"), "-o", Path("small2"), "--reader", self_}), 0) << err_;
    EXPECT_TRUE(ReadBytes(Path("small")) == ReadBytes(Path("small2")));

    // The dump of a large-form reader binds back to the same file.
    ASSERT_EQ(Run({"--dump", Path("out"), "-o", Path("dumped.txt")}), 0) << err_;
    ASSERT_EQ(Run({Path("dumped.txt"), "-o", Path("second"), "--reader", self_}), 0) << err_;
    EXPECT_TRUE(ReadBytes(Path("second")) == ReadBytes(Path("out")));
}

TEST_F(BindCommandTest, ADamagedLargeImageIsRefusedWithItsReason) {
    std::vector<std::uint8_t> image;
    // 60 sections give a large-form image to damage.
    ASSERT_TRUE(testing::TryBind(testing::Sections(60), image).empty());
    // A left margin of 80 is one past the largest the check allows, 79.
    image[viewer::large::kLeftMargin] = 80;
    WriteBytes(Path("bad"), std::string(image.begin(), image.end()));
    WriteBytes(Path("out"), "old");
    // The refusal names the field and its limit, exits with 1 and keeps the old output.
    EXPECT_EQ(Run({"--image", Path("bad"), "-o", Path("out"), "--reader", self_}), 1);
    EXPECT_NE(err_.find("not a sound image: the left margin 80 is above 79"), std::string::npos)
        << err_;
    EXPECT_TRUE(ReadBytes(Path("out")) == std::vector<std::uint8_t>({'o', 'l', 'd'}));
}

// The start of an executable for each target, as its header says.
std::string ElfHeader(std::uint16_t machine) {
    // The ELF identification: magic, 64-bit class, little-endian data and version 1. Zeros follow
    // up to the machine field at offset 18.
    std::string header =
        "\x7f"
        "ELF\x02\x01\x01";
    header.resize(18, '\0');
    header += static_cast<char>(machine & 0xFF);
    header += static_cast<char>(machine >> 8);
    // Padded to 64 bytes, the size of an ELF64 header.
    header.resize(64, '\0');
    return header;
}

// A minimal PE file: "MZ", the offset of the PE signature at 0x3C, then the signature and the COFF
// machine field, padded to 0x80 bytes.
std::string PeHeader(std::uint16_t machine) {
    std::string header = "MZ";
    header.resize(0x3C, '\0');
    // The little-endian offset 0x40, where the PE signature follows directly.
    header += std::string("\x40\0\0\0", 4);
    header += std::string("PE\0\0", 4);
    header += static_cast<char>(machine & 0xFF);
    header += static_cast<char>(machine >> 8);
    header.resize(0x80, '\0');
    return header;
}

// Turns a string into the byte vector the target functions take.
std::vector<std::uint8_t> Bytes(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Writes the low width bytes of value at position at, least significant first. The string must
// already reach at + width.
void PutLittle(std::string& bytes, std::size_t at, std::uint64_t value, int width) {
    for (int k = 0; k < width; ++k) bytes[at + k] = static_cast<char>(value >> (8 * k));
}

// An x86-64 ELF header with `count` program headers behind it, the first of
// type `type` for the bytes [offset, offset + size) of the file.
std::string ElfWithSegment(std::uint32_t type, std::uint64_t offset, std::uint64_t size,
                           std::uint16_t count = 1) {
    // 64 is the ELF64 header size and 56 the size of one ELF64 program header; the table starts
    // right after the header.
    constexpr std::size_t kTable = 64, kEntry = 56;
    std::string elf = ElfHeader(62);
    // e_phoff at 0x20, e_phentsize at 0x36 and e_phnum at 0x38 locate the table, size its entries
    // and count them.
    PutLittle(elf, 0x20, kTable, 8);
    PutLittle(elf, 0x36, kEntry, 2);
    PutLittle(elf, 0x38, count, 2);
    // The file holds room for one entry only, 120 bytes whatever count says. So a count of 2 makes
    // the table reach 64 + 2 × 56 = 176, past the end.
    elf.resize(kTable + kEntry, '\0');
    // p_type sits at 0, p_offset at 8 and p_filesz at 32 of the entry; only the range in the file
    // matters here.
    PutLittle(elf, kTable, type, 4);
    PutLittle(elf, kTable + 8, offset, 8);
    PutLittle(elf, kTable + 32, size, 8);
    return elf;
}

// A PE header (0x80 bytes) with `count` sections, the first with its raw data
// at [offset, offset + size); the section table follows the COFF header.
std::string PeWithSection(std::uint32_t offset, std::uint32_t size, std::uint16_t count = 1) {
    // The PE signature sits at 0x40, and its 20-byte COFF header follows 4 signature bytes. With
    // no optional header, the section table starts at 0x58.
    constexpr std::size_t kPe = 0x40, kTable = kPe + 24;
    std::string pe = PeHeader(0x8664);
    // NumberOfSections in the COFF header.
    PutLittle(pe, kPe + 6, count, 2);
    // SizeOfRawData and PointerToRawData of the first 40-byte section entry. With one section, the
    // table ends at 0x58 + 40 = 0x80, the file's end.
    PutLittle(pe, kTable + 16, size, 4);
    PutLittle(pe, kTable + 20, offset, 4);
    return pe;
}

// Only the three known targets are recognized. Other machines, truncated headers, DOS programs and
// scripts give no target.
TEST(ReaderTargets, AnExecutableIsToldByItsHeader) {
    struct Case {
        const char* name;
        std::string header;
        const char* target;  // null: none
    };
    const Case cases[] = {
        {"ELF x86-64", ElfHeader(62), "linux-x86_64"},
        {"ELF AArch64", ElfHeader(183), "linux-arm64"},
        {"PE x86-64", PeHeader(0x8664), "windows-x86_64"},
        {"ELF i386", ElfHeader(3), nullptr},
        {"PE i386", PeHeader(0x14C), nullptr},
        {"PE offset past the end", PeHeader(0x8664).substr(0, 0x42), nullptr},
        {"a DOS program", std::string("MZ") + std::string(0x60, '\0'), nullptr},
        {"cut short",
         "\x7f"
         "ELF",
         nullptr},
        {"a script", "#!/bin/sh\n", nullptr},
    };
    for (const Case& c : cases) {
        // A null result means no target; both sides of the comparison become a name or "none".
        const ReaderTarget* found = TargetOfExecutable(Bytes(c.header));
        EXPECT_EQ(found ? std::string(found->name) : "none", c.target ? c.target : "none")
            << c.name;
    }
}

// A reader cut short loads a part of itself that is not there: each loaded
// part must lie inside the file. Parts that are not loaded do not count.
TEST(ReaderTargets, ALoadedPartPastTheEndOfTheFileIsFound) {
    // Builds the tail of each expected message from the file's size.
    const auto cut = [](int size) {
        return " reaches past the end of the file (" + std::to_string(size) +
               " bytes): the reader is cut short";
    };
    // The largest 64-bit offset, so offset plus size overflows; the check must still report the
    // segment as past the end.
    const std::uint64_t far = ~std::uint64_t{0};
    struct Case {
        const char* name;
        std::string file;  // ELF: 120 bytes, PE: 128
        std::string fault;
    };
    // The ELF files are 120 bytes: a segment at 8 of 112 bytes ends at 120 and passes, while 113
    // bytes ends at 121 and fails. The PE files are 128 bytes: a section at 112 of 16 bytes
    // passes, and 17 fails.
    const Case cases[] = {
        {"ELF segment to the last byte", ElfWithSegment(1, 8, 112), ""},
        {"ELF segment a byte past", ElfWithSegment(1, 8, 113),
         "the loaded segment of 113 bytes at offset 8" + cut(120)},
        {"ELF segment past every size", ElfWithSegment(1, far, 2),
         "the loaded segment of 2 bytes at offset " + std::to_string(far) + cut(120)},
        {"ELF note past the end, not loaded", ElfWithSegment(4, 0, 4096), ""},
        {"ELF program headers past", ElfWithSegment(1, 0, 1, 2),
         "the program header table" + cut(120)},
        {"ELF header cut", ElfHeader(62).substr(0, 40), "the ELF header" + cut(40)},
        {"PE section to the last byte", PeWithSection(0x70, 0x10), ""},
        {"PE section a byte past", PeWithSection(0x70, 0x11),
         "the section of 17 bytes at offset 112" + cut(128)},
        {"PE section without raw data", PeWithSection(0x1000, 0), ""},
        {"PE section table past", PeWithSection(0, 1, 2), "the section table" + cut(128)},
        {"neither", "#!/bin/sh\n", ""},
    };
    // An empty string means no fault was found.
    for (const Case& c : cases) EXPECT_EQ(LoadedPartFault(Bytes(c.file)), c.fault) << c.name;
}

// ReaderPlaces lists where a target's reader is looked for: first readers/<target> beside
// tome-bind, then lib/tome/readers/<target> under the parent directory.
TEST(ReaderTargets, TheHostsReaderBesideTomeBindTheOthersInReaders) {
    const fs::path bin = "/opt/x/bin";
    const std::vector<fs::path> windows = ReaderPlaces(*FindTarget("windows-x86_64"), bin);
    EXPECT_EQ(windows, (std::vector<fs::path>{bin / "readers/windows-x86_64/tome.exe",
                                              "/opt/x/lib/tome/readers/windows-x86_64/tome.exe"}));
    // The host's list has three places, the first being tome directly beside tome-bind.
    const std::vector<fs::path> host = ReaderPlaces(HostTarget(), bin);
    ASSERT_EQ(host.size(), 3u);
    EXPECT_EQ(host[0], bin / "tome");
    // FindTarget takes only full target names; "windows" alone matches none.
    EXPECT_EQ(FindTarget("windows"), nullptr);
}

// --target must agree with the target read from the reader's header.
TEST_F(BindCommandTest, TheTargetMustMatchTheReader) {
    WriteBytes(Path("m.txt"), "@title T\nline\n");
    // This test program is a reader for the host.
    EXPECT_EQ(
        Run({Path("m.txt"), "-o", Path("w.exe"), "--target", "windows-x86_64", "--reader", self_}),
        1);
    EXPECT_NE(
        err_.find("not a reader for windows-x86_64 but for " + std::string(HostTarget().name)),
        std::string::npos)
        << err_;
    EXPECT_FALSE(fs::exists(Path("w.exe")));
    // Naming the host's own target succeeds with this test program as the reader.
    EXPECT_EQ(Run({Path("m.txt"), "-o", Path("h"), "--target", std::string(HostTarget().name),
                   "--reader", self_}),
              0)
        << err_;

    // A Windows reader: its header, then the empty block.
    WriteBytes(Path("reader.exe"),
               PeHeader(0x8664) + Marker() + std::string(viewer::kImageSize, '\0') + "tail");
    // A fake Windows reader: a PE header, the empty block right after it, and some trailing bytes.
    EXPECT_EQ(Run({Path("m.txt"), "-o", Path("win"), "--target", "windows-x86_64", "--reader",
                   Path("reader.exe")}),
              0)
        << err_;
    // The bind succeeds but warns that Windows cannot start the output by a name that lacks .exe.
    EXPECT_NE(err_.find("warning: " + Path("win") +
                        ": Windows starts a program by a name that "
                        "ends in .exe"),
              std::string::npos)
        << err_;
    const std::vector<std::uint8_t> bound = ReadBytes(Path("win"));
    std::size_t at = 0;
    std::string error;
    ASSERT_TRUE(FindImage(bound, at, error)) << error;
    // The block starts right after the PE header, and FindImage reports the offset just past the
    // marker.
    EXPECT_EQ(at, PeHeader(0x8664).size() + Marker().size());
    EXPECT_FALSE(viewer::ImageIsEmpty(bound.data() + at));
    // With a .exe name, the same bind gives no warning.
    EXPECT_EQ(Run({Path("m.txt"), "-o", Path("win.exe"), "--target", "windows-x86_64", "--reader",
                   Path("reader.exe")}),
              0);
    EXPECT_EQ(err_, "");
}

// A reader whose loaded part reaches past its end would crash at start once
// bound: it is refused, and nothing is written.
TEST_F(BindCommandTest, RefusesAReaderCutShort) {
    WriteBytes(Path("m.txt"), "@title T\nline\n");
    const std::string block = Marker() + std::string(viewer::kImageSize, '\0');
    // The whole file is the 120-byte ELF header and table plus the block. The "whole" reader's one
    // loaded segment covers exactly that, and the "cut" reader's segment claims one byte more.
    const std::size_t whole = ElfWithSegment(1, 0, 0).size() + block.size();
    WriteBytes(Path("whole"), ElfWithSegment(1, 0, whole) + block);
    WriteBytes(Path("cut"), ElfWithSegment(1, 0, whole + 1) + block);
    EXPECT_EQ(Run({Path("m.txt"), "-o", Path("out"), "--reader", Path("whole")}), 0) << err_;
    EXPECT_EQ(Run({Path("m.txt"), "-o", Path("cut.out"), "--reader", Path("cut")}), 1);
    // The message sets the segment size, whole + 1, against the file size, whole.
    EXPECT_EQ(err_, "tome-bind: " + Path("cut") + ": the loaded segment of " +
                        std::to_string(whole + 1) +
                        " bytes at offset 0 reaches past the end of the file (" +
                        std::to_string(whole) + " bytes): the reader is cut short\n");
    EXPECT_FALSE(fs::exists(Path("cut.out")));
}

// A target name must be one of the three, and the message lists them.
TEST_F(BindCommandTest, TargetCommandLine) {
    EXPECT_EQ(Run({"a.txt", "-o", "x", "--target", "dos"}), 2);
    EXPECT_NE(err_.find("unknown target dos: linux-x86_64, linux-arm64 or windows-x86_64"),
              std::string::npos)
        << err_;
    // An empty name is not the default target.
    EXPECT_EQ(Run({"a.txt", "-o", "x", "--target", ""}), 2);
    // An empty name is quoted in the message so that it is visible.
    EXPECT_NE(err_.find("unknown target \"\": linux-x86_64, linux-arm64 or windows-x86_64"),
              std::string::npos)
        << err_;
    // --target list takes no other argument, and --extract and --view refuse --target.
    EXPECT_EQ(Run({"--target", "list", "a.txt"}), 2);
    EXPECT_EQ(Run({"--extract", "a", "-o", "b", "--target", "linux-arm64"}), 2);
    EXPECT_EQ(Run({"--view", "a.txt", "--target", "windows-x86_64"}), 2);
    // No reader beside this test program: the list is empty, and a bind
    // without --reader says where it looked.
    EXPECT_EQ(Run({"--target", "list"}), 0);
    // No reader lies beside this test program, so the list is empty.
    EXPECT_EQ(out_, "");
    WriteBytes(Path("m.txt"), "@title T\nline\n");
    // Without --reader, the bind looks in the places ReaderPlaces gives and names them in its
    // error.
    EXPECT_EQ(Run({Path("m.txt"), "-o", Path("out"), "--target", "linux-arm64"}), 1);
    EXPECT_NE(err_.find("no linux-arm64 reader came with this tome-bind (looked for "),
              std::string::npos)
        << err_;
    EXPECT_NE(err_.find("readers/linux-arm64/tome"), std::string::npos) << err_;
}

}  // namespace
}  // namespace tome::writer
