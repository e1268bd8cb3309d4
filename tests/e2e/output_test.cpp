// T and P end to end: the real reader in a pseudo-terminal writes a file and
// prints to the printer that TOME_LPT1 names.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "harness/bound_reader.h"
#include "harness/terminal_session.h"

namespace tome::e2e {
namespace {

std::string ManualSource() {
    return "@title Output test manuscript\n@margin 2\n@output both\n"
           "Hello {b}bold{/b} world\n"
           "-C- only on the screen\n"
           "{page}Next\tpage\n";
}

const std::string& Manual() {
    static const BoundReader manual(ManualSource());
    return manual.path();
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class Output : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(Manual().empty()) << "tome-bind failed";
        char pattern[] = "/tmp/tome-out-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

    SessionOptions Session(const std::string& lpt1) {
        SessionOptions options;
        options.program = Manual();
        options.env["TOME_LPT1"] = lpt1;
        return options;
    }
    static void Open(TerminalSession& session) {
        ASSERT_TRUE(session.WaitForText("Hello")) << session.ScreenText();
    }

    std::string dir_;
};

TEST_F(Output, SendToFileWritesTheText) {
    TerminalSession session(Session(dir_ + "/lpt1"));
    Open(session);
    const std::string path = dir_ + "/out.txt";
    session.Send("TW");
    ASSERT_TRUE(session.WaitForText("Filename to send to:")) << session.ScreenText();
    session.Send(path + "\r");
    const std::string expect = "\r\n\r\n  Hello <bold> world\r\n  Next        page\r\n";
    EXPECT_TRUE(session.WaitFor([&] { return Read(path) == expect; })) << Read(path);
}

// The bytes an Epson printer gets for the manuscript at 66 lines a page: the
// page-break mark after the margin of the last line starts page 2.
std::string PageTop(int page) {
    char top[80];
    std::snprintf(top, sizeof top, "%73d.", page);
    std::string bytes = top;
    for (int i = 0; i < 6; ++i) bytes += "\r\n";
    return bytes;
}

std::string EpsonPrint() {
    std::string bytes = std::string(
                            "\x1b"
                            "C\x42",
                            3) +
                        PageTop(1);
    bytes +=
        "  Hello \x1b"
        "Ebold\x1b"
        "F world\r\n  \f" +
        PageTop(2) + "Next        page\r\n";
    for (int i = 2; i <= 60; ++i) bytes += "\r\n";
    return bytes;
}

TEST_F(Output, PrintToTheLpt1File) {
    const std::string lpt1 = dir_ + "/lpt1";
    TerminalSession session(Session(lpt1));
    Open(session);
    session.Send("P");
    ASSERT_TRUE(session.WaitForText("dot matrix compatible")) << session.ScreenText();
    session.Send("EW\r\r\r");
    EXPECT_TRUE(session.WaitFor([&] { return Read(lpt1) == EpsonPrint(); })) << Read(lpt1);
}

TEST_F(Output, PrinterNotReadyRingsTheTerminalBell) {
    TerminalSession session(Session(dir_ + "/no/such/lpt1"));
    Open(session);
    const std::size_t before = session.Output().size();
    session.Send("P");
    ASSERT_TRUE(session.WaitForText("Printer not ready")) << session.ScreenText();
    EXPECT_NE(session.Output().find('\a', before), std::string::npos);
    EXPECT_EQ(session.ScreenText().find('\a'), std::string::npos);
}

}  // namespace
}  // namespace tome::e2e
