// T and P end to end: the real reader in a pseudo-terminal writes a file,
// prints to the printer that TOME_LPT1 names, and prints through a print
// server of its own to the default queue.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness/bound_reader.h"
#include "harness/terminal_session.h"
#include "support/temp_dir.h"

namespace tome::e2e {
namespace {

std::string ManualSource() {
    return "@title Output test manuscript\n@margin 2\n@output both\n"
           "Hello {b}bold{/b} world\n"
           "-C- only on the screen\n"
           "{page}Next{x09}page\n";
}

const std::string& Manual() {
    static const BoundReader manual(ManualSource());
    return manual.path();
}

class Output : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(Manual().empty()) << "tome-bind failed";
        ASSERT_FALSE(temp_.path().empty());
        dir_ = temp_.path().string();
    }

    SessionOptions Session(const std::string& lpt1) {
        SessionOptions options;
        options.program = Manual();
        options.env["TOME_LPT1"] = lpt1;
        return options;
    }
    static void Open(TerminalSession& session) {
        ASSERT_TRUE(session.WaitForText("Hello")) << session.ScreenText();
    }

    tome::testing::TempDir temp_{"tome-out"};
    std::string dir_;
};

// The reader's T then W sends the manuscript to the typed file name, and the test polls until the
// file holds exactly these bytes.
TEST_F(Output, SendToFileWritesTheText) {
    TerminalSession session(Session(dir_ + "/lpt1"));
    Open(session);
    const std::string path = dir_ + "/out.txt";
    session.Send("TW");
    ASSERT_TRUE(session.WaitForText("Filename to send to:")) << session.ScreenText();
    session.Send(path + "\r");
    // Lines end in CR LF and carry the two-space margin, bold is written as <bold>, and the -C-
    // line is absent, so a screen-only line never reaches the file.
    const std::string expect = "\r\n\r\n  Hello <bold> world\r\n  Next        page\r\n";
    // WaitFor polls because the reader writes on its own schedule; a single read right after the
    // Enter could see a partial or empty file.
    EXPECT_TRUE(session.WaitFor([&] { return ReadWholeFile(path) == expect; }))
        << ReadWholeFile(path);
}

// Every name of the reader's own terminal is refused as a directory is:
// the text is not written over the screen.
TEST_F(Output, SendToTheReadersOwnTerminalCannotCreate) {
    TerminalSession session(Session(dir_ + "/lpt1"));
    Open(session);
    // Each of the three names leads back to the pseudo-terminal the session drives, so writing
    // there would draw the text on the screen.
    for (const std::string name : {"/dev/tty", "/dev/stdout", "/proc/self/fd/1"}) {
        session.Send("TW");
        ASSERT_TRUE(session.WaitForText("Filename to send to:")) << session.ScreenText();
        session.Send(name + "\r");
        // These names already exist, so the reader asks before overwriting; answering Y makes it
        // attempt the open that must then be refused.
        ASSERT_TRUE(session.WaitForText("Overwrite?")) << session.ScreenText();
        session.Send("Y");
        EXPECT_TRUE(session.WaitForText("Cannot create " + name)) << session.ScreenText();
        session.SendKey("Esc");
        // Waiting for the error to go keeps the next round from matching the "Cannot create" text
        // left on the screen by the previous name.
        ASSERT_TRUE(session.WaitFor([&] {
            return session.ScreenText().find("Cannot create") == std::string::npos;
        })) << session.ScreenText();
    }
    // Output() is every byte the reader sent to the terminal, so <bold> there would mean the send
    // went to the screen after all.
    EXPECT_EQ(session.Output().find("<bold>"), std::string::npos) << "the text reached the screen";
}

