// P: the bytes that reach the printer for both printer kinds, the page
// layout and its breaks, the questions, and the ways a print ends early.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "output_rig.h"
#include "support/coded_bytes.h"
#include "support/image_builder.h"

namespace tome::testing {
namespace {

// "~" on a page's first line, on the line before the first section and in
// the middle of a page; line-drawing characters and a tab; a screen-only
// line; a tilde in a block line; a form feed.
ImageBuilder Sample() {
    // The sample's lines, in order: a tilde on the first line, a second line whose control codes
    // Line2 expects, a section, a tilde mid-line, line-drawing characters with a tab, a "-C-" line
    // absent from every expected print, a block line with a tilde, and a form feed.
    ImageBuilder b;
    b.Phrases(false)
        .Line(Coded("~top"))
        .Line(Coded("b{6}o{5}~l{16}i{17}{3}u{4}"))
        .Section("S")
        .Line(Coded("mid~dle"))
        .Line(Coded("{196}{205}{179}{186}{218}{193}t{9}x"))
        .Line(Coded("-C- hidden"))
        .Line(Coded("{0}~{1}"))
        .Line(Coded("f{12}g"))
        .Line(Coded("end"));
    return b;
}

// Gives one page's top: the page number right-aligned in 73 columns with a period, then six CR LF.
// The first ends the number line, so the top fills six rows; Top(1) is 72 spaces, "1." and the six
// line ends.
std::string Top(int page) {
    char number[80];
    std::snprintf(number, sizeof number, "%73d.", page);
    std::string top = number;
    for (int i = 0; i < 6; ++i) top += "\r\n";
    return top;
}

// Gives count CR LF pairs; it pads the last page out to the full page length.
std::string Ends(int count) {
    std::string ends;
    for (int i = 0; i < count; ++i) ends += "\r\n";
    return ends;
}

const std::string kFF = "\f";

struct Expect {
    bool hp;
    std::string B, b, I, i, U, u;
    // HP pages end with six line ends and Epson pages with a form feed. A form feed in the text
    // gives kFF for both kinds.
    std::string PageEnd() const { return hp ? Ends(6) : kFF; }
};

// The style strings Line2 puts around the sample's second line. The underline pair carries a NUL,
// so it is built with an explicit length of 3; a string literal would stop at the NUL.
Expect Epson() {
    return {false,
            "\x1b"
            "E",
            "\x1b"
            "F",
            "\x1b"
            "4",
            "\x1b"
            "5",
            std::string("\x1b-\x01", 3),
            std::string("\x1b-\x00", 3)};
}
Expect Hp() {
    return {true, "\x1b(s5B", "\x1b(s0B", "\x1b(s1S", "\x1b(s0S", "\x1b&dD", "\x1b&d@"};
}

// The tab after "t" runs to the next stop at column 9, giving eight spaces. With the alternative
// characters, the first five line-drawing bytes become ASCII and the sixth stays as it is.
const std::string kBox = "\xC4\xCD\xB3\xBA\xDA\xC1t        x\r\n";
const std::string kAltBox = "--||+\xC1t        x\r\n";

std::string Line2(const Expect& e) {
    return "b" + e.B + "o" + e.b + "l" + e.I + "i" + e.i + e.U + "u" + e.u + "\r\n";
}

// Page length 66: one body, breaks only at the tilde and the form feed.
std::string Long(const Expect& e, const std::string& box = kBox) {
    // The Epson code is split into two literals so that "C" is not read as part of the hex escape.
    // Its last byte matches the page length, 0x42 for 66.
    std::string code = e.hp ? "\x1b&l66P"
                            : std::string(
                                  "\x1b"
                                  "C\x42",
                                  3);
    // The mid-line tilde ends page 1 after "mid" with a form feed and page 2 starts with "dle".
    // The hidden line is missing, and the block line keeps its tilde. The last page holds two
    // lines and 58 line ends, so 6 + 2 + 58 = 66 rows.
    return code + Top(1) + "top\r\n" + Line2(e) + "mid" + kFF + Top(2) + "dle\r\n" + box + "~\r\n" +
           "f" + kFF + Top(3) + "g\r\n" + "end\r\n" + Ends(60 - 2);
}

// Page length 13: one line a page; the tilde on a page's first line and on
// the line before the first section gives no break.
std::string Short(const Expect& e) {
    std::string code = e.hp ? "\x1b&l13P"
                            : std::string(
                                  "\x1b"
                                  "C\x0D",
                                  3);
    const std::string end = e.PageEnd();
    // Each page holds one line: 6 top rows + 1 line + 6 ending rows = 13. The tilde in "mid~dle"
    // falls on a page's first line, so the line prints whole as "middle". "f" ends its page with
    // the form feed, not with PageEnd.
    return code + Top(1) + "top\r\n" + end + Top(2) + Line2(e) + end + Top(3) + "middle\r\n" + end +
           Top(4) + kBox + end + Top(5) + "~\r\n" + end + Top(6) + "f" + kFF + Top(7) + "g\r\n" +
           end + Top(8) + "end\r\n" + Ends(6);
}

// Keys for one print: P, the printer kind, W for the range, the page length (empty keeps the
// default) and Enter. The next Enter takes the default for the pause question, and the last key
// answers the line-drawing question.
void PushPrint(OutputRig& rig, char kind, const std::string& length, char alt = '\r') {
    rig.host.keys.PushKey('P');
    rig.host.keys.PushKey(static_cast<std::uint8_t>(kind));
    rig.host.keys.PushKey('W');
    rig.host.keys.PushKeys(length);
    rig.host.keys.PushKey(console::kKeyEnter);
    rig.host.keys.PushKey(console::kKeyEnter);  // no pause
    rig.host.keys.PushKey(static_cast<std::uint8_t>(alt));
}

TEST(Printing, GoldenBytes) {
    struct Case {
        char kind;
        std::string length;
        std::string bytes;
    } cases[] = {{'E', "", Long(Epson())},
                 {'\r', "13", Short(Epson())},
                 {'h', "", Long(Hp())},
                 {'H', "13", Short(Hp())},
                 {'e', "66", Long(Epson())}};
    for (const Case& c : cases) {
        OutputRig rig(Sample());
        rig.Start();
        PushPrint(rig, c.kind, c.length);
        rig.Loop();
        // Exactly one job is expected, and it is closed again when the print ends.
        ASSERT_EQ(rig.printer.jobs.size(), 1u);
        EXPECT_EQ(rig.printer.jobs[0], c.bytes) << c.kind << c.length;
        EXPECT_FALSE(rig.printer.in_job);
    }
}

// Flowing text is laid out at the page's width, whatever the screen's cap.
TEST(Printing, FlowingTextAtThePagesWidth) {
    std::string words;
    for (int i = 0; i < 20; ++i) words += "word ";
    ImageBuilder b;
    b.Phrases(false).Line(words).Line("more").Line("  as written").Flow(1, 2);
    OutputRig rig(b);
    rig.viewer.flow.SetCap(7);
    rig.Start();
    PushPrint(rig, 'E', "");
    rig.Loop();
    ASSERT_EQ(rig.printer.jobs.size(), 1u);
    std::string row1;
    // Sixteen words fill 79 columns and a seventeenth would reach 84. The first row so shows the
    // page's width, far past the screen's cap of 7.
    for (int i = 0; i < 16; ++i) row1 += i ? " word" : "word";
    EXPECT_EQ(rig.printer.jobs[0], std::string("\x1b"
                                               "C\x42",
                                               3) +
                                       Top(1) + row1 +
                                       "\r\nword word word word more\r\n  as written\r\n" +
                                       Ends(60 - 3));
}

TEST(Printing, AlternativeLineCharactersAreRemembered) {
    OutputRig rig(Sample());
    rig.Start();
    PushPrint(rig, 'E', "", 'y');
    rig.Loop();
    // The second print answers the line-drawing question with Enter, and still gets the
    // alternative characters chosen by the first print.
    PushPrint(rig, 'E', "", '\r');  // Enter keeps the last answer
    rig.Loop();
    ASSERT_EQ(rig.printer.jobs.size(), 2u);
    EXPECT_EQ(rig.printer.jobs[0], Long(Epson(), kAltBox));
    EXPECT_EQ(rig.printer.jobs[1], Long(Epson(), kAltBox));
}

TEST(Printing, PauseAnsweredNoStopsAtOnce) {
    OutputRig rig(Sample());
    rig.Start();
    rig.host.keys.PushKeys("PEW");
    rig.host.keys.PushKey(console::kKeyEnter);
    rig.host.keys.PushKeys("YN");  // pause after each page, plain characters
    // The rig answers n the first time the continue question shows, so the job ends right after
    // page 1's form feed, with no padding and no page 2.
    rig.answer = 'n';
    rig.answer_to = " Continue with next page ? (Y/N) Y ";
    rig.Loop();
    ASSERT_EQ(rig.printer.jobs.size(), 1u);
    EXPECT_EQ(rig.printer.jobs[0], std::string("\x1b"
                                               "C\x42",
                                               3) +
                                       Top(1) + "top\r\n" + Line2(Epson()) + "mid" + kFF);
    EXPECT_FALSE(rig.printing.ContinueAnswer);
}

TEST(Printing, PageLengthAnswers) {
    struct Case {
        std::string typed;
        std::string offered;  // the default shown when the range is asked again
    } cases[] = {{"200", "200"}, {"12", "12"}, {"abc", "66"}};
    for (const Case& c : cases) {
        OutputRig rig(Sample());
        rig.Start();
        rig.host.keys.PushKeys("PEW");
        rig.host.keys.PushKeys(c.typed);
        rig.host.keys.PushKey(console::kKeyEnter);
        rig.host.keys.PushKey('W');
        rig.Loop();
        ASSERT_FALSE(rig.status_rows.empty());
        // The last status row, once the keys run out, offers the page length again: 200 and 12
        // stand as typed, while a non-number brings back 66. The job is opened but holds no bytes.
        EXPECT_NE(rig.status_rows.back().find("Printing page length: " + c.offered),
                  std::string::npos)
            << c.typed << ": " << rig.status_rows.back();
        EXPECT_EQ(rig.printer.jobs[0], "");
    }
}

TEST(Printing, NotReadyRingsTheBell) {
    OutputRig rig(Sample());
    rig.Start();
    rig.printer.ready = false;
    rig.host.keys.PushKey('P');
    rig.Loop();
    // With the printer not ready there is one bell and a message, and no job is ever opened.
    EXPECT_EQ(rig.host.display.Bells(), 1);
    EXPECT_NE(rig.status_rows.back().find("Printer not ready.  Press Esc."), std::string::npos);
    EXPECT_TRUE(rig.printer.jobs.empty());
}

TEST(Printing, EscEndsThePrintAndTheJob) {
    for (const char* keys : {"P\x1b", "PE\x1b", "PEW\x1b", "PEW\r\r\r\x1b"}) {
        OutputRig rig(Sample());
        rig.Start();
        rig.host.keys.PushKeys(keys);
        rig.Loop();
        ASSERT_EQ(rig.printer.jobs.size(), 1u);
        // Only the last key list, seven keys long, gets past the questions into printing. It sends
        // the page-length code and page 1's top before Esc. The shorter lists leave an open job
        // with nothing in it.
        const bool printing = std::string(keys).size() > 4;
        EXPECT_EQ(rig.printer.jobs[0], printing ? std::string("\x1b"
                                                              "C\x42",
                                                              3) +
                                                      Top(1)
                                                : std::string())
            << keys;
        EXPECT_FALSE(rig.printer.in_job);
    }
}

// A print that does not reach the printer says so once it has ended; a
// command that goes on by itself is no failure.
TEST(Printing, FailuresAreReported) {
    using platform::PrintOutcome;
    struct Case {
        const char* what;
        std::size_t fail_after;
        PrintOutcome command;
        int command_waits;
        std::string message;
    } cases[] = {
        {"writes fail", 100, PrintOutcome::kPrinted, 0, "Printer write error"},
        {"no such command", static_cast<std::size_t>(-1), PrintOutcome::kCommandNotFound, 0,
         "Printer command not found"},
        {"a command that cannot run", static_cast<std::size_t>(-1), PrintOutcome::kCommandCannotRun,
         2, "Printer command cannot run"},
        {"printed", static_cast<std::size_t>(-1), PrintOutcome::kPrinted, 3, ""},
    };
    for (const Case& c : cases) {
        OutputRig rig(Sample());
        rig.Start();
        rig.printer.fail_after = c.fail_after;
        rig.printer.command_outcome = c.command;
        rig.printer.command_waits = c.command_waits;
        PushPrint(rig, 'E', "");
        rig.Loop();
        ASSERT_EQ(rig.printer.jobs.size(), 1u) << c.what;
        // Whatever reached the printer must be a prefix of the full print, so a failure cuts the
        // bytes short but never changes them.
        EXPECT_EQ(rig.printer.jobs[0], Long(Epson()).substr(0, rig.printer.jobs[0].size()))
            << c.what;
        const std::string& last = rig.status_rows.back();
        if (c.message.empty())
            EXPECT_EQ(last.find("Press Esc"), std::string::npos) << c.what << ": " << last;
        else
            EXPECT_EQ(last.find("  " + c.message + ".  Press Esc.  "), 0u)
                << c.what << ": " << last;
        EXPECT_FALSE(rig.printer.in_job);
    }
}

// A printer that takes nothing holds the print up with the banner showing,
// and Esc ends it; so it does while a command is waited for at the end.
TEST(Printing, EscEndsTheWaitForAPrinterThatTakesNothing) {
    for (const bool stalled : {true, false}) {
        OutputRig rig(Sample());
        rig.Start();
        rig.printer.stalled = stalled;
        rig.printer.command_waits = stalled ? 0 : 1000000;
        std::string shown;
        rig.printer.on_wait = [&] {
            // Lets two waits pass, then keeps the banner, pushes one Esc and clears the hook so
            // that Esc is pushed only once.
            if (rig.printer.waits < 3) return;
            shown = rig.StatusRow();
            rig.host.keys.PushKey(console::kKeyEsc);
            rig.printer.on_wait = nullptr;
        };
        PushPrint(rig, 'E', "");
        rig.Loop();
        EXPECT_EQ(shown.find("  PRINTING (press Esc to cancel)  "), 0u) << shown;
        // Only the stalled printer's job is cancelled. Esc during the long command wait ends the
        // wait without cancelling. Neither case leaves a Press Esc message.
        EXPECT_EQ(rig.printer.cancelled, stalled);
        EXPECT_FALSE(rig.printer.in_job);
        EXPECT_EQ(rig.StatusRow().find("Press Esc"), std::string::npos);
    }
}

}  // namespace
}  // namespace tome::testing
