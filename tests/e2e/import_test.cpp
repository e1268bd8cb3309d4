// Documents imported by tome-bind, read in the reader; and the author's
// preview, which runs a reader from a private temporary file.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "harness/bound_reader.h"
#include "harness/terminal_session.h"
#include "support/temp_dir.h"

namespace tome::e2e {
namespace {

std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(TOME_FIXTURES) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

SessionOptions Reading(const std::string& program) {
    SessionOptions options;
    options.program = program;
    return options;
}

TEST(ImportedDocuments, AMarkdownManualReadsAndItsTildeIsFound) {
    const BoundReader manual(Fixture("sample.md"), "manual.md");
    ASSERT_FALSE(manual.path().empty()) << "tome-bind failed";
    TerminalSession session(Reading(manual.path()));
    ASSERT_TRUE(session.WaitForText("Getting started")) << session.ScreenText();
    session.SendKey("Enter");
    ASSERT_TRUE(session.WaitForRow(2, "  Getting started")) << session.ScreenText();
    ASSERT_TRUE(session.WaitForRow(4, "  A paragraph with strong words that run across"))
        << session.ScreenText();
    // The highlight is closed at the line end and opened again on the next.
    const int strong = static_cast<int>(session.RowText(4).find("strong")) + 1;
    EXPECT_NE(session.CellAt(strong, 4).PcFore(), session.CellAt(3, 4).PcFore());
    EXPECT_NE(session.CellAt(1, 5).PcFore(), session.CellAt(3, 5).PcFore());
    // Code spans and struck text have colours of their own, apart from the
    // text's and from the highlight's.
    const int code = static_cast<int>(session.RowText(5).find("code spans")) + 1;
    const int struck = static_cast<int>(session.RowText(5).find("struck")) + 1;
    const int emphasis = static_cast<int>(session.RowText(5).find("emphasis")) + 1;
    ASSERT_GT(code, 0);
    for (int column : {code, struck})
        for (int other : {1, emphasis})
            EXPECT_NE(session.CellAt(column, 5).PcFore(), session.CellAt(other, 5).PcFore())
                << column << " against " << other;

    session.Send("f");
    ASSERT_TRUE(session.WaitForRow(25, "Text to find:")) << session.ScreenText();
    session.Send("~/.config\r");
    ASSERT_TRUE(session.WaitForRow(25, "<G>lobal or <L>ocal search? G")) << session.ScreenText();
    session.Send("g");
    // The tilde's line is a block line: the margin comes as blanks, in the
    // text colours.
    ASSERT_TRUE(session.WaitForText("# the tilde ~/.config stays")) << session.ScreenText();
    int row = 2;
    while (row < 25 && session.RowText(row).find("~/.config") == std::string::npos) ++row;
    EXPECT_EQ(session.RowText(row),
              "      tome-bind README.md -o readme    # the tilde ~/.config stays");
    EXPECT_EQ(session.CellAt(7, row).PcBack(), session.CellAt(7, row - 1).PcBack());
}

// A line that shows a tilde beside characters code page 437 lacks shows
// every one of them, its highlight too, and search finds it.
TEST(ImportedDocuments, ATildeLineShowsEveryCharacter) {
    const BoundReader markdown(Fixture("tilde.md"), "tilde.md");
    ASSERT_FALSE(markdown.path().empty()) << "tome-bind failed";
    TerminalSession session(Reading(markdown.path()));
    ASSERT_TRUE(session.WaitForText("Use")) << session.ScreenText();
    session.Send("f");
    ASSERT_TRUE(session.WaitForRow(25, "Text to find:")) << session.ScreenText();
    session.Send("~/файл\r");
    ASSERT_TRUE(session.WaitForRow(25, "<G>lobal or <L>ocal search? G")) << session.ScreenText();
    session.Send("g");
    ASSERT_TRUE(session.WaitForText("Run cat ~/файл now.")) << session.ScreenText();
    ASSERT_TRUE(session.WaitForText("A bold ~ tilde — with “quotes”.")) << session.ScreenText();
    int row = 2;
    while (row < 25 && session.RowText(row).find("bold ~") == std::string::npos) ++row;
    const int bold = static_cast<int>(session.RowText(row).find("bold")) + 1;
    EXPECT_NE(session.CellAt(bold, row).PcFore(), session.CellAt(bold - 2, row).PcFore());

    const BoundReader page(Fixture("keys.1"), "keys.1", "--from man");
    ASSERT_FALSE(page.path().empty()) << "tome-bind failed";
    TerminalSession man(Reading(page.path()));
    ASSERT_TRUE(man.WaitForText("FILES")) << man.ScreenText();
    man.SendKey("Down");
    man.SendKey("Enter");
    ASSERT_TRUE(man.WaitForText("The key is read from ~/.ssh/id_rsa “as is” — never copied."))
        << man.ScreenText();
}

TEST(ImportedDocuments, AManPageReadsWithItsSections) {
    // Bound in code page 437: the page's dashes fold to hyphens.
    const BoundReader manual(Fixture("page.man"), "page.man", "--from man --code-page-437");
    ASSERT_FALSE(manual.path().empty()) << "tome-bind failed";
    TerminalSession session(Reading(manual.path()));
    ASSERT_TRUE(session.WaitForText("SYNOPSIS")) << session.ScreenText();
    EXPECT_TRUE(session.WaitForText("DESCRIPTION")) << session.ScreenText();
    // The footer is not a section.
    EXPECT_EQ(session.ScreenText().find("frob 1.0"), std::string::npos) << session.ScreenText();
    session.SendKey("Enter");
    ASSERT_TRUE(session.WaitForRow(2, "NAME")) << session.ScreenText();
    ASSERT_TRUE(session.WaitForRow(3, "       frob - turn knobs on the command line"))
        << session.ScreenText();
    EXPECT_NE(session.RowText(1).find("frob"), std::string::npos) << session.ScreenText();
    // The section's heading stands on its first line, in the highlight.
    int row = 2;
    while (row < 24 && session.RowText(row) != "DESCRIPTION") ++row;
    ASSERT_LT(row, 24) << session.ScreenText();
    EXPECT_EQ(session.RowText(row - 1), "");
    EXPECT_NE(session.CellAt(1, row).PcFore(), session.CellAt(13, row + 1).PcFore());
    // The info panel tells the page, its source and date.
    session.Send("i");
    ASSERT_TRUE(session.WaitForText("FROB(1), General Commands Manual")) << session.ScreenText();
    EXPECT_TRUE(session.WaitForText("Date: 2024-01-01")) << session.ScreenText();
}

// A page's roff source binds as man renders it, and its two emphases show
// apart: bold in the highlight, underline in a colour of its own.
TEST(ImportedDocuments, AManPageSourceShowsBoldAndUnderlineApart) {
    const BoundReader manual(Fixture("frob.1"), "frob.1", "--from man");
    ASSERT_FALSE(manual.path().empty()) << "tome-bind failed";
    TerminalSession session(Reading(manual.path()));
    ASSERT_TRUE(session.WaitForText("DESCRIPTION")) << session.ScreenText();
    session.SendKey("Enter");
    ASSERT_TRUE(session.WaitForText("turns the knobs named in file.")) << session.ScreenText();
    int row = 2;
    while (row < 24 && session.RowText(row).find("turns the knobs") == std::string::npos) ++row;
    const std::string text = session.RowText(row);
    const int bold = static_cast<int>(text.find("frob")) + 1;
    const int underlined = static_cast<int>(text.find("file")) + 1;
    const int plain = static_cast<int>(text.find("turns")) + 1;
    const int fore[] = {session.CellAt(bold, row).PcFore(),
                        session.CellAt(underlined, row).PcFore(),
                        session.CellAt(plain, row).PcFore()};
    EXPECT_NE(fore[0], fore[1]) << text;
    EXPECT_NE(fore[0], fore[2]) << text;
    EXPECT_NE(fore[1], fore[2]) << text;
}

// Each section of a Markdown document opens with its heading; bound in code
// page 437, a character that it lacks is folded or shown as the mark, and
// the bind goes through.
TEST(ImportedDocuments, HeadingsAndEveryCharacterShow) {
    const BoundReader manual(
        "# Doc\n\n## First part\n\nOne \u2713 done.\n\n"
        "## Second part\n\nCosts 5 \u20AC in \u6771\u4EAC.\n",
        "doc.md", "--code-page-437");
    ASSERT_FALSE(manual.path().empty()) << "tome-bind failed";
    TerminalSession session(Reading(manual.path()));
    ASSERT_TRUE(session.WaitForText("Second part")) << session.ScreenText();
    session.SendKey("Enter");
    ASSERT_TRUE(session.WaitForRow(2, "First part")) << session.ScreenText();
    EXPECT_TRUE(session.WaitForRow(4, "One \u221A done.")) << session.ScreenText();
    // The second section, picked from the menu, opens with its own heading.
    TerminalSession second(Reading(manual.path()));
    ASSERT_TRUE(second.WaitForText("Second part")) << second.ScreenText();
    second.SendKey("Down");
    second.SendKey("Enter");
    ASSERT_TRUE(second.WaitForRow(2, "Second part")) << second.ScreenText();
    EXPECT_TRUE(second.WaitForRow(4, "Costs 5 EUR in \u25A0\u25A0.")) << second.ScreenText();
}

// What the reader writes to a pipe: the manuscript as plain text.
std::string PlainOutput(const std::string& reader) {
    FILE* pipe = popen(("setsid '" + reader + "' </dev/null").c_str(), "r");
    if (pipe == nullptr) return "";
    std::string text;
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    pclose(pipe);
    return text;
}

// A document that asked for no program link and no line for the screen
// only gets neither, whatever its lines begin with: they show as written,
// go out whole, and X runs nothing.
TEST(ImportedDocuments, NoImportMakesAProgramLinkOrAScreenOnlyLine) {
    const tome::testing::TempDir dir("tome-prefix");
    ASSERT_FALSE(dir.path().empty());
    const std::string link = "[X:touch F] Read more", screen_only = "-C- kept in sends";
    dir.Make("art.ans", link + "\r\n" + screen_only + "\r\n");
    struct Case {
        std::string source, name, options;
        bool menu;  // sections, and the reader opens on their menu
    };
    const Case cases[] = {
        {"# Doc\n\n" + link + "\n\n" + screen_only + "\n", "doc.md", "", false},
        // A man page's lines at the left edge are its headings.
        {link + "\n       text\n" + screen_only + "\n       text\n", "page.man", "--from man",
         true},
        {"@title Art\n@ansi " + dir.Path("art.ans") + "\n", "art.txt", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BoundReader manual(c.source, c.name, c.options);
        ASSERT_FALSE(manual.path().empty()) << "tome-bind failed";
        const std::string plain = PlainOutput(manual.path());
        EXPECT_NE(plain.find(link), std::string::npos) << plain;
        EXPECT_NE(plain.find(screen_only), std::string::npos) << plain;

        SessionOptions options = Reading(manual.path());
        options.cwd = dir.path().string();
        TerminalSession session(options);
        if (c.menu) {
            ASSERT_TRUE(session.WaitForText("Select with arrow keys")) << session.ScreenText();
            session.SendKey("Enter");
        }
        ASSERT_TRUE(session.WaitForRow(2, link)) << session.ScreenText();
        // A program run by X would take the key after it at its prompt.
        session.Send("x");
        session.Send("f");
        ASSERT_TRUE(session.WaitForRow(25, "Text to find:")) << session.ScreenText();
        EXPECT_FALSE(std::filesystem::exists(dir.Path("F")));
    }
}

// ANSI art in UTF-8 keeps every character in the reader: scripts, emoji,
// marks and the block and braille characters code page 437 lacks, cell for
// cell and in their colours; scrolled sideways, a wide character is never
// split; a search finds its words, and the plain text holds them.
TEST(ImportedDocuments, Utf8ArtShowsEveryCharacter) {
    const tome::testing::TempDir dir("tome-art");
    ASSERT_FALSE(dir.path().empty());
    dir.Make("art.ans", Fixture("unicode-art.ans"));
    const BoundReader manual("@title Art\n@ansi " + dir.Path("art.ans") + "\n", "art.txt");
    ASSERT_FALSE(manual.path().empty()) << "tome-bind failed";
    const std::string plain = PlainOutput(manual.path());
    EXPECT_NE(plain.find("\u2554\u2550\u2550 \u65E5\u672C\u8A9E \u2550\u2550\u2557\n"),
              std::string::npos)
        << plain;
    EXPECT_NE(plain.find("\u041F\u0440\u0438\u0432\u0435\u0442 \U0001F642 e\u0301 "),
              std::string::npos)
        << plain;

    TerminalSession session(Reading(manual.path()));
    ASSERT_TRUE(session.WaitForText("\u65E5")) << session.ScreenText();
    session.Settle();
    const struct {
        int col, row, count;
        std::string cells;
    } shown[] = {
        {1, 2, 15, "\u2554|\u2550|\u2550| |\u65E5|~|\u672C|~|\u8A9E|~| |\u2550|\u2550|\u2557| |"},
        {1, 3, 20,
         "\u2596|\u2597|\u2598|\u2599|\u259A|\u259B|\u259C|\u259D|\u259E|\u259F| "
         "|\u2801|\u2803|\u2807|\u2847|\u28FF| |\u2580|\u2584| |"},
        {1, 4, 11, "\u041F|\u0440|\u0438|\u0432|\u0435|\u0442| |\U0001F642|~| |e\u0301|"},
        {1, 5, 5, "\u2591|\u2592|\u2593|\u2588|\u2500|"},
        {78, 5, 3, "\u2500|\u2500| |"},  // the wide character did not fit in the row
        {1, 6, 3, "\u6F22|~| |"},
    };
    for (const auto& s : shown)
        EXPECT_EQ(session.CellsText(s.col, s.row, s.count), s.cells) << session.ScreenText();
    const Cell wide = session.CellAt(5, 2);
    EXPECT_EQ(wide.width, 2);
    EXPECT_EQ(wide.PcFore(), 14);
    EXPECT_EQ(wide.PcBack(), 1);
    EXPECT_EQ(session.CellAt(1, 3).PcFore(), 3);

    // Four columns sideways: the first wide character is cut, and leaves
    // blank the half that would still show.
    for (int k = 0; k < 4; ++k) session.SendKey("Right");
    ASSERT_TRUE(session.WaitFor([&] { return session.CellAt(3, 2).text == "\u672C"; }))
        << session.ScreenText();
    EXPECT_EQ(session.CellsText(1, 2, 8), "\u00AB| |\u672C|~|\u8A9E|~| |\u2550|");
    EXPECT_EQ(session.CellsText(1, 6, 3), "\u00AB| | |");
    for (int k = 0; k < 4; ++k) session.SendKey("Left");

    const Cell before = session.CellAt(1, 4);
    session.Send("/\u043F\u0440\u0438\u0432\u0435\u0442\r");
    ASSERT_TRUE(session.WaitFor([&] { return session.CellAt(1, 4).PcBack() != before.PcBack(); }))
        << session.ScreenText();
    EXPECT_NE(session.CellAt(6, 4).PcBack(), before.PcBack());
    EXPECT_EQ(session.CellAt(7, 4).PcBack(), before.PcBack());
    EXPECT_EQ(session.CellsText(1, 4, 2), "\u041F|\u0440|");
}

// The guide's tables of codes: a row whose source doubles a brace lines up
// with the rows under it on the screen.
TEST(Guide, CodeRowsLineUpOnScreen) {
    const char* rows[][2] = {{"a page break for the printer", "starts a new page"},
                             {"inside a block line: foreground", "0 to 15 each"}};
    for (const auto& [row, next] : rows) {
        TerminalSession session(Reading(BuildPath("tome")));
        ASSERT_TRUE(session.WaitForText("Welcome to tome")) << session.ScreenText();
        session.SendKey("Enter");
        ASSERT_TRUE(session.WaitForRow(25, " L:")) << session.ScreenText();
        session.Send(std::string("f") + row + "\r");
        ASSERT_TRUE(session.WaitForRow(25, "<G>lobal or <L>ocal search? G"))
            << session.ScreenText();
        session.Send("g");
        ASSERT_TRUE(session.WaitForText(next)) << session.ScreenText();
        int at = 2;
        while (at < 24 && session.RowText(at).find(row) == std::string::npos) ++at;
        EXPECT_EQ(session.RowText(at).find(row), session.RowText(at + 1).find(next))
            << session.ScreenText();
    }
}

class Preview : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(temp_.path().empty());
        dir_ = temp_.path().string();
        std::ofstream(dir_ + "/m.txt") << "@title Preview\nThe preview's text\n";
        tmp_ = dir_ + "/tmp";
        std::filesystem::create_directory(tmp_);
        options_.program = BuildPath("tome-bind");
        options_.args = {"--view", dir_ + "/m.txt", "--reader", BuildPath("reader/tome-unbound")};
        options_.env["TMPDIR"] = tmp_;
    }

