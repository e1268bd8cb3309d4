// Program links end to end: the real reader starts real programs in a
// pseudo-terminal, lends them the terminal and comes back to its page.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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
        Script("hello", "echo child says hello; ls \"$TOME_SWAP_DIR\"");
        Script("ask", "read x; echo \"got $x\"; sleep 30; echo not ended");
        Script("odd", "printf '\\033[?1049h\\033[?25l\\033[?1000h\\033[31m'; echo left odd");
    }

    void Script(const std::string& name, const std::string& body) {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        chmod(path.c_str(), 0755);
    }

    // A reader of `links` at the top of its only page, run in a session.
    std::unique_ptr<TerminalSession> Open(const std::string& links, const std::string& env = "") {
        reader_ = std::make_unique<BoundReader>("@title Launch test\n" + links +
                                                "Plain text below the links\n");
        EXPECT_FALSE(reader_->path().empty()) << "tome-bind failed";
        SessionOptions options;
        options.program = reader_->path();
        options.env["PATH"] = dir_ + ":/usr/bin:/bin";
        options.env["TOME_SWAP_DIR"] = dir_;
        if (!env.empty()) options.env["TOME_EMS_KB"] = env;
        auto session = std::make_unique<TerminalSession>(options);
        EXPECT_TRUE(session->WaitForText("Plain text below the links")) << session->ScreenText();
        return session;
    }

    bool SwapFileLeft() const { return std::filesystem::exists(dir_ + "/btswap1.$$$"); }

    tome::testing::TempDir temp_{"tome-launch"};
    std::string dir_ = temp_.path().string();
    std::unique_ptr<BoundReader> reader_;
};

TEST_F(LaunchTest, ALinkRunsTheProgramAndAKeyBringsBackTheSamePage) {
    auto s = Open("[X:HELLO] Say hello\n");
    const std::string page = s->RowText(2);
    EXPECT_EQ(page, " Say hello");
    s->Send("x");
    ASSERT_TRUE(s->WaitForText(kReturnPrompt)) << s->ScreenText();
    EXPECT_FALSE(s->AltScreen());
    EXPECT_TRUE(s->WaitForText("Executing HELLO"));
    EXPECT_TRUE(s->WaitForText("child says hello"));
    EXPECT_TRUE(s->WaitForText("btswap1.$$$")) << "the swap file while the child runs";
    s->Send(" ");
    ASSERT_TRUE(s->WaitForRow(2, page)) << s->ScreenText();
    EXPECT_TRUE(s->AltScreen());
    EXPECT_FALSE(SwapFileLeft());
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
    ASSERT_TRUE(s->WaitForRow(3, " Second")) << s->ScreenText();
    ASSERT_TRUE(s->WaitFor([&] { return s->AltScreen(); }));
    EXPECT_EQ(s->Output().find("btswap1.$$$"), std::string::npos);
    s->Send("q");
    EXPECT_EQ(s->WaitForExit().code, 0);
}

TEST_F(LaunchTest, TheTerminalIsCleanAfterAChildThatLeftItOdd) {
    auto s = Open("[X:ODD] Odd child\n");
    s->Send("x");
    ASSERT_TRUE(s->WaitForText(kReturnPrompt)) << s->ScreenText();
    EXPECT_FALSE(s->AltScreen());
    EXPECT_TRUE(s->CursorVisible());
    s->Send(" ");
    ASSERT_TRUE(s->WaitForRow(2, " Odd child")) << s->ScreenText();
    EXPECT_EQ(s->CellAt(2, 2).PcFore(), s->CellAt(2, 3).PcFore());
    s->Send("q");
    EXPECT_EQ(s->WaitForExit().code, 0);
    EXPECT_FALSE(s->AltScreen());
    EXPECT_TRUE(s->CursorVisible());
    EXPECT_EQ(TtyModesText(s->TtyModes()), TtyModesText(s->InitialTtyModes()));
}

}  // namespace
}  // namespace tome::e2e
