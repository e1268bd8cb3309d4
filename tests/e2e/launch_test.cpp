// Program links end to end: the real reader starts real programs in a
// pseudo-terminal, lends them the terminal and comes back to its page.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "harness/bound_reader.h"
#include "harness/terminal_session.h"
#include "support/temp_dir.h"

namespace tome::e2e {
namespace {

constexpr const char* kReturnPrompt = "Press any key to return to text viewer";

// A folder of small scripts, put first on the reader's PATH; it also holds
// the swap file.
class LaunchTest : public ::testing::Test {
  protected:
    LaunchTest() {
        Script("hello", "echo child says hello; ls \"$TOME_SWAP_DIR\" | grep btswap");
        Script("ask", "read x; echo \"got $x\"; sleep 30; echo not ended");
        // The alternate screen, mouse reports, colours, the line-drawing set
        // (in G0 and shifted to G1), a scroll region and insert mode.
        Script("odd",
               "printf '\\033[?1049h\\033[?25l\\033[?1000h\\033[31m"
               "\\033(0\\033)0\\016\\033[3;5r\\033[4h'; echo left odd");
    }

    void Script(const std::string& name, const std::string& body) {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        chmod(path.c_str(), 0755);
    }

    // A reader of `links` at the top of its only page, run in a session;
    // `ems`: TOME_EMS_KB; `path`: the reader's PATH; `cwd`: the directory
    // it starts in.
    std::unique_ptr<TerminalSession> Open(const std::string& links, const std::string& ems = "",
                                          std::string path = "", const std::string& cwd = "") {
        reader_ = std::make_unique<BoundReader>("@title Launch test\n" + links +
                                                "Plain text below the links\n");
        EXPECT_FALSE(reader_->path().empty()) << "tome-bind failed";
        SessionOptions options;
        options.program = reader_->path();
        options.env["PATH"] = path.empty() ? dir_ + ":/usr/bin:/bin" : path;
        options.env["TOME_SWAP_DIR"] = dir_;
        if (!ems.empty()) options.env["TOME_EMS_KB"] = ems;
        options.env.insert(more_env_.begin(), more_env_.end());
        options.term = term_;
        options.cwd = cwd;
        auto session = std::make_unique<TerminalSession>(options);
        EXPECT_TRUE(session->WaitForText("Plain text below the links")) << session->ScreenText();
        return session;
    }

    bool SwapFileLeft() const { return std::filesystem::exists(dir_ + "/btswap1.$$$"); }

