// T: the range question, the bytes of the file and the ways a send can fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "output/output_range.h"
#include "output_rig.h"
#include "support/coded_bytes.h"
#include "support/image_builder.h"

namespace tome::testing {
namespace {

// Every kind of line a file meets: highlights, a tab, a page-break mark and
// a form feed, a screen-only line, a block line that begins like one and
// holds a tilde, trailing blanks, an empty line and line-drawing characters.
ImageBuilder Sample(int margin) {
    ImageBuilder b;
    b.Phrases(false).Margin(static_cast<std::uint8_t>(margin));
    b.Line(Coded("Plain line"))
        .Line(Coded("a{6}bold{5} and {16}it{17} {3}u{4}"))
        .Line(Coded("tab{9}x"))
        .Line(Coded("~page and form{12}feed"))
        .Line(Coded("-C- screen only"))
        .Line(Coded("{0}-{1}C{1}-{1}~{2}"))
        .Line(Coded("trailing   "))
        .Line(Coded(""))
        .Line(Coded("{196}{179}{218}{193}"))
        .Line(Coded("{0}{7}{1} {1}x{1}{9}{1}y{1}"));
    return b;
}

// The sample's block lines, written as the screen shows them: from the left
// edge, without the margin, and with their glyphs (a bullet), but a tab as
// a blank.
const std::vector<std::string> kSampleBlockLines = {"-C-~~", "\x07 x y"};

std::string FileOf(const std::vector<std::string>& lines, int margin) {
    std::string out = "\r\n\r\n";
    for (const std::string& line : lines) {
        const bool block = std::ranges::count(kSampleBlockLines, line) > 0;
        out += std::string(block ? 0 : margin, ' ') + line + "\r\n";
    }
    return out;
}

const std::vector<std::string> kSampleLines = {"Plain line",
                                               "a<bold> and <it> <u>",
                                               "tab        x",
                                               "page and form feed",
                                               "-C-~~",
                                               "trailing   ",
                                               "",
                                               "\xC4\xB3\xDA\xC1",
                                               "\x07 x y"};

TEST(SendToFile, WritesTheWholeManuscriptByteForByte) {
    for (int margin : {0, 5}) {
        OutputRig rig(Sample(margin));
        rig.Start();
        rig.PushSend('W', "out.txt");
        rig.Loop();
        EXPECT_EQ(rig.files.contents["out.txt"], FileOf(kSampleLines, margin)) << margin;
        EXPECT_EQ(rig.files.open_files(), 0);
        EXPECT_EQ(rig.sender.SendFileName, "out.txt");
        EXPECT_EQ(rig.status_rows.back().find("sending"), std::string::npos);  // no success message
    }
}

TEST(SendToFile, SectionAndScreenRanges) {
    ImageBuilder b;
    b.Phrases(false).Section("One").Lines(20).Section("Two").Lines(20);
    struct Case {
        std::uint8_t key;
        int top;
        int first, last;
    } cases[] = {{'W', 25, 1, 40}, {'S', 25, 21, 40}, {console::kKeyEnter, 5, 1, 20},
                 {'C', 1, 1, 23},  {'C', 30, 30, 40}, {'s', 21, 21, 40}};
    for (const Case& c : cases) {
        OutputRig rig(b);
        rig.Start();
        rig.viewer.view.SetTop(c.top);
        rig.host.keys.PushKey(c.key);
        const std::optional<viewer::LineRange> range = output::ChooseOutputRange(rig.context);
        ASSERT_TRUE(range) << c.key;
        EXPECT_EQ(range->RangeFirst, c.first) << c.key << " " << c.top;
        EXPECT_EQ(range->RangeLast, c.last) << c.key << " " << c.top;
    }
}

TEST(SendToFile, RangeQuestionEscAndNoSections) {
    OutputRig rig(Sample(0));
    rig.Start();
    // The range a repeat search goes on in changes only with an answer.
    rig.reader.text_search.SetRange({3, 4});
    const viewer::LineRange& searched = rig.reader.text_search.state().range;
    rig.host.keys.PushExtended(72);  // extended keys never answer
    rig.host.keys.PushKey(console::kKeyEsc);
    EXPECT_EQ(output::ChooseOutputRange(rig.context), std::nullopt);
    EXPECT_EQ(searched.RangeFirst, 3);
    EXPECT_EQ(searched.RangeLast, 4);

    rig.host.keys.PushKey('S');  // no section starts: the whole manuscript
    const std::optional<viewer::LineRange> range = output::ChooseOutputRange(rig.context);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->RangeFirst, 1);
    EXPECT_EQ(range->RangeLast, 10);
    EXPECT_EQ(searched.RangeFirst, 1);
    EXPECT_EQ(searched.RangeLast, 10);
}

TEST(SendToFile, OverwriteQuestion) {
    struct Case {
        std::uint8_t key;
        bool replaced;
    } cases[] = {{'y', true},
                 {'Y', true},
                 {console::kKeyEnter, true},
                 {'n', false},
                 {console::kKeyEsc, false}};
    for (const Case& c : cases) {
        OutputRig rig(Sample(0));
        rig.Start();
        rig.files.contents["out.txt"] = "old";
        rig.PushSend('W', "out.txt");
        rig.host.keys.PushExtended(21);  // Alt+Y is not Y
        rig.host.keys.PushKey(c.key);
        rig.Loop();
        EXPECT_TRUE(rig.status_rows.empty() ||
                    rig.status_rows.back().find("Overwrite") == std::string::npos);
        EXPECT_EQ(rig.files.contents["out.txt"] != "old", c.replaced) << c.key;
    }
}

TEST(SendToFile, CannotCreate) {
    for (const char* name : {"", "dir", "locked"}) {
        OutputRig rig(Sample(0));
        rig.Start();
        rig.files.directories.insert("dir");
        rig.files.contents["locked"] = "kept";
        rig.files.read_only.insert("locked");
        rig.host.keys.PushKey('T');
        rig.host.keys.PushKey('W');
        rig.host.keys.PushKeys(name);
        rig.host.keys.PushKey(console::kKeyEnter);
        if (*name) rig.host.keys.PushKey('Y');  // both exist: the overwrite question
        rig.Loop();
        ASSERT_FALSE(rig.status_rows.empty());
        EXPECT_TRUE(rig.status_rows.back().starts_with("  Cannot create " + std::string(name) +
                                                       ".  Press Esc."))
            << rig.status_rows.back();
        EXPECT_EQ(rig.files.contents["locked"], "kept");
        EXPECT_EQ(rig.files.open_files(), 0);
    }
}

TEST(SendToFile, WriteErrorsKeepWhatWasWritten) {
    enum Fault { kFullDisk, kFailingWrite, kFailingClose };
    for (Fault fault : {kFullDisk, kFailingWrite, kFailingClose}) {
        OutputRig rig(Sample(0));
        rig.Start();
        if (fault == kFullDisk) rig.files.disk_free = 10;
        if (fault == kFailingWrite) rig.files.fail_writes = true;
        if (fault == kFailingClose) rig.files.fail_close = true;
        rig.PushSend('W', "out.txt");
        rig.Loop();
        ASSERT_FALSE(rig.status_rows.empty());
        EXPECT_TRUE(rig.status_rows.back().starts_with("  File write error.  Press Esc."))
            << fault << rig.status_rows.back();
        ASSERT_TRUE(rig.files.contents.contains("out.txt"));
        const std::string expect = fault == kFullDisk       ? FileOf(kSampleLines, 0).substr(0, 10)
                                   : fault == kFailingWrite ? ""
                                                            : FileOf(kSampleLines, 0);
        EXPECT_EQ(rig.files.contents["out.txt"], expect);
        EXPECT_EQ(rig.files.open_files(), 0);
    }
}

TEST(SendToFile, EscWhileSendingDeletesTheFile) {
    OutputRig rig(Sample(0));
    rig.Start();
    rig.PushSend('W', "out.txt");
    rig.host.keys.PushKey('x');  // thrown away
    rig.host.keys.PushKey(console::kKeyEsc);
    rig.Loop();
    EXPECT_FALSE(rig.files.contents.contains("out.txt"));
    EXPECT_EQ(rig.files.open_files(), 0);
}

// A file that stops taking the text (a named pipe whose reader stopped) is
// waited for with Esc read between the writes: the reader may catch up, or
// Esc ends the send.
TEST(SendToFile, AFileThatStopsTakingTheTextIsWaitedForWithEscRead) {
    for (const bool esc : {false, true}) {
        OutputRig rig(Sample(0));
        rig.Start();
        rig.files.stalled = true;
        rig.files.on_wait = [&] {
            if (rig.files.waits < 3) return;
            if (esc)
                rig.host.keys.PushKey(console::kKeyEsc);
            else
                rig.files.stalled = false;
        };
        rig.PushSend('W', "out.txt");
        rig.Loop();
        EXPECT_EQ(rig.files.waits, 3) << esc;
        EXPECT_EQ(rig.files.contents.contains("out.txt"), !esc);
        if (!esc) {
            EXPECT_EQ(rig.files.contents["out.txt"], FileOf(kSampleLines, 0));
        }
        EXPECT_EQ(rig.files.open_files(), 0) << esc;
    }
}

TEST(SendToFile, EscAtTheNamePromptKeepsTheOldName) {
    OutputRig rig(Sample(0));
    rig.Start();
    rig.sender.SendFileName = "old.txt";
    rig.host.keys.PushKey('T');
    rig.host.keys.PushKey('W');
    rig.host.keys.PushKeys("new");
    rig.host.keys.PushKey(console::kKeyEsc);
    rig.Loop();
    EXPECT_EQ(rig.sender.SendFileName, "old.txt");
    EXPECT_TRUE(rig.files.contents.empty());
}

// Flowing text goes out as the screen lays it out, from the row where the
// range's first line starts; other lines as written.
TEST(SendToFile, FlowingTextAsLaidOut) {
    ImageBuilder b;
    b.Phrases(false).Margin(2);
    b.Line("aaa bbb ccc").Line("ddd eee").Line("  code").Flow(1, 2);
    const struct {
        std::uint8_t key;
        int top;
        std::vector<std::string> lines;
    } cases[] = {{'W', 1, {"aaa bbb", "ccc ddd", "eee", "  code"}},
                 {'C', 2, {"ccc ddd", "eee", "  code"}}};
    for (const auto& c : cases) {
        OutputRig rig(b);
        rig.viewer.flow.SetCap(7);
        rig.Start();
        rig.view().SetTop(c.top);
        rig.PushSend(c.key, "out.txt");
        rig.Loop();
        std::string expected = "\r\n\r\n";
        for (const std::string& line : c.lines) expected += "  " + line + "\r\n";
        EXPECT_EQ(rig.files.contents["out.txt"], expected) << c.key;
    }
}

}  // namespace
}  // namespace tome::testing