    // The temporary readers in the folder, each checked to be the user's alone.
    int PrivateFiles() const {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(tmp_)) {
            struct stat st {};
            EXPECT_EQ(stat(entry.path().c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0700u) << entry.path();
            ++count;
        }
        return count;
    }

    tome::testing::TempDir temp_{"tome-view"};
    std::string dir_, tmp_;
    SessionOptions options_;
};

TEST_F(Preview, RunsTheManualAndRemovesIt) {
    TerminalSession session(options_);
    ASSERT_TRUE(session.WaitForRow(2, "The preview's text")) << session.ScreenText();
    EXPECT_EQ(PrivateFiles(), 1);
    session.Send("q");
    const ExitStatus status = session.WaitForExit();
    EXPECT_TRUE(status.ended);
    EXPECT_EQ(status.code, 0);
    EXPECT_EQ(PrivateFiles(), 0);
}

TEST_F(Preview, RemovesTheFileWhenEndedBySignal) {
    TerminalSession session(options_);
    ASSERT_TRUE(session.WaitForRow(2, "The preview's text")) << session.ScreenText();
    // Ctrl+C in the terminal reaches the writer too, which waits on.
    session.Signal(SIGINT);
    session.Signal(SIGTERM);
    const ExitStatus status = session.WaitForExit();
    EXPECT_EQ(status.signal, SIGTERM);
    EXPECT_EQ(PrivateFiles(), 0);
}

}  // namespace
}  // namespace tome::e2e