    tome::testing::TempDir temp_{"tome-launch"};
    std::string dir_ = temp_.path().string();
    std::unique_ptr<BoundReader> reader_;
    std::map<std::string, std::string> more_env_;
    std::string term_ = "xterm-256color";
};

TEST_F(LaunchTest, ALinkRunsTheProgramOnAClearedScreenAndAKeyBringsBackTheSamePage) {
    auto s = Open("[X:HELLO] Say hello\n");
    const std::string page = s->RowText(2);
    EXPECT_EQ(page, " Say hello");
    s->Send("x");
    ASSERT_TRUE(s->WaitForRow(25, std::string(21, ' ') + kReturnPrompt)) << s->ScreenText();
    EXPECT_FALSE(s->AltScreen());
    // The screen cleared, the program named on the top row, its output below.
    EXPECT_EQ(s->RowText(1), "Executing HELLO");
    EXPECT_EQ(s->RowText(2), "child says hello");
    EXPECT_EQ(s->RowText(3), "btswap1.$$$") << "the swap file while the child runs";
    for (int row = 4; row < 25; ++row) EXPECT_EQ(s->RowText(row), "") << row;
    // The prompt in yellow on black, the cursor hidden.
    EXPECT_EQ(s->CellAt(22, 25).PcFore(), 14);
    EXPECT_EQ(s->CellAt(22, 25).PcBack(), 0);
    EXPECT_EQ(s->CellAt(59, 25).PcFore(), 14);
    EXPECT_FALSE(s->CursorVisible());
    s->Send(" ");
    ASSERT_TRUE(s->WaitForRow(2, page)) << s->ScreenText();
    EXPECT_TRUE(s->AltScreen());
    EXPECT_FALSE(SwapFileLeft());
    s->Send("q");
    EXPECT_EQ(s->WaitForExit().code, 0);
}

// A link's parameters are split as a DOS command line is, on this system
// too: a shell command in double quotes reaches the shell whole, single
// quotes and an escaped double quote inside it as they stand.
TEST_F(LaunchTest, AShellCommandInDoubleQuotesReachesTheShellWhole) {
    auto s = Open("[X :sh -c \"echo 'single  quoted' \\\"and\\\" | tr a-z A-Z\"] Shell\n");
    s->Send("x");
    ASSERT_TRUE(s->WaitForText(kReturnPrompt)) << s->ScreenText();
    EXPECT_EQ(s->RowText(2), "SINGLE  QUOTED AND") << s->ScreenText();
    s->Send(" ");
    ASSERT_TRUE(s->WaitForRow(2, " Shell")) << s->ScreenText();
    s->Send("q");
    EXPECT_EQ(s->WaitForExit().code, 0);
}

// The prompt's yellow on black as each kind of terminal shows it: bright
// yellow, bold yellow where there are 8 colours, bold alone without colours.
TEST_F(LaunchTest, ThePromptKeepsItsLookOnEveryKindOfTerminal) {
    struct Case {
        const char* name;
        const char* term;
        bool no_colour;
        int fore, back;
        bool bold;
    };
    for (const Case& c : {Case{"16 colours", "xterm-256color", false, 14, 0, false},
                          Case{"8 colours", "xterm", false, 14, 0, true},
                          Case{"NO_COLOR", "xterm-256color", true, -1, -1, true}}) {
        SCOPED_TRACE(c.name);
        term_ = c.term;
        more_env_.clear();
        if (c.no_colour) more_env_["NO_COLOR"] = "1";
        auto s = Open("[X:HELLO] Say hello\n");
        s->Send("x");
        ASSERT_TRUE(s->WaitForRow(25, std::string(21, ' ') + kReturnPrompt)) << s->ScreenText();
        const Cell cell = s->CellAt(22, 25);
        EXPECT_EQ(cell.PcFore(), c.fore);
        EXPECT_EQ(cell.PcBack(), c.back);
        EXPECT_EQ(cell.bold, c.bold);
        EXPECT_EQ(s->CellAt(1, 1).PcFore(), -1) << "Executing, in the terminal's own colours";
        s->Send(" ");
        ASSERT_TRUE(s->WaitForRow(2, " Say hello")) << s->ScreenText();
        s->Send("q");
        EXPECT_EQ(s->WaitForExit().code, 0);
    }
}

// A resize is no key: the prompt stays, on the new last row.
TEST_F(LaunchTest, AResizeAtThePromptMovesItToTheNewLastRow) {
    auto s = Open("[X:HELLO] Say hello\n");
    s->Send("x");
    ASSERT_TRUE(s->WaitForRow(25, std::string(21, ' ') + kReturnPrompt)) << s->ScreenText();
    s->Resize(30, 80);
    ASSERT_TRUE(s->WaitForRow(30, std::string(21, ' ') + kReturnPrompt)) << s->ScreenText();
    EXPECT_EQ(s->RowText(1), "Executing HELLO");
    s->Resize(24, 80);
    ASSERT_TRUE(s->WaitForRow(24, std::string(21, ' ') + kReturnPrompt)) << s->ScreenText();
    s->Send(" ");
    ASSERT_TRUE(s->WaitForRow(2, " Say hello")) << s->ScreenText();
    s->Send("q");
    EXPECT_EQ(s->WaitForExit().code, 0);
}

// A resize while the child runs is not lost: the prompt after it is on the
// terminal's new last row, and the page comes back at the new size.
TEST_F(LaunchTest, AResizeWhileTheChildRunsMovesThePromptToTheNewLastRow) {
    Script("line", "echo ready; read x; echo \"got $x\"");
    auto s = Open("[X:LINE] Read a line\n");
    const std::string status_row = s->RowText(25);
    s->Send("x");
    // The child holds the terminal's foreground by then: the resize is told
    // to it alone.
    ASSERT_TRUE(s->WaitForText("ready")) << s->ScreenText();
    s->Resize(40, 80);
    s->Send("abc\r");
    ASSERT_TRUE(s->WaitForRow(40, std::string(21, ' ') + kReturnPrompt)) << s->ScreenText();
    EXPECT_EQ(s->RowText(1), "Executing LINE");
    EXPECT_EQ(s->RowText(4), "got abc");
    EXPECT_EQ(s->ScreenText().find(kReturnPrompt), s->ScreenText().rfind(kReturnPrompt));
    s->Send(" ");
    ASSERT_TRUE(s->WaitForRow(2, " Read a line")) << s->ScreenText();
    EXPECT_TRUE(s->WaitForRow(40, status_row)) << s->ScreenText();
    s->Send("q");
    EXPECT_EQ(s->WaitForExit().code, 0);
}

TEST_F(LaunchTest, TheChildGetsTheKeysAndCtrlCEndsTheChildNotTheReader) {
    auto s = Open("[X:ASK] Ask something\n");
    s->Send("x");
    ASSERT_TRUE(s->WaitForText("Executing ASK")) << s->ScreenText();
    s->Send("abc\r");
    ASSERT_TRUE(s->WaitForText("got abc")) << s->ScreenText();
    // The shell running the script loses a Ctrl+C that comes between its
    // echo and the start of sleep; one more reaches it.
    s->Send("\x03");
    if (!s->WaitForText(kReturnPrompt, 3000)) s->Send("\x03");
    ASSERT_TRUE(s->WaitForText(kReturnPrompt)) << s->ScreenText();
    EXPECT_EQ(s->ScreenText().find("not ended"), std::string::npos);
    s->Send(" ");
    ASSERT_TRUE(s->WaitForRow(2, " Ask something")) << s->ScreenText();
    EXPECT_FALSE(SwapFileLeft());
    s->Send("q");
    EXPECT_EQ(s->WaitForExit().code, 0);
}

TEST_F(LaunchTest, AMissingProgramIsReportedAndTheViewGoesOn) {
    auto s = Open("[X:NOSUCHPROG] Nothing\n");
    s->Send("X");
    ASSERT_TRUE(s->WaitForRow(10, "                    NOSUCHPROG not found.  Press any key."))
        << s->ScreenText();
    EXPECT_TRUE(s->AltScreen());
    s->Send(" ");
    ASSERT_TRUE(s->WaitForRow(2, " Nothing")) << s->ScreenText();
    s->Send("q");
    EXPECT_EQ(s->WaitForExit().code, 0);
}

TEST_F(LaunchTest, ThePickListChoosesAmongSeveralLinksAndRunsFromExpandedMemory) {
    auto s = Open("[X:NOSUCHPROG] First\n[X-P:HELLO] Second\n", "1024");
    s->Send("x");
    ASSERT_TRUE(s->WaitForRow(
        25, " Select program to execute with arrow keys, Press Enter or X to execute, or Esc"))
        << s->ScreenText();
    EXPECT_EQ(s->CellAt(80, 2).PcBack(), 3);
    s->SendKey("Down");
    ASSERT_TRUE(s->WaitFor([&] { return s->CellAt(80, 3).PcBack() == 3; })) << s->ScreenText();
    EXPECT_NE(s->CellAt(80, 2).PcBack(), 3);
    s->SendKey("Enter");
    // No pause: straight back to the page; expanded memory held the image.
    ASSERT_TRUE(s->WaitFor([&] {
        return s->Output().find("child says hello") != std::string::npos && s->AltScreen() &&
               s->RowText(3) == " Second";
    })) << s->ScreenText();
    EXPECT_EQ(s->Output().find("btswap1.$$$"), std::string::npos);
    s->Send("q");
    EXPECT_EQ(s->WaitForExit().code, 0);
}

TEST_F(LaunchTest, TheTerminalIsCleanAfterAChildThatLeftItOdd) {
    auto s = Open("[X:ODD] Odd child\n");
    s->Send("x");
    // In letters, not line-drawing glyphs, and where it belongs.
    ASSERT_TRUE(s->WaitForRow(25, std::string(21, ' ') + kReturnPrompt)) << s->ScreenText();
    EXPECT_FALSE(s->AltScreen());
    EXPECT_EQ(s->CellAt(22, 25).PcFore(), 14);
    s->Send(" ");
    ASSERT_TRUE(s->WaitForRow(2, " Odd child")) << s->ScreenText();
    EXPECT_EQ(s->CellAt(2, 2).PcFore(), s->CellAt(2, 3).PcFore());
    s->Send("q");
    EXPECT_EQ(s->WaitForExit().code, 0);
    EXPECT_FALSE(s->AltScreen());
    EXPECT_TRUE(s->CursorVisible()) << s->Output();
    EXPECT_EQ(TtyModesText(s->TtyModes()), TtyModesText(s->InitialTtyModes()));
}

// A program in a directory whose path is well over 100 characters, found
// along PATH or written whole in the link: a swapped run, to the swap file
// and to expanded memory, starts it as a direct run would.
TEST_F(LaunchTest, AProgramUnderALongPathRunsSwappedToAFileAndToExpandedMemory) {
    const std::string deep = dir_ + "/" + std::string(60, 'd') + "/" + std::string(60, 'e');
    std::filesystem::create_directories(deep);
    ASSERT_GT(deep.size(), 100u);
    const std::string program = deep + "/deepchild";
    std::ofstream(program) << "#!/bin/sh\necho \"deep child ran with $# arguments: $*\"\n";
    chmod(program.c_str(), 0755);
    for (const std::string& name : {std::string("DEEPCHILD"), program}) {
        for (const char* ems : {"", "1024"}) {
            SCOPED_TRACE(name + (*ems ? ", expanded memory" : ", swap file"));
            auto s = Open("[X:" + name + " one  two] Deep\n", ems, deep + ":/usr/bin:/bin");
            s->Send("x");
            ASSERT_TRUE(s->WaitForText(kReturnPrompt)) << s->ScreenText();
            EXPECT_NE(s->ScreenText().find("deep child ran with 2 arguments: one two"),
                      std::string::npos)
                << s->ScreenText();
            s->Send(" ");
            ASSERT_TRUE(s->WaitForRow(2, " Deep")) << s->ScreenText();
            EXPECT_FALSE(SwapFileLeft());
            s->Send("q");
            EXPECT_EQ(s->WaitForExit().code, 0);
        }
    }
}

// A signal that ends the reader while its child runs goes on to the child;
// once the child has gone, the reader ends by it with the swap file removed
// and the terminal as it found it.
TEST_F(LaunchTest, SigtermWhileAChildRunsEndsBothRemovesTheSwapFileAndRestoresTheTerminal) {
    auto s = Open("[X:ASK] Ask something\n");
    s->Send("x");
    ASSERT_TRUE(s->WaitForText("Executing ASK")) << s->ScreenText();
    ASSERT_TRUE(s->WaitFor([&] { return SwapFileLeft(); }));
    s->Signal(SIGTERM);
    const ExitStatus status = s->WaitForExit();
    EXPECT_EQ(status.signal, SIGTERM);
    EXPECT_FALSE(SwapFileLeft());
    EXPECT_FALSE(s->AltScreen());
    EXPECT_TRUE(s->CursorVisible());
    EXPECT_EQ(TtyModesText(s->TtyModes()), TtyModesText(s->InitialTtyModes()));
}

// A large manuscript mapped from the reader's file goes out to the swap file
// and comes back whole: the page, and the text far from it.
TEST_F(LaunchTest, ALargeManuscriptIsSwappedOutAndBack) {
    std::string source = "@title Large launch test\n";
    for (int section = 1; section <= 70; ++section) {
        source += "@section Part " + std::to_string(section) + "\n";
        for (int line = 1; line <= 300; ++line)
            source += "Part " + std::to_string(section) + " line " + std::to_string(line) + "\n";
    }
    source += "[X:HELLO] Say hello\n";
    reader_ = std::make_unique<BoundReader>(source);
    ASSERT_FALSE(reader_->path().empty()) << "tome-bind failed";
    SessionOptions options;
    options.program = reader_->path();
    options.env["PATH"] = dir_ + ":/usr/bin:/bin";
    options.env["TOME_SWAP_DIR"] = dir_;
    TerminalSession s(options);
    ASSERT_TRUE(s.WaitForText("page 1 of 2")) << s.ScreenText();
    s.SendKey("End");
    s.SendKey("Enter");
    ASSERT_TRUE(s.WaitForRow(2, "Part 70 line 1")) << s.ScreenText();
    s.SendKey("End");
    ASSERT_TRUE(s.WaitForRow(24, " Say hello")) << s.ScreenText();
    const std::string page = s.RowText(2);
    s.Send("x");
    ASSERT_TRUE(s.WaitForText(kReturnPrompt)) << s.ScreenText();
    EXPECT_TRUE(s.WaitForText("child says hello"));
    EXPECT_TRUE(s.WaitForText("btswap1.$$$")) << "the swap file while the child runs";
    s.Send(" ");
    ASSERT_TRUE(s.WaitForRow(2, page)) << s.ScreenText();
    EXPECT_FALSE(SwapFileLeft());
    s.SendKey("Home");
    EXPECT_TRUE(s.WaitForRow(2, "Part 1 line 1")) << s.ScreenText();
    s.Send("fline 299\r");
    ASSERT_TRUE(s.WaitForRow(25, "<G>lobal or <L>ocal search?")) << s.ScreenText();
    s.Send("g");
    EXPECT_TRUE(s.WaitForRow(12, "Part 1 line 299")) << s.ScreenText();
}

// The child's shell tells of the first SIGTERM and goes on. It sleeps a
// second at a time: a signal that comes while it starts a sleep reaches the
// new process before that forgets the shell's trap, and the shell then
// takes its own only once the sleep is over.
TEST_F(LaunchTest, ASecondSigtermEndsTheReaderWhenTheChildIgnoresTheFirst) {
    Script("deaf",
           "trap 'echo passed on' TERM; echo deaf; i=0; "
           "while [ $i -lt 60 ]; do sleep 1; i=$((i + 1)); done");
    auto s = Open("[X:DEAF] Deaf child\n");
    s->Send("x");
    ASSERT_TRUE(s->WaitForText("deaf")) << s->ScreenText();
    s->Signal(SIGTERM);
    ASSERT_TRUE(s->WaitForText("passed on")) << s->ScreenText();
    EXPECT_FALSE(s->WaitForExit(0).ended) << "the first SIGTERM ended the reader";
    EXPECT_TRUE(SwapFileLeft());
    s->Signal(SIGTERM);
    EXPECT_EQ(s->WaitForExit().signal, SIGTERM);
    EXPECT_FALSE(SwapFileLeft());
    EXPECT_EQ(TtyModesText(s->TtyModes()), TtyModesText(s->InitialTtyModes()));
}

TEST_F(LaunchTest, AnEndingSignalAtThePromptRestoresTheModesTheReaderFound) {
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        SCOPED_TRACE(strsignal(sig));
        auto s = Open("[X:HELLO] Say hello\n");
        s->Send("x");
        ASSERT_TRUE(s->WaitForText(kReturnPrompt)) << s->ScreenText();
        s->Signal(sig);
        EXPECT_EQ(s->WaitForExit().signal, sig);
        EXPECT_FALSE(s->AltScreen());
        EXPECT_TRUE(s->CursorVisible());
        EXPECT_EQ(TtyModesText(s->TtyModes()), TtyModesText(s->InitialTtyModes()));
    }
}

// A bare name is looked for beside the manual, then along PATH, never in
// the directory the reader was started from.
TEST_F(LaunchTest, AProgramPlantedInTheCurrentDirectoryIsNotRunOneBesideTheManualIs) {
    const std::string here = dir_ + "/downloads";
    std::filesystem::create_directories(here);
    for (const char* name : {"Date", "planted"}) {
        const std::string path = here + "/" + name;
        std::ofstream(path) << "#!/bin/sh\ntouch \"" << here << "/planted-ran\"\necho planted\n";
        chmod(path.c_str(), 0755);
    }
    auto s = Open("[X:DATE] The date\n", "", "/usr/bin:/bin", here);
    s->Send("x");
    ASSERT_TRUE(s->WaitForText(kReturnPrompt)) << s->ScreenText();
    EXPECT_EQ(s->RowText(1), "Executing DATE");
    EXPECT_NE(s->RowText(2), "planted");
    s->Send(" ");
    ASSERT_TRUE(s->WaitForRow(2, " The date")) << s->ScreenText();
    s->Send("q");
    EXPECT_EQ(s->WaitForExit().code, 0);
    EXPECT_FALSE(std::filesystem::exists(here + "/planted-ran"));

    auto t = Open("[X:PLANTED] Planted\n", "", "/usr/bin:/bin", here);
    t->Send("x");
    ASSERT_TRUE(t->WaitForRow(10, "                  PLANTED not found.  Press any key."))
        << t->ScreenText();
    t->Send(" ");
    t->Send("q");
    EXPECT_EQ(t->WaitForExit().code, 0);
    EXPECT_FALSE(std::filesystem::exists(here + "/planted-ran"));

    // The manual's own directory is searched, before PATH.
    auto u = Open("[X:BESIDE] Beside\n", "", "/usr/bin:/bin", here);
    const std::string beside =
        (std::filesystem::path(reader_->path()).parent_path() / "beside").string();
    std::ofstream(beside) << "#!/bin/sh\necho beside the manual\n";
    chmod(beside.c_str(), 0755);
    u->Send("x");
    ASSERT_TRUE(u->WaitForText(kReturnPrompt)) << u->ScreenText();
    EXPECT_EQ(u->RowText(2), "beside the manual");
    u->Send(" ");
    ASSERT_TRUE(u->WaitForRow(2, " Beside")) << u->ScreenText();
    u->Send("q");
    EXPECT_EQ(u->WaitForExit().code, 0);
}

// Keys typed before the child starts never act after it, and the prompt
// waits for a key pressed after the child has ended. A resize is taken after
// the keys read before it: the prompt, then the page, answering one shows
// that no stale key acted.
TEST_F(LaunchTest, KeysTypedBeforeTheChildEndsDoNotActAfterIt) {
    Script("slow", "sleep 1; echo slow child done");
    auto s = Open("[X:SLOW] Slow child\n");
    const std::string status_row = s->RowText(25);
    s->Send("xq");  // in one read: the Q would quit the reader
    ASSERT_TRUE(s->WaitForText("Executing SLOW")) << s->ScreenText();
    s->Send("z");  // while the child runs, which does not read it
    ASSERT_TRUE(s->WaitForText(kReturnPrompt)) << s->ScreenText();
    s->Resize(30, 80);
    ASSERT_TRUE(s->WaitForRow(30, std::string(21, ' ') + kReturnPrompt)) << s->ScreenText();
    EXPECT_FALSE(s->AltScreen());
    s->Send(" ");
    ASSERT_TRUE(s->WaitForRow(2, " Slow child")) << s->ScreenText();
    s->Resize(25, 80);
    EXPECT_TRUE(s->WaitForRow(25, status_row)) << s->ScreenText();
    s->Send("q");
    EXPECT_EQ(s->WaitForExit().code, 0);
}

}  // namespace
}  // namespace tome::e2e
