// Web addresses as terminal hyperlinks, end to end: the reader in a
// pseudo-terminal opens a hyperlink over exactly the cells of a link's text
// (behind wide characters and a letter with a combining mark) and closes it
// before anything else, where TOME_HYPERLINKS asks for them or the terminal
// is known to handle them; a plain terminal gets none.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "harness/bound_reader.h"
#include "harness/terminal_session.h"

namespace tome::e2e {
namespace {

constexpr char kAddress[] = "https://example.org/a?b=1;c";

// "the site" stands in columns 18 to 25: 語 takes two, the mark none, the
// tab eight.
const std::string kSource = std::string("@section Links\n") + "語 cafe\u0301 x{x09}{link " +
                            kAddress +
                            "}the site{/link} end\n"
                            "Back to {link links}the start{/link}.\n";
constexpr int kFirst = 18, kLast = 25, kRow = 2;

const std::string& Manual() {
    static const BoundReader manual(kSource);
    return manual.path();
}

// The reader with TOME_HYPERLINKS set (unset when empty) on a terminal that
// names no emulator, left with Q.
struct Reading {
    std::vector<HyperlinkRun> runs;
    std::string output;
    std::vector<Cell> row;  // row kRow, columns 1..30
};

Reading ReadWith(const std::string& setting) {
    Reading run;
    SessionOptions options;
    options.program = Manual();
    options.env = {{"TERM_PROGRAM", ""},        {"VTE_VERSION", ""}, {"KONSOLE_VERSION", ""},
                   {"WT_SESSION", ""},          {"TMUX", ""},        {"STY", ""},
                   {"TOME_HYPERLINKS", setting}};
    TerminalSession session(options);
    EXPECT_TRUE(session.WaitForText("the site")) << session.ScreenText();
    session.Settle();
    for (int col = 1; col <= 30; ++col) run.row.push_back(session.CellAt(col, kRow));
    session.Send("q");
    EXPECT_TRUE(session.WaitForExit().ended);
    run.runs = session.HyperlinkRuns();
    run.output = session.Output();
    return run;
}

TEST(Hyperlinks, AWebAddressIsSentOverItsTextAlone) {
    ASSERT_FALSE(Manual().empty()) << "tome-bind failed";
    const Reading run = ReadWith("always");
    ASSERT_EQ(run.row[kFirst - 1].text, "t");
    ASSERT_EQ(run.row[kLast - 1].text, "e");
    ASSERT_FALSE(run.runs.empty()) << run.output;
    for (const HyperlinkRun& link : run.runs) {
        EXPECT_EQ(link.address, kAddress);
        EXPECT_EQ(link.row, kRow);
        EXPECT_GE(link.first, kFirst);
        EXPECT_LE(link.last, kLast);
    }
    EXPECT_EQ(run.runs.front().first, kFirst);
    EXPECT_EQ(run.runs.back().last, kLast);
    // The link's colour covers the same cells.
    const int link = run.row[kFirst - 1].PcFore(), text = run.row[kFirst - 2].PcFore();
    EXPECT_NE(link, text);
    for (int col = kFirst; col <= kLast; ++col) EXPECT_EQ(run.row[col - 1].PcFore(), link) << col;
    EXPECT_EQ(run.row[kLast].PcFore(), text);
    // The last hyperlink sequence sent closes one.
    const std::size_t last = run.output.rfind("\x1b]8;");
    EXPECT_EQ(run.output.substr(last, 7), "\x1b]8;;\x1b\\");
}

TEST(Hyperlinks, NeverAndAPlainTerminalSendNone) {
    ASSERT_FALSE(Manual().empty()) << "tome-bind failed";
    for (const std::string setting : {"never", "auto", ""}) {
        const Reading run = ReadWith(setting);
        EXPECT_EQ(run.output.find("\x1b]8;"), std::string::npos) << setting;
        EXPECT_EQ(run.row[kFirst - 1].text, "t") << setting;
    }
}

// More addresses on the screen than a look has codes for: those past the
// codes go without a hyperlink, and a line's move is still sent as a scroll
// and a line, not a repainted screen.
TEST(Hyperlinks, AScreenOfMoreAddressesThanCodesStaysCheapToMove) {
    std::string source = "@section Many\n";
    for (int line = 0; line < 60; ++line) {
        for (int i = 0; i < 16; ++i)
            source += "{link https://example.org/" + std::to_string(line * 16 + i) + "}x{/link} ";
        source += "\n";
    }
    const BoundReader manual(source);
    ASSERT_FALSE(manual.path().empty()) << "tome-bind failed";
    SessionOptions options;
    options.program = manual.path();
    options.env = {{"TOME_HYPERLINKS", "always"}};
    TerminalSession session(options);
    ASSERT_TRUE(session.WaitForRow(2, "x x x")) << session.ScreenText();
    session.Settle();
    const std::size_t full = session.BytesReceived();
    std::set<std::string> addresses;
    for (const HyperlinkRun& run : session.HyperlinkRuns()) addresses.insert(run.address);
    EXPECT_EQ(addresses.size(), 255u);
    for (int down = 1; down <= 3; ++down) {
        const std::size_t before = session.BytesReceived();
        session.SendKey("Down");
        ASSERT_TRUE(session.WaitFor([&] { return session.BytesReceived() > before; }));
        session.Settle();
        EXPECT_LT(session.BytesReceived() - before, full / 4) << down;
    }
}

// In a paragraph that flows, the address's cells are those of the row the
// layout puts its words on.
TEST(Hyperlinks, AWebAddressInFlowingTextIsSentOverItsRow) {
    const BoundReader manual(std::string("@section Links\n@flow\nab {link ") + kAddress +
                             "}the site{/link} end\n");
    ASSERT_FALSE(manual.path().empty()) << "tome-bind failed";
    SessionOptions options;
    options.program = manual.path();
    options.env = {{"TOME_HYPERLINKS", "always"}};
    TerminalSession session(options);
    ASSERT_TRUE(session.WaitForText("the site")) << session.ScreenText();
    session.Settle();
    session.Send("q");
    EXPECT_TRUE(session.WaitForExit().ended);
    const std::vector<HyperlinkRun> runs = session.HyperlinkRuns();
    ASSERT_FALSE(runs.empty()) << session.Output();
    EXPECT_EQ(runs.front().address, kAddress);
    EXPECT_EQ(runs.front().row, kRow);
    EXPECT_EQ(runs.front().first, 4);
    EXPECT_EQ(runs.back().last, 11);
}

}  // namespace
}  // namespace tome::e2e
