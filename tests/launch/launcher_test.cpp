// The X command: one link runs at once, several bring the pick list, the
// messages of a failed start, and the return to the same page.
#include "launch/launcher.h"

#include <gtest/gtest.h>

#include "launch_rig.h"

namespace tome::testing {
namespace {

namespace scan = console::scan;

constexpr std::string_view kPrompt =
    " Select program to execute with arrow keys, Press Enter or X to execute, or Esc ";

ImageBuilder Links(std::initializer_list<std::string> lines) {
    ImageBuilder b;
    for (const std::string& line : lines) b.Line(line);
    return b.Lines(40);
}

struct LauncherTest : ::testing::Test {
    void Open(const ImageBuilder& builder) {
        rig.reset();  // its working directory goes first
        rig = std::make_unique<LaunchRig>(builder);
        // The links name one, two and three, so these files let them be found; nosuch is made only
        // where a test needs it.
        rig->work.Make("one");
        rig->work.Make("two");
        rig->work.Make("three");
        // ASSERT inside a helper returns from Open only; the calling test goes on.
        ASSERT_TRUE(rig->Start());
    }
    // Runs record full paths under the temporary directory, so only file names are compared.
    std::vector<std::string> Ran() {
        std::vector<std::string> paths;
        for (const auto& run : rig->start.runs)
            paths.push_back(std::filesystem::path(run.path).filename().string());
        return paths;
    }
    std::unique_ptr<LaunchRig> rig;
};

TEST_F(LauncherTest, OneLinkRunsAtOnceAndTheSamePageComesBack) {
    Open(Links({"Intro", "[X:one a  b] Run one"}).Lines(0));
    // The page is scrolled and redrawn first so that the comparison after the run shows the same
    // view came back, not the top.
    rig->view().SetTop(2);
    rig->viewer.page.DrawPage();
    const std::string page_row = rig->Row(2);
    rig->host.keys.PushKeys("x ");  // X, then the key after the closing prompt
    rig->Loop();
    EXPECT_EQ(Ran(), std::vector<std::string>{"one"});
    // The double space in "a  b" gives no empty argument.
    EXPECT_EQ(rig->start.runs[0].args, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(rig->view().topLine, 2);
    EXPECT_EQ(rig->Row(2), page_row);
    EXPECT_EQ(rig->start.resumes, 1);
}

TEST_F(LauncherTest, TheClosingPromptWaitsOnTheLastRowUnlessNoPause) {
    Open(Links({"[X:one] Run"}));
    rig->host.on_idle = [&](platform::HeadlessPlatform& host) {
        // The program name is shown upper-cased at the top while the closing prompt waits.
        EXPECT_EQ(host.display.RowText(1).substr(0, 13), "Executing ONE");
        EXPECT_EQ(host.display.RowText(25).substr(21, 38),
                  "Press any key to return to text viewer");
        EXPECT_EQ(host.display.AttrAt(22, 25), console::Video::MakeAttr(14, 0));
        host.keys.PushKey(' ');
        // Clearing the handler makes these checks run at the first idle only.
        host.on_idle = nullptr;
    };
    rig->host.keys.PushKey('X');
    rig->Loop();
    EXPECT_EQ(rig->start.runs.size(), 1u);

    // With -P there is no closing prompt, so the lone X is the only key and none is left over.
    Open(Links({"[X-P:one] Run"}));
    rig->host.keys.PushKey('X');
    rig->Loop();
    EXPECT_EQ(rig->start.runs.size(), 1u);
    EXPECT_EQ(rig->host.keys.KeysLeft(), 0u);
}

TEST_F(LauncherTest, SeveralLinksBringThePickListWhichWrapsBothWays) {
    // The leading space keeps " [X:no]" from being a link, leaving three in the list.
    Open(Links({"[X:one] One", "text", "[X:two] Two", " [X:no] Not a link", "[X:three] Three"}));
    rig->host.keys.PushKey('X');
    rig->host.on_idle = [&](platform::HeadlessPlatform& host) {
        const std::string prompt = host.display.RowText(25);
        EXPECT_EQ(prompt,
                  " Select program to execute with arrow keys, Press Enter or X to execute, or "
                  "Esc ");
        EXPECT_EQ(host.display.AttrAt(1, 25), console::Video::MakeAttr(14, 4));
        // The bar fills the first link's row through column 80 when the list opens.
        EXPECT_EQ(host.display.AttrAt(80, 2), console::Video::MakeAttr(0, 3));  // the first link
        EXPECT_EQ(host.display.RowText(2).substr(0, 4), " One");
        host.on_idle = nullptr;
        // Up from the first wraps to the last; Right steps on to the first
        // again, Down to the second; Enter runs it.
        host.keys.PushExtended(scan::kUp);
        host.keys.PushExtended(scan::kRight);
        host.keys.PushExtended(scan::kDown);
        host.keys.PushKey(13);
        host.keys.PushKey(' ');
    };
    rig->Loop();
    EXPECT_EQ(Ran(), std::vector<std::string>{"two"});

    // The list opens on the first link again, so Left wraps to the last, three, and x runs it like
    // Enter.
    rig->host.keys.PushKey('X');
    rig->host.keys.PushExtended(scan::kLeft);
    rig->host.keys.PushKey('x');
    rig->host.keys.PushKey(' ');
    rig->Loop();
    EXPECT_EQ(Ran(), (std::vector<std::string>{"two", "three"}));
}

TEST_F(LauncherTest, AResizeRepaintsThePromptAndTheBarOnTheNewPage) {
    Open(Links({"[X:one] One", "text", "[X:two] Two", "text", "[X:three] Three"}));
    const std::uint8_t bar = console::Video::MakeAttr(0, 3);
    rig->host.keys.PushKey('X');
    int idles = 0;
    rig->host.on_idle = [&](platform::HeadlessPlatform& host) {
        const platform::HeadlessDisplay& d = host.display;
        // Each step relies on every resize or key bringing exactly one further idle call; the
        // count checked after the loop confirms all four ran.
        switch (++idles) {
            case 1:
                // Growing to 30 rows must move the prompt from row 25 to the new last row.
                host.display.Resize(30);
                break;
            case 2:  // taller: the page, the prompt on the new last row, the bar
                EXPECT_EQ(d.RowText(30).substr(0, 41), std::string(kPrompt.substr(0, 41)));
                // Row 29 shows page text, so the page was repainted to the new height under the
                // prompt.
                EXPECT_EQ(d.RowText(29), Shown("Line 28"));
                EXPECT_EQ(d.AttrAt(80, 2), bar);
                host.keys.PushExtended(scan::kUp);  // to the last link, on row 6
                break;
            case 3:  // smaller, the last link off the page: the bar on the first
                EXPECT_EQ(d.AttrAt(80, 6), bar);
                // Shrinking to 5 rows leaves row 6, and the chosen link on it, off the screen.
                host.display.Resize(5);
                break;
            case 4:
                EXPECT_EQ(d.RowText(5).substr(0, 41), std::string(kPrompt.substr(0, 41)));
                EXPECT_EQ(d.RowText(4), Shown(" Two"));
                EXPECT_EQ(d.AttrAt(80, 2), bar);
                EXPECT_NE(d.AttrAt(80, 4), bar);
                // Enter now runs the first link, the one the bar fell back to.
                host.keys.PushKey(13);
                host.keys.PushKey(' ');
                host.on_idle = nullptr;
                break;
        }
    };
    rig->Loop();
    EXPECT_EQ(idles, 4);
    EXPECT_EQ(Ran(), std::vector<std::string>{"one"});
}

TEST_F(LauncherTest, EscRunsNothingAndRedrawsThePage) {
    Open(Links({"[X:one] One", "[X:two] Two"}));
    const std::string status = rig->Row(25);
    rig->host.keys.PushKey('X');
    // Key 27 is Esc.
    rig->host.keys.PushKey(27);
    rig->Loop();
    EXPECT_TRUE(rig->start.runs.empty());
    EXPECT_EQ(rig->Row(25), status);
    // Rows 2 and 4 end in the same attribute, so no bar is left on the first link.
    EXPECT_EQ(rig->host.display.AttrAt(80, 2), rig->host.display.AttrAt(80, 4));
}

// A start code for the headless platform and the centred rows expected for it, each as row and
// text.
struct FailureCase {
    int code;
    std::vector<std::pair<int, std::string>> rows;
};

TEST_F(LauncherTest, AFailedStartShowsItsMessageUntilAKey) {
    const std::vector<FailureCase> cases = {
        {2, {{10, "NOSUCH not found.  Press any key."}}},
        {8,
         {{10, "Not enough memory to run program."},
          {11, "Consider increasing the availability of"},
          {12, "either EMS memory or disk space on current drive."},
          {13, "Press any key."}}},
        {11, {{10, "Cannot execute NOSUCH   Press any key."}}},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.code);
        Open(Links({"[X-P:nosuch] Run"}));
        // Without the file the exec front end finds nothing and never starts it, which gives the
        // not-found case; for the other codes the file exists so the start is made and returns the
        // chosen code.
        if (c.code != 2) rig->work.Make("nosuch");
        rig->start.code = c.code;
        rig->host.on_idle = [&](platform::HeadlessPlatform& host) {
            for (const auto& [row, text] : c.rows) {
                // Centres on 80 columns: the 33-character not-found message gives (80 - 33) / 2 =
                // 23, a 0-based index, so AttrAt, which counts from 1, is given 24.
                const std::size_t col = (80 - text.size()) / 2;
                EXPECT_EQ(host.display.RowText(row).substr(col, text.size()), text);
                EXPECT_EQ(host.display.AttrAt(static_cast<int>(col) + 1, row),
                          console::Video::MakeAttr(14, 0));
            }
            // The rest of the screen stays in the plain attribute while the message shows.
            EXPECT_EQ(host.display.AttrAt(1, 1), console::Video::MakeAttr(7, 0));
            host.keys.PushKey(' ');
            host.on_idle = nullptr;
        };
        rig->host.keys.PushKey('X');
        rig->Loop();
        EXPECT_EQ(rig->host.keys.KeysLeft(), 0u);
        // After the key the page is shown again from its first line.
        EXPECT_EQ(rig->view().topLine, 1);
    }
}

// A change of screen size is no key: the message stands again over the
// whole new screen and waits on.
TEST_F(LauncherTest, AResizeKeepsAFailedStartsMessage) {
    Open(Links({"[X-P:nosuch] Run"}));
    const std::string text = "NOSUCH not found.  Press any key.";
    int idles = 0;
    rig->host.on_idle = [&](platform::HeadlessPlatform& host) {
        // Idle calls before the message appears are ignored and not counted.
        if (host.display.RowText(10).find(text) == std::string::npos) return;
        if (++idles == 1) {
            host.display.Resize(30);
            return;
        }
        // The whole taller screen is cleared, so the row below the old 25 is blank rather than
        // showing page text.
        EXPECT_EQ(host.display.RowText(29), std::string(80, ' '));
        host.keys.PushKey(' ');
        host.on_idle = nullptr;
    };
    rig->host.keys.PushKey('X');
    rig->Loop();
    EXPECT_EQ(idles, 2);
    EXPECT_EQ(rig->host.keys.KeysLeft(), 0u);
    // After the key the page is drawn at the new height.
    EXPECT_EQ(rig->host.display.RowText(29), Shown("Line 28"));
}

}  // namespace
}  // namespace tome::testing