// A named pipe whose reader has stopped reading holds T's text back: the
// send waits with its banner up and Esc ends it.
TEST_F(Output, EscEndsASendThatAStoppedPipeHoldsBack) {
    const std::string fifo = dir_ + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The reading end is opened first and without blocking: a non-blocking open for writing fails
    // when the pipe has no reader, and a blocking one would wait here forever.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const int filler = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(filler, 0);
    const std::string block(4096, 'f');
    // Writes go on until the non-blocking write returns -1 because the pipe buffer is full; since
    // nothing ever reads from reader, the reader's own write into this pipe cannot progress.
    while (write(filler, block.data(), block.size()) > 0) {
    }
    TerminalSession session(Session(dir_ + "/lpt1"));
    Open(session);
    session.Send("TW");
    ASSERT_TRUE(session.WaitForText("Filename to send to:")) << session.ScreenText();
    session.Send(fifo + "\r");
    ASSERT_TRUE(session.WaitForText("Overwrite?")) << session.ScreenText();
    session.Send("Y");
    ASSERT_TRUE(session.WaitForText("sending text to")) << session.ScreenText();
    session.SendKey("Esc");
    // The banner disappearing is the sign that Esc ended the held-back send rather than leaving it
    // waiting.
    EXPECT_TRUE(session.WaitFor([&] {
        return session.ScreenText().find("sending text to") == std::string::npos;
    })) << session.ScreenText();
    close(filler);
    close(reader);
}

// A name typed in UTF-8 is made in UTF-8; a character with no code page 437
// form rings the bell and is not typed.
TEST_F(Output, NamesAreMadeAsTyped) {
    TerminalSession session(Session(dir_ + "/lpt1"));
    Open(session);
    session.Send("TW");
    ASSERT_TRUE(session.WaitForText("Filename to send to:")) << session.ScreenText();
    // Only output after this offset is searched, so a bell rung earlier in the session cannot
    // satisfy the check.
    const std::size_t before = session.Output().size();
    // é has a code page 437 form and is typed; U+65E5 has none, so it rings the bell and drops
    // out, which is why the path checked below lacks it.
    session.Send(dir_ + "/r\u00e9sum\u00e9\u65e5.txt");
    ASSERT_TRUE(session.WaitForText("sum\u00e9.txt")) << session.ScreenText();
    EXPECT_NE(session.Output().find('\a', before), std::string::npos) << "the bell for \u65e5";
    session.Send("\r");
    const std::string path = dir_ + "/r\u00e9sum\u00e9.txt";
    // More than four bytes only shows that the file under the UTF-8 name was created and written
    // to, not its exact content.
    EXPECT_TRUE(session.WaitFor([&] { return ReadWholeFile(path).size() > 4; }))
        << session.ScreenText();
}

// The bytes an Epson printer gets for the manuscript at 66 lines a page: the
// page-break mark after the margin of the last line starts page 2.
std::string PageTop(int page) {
    // "%73d." right-aligns the page number in 73 columns and ends it with a period: page 1 gives
    // 72 spaces, "1" and ".", 74 characters in all, well within 80.
    char top[80];
    std::snprintf(top, sizeof top, "%73d.", page);
    std::string bytes = top;
    // The header line and five blank lines make six lines at the top of each page.
    for (int i = 0; i < 6; ++i) bytes += "\r\n";
    return bytes;
}

std::string EpsonPrint() {
    // The literal is split so the hex escape \x1b cannot swallow the following C, which is itself
    // a hex digit; ESC C with 0x42 (66) sets the page length named in the comment above.
    std::string bytes = std::string(
                            "\x1b"
                            "C\x42",
                            3) +
                        PageTop(1);
    // ESC E and ESC F turn bold on and off on an Epson printer; the literals are split again
    // because E and F are hex digits too. The form feed follows the margin of the last line.
    bytes +=
        "  Hello \x1b"
        "Ebold\x1b"
        "F world\r\n  \f" +
        PageTop(2) + "Next        page\r\n";
    // Page 2 has six header lines, one text line and these 59 line ends: 6 + 1 + 59 = 66 lines,
    // which fills the page.
    for (int i = 2; i <= 60; ++i) bytes += "\r\n";
    return bytes;
}

TEST_F(Output, PrintToTheLpt1File) {
    const std::string lpt1 = dir_ + "/lpt1";
    TerminalSession session(Session(lpt1));
    Open(session);
    session.Send("P");
    ASSERT_TRUE(session.WaitForText("dot matrix compatible")) << session.ScreenText();
    // These keys answer the print dialog the same way as the print-server test, so both compare
    // against EpsonPrint().
    session.Send("EW\r\r\r");
    EXPECT_TRUE(session.WaitFor([&] { return ReadWholeFile(lpt1) == EpsonPrint(); }))
        << ReadWholeFile(lpt1);
}

