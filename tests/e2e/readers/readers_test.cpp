// One manuscript bound by one tome-bind for every target it carries, each
// reader run end to end in a pseudo-terminal: natively, the 64-bit ARM
// reader under qemu-aarch64, the Windows reader under wine. Each shows the
// title screen, opens a section, pages, searches, writes a file with T and
// quits with the terminal given back; each reads a manual in many scripts
// cell for cell.
//
// The Windows reader runs in a wine prefix made once for the run in a
// temporary folder, with one wine server kept for the run and ended with
// "wineserver -k"; an idle program kept for the run spares each reader the
// start of wine's own services. What wine's console does not do (resizing, Ctrl+C as a
// console event, a light grey cell's background) is not asserted.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "harness/terminal_session.h"

namespace tome::e2e {
namespace {

namespace fs = std::filesystem;

// A reader under qemu or wine starts in seconds, not milliseconds.
constexpr int kStartTimeoutMs = 30000, kStepTimeoutMs = 15000;
constexpr int kSectionLines = 60;

std::string ManualSource() {
    std::ostringstream out;
    out << "@title Readers test manuscript\n@titlepage The Readers Test\n@colours 0\n@menu 1\n"
           "@output both\n";
    for (const char* section : {"Alpha", "Beta", "Gamma"}) {
        out << "@section " << section << "\n";
        for (int i = 1; i <= kSectionLines; ++i) {
            out << section << " line " << i;
            if (std::string(section) == "Beta" && i == 20) out << " holds the needle here";
            out << "\n";
        }
    }
    return out.str();
}

// A manual in many scripts: a title page and a section title in Cyrillic,
// lines of Latin with marks, of Greek and Russian, a letter with a
// combining mark, and wide characters.
const std::string kGerman = "Grüße aus Köln. Das ÜBERMASS an Text.";
const std::string kGreekRussian = "Ελληνικά: Η οδός. Русский: Привет, мир.";
const std::string kCombining = "Cafe\u0301 noir";
const std::string kWide = "これは日本語の行です。";
// 45 wide characters: 90 columns, past the screen's edge.
const std::string kLong =
    "これは日本語の行です。とても長い行で、横に動かして読みます。続きの文字がここにあり終でした";

// The long line's characters first to last (1-based), each three bytes.
std::string LongChars(int first, int last) {
    return kLong.substr(static_cast<std::size_t>(first - 1) * 3,
                        static_cast<std::size_t>(last - first + 1) * 3);
}

std::string MixedSource() {
    return "@title Manuel — 手册\n@titlepage Руководство 日本語\n@colours 0\n@menu 1\n"
           "@output both\n@section Введение\n" +
           kGerman + "\n" + kGreekRussian + "\n" + kCombining + "\n" + kWide +
           "\n@section 日本語の章\n" + kLong + "\nplain\n";
}

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int RunQuietly(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str());
}

// The run's folder, the manuscript bound for each target tome-bind carries,
// and the wine prefix with its kept server.
class Readers : public ::testing::Environment {
  public:
    void SetUp() override {
        // Short: the reader's file name field takes 36 characters.
        std::string dir = testing::TempDir() + "tome-r-XXXXXX";
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        dir_ = dir;
        std::ofstream(dir_ / "manual.txt") << ManualSource();
        std::ofstream(dir_ / "mixed.txt") << MixedSource();
        const std::string bind = BuildPath("tome-bind");
        for (const char* target : {"linux-x86_64", "linux-arm64", "windows-x86_64"}) {
            for (const char* manual : {"manual", "mixed"}) {
                const fs::path out =
                    dir_ / (std::string(manual) + "-" + target +
                            (std::string(target).starts_with("windows") ? ".exe" : ""));
                if (RunQuietly(bind + " --target " + target + " " +
                               (dir_ / (std::string(manual) + ".txt")).string() + " -o " +
                               out.string()) == 0)
                    (std::string(manual) == "mixed" ? mixed_ : readers_)[target] = out;
            }
        }
        wine_ = FindOnPath("wine");
        qemu_ = FindOnPath("qemu-aarch64");
        if (!wine_.empty() && readers_.count("windows-x86_64")) StartWine();
    }

