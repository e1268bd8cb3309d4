// The reader as it ships, statically linked, in a root that holds nothing
// but the reader and /dev/tty: no terminfo database, no locale files. It
// must show the same screen there as on the host.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "harness/bound_reader.h"
#include "harness/terminal_session.h"
#include "text/utf8.h"

namespace tome::e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* kChroot = "/usr/sbin/chroot";

// Colours, box drawing, accented letters and the status bar's arrows: all
// that the terminal's description and the character set decide.
constexpr const char* kManual =
    "@title Minimal root test manuscript\n@colours 10\n"
    "{b}Bold{b} and {u}underlined{u} words, é and ñ.\n"
    "╔═══╗ ┌───┐\n"
    "║ A ║ │ B │\n"
    "╚═══╝ └───┘\n";

// A root made for one test: the bound reader as /tome and the terminal as
// /dev/tty. problem() says why it could not be made.
class MinimalRoot {
  public:
    explicit MinimalRoot(const std::string& reader) {
        if (temp_.path().empty()) {
            problem_ = "no temporary folder";
            return;
        }
        dir_ = temp_.path().string();
        std::error_code error;
        fs::create_directory(dir_ + "/dev", error);
        fs::copy_file(reader, dir_ + "/tome", error);
        if (error) {
            problem_ = "the reader cannot be copied: " + error.message();
        } else if (mknod((dir_ + "/dev/tty").c_str(), S_IFCHR | 0666, makedev(5, 0)) != 0) {
            problem_ = std::string("/dev/tty cannot be made: ") + std::strerror(errno);
        } else {
            problem_ = Enter();
        }
    }

    const std::string& path() const { return dir_; }
    const std::string& problem() const { return problem_; }

  private:
    // Tries the root in a child: what stands in the way, or nothing.
    std::string Enter() const {
        const pid_t pid = fork();
        if (pid == 0) {
            if (chroot(dir_.c_str()) != 0) _exit(1);
            // A folder on a file system mounted without devices refuses it.
            const int fd = open("/dev/tty", O_RDWR);
            _exit(fd < 0 && errno == EACCES ? 2 : 0);
        }
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
            return "the child trying chroot failed";
        switch (WEXITSTATUS(status)) {
            case 0:
                return "";
            case 1:
                return "chroot is not permitted here (it needs root)";
            default:
                return "the temporary folder does not allow device nodes";
        }
    }

    tome::testing::TempDir temp_{"tome-root"};
    std::string dir_, problem_;
};

// The locale is named only by LANG, and no locale is loaded in the root.
SessionOptions ReaderIn(const std::string& term, std::string program,
                        std::vector<std::string> args) {
    SessionOptions options;
    options.program = std::move(program);
    options.args = std::move(args);
    options.term = term;
    options.env = {{"LC_ALL", ""}, {"LC_CTYPE", ""}, {"LANG", "C.UTF-8"}};
    return options;
}

std::string ColourText(const Colour& colour) {
    return colour.is_default ? "default" : std::to_string(colour.index);
}

// Every cell of a row: its character, colours and attributes.
std::string RowCells(const TerminalSession& session, int row) {
    std::string text;
    for (int col = 1; col <= session.Cols(); ++col) {
        const Cell cell = session.CellAt(col, row);
        text += " ";
        text::AppendUtf8(text, cell.ch);
        text += "/" + ColourText(cell.fore) + "/" + ColourText(cell.back);
        if (cell.bold) text += "b";
        if (cell.underline) text += "u";
        if (cell.blink) text += "k";
        if (cell.reverse) text += "r";
    }
    return text;
}

struct Shown {
    std::vector<std::string> rows;  // RowCells of each row
    std::string status_row;
    bool alt_screen = false;
};

Shown FirstScreen(TerminalSession& session) {
    Shown shown;
    if (!session.WaitForRow(25, " L:") || !session.WaitForText("Bold")) {
        ADD_FAILURE() << "no first screen:\n" << session.ScreenText();
        return shown;
    }
    session.Settle();
    for (int row = 1; row <= session.Rows(); ++row) shown.rows.push_back(RowCells(session, row));
    shown.status_row = session.RowText(25);
    shown.alt_screen = session.AltScreen();
    session.Send("q");
    const ExitStatus status = session.WaitForExit();
    EXPECT_TRUE(status.ended);
    EXPECT_EQ(status.code, 0);
    EXPECT_FALSE(session.AltScreen());
    return shown;
}

class MinimalRootTest : public ::testing::TestWithParam<const char*> {};

TEST_P(MinimalRootTest, ShowsTheSameScreenAsOnTheHost) {
    const std::string static_reader = TOME_STATIC_READER;
    if (static_reader.empty()) GTEST_SKIP() << "this build has no statically linked reader";
    if (access(kChroot, X_OK) != 0) GTEST_SKIP() << kChroot << " is not there";
    const BoundReader reader(kManual, "manual.txt", "--reader " + static_reader);
    ASSERT_FALSE(reader.path().empty()) << "tome-bind failed";
    const MinimalRoot root(reader.path());
    if (!root.problem().empty()) GTEST_SKIP() << "no minimal root: " << root.problem();

    TerminalSession host(ReaderIn(GetParam(), reader.path(), {}));
    const Shown on_host = FirstScreen(host);
    TerminalSession rooted(ReaderIn(GetParam(), kChroot, {root.path(), "/tome"}));
    const Shown in_root = FirstScreen(rooted);

    // UTF-8 glyphs, not their ASCII stand-ins, though no locale is there.
    EXPECT_NE(in_root.status_row.find("↑/↓"), std::string::npos) << in_root.status_row;
    ASSERT_EQ(in_root.rows.size(), on_host.rows.size()) << rooted.ScreenText();
    for (std::size_t row = 0; row < on_host.rows.size(); ++row)
        EXPECT_EQ(in_root.rows[row], on_host.rows[row]) << "row " << row + 1;
    EXPECT_EQ(in_root.alt_screen, on_host.alt_screen);
}

INSTANTIATE_TEST_SUITE_P(Terminals, MinimalRootTest,
                         ::testing::Values("xterm-256color", "tmux-256color", "linux"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             std::erase(name, '-');
                             return name;
                         });

}  // namespace
}  // namespace tome::e2e
