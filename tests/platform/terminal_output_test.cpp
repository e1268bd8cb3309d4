// The terminal output's own filling of plain capabilities (the moves of
// today's terminals) gives the bytes terminfo gives, and its weighing of
// moves what it sends, for every terminal description the reader carries.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "platform/terminal/builtin.h"
#include "platform/terminal/hyperlinks.h"
#include "platform/terminal/output.h"
#include "platform/terminal/probe.h"

// Last: its macros (lines, columns) would break the headers above.
#include <curses.h>
#include <term.h>

namespace tome::platform {
namespace {

// Terminfo's result without padding, as the output sends it.
std::string ByTerminfo(const char* capability, int a, int b) {
    static const std::regex padding(R"(\$<[0-9.*/]*>)");
    return std::regex_replace(tiparm(capability, a, b), padding, "");
}

TEST(TerminalOutput, PlainCapabilitiesAreFilledAsTerminfoFillsThem) {
    const int values[] = {0, 1, 7, 9, 10, 23, 24, 79, 99, 254, 1000};
    int plain = 0, other = 0;
    for (std::size_t t = 0; t < kBuiltinTerminalCount; ++t) {
        const auto terminfo = TerminfoSession::Builtin(kBuiltinTerminals[t].name);
        ASSERT_NE(terminfo, nullptr);
        for (std::size_t i = 0; strnames[i] != nullptr; ++i) {
            const char* capability = terminfo->String(strnames[i]);
            if (capability == nullptr) continue;
            std::string bytes = "untouched";
            if (!FillPlainCapability(capability, 0, 0, bytes)) {
                EXPECT_EQ(bytes, "untouched");
                ++other;
                continue;
            }
            ++plain;
            const PlainLength length(capability);
            for (int a : values)
                for (int b : values) {
                    ASSERT_TRUE(FillPlainCapability(capability, a, b, bytes));
                    EXPECT_EQ(bytes, ByTerminfo(capability, a, b))
                        << kBuiltinTerminals[t].name << " " << strnames[i] << " " << a << " " << b;
                    if (length.Known()) {
                        EXPECT_EQ(length.Of(a, b), static_cast<int>(bytes.size()))
                            << kBuiltinTerminals[t].name << " " << strnames[i] << " " << a << " "
                            << b;
                    }
                }
        }
    }
    // Both roads are taken: the moves here, the colour choices by terminfo.
    EXPECT_GT(plain, 0);
    EXPECT_GT(other, 0);
}

// What the output has gathered since the last call.
std::string Sent(TerminalOutput& out) {
    int ends[2];
    if (pipe(ends) != 0) return "";
    out.Flush(ends[1]);
    close(ends[1]);
    std::string bytes;
    char buffer[4096];
    for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
    close(ends[0]);
    return bytes;
}

// Puts the output's scroll region in one of three states, forgetting the
// cursor: 0 not known, 1 the whole screen, 2 rows 5-22.
void PutRegion(TerminalOutput& out, int region) {
    out.Forget();
    if (region == 1) out.WholeRegion();
    if (region == 2) out.Scroll(5, 22, 1);
}

// The screen weighs moves by MoveCost and the cells it could write instead
// by LeastMoveRight: for every carried terminal, from cursors known and not,
// with the scroll region whole, set or not known, a move costs exactly what
// it sends, and no move right along a row costs less than that least.
TEST(TerminalOutput, AMoveCostsWhatItSends) {
    const int rows[] = {0, 1, 4, 5, 6, 12, 22, 23, 24};
    const int cols[] = {TerminalOutput::kAnyColumn, 0, 1, 2, 4, 5, 6, 9, 10, 40, 78, 79};
    for (std::size_t t = 0; t < kBuiltinTerminalCount; ++t) {
        const char* name = kBuiltinTerminals[t].name;
        const auto terminfo = TerminfoSession::Builtin(name);
        ASSERT_NE(terminfo, nullptr);
        const auto out = TerminalOutput::Open(*terminfo, true, false);
        out->Resize(25, 80);
        // The region (see PutRegion), then the cursor (row -1: not known;
        // column -1: not known).
        auto place = [&](int region, int row, int col) {
            PutRegion(*out, region);
            if (row >= 0) out->MoveTo(row, std::max(col, 0));
            if (row >= 0 && col < 0) out->Text("");
            Sent(*out);
        };
        for (int region = 0; region < 3; ++region)
            for (int from_row : {-1, 0, 5, 22, 24})
                for (int from_col : {-1, 0, 3, 79})
                    for (int row : rows)
                        for (int col : cols) {
                            place(region, from_row, from_col);
                            const int cost = out->MoveCost(row, col);
                            out->MoveTo(row, col);
                            EXPECT_EQ(cost, static_cast<int>(Sent(*out).size()))
                                << name << " from " << from_row << "," << from_col << " to " << row
                                << "," << col << " region " << region;
                            if (from_row == row && from_col >= 0 && col > from_col) {
                                EXPECT_GE(cost, out->LeastMoveRight()) << name;
                            }
                        }
    }
}

// Moves once weighed are kept by where from and where to: one kept from
// another scroll region (where a line feed or a move up would stop or
// scroll elsewhere) is not taken. Each move is sent as by an output that
// has weighed nothing before, the regions visited in turn.
TEST(TerminalOutput, AMoveIsWeighedForTheRegionItIsMadeIn) {
    const int places[][2] = {{4, 0}, {5, 10}, {21, 3}, {22, 0}, {23, 79}, {24, 0}};
    for (std::size_t t = 0; t < kBuiltinTerminalCount; ++t) {
        const char* name = kBuiltinTerminals[t].name;
        const auto terminfo = TerminfoSession::Builtin(name);
        ASSERT_NE(terminfo, nullptr);
        const auto warm = TerminalOutput::Open(*terminfo, true, false);
        warm->Resize(25, 80);
        auto move = [](TerminalOutput& out, int region, const int* from, const int* to) {
            PutRegion(out, region);
            out.MoveTo(from[0], from[1]);
            Sent(out);
            out.MoveTo(to[0], to[1]);
            return Sent(out);
        };
        for (int region : {2, 1, 0, 2, 0, 1})
            for (const auto& from : places)
                for (const auto& to : places) {
                    const auto fresh = TerminalOutput::Open(*terminfo, true, false);
                    fresh->Resize(25, 80);
                    EXPECT_EQ(move(*warm, region, from, to), move(*fresh, region, from, to))
                        << name << " from " << from[0] << "," << from[1] << " to " << to[0] << ","
                        << to[1] << " region " << region;
                }
    }
}

Look Linked(char32_t ch, std::uint8_t link) {
    Look look;
    look.ch = ch;
    look.link = link;
    return look;
}

TEST(Hyperlinks, TheOutputOpensThemAroundRunsAndClosesThemBeforeAnythingElse) {
    const auto terminfo = TerminfoSession::Builtin("xterm-256color");
    ASSERT_NE(terminfo, nullptr);
    LinkCodes links;
    const std::uint8_t site = links.CodeOf("https://example.org/");
    const std::uint8_t other = links.CodeOf("https://other.org/");
    const std::string open_site = "\x1b]8;;https://example.org/\x1b\\";
    const std::string open_other = "\x1b]8;;https://other.org/\x1b\\";
    const std::string close = kCloseHyperlink;
    const auto out = TerminalOutput::Open(*terminfo, true, false);
    out->Resize(25, 80);
    out->UseLinks(links);
    out->MoveTo(0, 0);
    out->Put(Linked('a', 0));
    Sent(*out);  // the pen is known from here

    // Runs of one link, one after another, and the end of the output.
    for (const Look look : {Linked('b', site), Linked('c', site), Linked('d', other),
                            Linked('e', 0), Linked('f', site)})
        ASSERT_TRUE(out->Put(look));
    EXPECT_EQ(Sent(*out),
              open_site + "bc" + close + open_other + "d" + close + "e" + open_site + "f" + close);

    // Plain cells go on in the link open, and only there.
    out->Put(Linked('g', site));
    EXPECT_TRUE(out->Plain().Of(Linked('h', site)));
    EXPECT_FALSE(out->Plain().Of(Linked('h', 0)));
    EXPECT_EQ(out->PlainPutCost(Linked('h', other)), -1);
    const Look plain[] = {Linked('h', site), Linked('i', site)};
    out->PutPlain(plain, 2);
    // A move, an erase, a clear: the link is closed first.
    out->MoveTo(5, 10);
    out->Put(Linked('j', site));
    out->Erase(3);
    out->Put(Linked('k', site));
    out->ClearScreen();
    const std::string sent = Sent(*out);
    EXPECT_EQ(sent.substr(0, open_site.size() + 3 + close.size()), open_site + "ghi" + close);
    const std::size_t j = sent.find(open_site + "j" + close);
    ASSERT_NE(j, std::string::npos) << sent;
    EXPECT_NE(sent.find(open_site + "k" + close, j), std::string::npos) << sent;

    // Giving the terminal back, and after a crash, no link stays open.
    out->Put(Linked('l', site));
    out->LeaveScreen();
    const std::string left = Sent(*out);
    EXPECT_EQ(left.substr(0, open_site.size() + 1 + close.size()), open_site + "l" + close);
    EXPECT_EQ(left.find("\x1b]8", open_site.size()), open_site.size() + 1);
    EXPECT_NE(out->RestoreSequence().find(close), std::string::npos);
}

// A run of plain cells is the bytes Put writes for each: any character where
// the terminal takes UTF-8, a byte's glyph elsewhere.
TEST(TerminalOutput, PlainCellsAreTheBytesPutWritesForEach) {
    const auto terminfo = TerminfoSession::Builtin("xterm-256color");
    ASSERT_NE(terminfo, nullptr);
    const Look looks[] = {Linked(U'a', 0),      Linked(U'\u00E9', 0),     Linked(U'\u0416', 0),
                          Linked(U'\u4E2D', 0), Linked(U'\U0001F600', 0), Linked(U'z', 0)};
    for (const bool utf8 : {true, false}) {
        const auto put = TerminalOutput::Open(*terminfo, utf8, false);
        const auto plain = TerminalOutput::Open(*terminfo, utf8, false);
        for (TerminalOutput* out : {put.get(), plain.get()}) {
            out->Resize(25, 80);
            out->MoveTo(0, 0);
            out->Put(Linked('-', 0));
            Sent(*out);  // the pen is known from here
        }
        std::vector<Look> run;
        for (const Look& look : looks) {
            EXPECT_EQ(plain->Plain().Of(look), look.ch < 0x80)
                << utf8 << " " << static_cast<std::uint32_t>(look.ch);
            EXPECT_EQ(plain->Plain().Writes(look), utf8 || look.ch < 0x80)
                << static_cast<std::uint32_t>(look.ch);
            if (plain->Plain().Writes(look)) run.push_back(look);
        }
        for (const Look& look : run) put->Put(look);
        plain->PutPlain(run.data(), static_cast<int>(run.size()));
        EXPECT_EQ(plain->Column(), put->Column());
        EXPECT_EQ(Sent(*plain), Sent(*put)) << utf8;
    }
}

}  // namespace
}  // namespace tome::platform