    void TearDown() override {
        if (wine_started_) RunQuietly("wineserver -k");
        if (idle_) pclose(idle_);
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    // The session options that run the reader for `target`, with the manual
    // in many scripts where `mixed`; false with the reason when it cannot run
    // here.
    bool Session(const std::string& target, SessionOptions& options, std::string& why,
                 bool mixed = false) const {
        const auto& bound = mixed ? mixed_ : readers_;
        const auto found = bound.find(target);
        if (found == bound.end()) {
            why = "tome-bind carries no " + target + " reader";
            return false;
        }
        const std::string reader = found->second.string();
        if (target == "linux-arm64") {
            if (qemu_.empty()) return why = "qemu-aarch64 is not installed", false;
            options.program = qemu_;
            options.args = {reader};
        } else if (target == "windows-x86_64") {
            if (!wine_started_) return why = "wine is not installed or did not start", false;
            options.program = wine_;
            options.args = {reader};
        } else {
            options.program = reader;
        }
        return true;
    }

    const fs::path& Dir() const { return dir_; }

  private:
    // wine's settings are the run's own: its prefix in the run's folder,
    // quiet, without the .NET and HTML installers, without a display.
    void StartWine() {
        const fs::path prefix = dir_ / "wine";
        setenv("WINEPREFIX", prefix.c_str(), 1);
        setenv("WINEDEBUG", "-all", 1);
        setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
        unsetenv("DISPLAY");
        fs::create_directories(prefix);  // the kept server starts only in a folder that is there
        RunQuietly("wineserver -p");
        wine_started_ = RunQuietly(wine_ + " wineboot -i") == 0;
        // One idle program for the run keeps wine's own services up between
        // the readers; it waits on its input until the server is ended.
        if (wine_started_) idle_ = popen((wine_ + " cmd >/dev/null 2>&1").c_str(), "w");
    }

    fs::path dir_;
    std::map<std::string, fs::path> readers_, mixed_;
    std::string wine_, qemu_;
    bool wine_started_ = false;
    FILE* idle_ = nullptr;  // the idle program's input
};

Readers* readers = nullptr;

// A file name as the reader on `target` writes it: wine shows the host's
// root as drive Z:.
std::string NameOnTarget(const std::string& target, const fs::path& path) {
    if (!target.starts_with("windows")) return path.string();
    std::string name = "Z:" + path.string();
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

constexpr const char* kHint = "Select with arrow keys, Enter to accept, Esc to cancel, Q to quit";

// A file name for each target that the reader's field takes whole.
std::string ShortName(const std::string& target) {
    if (target.starts_with("windows")) return "win";
    return target.ends_with("arm64") ? "arm" : "x64";
}

// Wine's console puts the terminal into raw mode a moment after the first
// screen has come; keys sent before would go through the line discipline
// (Enter as a line feed).
bool TakesKeys(TerminalSession& session) {
    return session.WaitFor(
        [&] {
            const termios modes = session.TtyModes();
            return !(modes.c_lflag & ICANON) && !(modes.c_iflag & ICRNL);
        },
        kStepTimeoutMs);
}

class Reader : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        std::string why;
        if (!readers->Session(GetParam(), options_, why)) GTEST_SKIP() << why;
    }
    SessionOptions options_;
};

TEST_P(Reader, ShowsPagesSearchesWritesAndQuits) {
    const fs::path written = readers->Dir() / (ShortName(GetParam()) + ".txt");
    TerminalSession session(options_);
    ASSERT_TRUE(session.WaitForRow(25, kHint, kStartTimeoutMs)) << session.ScreenText();
    EXPECT_TRUE(session.WaitForText("The Readers Test", kStepTimeoutMs)) << session.ScreenText();
    // The highlight bar on the first section: black on cyan.
    EXPECT_EQ(session.CellAt(39, 13).PcFore(), 0);
    EXPECT_EQ(session.CellAt(39, 13).PcBack(), 3);
    ASSERT_TRUE(TakesKeys(session));
    session.SendKey("Enter");
    ASSERT_TRUE(session.WaitForRow(2, "Alpha line 1", kStepTimeoutMs)) << session.ScreenText();
    ASSERT_TRUE(session.WaitForRow(25, " L:", kStepTimeoutMs)) << session.ScreenText();
    session.SendKey("PgDn");
    ASSERT_TRUE(session.WaitForRow(2, "Alpha line 23", kStepTimeoutMs)) << session.ScreenText();
    session.SendKey("Down");
    ASSERT_TRUE(session.WaitForRow(24, "Alpha line 46", kStepTimeoutMs)) << session.ScreenText();

    session.Send("f");
    ASSERT_TRUE(session.WaitForRow(25, "Text to find:", kStepTimeoutMs)) << session.ScreenText();
    session.Send("needle\r");
    ASSERT_TRUE(session.WaitForRow(25, "<G>lobal or <L>ocal search? G", kStepTimeoutMs))
        << session.ScreenText();
    session.Send("g");
    ASSERT_TRUE(session.WaitForText("Beta line 20 holds the needle here", kStepTimeoutMs))
        << session.ScreenText();
    ASSERT_TRUE(session.WaitForRow(25, " L:", kStepTimeoutMs)) << session.ScreenText();

    session.Send("TW");
    ASSERT_TRUE(session.WaitForRow(25, "Filename to send to:", kStepTimeoutMs))
        << session.ScreenText();
    session.Send(NameOnTarget(GetParam(), written) + "\r");
    EXPECT_TRUE(session.WaitFor([&] { return Read(written).ends_with("Gamma line 60\r\n"); },
                                kStepTimeoutMs))
        << Read(written) << session.ScreenText();
    EXPECT_NE(Read(written).find("Alpha line 1\r\nAlpha line 2\r\n"), std::string::npos);
    EXPECT_NE(Read(written).find("Beta line 20 holds the needle here\r\n"), std::string::npos);
    ASSERT_TRUE(session.WaitForRow(25, " L:", kStepTimeoutMs)) << session.ScreenText();

    session.SendKey("Esc");
    ASSERT_TRUE(session.WaitForRow(25, kHint, kStepTimeoutMs)) << session.ScreenText();
    session.Send("q");
    const ExitStatus status = session.WaitForExit(kStepTimeoutMs);
    ASSERT_TRUE(status.ended) << session.ScreenText();
    EXPECT_EQ(status.code, 0);
    session.Settle();
    // The user's screen is back: the reader's text has gone, the cursor
    // shows and the terminal's modes are as they were.
    EXPECT_FALSE(session.AltScreen());
    EXPECT_TRUE(session.CursorVisible());
    EXPECT_EQ(session.ScreenText().find("Readers Test"), std::string::npos) << session.ScreenText();
    EXPECT_EQ(TtyModesText(session.TtyModes()), TtyModesText(session.InitialTtyModes()));
}

// A manual in many scripts reads the same on every target: the title page
// and the texts as characters, a combining mark in its letter's cell, a wide
// character over two cells, a search that folds case painting its cells,
// T writing UTF-8, a wide section title in the title bar and a line of wide
// characters scrolled sideways.
TEST_P(Reader, ReadsAManualInManyScriptsCellForCell) {
    SessionOptions options;
    std::string why;
    if (!readers->Session(GetParam(), options, why, true)) GTEST_SKIP() << why;
    const fs::path written = readers->Dir() / (ShortName(GetParam()) + "-mixed.txt");
    // wine's console sends a wide character on with a zero width space for
    // its second cell, and a console cell holds one UTF-16 unit: a letter
    // with a mark shows as the one character they compose.
    const bool wine = GetParam().starts_with("windows");
    const std::string second_cell = wine ? "\u200B" : "";
    TerminalSession session(options);
    // The screen's row as a reader of it sees it.
    auto row = [&session](int n) {
        std::string text = session.RowText(n);
        for (std::size_t at; (at = text.find("\u200B")) != std::string::npos;) text.erase(at, 3);
        return text;
    };
    ASSERT_TRUE(session.WaitForRow(25, kHint, kStartTimeoutMs)) << session.ScreenText();
    EXPECT_TRUE(session.WaitFor(
        [&] { return row(2).find("Руководство 日本語") != std::string::npos; }, kStepTimeoutMs))
        << session.ScreenText();
    EXPECT_TRUE(session.WaitForText("Введение", kStepTimeoutMs)) << session.ScreenText();
    ASSERT_TRUE(TakesKeys(session));
    session.SendKey("Enter");
    ASSERT_TRUE(session.WaitForRow(2, kGerman, kStepTimeoutMs)) << session.ScreenText();
    ASSERT_TRUE(session.WaitForRow(25, " L:", kStepTimeoutMs)) << session.ScreenText();
    EXPECT_NE(row(1).find("§-Введение"), std::string::npos) << row(1);
    EXPECT_EQ(row(3), kGreekRussian);
    EXPECT_EQ(session.CellAt(4, 4).text, wine ? "é" : "e\u0301");
    EXPECT_EQ(session.CellAt(5, 4).text, " ");
    EXPECT_EQ(row(5), kWide);
    for (int k = 0; k < 11; ++k) {
        const Cell first = session.CellAt(1 + 2 * k, 5);
        EXPECT_EQ(first.text, kWide.substr(static_cast<std::size_t>(3 * k), 3) + second_cell) << k;
        EXPECT_EQ(first.width, 2) << k;
    }
    EXPECT_EQ(session.CellAt(23, 5).text, " ");

    // "привет" finds "Привет", its six cells painted.
    session.Send("f");
    ASSERT_TRUE(session.WaitForRow(25, "Text to find:", kStepTimeoutMs)) << session.ScreenText();
    session.Send("привет\r");
    ASSERT_TRUE(session.WaitForRow(25, "<G>lobal or <L>ocal search? G", kStepTimeoutMs))
        << session.ScreenText();
    session.Send("g");
    ASSERT_TRUE(
        session.WaitFor([&] { return session.CellAt(28, 3).PcBack() == 3; }, kStepTimeoutMs))
        << session.ScreenText();
    for (int col = 27; col <= 34; ++col)
        EXPECT_EQ(session.CellAt(col, 3).PcBack() == 3, col >= 28 && col <= 33) << col;
    ASSERT_TRUE(session.WaitForRow(25, " L:", kStepTimeoutMs)) << session.ScreenText();

    session.Send("TW");
    ASSERT_TRUE(session.WaitForRow(25, "Filename to send to:", kStepTimeoutMs))
        << session.ScreenText();
    session.Send(NameOnTarget(GetParam(), written) + "\r");
    EXPECT_TRUE(session.WaitFor([&] { return Read(written).find("plain") != std::string::npos; },
                                kStepTimeoutMs))
        << Read(written) << session.ScreenText();
    for (const std::string& line : {kGerman, kGreekRussian, kCombining, kWide, kLong})
        EXPECT_NE(Read(written).find(line), std::string::npos) << line << "\n" << Read(written);
    ASSERT_TRUE(session.WaitForRow(25, " L:", kStepTimeoutMs)) << session.ScreenText();

    // The section of the long line from the menu: a wide section title in
    // the title bar, and the line sideways, the marks and the cut between
    // whole characters.
    session.Send("m");
    ASSERT_TRUE(session.WaitForRow(25, kHint, kStepTimeoutMs)) << session.ScreenText();
    session.SendKey("Down");
    session.SendKey("Enter");
    ASSERT_TRUE(session.WaitFor([&] { return row(2) == LongChars(1, 39) + " »"; }, kStepTimeoutMs))
        << session.ScreenText();
    EXPECT_NE(row(1).find("§-日本語の章"), std::string::npos) << row(1);
    session.SendKey("Right");
    EXPECT_TRUE(
        session.WaitFor([&] { return row(2) == "«" + LongChars(2, 40) + "»"; }, kStepTimeoutMs))
        << session.ScreenText();
    EXPECT_EQ(session.CellAt(80, 2).text, "»");
    session.Send("q");
    EXPECT_EQ(session.WaitForExit(kStepTimeoutMs).code, 0) << session.ScreenText();
}

// The screen takes the rows the terminal has when the reader starts (a
// console under wine is never resized afterwards).
TEST_P(Reader, TakesTheRowsItStartsWith) {
    for (const int rows : {25, 24, 43}) {
        SessionOptions options = options_;
        options.rows = rows;
        TerminalSession session(options);
        ASSERT_TRUE(session.WaitForRow(rows, kHint, kStartTimeoutMs)) << rows << " rows\n"
                                                                      << session.ScreenText();
        ASSERT_TRUE(TakesKeys(session));
        session.SendKey("Enter");
        ASSERT_TRUE(
            session.WaitForRow(rows - 1, "Alpha line " + std::to_string(rows - 2), kStepTimeoutMs))
            << rows << " rows\n"
            << session.ScreenText();
        session.Send("q");
        EXPECT_TRUE(session.WaitForExit(kStepTimeoutMs).ended) << session.ScreenText();
    }
}

// A print command that the system cannot find is named as such on every
// target, not taken for a printer that failed a write.
TEST_P(Reader, AMissingPrintCommandIsReportedAsNotFound) {
    SessionOptions options = options_;
    options.env["TOME_LPT1"] = "|nosuchprintcommand";
    TerminalSession session(options);
    ASSERT_TRUE(session.WaitForRow(25, kHint, kStartTimeoutMs)) << session.ScreenText();
    ASSERT_TRUE(TakesKeys(session));
    session.SendKey("Enter");
    ASSERT_TRUE(session.WaitForRow(25, " L:", kStepTimeoutMs)) << session.ScreenText();
    session.Send("P");
    ASSERT_TRUE(session.WaitForText("dot matrix compatible", kStepTimeoutMs))
        << session.ScreenText();
    session.Send("EW\r\r\r");
    EXPECT_TRUE(session.WaitForText("Printer command not found", kStepTimeoutMs))
        << session.ScreenText();
    session.SendKey("Esc");
    ASSERT_TRUE(session.WaitForRow(25, " L:", kStepTimeoutMs)) << session.ScreenText();
    session.Send("q");
    EXPECT_TRUE(session.WaitForExit(kStepTimeoutMs).ended) << session.ScreenText();
}

// A program link on Windows: the program starts through CreateProcessW with
// the command tail as written, on the user's console, while the reader's
// memory waits in the swap file; a key brings the same page back, and the
// swap file is gone.
TEST(WindowsReader, ALinkRunsTheProgramWithItsTailAndComesBack) {
    SessionOptions options;
    std::string why;
    if (!readers->Session("windows-x86_64", options, why)) GTEST_SKIP() << why;
    const fs::path swap = readers->Dir() / "swap";
    fs::create_directories(swap);
    const std::string swap_dir = NameOnTarget("windows-x86_64", swap);
    const fs::path reader = readers->Dir() / "links.exe";
    std::ofstream(readers->Dir() / "links.txt")
        << "@title Links test\n"
        << "[X:CMD /C ECHO child says hello & DIR /B /A " << swap_dir << "] Say hello\n"
        << "[X:NOSUCHPROG] Nothing\n"
        << "Plain text below the links\n";
    ASSERT_EQ(RunQuietly(BuildPath("tome-bind") + " --target windows-x86_64 " +
                         (readers->Dir() / "links.txt").string() + " -o " + reader.string()),
              0);
    options.args = {reader.string()};
    options.env["TOME_SWAP_DIR"] = swap_dir;
    TerminalSession session(options);
    ASSERT_TRUE(session.WaitForText("Plain text below the links", kStartTimeoutMs))
        << session.ScreenText();
    ASSERT_TRUE(TakesKeys(session));

    session.Send("x");  // the pick list, on the first link
    ASSERT_TRUE(session.WaitFor([&] { return session.CellAt(2, 2).PcBack() != 0; }, kStepTimeoutMs))
        << session.ScreenText();
    session.SendKey("Enter");
    ASSERT_TRUE(session.WaitForText("Press any key to return to text viewer", kStepTimeoutMs))
        << session.ScreenText();
    EXPECT_TRUE(session.WaitForText("Executing CMD", kStepTimeoutMs)) << session.ScreenText();
    EXPECT_TRUE(session.WaitForText("child says hello")) << session.ScreenText();
    EXPECT_TRUE(session.WaitForText("btswap1.$$$")) << "the swap file while the child runs";
    session.Send(" ");
    ASSERT_TRUE(session.WaitForRow(2, " Say hello", kStepTimeoutMs)) << session.ScreenText();
    EXPECT_TRUE(fs::is_empty(swap));

    session.Send("x");
    ASSERT_TRUE(
        session.WaitFor([&] { return session.CellAt(2, 2).PcBack() != 0; }, kStepTimeoutMs));
    session.SendKey("Down");
    session.SendKey("Enter");
    EXPECT_TRUE(session.WaitForText("NOSUCHPROG not found.", kStepTimeoutMs))
        << session.ScreenText();
    session.Send(" ");
    ASSERT_TRUE(session.WaitForRow(2, " Say hello", kStepTimeoutMs)) << session.ScreenText();
    session.Send("q");
    EXPECT_EQ(session.WaitForExit(kStepTimeoutMs).code, 0);
}

// The guide bound into the Windows reader links to programs that are there:
// both links of its section on starting programs run, none is "not found".
TEST(WindowsReader, TheGuidesProgramLinksRun) {
    SessionOptions options;
    std::string why;
    if (!readers->Session("windows-x86_64", options, why)) GTEST_SKIP() << why;
    const std::string guide = BuildPath("readers/windows-x86_64/tome.exe");
    if (!fs::exists(guide)) GTEST_SKIP() << "no Windows reader with the guide in this build";
    options.args = {guide};
    TerminalSession session(options);
    ASSERT_TRUE(session.WaitForRow(25, kHint, kStartTimeoutMs)) << session.ScreenText();
    ASSERT_TRUE(TakesKeys(session));
    for (int i = 0; i < 6; ++i) session.SendKey("Down");
    session.SendKey("Enter");
    ASSERT_TRUE(session.WaitForText("Show the name and version", kStepTimeoutMs))
        << session.ScreenText();
    for (const bool second : {false, true}) {
        session.Send("x");
        ASSERT_TRUE(session.WaitForText("Show the date", kStepTimeoutMs));
        if (second) session.SendKey("Down");
        session.SendKey("Enter");
        ASSERT_TRUE(session.WaitForText("Press any key", kStepTimeoutMs)) << session.ScreenText();
        EXPECT_EQ(session.ScreenText().find("not found"), std::string::npos)
            << session.ScreenText();
        EXPECT_TRUE(session.WaitForText("Press any key to return to text viewer"))
            << session.ScreenText();
        session.Send(" ");
        ASSERT_TRUE(session.WaitForText("Show the name and version", kStepTimeoutMs))
            << session.ScreenText();
    }
    session.Send("q");
    EXPECT_EQ(session.WaitForExit(kStepTimeoutMs).code, 0);
}

INSTANTIATE_TEST_SUITE_P(Targets, Reader,
                         ::testing::Values("linux-x86_64", "linux-arm64", "windows-x86_64"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& ch : name)
                                 if (ch == '-') ch = '_';
                             return name;
                         });

}  // namespace
}  // namespace tome::e2e

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    tome::e2e::readers = new tome::e2e::Readers;
    ::testing::AddGlobalTestEnvironment(tome::e2e::readers);
    return RUN_ALL_TESTS();
}