TEST_F(Output, PrinterNotReadyRingsTheTerminalBell) {
    // The directory does not exist, so the printer file cannot be opened and the reader reports it
    // as not ready.
    TerminalSession session(Session(dir_ + "/no/such/lpt1"));
    Open(session);
    const std::size_t before = session.Output().size();
    session.Send("P");
    ASSERT_TRUE(session.WaitForText("Printer not ready")) << session.ScreenText();
    EXPECT_NE(session.Output().find('\a', before), std::string::npos);
    // The bell byte is in the output stream but is never drawn as a character on the screen.
    EXPECT_EQ(session.ScreenText().find('\a'), std::string::npos);
}

// A print server of the test's own: its configuration, spool and logs in a
// temporary folder, listening on a socket there, with one queue whose device
// is a file, made the default. The queue passes the bytes through a filter
// that copies them unchanged: the server sends nothing to a file device from
// a queue without any filter. The server is stopped with the object.
class PrivatePrintServer {
  public:
    explicit PrivatePrintServer(const std::string& dir) : dir_(dir) {
        // The folder is opened up for others because cupsd runs the filter as the lp user, which
        // must be able to reach it.
        chmod(dir.c_str(), 0755);  // the filter runs as lp
        for (const char* sub :
             {"/spool", "/tmp", "/cache", "/state", "/log", "/bin", "/bin/filter"})
            mkdir((dir + sub).c_str(), 0755);
        // ServerBin points into the folder, so the system's backend, daemon and notifier programs
        // are linked in next to the test's own filter.
        for (const char* sub : {"backend", "daemon", "notifier"})
            symlink((std::string("/usr/lib/cups/") + sub).c_str(), (dir + "/bin/" + sub).c_str());
        // The filter reads its file from the sixth argument when one is given and non-empty, and
        // from standard input otherwise, then copies it out with cat.
        Write("/bin/filter/passthrough", "#!/bin/sh\nexec cat ${6:+\"$6\"}\n", 0755);
        Write("/passthrough.ppd", kPpd, 0644);
        Write("/cupsd.conf",
              "Listen " + socket() +
                  "\nLogLevel warn\nWebInterface No\n"
                  "Browsing No\n<Location />\n  Order allow,deny\n  Allow all\n"
                  "</Location>\n",
              0644);
        Write("/cups-files.conf",
              "ServerRoot " + dir + "\nServerBin " + dir +
                  "/bin\n"
                  "RequestRoot " +
                  dir + "/spool\nTempDir " + dir +
                  "/tmp\n"
                  "CacheDir " +
                  dir + "/cache\nStateDir " + dir +
                  "/state\n"
                  "ErrorLog " +
                  dir +
                  "/log/error_log\n"
                  "AccessLog " +
                  dir +
                  "/log/access_log\n"
                  "PageLog " +
                  dir +
                  "/log/page_log\n"
                  "FileDevice Yes\nUser lp\nGroup lp\n",
              0644);
        Start();
    }
    ~PrivatePrintServer() {
        if (pid_ > 0) Stop();
    }

    std::string socket() const { return dir_ + "/cups.sock"; }
    std::string printed() const { return dir_ + "/printed"; }
    // Empty when the server runs, else why it does not.
    const std::string& problem() const { return problem_; }
    bool queue_made() const { return queue_made_; }

  private:
    // The cupsFilter line sends raw jobs through passthrough at cost 0; the rest is the least a
    // PPD needs to describe a single A4 page size.
    static constexpr const char* kPpd =
        "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
        "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n*PCFileName: \"PASS.PPD\"\n"
        "*Manufacturer: \"Test\"\n*Product: \"(Test)\"\n*ModelName: \"Pass-through\"\n"
        "*ShortNickName: \"Pass-through\"\n*NickName: \"Pass-through\"\n"
        "*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n*ColorDevice: False\n"
        "*DefaultColorSpace: Gray\n*FileSystem: False\n*Throughput: \"1\"\n"
        "*LandscapeOrientation: Plus90\n*TTRasterizer: Type42\n"
        "*cupsFilter: \"application/vnd.cups-raw 0 passthrough\"\n"
        "*OpenUI *PageSize: PickOne\n*DefaultPageSize: A4\n*PageSize A4: \"\"\n"
        "*CloseUI: *PageSize\n*DefaultImageableArea: A4\n*ImageableArea A4: \"0 0 595 842\"\n"
        "*DefaultPaperDimension: A4\n*PaperDimension A4: \"595 842\"\n";

