// Manuals past the standard image's limits end to end: a generated manual of
// more than 100,000 lines and 56 sections, and real man pages, bound by
// tome-bind into the large form and read by the real program in a
// pseudo-terminal: the first screen, the paged section menu, End, a search
// hit near the end, and T of a range past line 65,535.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "harness/bound_reader.h"
#include "harness/terminal_session.h"
#include "support/temp_dir.h"

namespace tome::e2e {
namespace {

constexpr int kLines = 100600;      // past 99,999: the counter takes its wide form
constexpr int kSectionLines = 800;  // 126 sections: past the standard form's 56
constexpr int kSections = (kLines + kSectionLines - 1) / kSectionLines;
constexpr int kNeedleLine = 100590;

std::string LineText(int n) {
    std::string text = "Line " + std::to_string(n) + " of the large manual";
    if (n == kNeedleLine) text += " holds the needle";
    return text;
}

// Section k starts at line (k - 1) * 800 + 1 and is called "Part k".
std::string GeneratedSource() {
    std::ostringstream out;
    out << "@title Large test manual\n";
    for (int n = 1; n <= kLines; ++n) {
        if (n % kSectionLines == 1) out << "@section Part " << n / kSectionLines + 1 << "\n";
        out << LineText(n) << "\n";
    }
    return out.str();
}

const std::string& Generated() {
    static const BoundReader manual(GeneratedSource());
    return manual.path();
}

SessionOptions Session(const std::string& program) {
    SessionOptions options;
    options.program = program;
    return options;
}

constexpr const char* kHint = "Select with arrow keys, Enter to accept, Esc to cancel, Q to quit";

// From the menu's last page: the last section, then its last line.
void OpenLastSectionAndEnd(TerminalSession& session) {
    ASSERT_TRUE(session.WaitForRow(25, kHint)) << session.ScreenText();
    session.SendKey("End");
    session.SendKey("Enter");
    ASSERT_TRUE(session.WaitForRow(25, " L:")) << session.ScreenText();
    session.SendKey("End");
}

TEST(LargeManual, TheMenuPagesThroughEverySection) {
    ASSERT_FALSE(Generated().empty()) << "tome-bind failed";
    TerminalSession session(Session(Generated()));
    // 20 rows of three columns a page: 126 sections make three pages.
    ASSERT_TRUE(session.WaitForRow(25, kHint)) << session.ScreenText();
    EXPECT_TRUE(session.WaitForRow(24, "PgUp/PgDn: page 1 of 3")) << session.ScreenText();
    session.SendKey("PgDn");
    EXPECT_TRUE(session.WaitForRow(24, "page 2 of 3")) << session.ScreenText();
    EXPECT_TRUE(session.WaitForText("Part 61")) << session.ScreenText();
    session.SendKey("End");
    EXPECT_TRUE(session.WaitForRow(24, "page 3 of 3")) << session.ScreenText();
    session.SendKey("Enter");
    // Part 126 starts at line 100,001.
    ASSERT_TRUE(session.WaitForRow(2, LineText(100001))) << session.ScreenText();
    EXPECT_NE(session.RowText(1).find("Part 126"), std::string::npos) << session.ScreenText();
    session.SendKey("Home");
    ASSERT_TRUE(session.WaitForRow(2, LineText(1))) << session.ScreenText();
    // Gone on to the first section, the reader finds the menu there.
    session.SendKey("Esc");
    EXPECT_TRUE(session.WaitForRow(24, "page 1 of 3")) << session.ScreenText();
    session.Send("q");
    EXPECT_EQ(session.WaitForExit().code, 0);
}

TEST(LargeManual, EndShowsTheLastLineAndTheWholeCounter) {
    TerminalSession session(Session(Generated()));
    OpenLastSectionAndEnd(session);
    ASSERT_TRUE(session.WaitForRow(24, LineText(kLines))) << session.ScreenText();
    // Six digits take the arrow hint's columns; the rest of the bar stays.
    const std::string status = session.RowText(25);
    EXPECT_EQ(status.find(" L:    100600 100%"), 0u) << status;
    EXPECT_EQ(status.find("PgUp/Dn,Hm,End, <F>ind, <R>epeat, "), 19u) << status;
    EXPECT_NE(status.find(" <Q>uit"), std::string::npos) << status;
    session.SendKey("Up");
    EXPECT_TRUE(session.WaitForRow(2, LineText(kLines - 23))) << session.ScreenText();
}

TEST(LargeManual, SearchFindsALineNearTheEnd) {
    TerminalSession session(Session(Generated()));
    ASSERT_TRUE(session.WaitForRow(25, kHint)) << session.ScreenText();
    session.SendKey("Enter");
    ASSERT_TRUE(session.WaitForRow(2, LineText(1))) << session.ScreenText();
    session.Send("fneedle\r");
    ASSERT_TRUE(session.WaitForRow(25, "<G>lobal or <L>ocal search?")) << session.ScreenText();
    session.Send("g");
    EXPECT_TRUE(session.WaitForRow(12, LineText(kNeedleLine), 30000)) << session.ScreenText();
    // The last line shown is cut to the last line there is.
    EXPECT_TRUE(session.WaitForRow(25, " L:    100600 100%")) << session.ScreenText();
}

TEST(LargeManual, SendsASectionPastLine65535ToAFile) {
    TerminalSession session(Session(Generated()));
    OpenLastSectionAndEnd(session);
    ASSERT_TRUE(session.WaitForRow(24, LineText(kLines))) << session.ScreenText();
    const tome::testing::TempDir dir("tome-large");
    const std::string path = dir.Path("section.txt");
    session.Send("TS");
    ASSERT_TRUE(session.WaitForText("Filename to send to:")) << session.ScreenText();
    session.Send(path + "\r");
    std::string expect = "\r\n\r\n";
    for (int n = 100001; n <= kLines; ++n) expect += LineText(n) + "\r\n";
    auto read = [&] {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_TRUE(session.WaitFor([&] { return read() == expect; })) << read().substr(0, 200);
}

// A man page as man renders it, bound through the man import.
std::string RenderedManPage(const std::string& page) {
    const std::string command = "MAN_KEEP_FORMATTING=1 MANWIDTH=76 man " + page + " 2>/dev/null";
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[65536];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            text.append(buffer, n);
        pclose(pipe);
    }
    return text;
}

struct ManCase {
    const char* page;
    const char* near_end;  // a text of the page's last section
};

TEST(LargeManual, RealManPagesBindWholeAndRead) {
    const ManCase cases[] = {
        {"bash", "too big and too slow"},
        {"tmux", "nicholas.marriott"},
    };
    for (const ManCase& c : cases) {
        SCOPED_TRACE(c.page);
        const std::string rendered = RenderedManPage(c.page);
        if (rendered.empty()) {
            ADD_FAILURE() << "man " << c.page << " rendered nothing";
            continue;
        }
        const BoundReader manual(rendered, std::string(c.page) + ".man", "--from man");
        ASSERT_FALSE(manual.path().empty()) << "tome-bind failed on man " << c.page;
        TerminalSession session(Session(manual.path()));
        OpenLastSectionAndEnd(session);
        ASSERT_TRUE(session.WaitForRow(25, "100%")) << session.ScreenText();
        session.SendKey("Home");
        ASSERT_TRUE(session.WaitForRow(25, " L:")) << session.ScreenText();
        session.Send(std::string("f") + c.near_end + "\r");
        ASSERT_TRUE(session.WaitForRow(25, "<G>lobal or <L>ocal search?")) << session.ScreenText();
        session.Send("g");
        EXPECT_TRUE(session.WaitFor([&] {
            return session.RowText(12).find(c.near_end) != std::string::npos;
        })) << session.ScreenText();
    }
}

}  // namespace
}  // namespace tome::e2e
