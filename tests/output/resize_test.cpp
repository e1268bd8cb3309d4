// A resize while an output question waits: the page is drawn for the new
// size and the question stands again on the new status row.
#include <gtest/gtest.h>

#include <string>

#include "output_rig.h"
#include "support/image_builder.h"
#include "viewer/viewer_rig.h"  // Shown

namespace tome::testing {
namespace {

// Five rows more than the rig's default of 25, so row 25 becomes a text row after the resize.
constexpr int kNewRows = 30;

TEST(OutputResize, EachQuestionStandsAgainOnTheNewStatusRow) {
    struct Case {
        const char* keys;
        const char* question;
    } cases[] = {
        {"T", "<W>hole manuscript, <S>ection only, or s<C>reen only ? (or Esc) S"},
        {"TWold.txt\r", "File already exists, Overwrite? (Y/N) Y"},
        {"P", "<H>ewlett Packard laser compatible or <E>pson dot matrix compatible ? E"},
        {"PEW", "Printing page length: 66"},
        {"PEW\r", "Pause after each page ? (Y/N) N"},
        {"PEW\rN", "Use alternative line drawing characters ? (Y/N) N"},
    };
    for (const Case& c : cases) {
        OutputRig rig(ImageBuilder().Lines(100));
        rig.Start();
        // old.txt already exists, so "TWold.txt\r" reaches the overwrite question.
        rig.files.contents["old.txt"] = "x";
        rig.Keys(c.keys);
        int idles = 0;
        std::string old_status_row, new_status_row;
        // The first idle resizes the display while the question waits. The second idle, after the
        // redraw, reads the old and new status rows and ends the question with Esc.
        rig.host.on_idle = [&](platform::HeadlessPlatform& host) {
            if (++idles == 1) {
                host.display.Resize(kNewRows);
            } else if (idles == 2) {
                old_status_row = rig.Row(25);
                new_status_row = rig.Row(kNewRows);
                host.keys.PushKey(console::kKeyEsc);
            }
        };
        rig.Loop();
        EXPECT_EQ(rig.viewer.view.screenRows, kNewRows) << c.keys;
        EXPECT_EQ(old_status_row, Shown("Line 24")) << c.keys;
        EXPECT_NE(new_status_row.find(c.question), std::string::npos) << c.keys << new_status_row;
    }
}

// The line that stands while lines are sent or printed comes back on the
// new status row after a resize.
TEST(OutputResize, TheSendingAndPrintingLinesStandAgain) {
    for (const bool printing : {false, true}) {
        OutputRig rig(ImageBuilder().Lines(400));
        rig.Start();
        int steps = 0;
        std::string shown;
        // Called on each printer wait or file write. The first call resizes and pushes a key that
        // must be dropped. The fourth reads the new status row, and while printing it pushes Esc
        // because the stalled printer would never finish.
        auto step = [&] {
            if (++steps == 1) {
                rig.host.display.Resize(kNewRows);
                rig.host.keys.PushKey('x');  // a key between lines is dropped
            }
            if (steps == 4) {
                shown = rig.Row(kNewRows);
                if (printing) rig.host.keys.PushKey(console::kKeyEsc);
            }
        };
        if (printing) {
            rig.printer.stalled = true;
            rig.printer.on_wait = step;
            rig.Keys("PEW\r\r\r");
        } else {
            rig.files.on_write = step;
            rig.PushSend('W', "out.txt");
        }
        rig.Loop();
        // The sending line shows the file name in capitals, as OUT.TXT for "out.txt".
        EXPECT_EQ(shown.find(printing ? "  PRINTING (press Esc to cancel)  "
                                      : " . . . sending text to OUT.TXT "),
                  0u)
            << shown;
    }
}

TEST(OutputResize, TheScreenRangeIsTheNewScreen) {
    OutputRig rig(ImageBuilder().Lines(100));
    rig.Start();
    rig.Keys("T");
    int idles = 0;
    rig.host.on_idle = [&](platform::HeadlessPlatform& host) {
        if (++idles == 1) host.display.Resize(kNewRows);
        if (idles == 2) host.keys.PushKey('C');
    };
    rig.Loop();
    const viewer::LineRange& range = rig.reader.text_search.state().range;
    EXPECT_EQ(range.RangeFirst, 1);
    // The screen range covers the new screen's text rows, 1 to 28 for 30 rows; with 25 rows it
    // would end at 23.
    EXPECT_EQ(range.RangeLast, kNewRows - 2);
}

}  // namespace
}  // namespace tome::testing