    void Write(const std::string& name, const std::string& text, mode_t mode) {
        std::ofstream(dir_ + name, std::ios::binary) << text;
        chmod((dir_ + name).c_str(), mode);
    }

    // Runs a command of the print system; its output, or "" when it failed.
    std::string Run(std::vector<std::string> argv) const {
        // Standard output goes to a scratch file and standard error to /dev/null. status stays -1
        // when the spawn fails, so a failed spawn and a non-zero exit both return "".
        const std::string out = dir_ + "/lp-out";
        std::vector<char*> args;
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid;
        int status = -1;
        if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0)
            waitpid(pid, &status, 0);
        posix_spawn_file_actions_destroy(&actions);
        const std::string text = ReadWholeFile(out);
        unlink(out.c_str());
        return status == 0 ? text : std::string();
    }

    // SIGTERM asks cupsd to stop, and waitpid reaps it so no zombie is left behind; pid_ = -1
    // stops the destructor from stopping it again.
    void Stop() {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    void Start() {
        if (access("/usr/sbin/cupsd", X_OK) != 0) {
            problem_ = "cupsd is not installed (scripts/setup.sh installs cups-daemon)";
            return;
        }
        // Setting this in the test's own environment points the lpstat and lpadmin children, which
        // inherit environ, at this server and not the system one.
        setenv("CUPS_SERVER", socket().c_str(), 1);
        // -f keeps cupsd in the foreground, so pid_ is the server itself and kill and waitpid
        // reach it directly.
        std::vector<std::string> argv = {"/usr/sbin/cupsd",    "-f", "-c",
                                         dir_ + "/cupsd.conf", "-s", dir_ + "/cups-files.conf"};
        std::vector<char*> args;
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int started = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (started != 0) {
            pid_ = -1;
            problem_ = "cupsd could not be started";
            return;
        }
        // The server is up when it says so on its socket; it is given ten seconds.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (Run({"lpstat", "-r"}).find("scheduler is running") == std::string::npos) {
            // A server that exited during start-up is reaped at once and reported with its error
            // log, rather than waiting out the full ten seconds.
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                problem_ = "cupsd ended at start: " + ReadWholeFile(dir_ + "/log/error_log");
                return;
            }
            if (std::chrono::steady_clock::now() > until) {
                Stop();
                problem_ = "cupsd did not answer: " + ReadWholeFile(dir_ + "/log/error_log");
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // -E enables the queue and has it accept jobs, and -v sends its output to printed(); the
        // second call makes tome the default queue.
        Run({"lpadmin", "-p", "tome", "-E", "-v", "file://" + printed(), "-P",
             dir_ + "/passthrough.ppd"});
        Run({"lpadmin", "-d", "tome"});
        // The default is confirmed by asking the server, since Run's output from lpadmin is not
        // checked.
        queue_made_ = Run({"lpstat", "-d"}).find("destination: tome") != std::string::npos;
    }

    std::string dir_;
    pid_t pid_ = -1;
    std::string problem_;
    bool queue_made_ = false;
};

// The path real users take: TOME_LPT1 unset, the default queue through lp.
TEST_F(Output, PrintThroughThePrintServersDefaultQueue) {
    {
        // The inner block destroys the server, stopping cupsd, before CUPS_SERVER is removed from
        // the environment.
        PrivatePrintServer server(dir_);
        if (!server.problem().empty()) GTEST_SKIP() << server.problem();
        ASSERT_TRUE(server.queue_made()) << ReadWholeFile(dir_ + "/log/error_log");
        SessionOptions options;
        options.program = Manual();
        // An empty TOME_LPT1 makes the reader print through lp to the server named by CUPS_SERVER.
        options.env["TOME_LPT1"] = "";
        options.env["CUPS_SERVER"] = server.socket();
        TerminalSession session(options);
        Open(session);
        session.Send("P");
        ASSERT_TRUE(session.WaitForText("dot matrix compatible")) << session.ScreenText();
        session.Send("EW\r\r\r");
        // The explicit wait allowance covers the job passing through the spooler and the filter
        // before printed() holds the bytes.
        EXPECT_TRUE(
            session.WaitFor([&] { return ReadWholeFile(server.printed()) == EpsonPrint(); }, 15000))
            << ReadWholeFile(server.printed()) << ReadWholeFile(dir_ + "/log/error_log");
    }
    unsetenv("CUPS_SERVER");
}

}  // namespace
}  // namespace tome::e2e
