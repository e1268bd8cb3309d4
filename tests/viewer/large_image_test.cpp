// The large form of the image: the check names the fault of a damaged one,
// the start-up check keeps every read inside it, and the reader shows it as
// it shows the standard form, with line numbers of any width in the bars.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/pc_keys.h"
#include "support/coded_bytes.h"
#include "support/image_builder.h"
#include "viewer/image.h"
#include "viewer/image_check.h"
#include "viewer/line_decode.h"
#include "viewer_rig.h"

namespace tome::testing {
namespace {

using viewer::CheckImage;
using viewer::CheckImageFrame;
using viewer::LineNumber;
using Bytes = std::vector<std::uint8_t>;

// Where the tables of a large image of 3 sections and 8 lines stand.
constexpr std::size_t kStarts = viewer::large::kTables + 3 * 41;
constexpr std::size_t kOffsets = kStarts + 3 * 4;
constexpr std::size_t kStream = kOffsets + 8 * 4;

ImageBuilder Sound() {
    ImageBuilder b;
    b.Large().Title("Large").Line("Intro");
    b.Section("One").Line("first").Line(Coded("{27}{31}A{10}")).Line("third");
    b.Section("Two").Line("").Line("sixth");
    b.Section("Three").Line("end").Line("last");
    return b;
}

Bytes PutLong(Bytes image, std::size_t at, std::uint32_t value) {
    for (int k = 0; k < 4; ++k) image[at + k] = static_cast<std::uint8_t>(value >> (8 * k));
    return image;
}

Bytes PutByte(Bytes image, std::size_t at, std::uint8_t value) {
    image[at] = value;
    return image;
}

Bytes Cut(Bytes image, std::size_t drop) {
    image.resize(image.size() - drop);
    return image;
}

TEST(LargeImage, TheCheckNamesTheFault) {
    const Bytes sound = Sound().Build();
    ASSERT_EQ(CheckImage(sound.data(), sound.size()), "");
    ASSERT_EQ(CheckImageFrame(sound.data(), sound.size()), "");
    const std::size_t size = sound.size();
    const std::string sizes = std::to_string(size);
    struct Case {
        const char* name;
        Bytes image;
        std::string message;
    } cases[] = {
        {"cut short", Cut(sound, 1),
         "the large image's counts make " + sizes + " bytes, but it has " +
             std::to_string(size - 1)},
        {"shorter than its fixed part", Bytes(sound.begin(), sound.begin() + 100),
         "the large image is 100 bytes, shorter than its fixed part of 784"},
        {"more lines than the table holds", PutLong(sound, viewer::large::kLineCount, 9),
         "the large image's counts make " + std::to_string(size + 4) + " bytes, but it has " +
             sizes},
        {"a count past every memory", PutLong(sound, viewer::large::kLineCount, 0xFFFFFFFF),
         "the large image's counts make " + std::to_string(size - 8 * 4 + 4ull * 0xFFFFFFFF) +
             " bytes, but it has " + sizes},
        {"program-link byte", PutByte(sound, viewer::large::kProgramLinks, 3),
         "the program-link byte of the large image is not 0, 1 or 2"},
        {"margin", PutByte(sound, viewer::large::kLeftMargin, 80),
         "the left margin 80 is above 79"},
        {"section title too long", PutByte(sound, viewer::large::kTables + 41, 41),
         "section title 2 is 41 characters long, above 40"},
        {"sections out of order", PutLong(sound, kStarts + 8, 2),
         "section 3 starts at line 2, not after section 2"},
        {"section past the end", PutLong(sound, kStarts + 8, 9),
         "section 3 starts at line 9, outside 1..8"},
        {"line outside the stream", PutLong(sound, kOffsets + 4 * 4, 0x7FFFFFFF),
         "line 5 starts at offset 2147483647, outside the text stream"},
        {"stream without its last end", PutByte(sound, size - 1, 'x'),
         "line 8 has no end byte within the text stream"},
        {"block run cut by the end", PutByte(sound, kStream + 12 + 3, 13),
         "line 3 ends inside a block run"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CheckImage(c.image.data(), c.image.size()), c.message);
    }
}

// The start-up check reads the header and the section table, nothing that
// grows with the text; what it lets through is read inside the image.
TEST(LargeImage, TheStartUpCheckKeepsEveryReadInside) {
    const Bytes sound = Sound().Build();
    struct Case {
        const char* name;
        Bytes image;
        std::string frame;  // what the start-up check says
    } cases[] = {
        {"a line offset past the stream", PutLong(sound, kOffsets + 28, 1000),
         "line 8 starts at offset 1000, outside the text stream"},
        {"line offsets that fall", PutLong(sound, kOffsets + 4, 0xFFFFFFF0),
         "line 3 starts at offset 12, not after line 2 (offset 4294967280)"},
        {"line offsets that climb past 2^31 and fall",
         PutLong(PutLong(sound, kOffsets + 4, 0x60000000), kOffsets + 8, 0xC0000000),
         "line 4 starts at offset 17, not after line 3 (offset 3221225472)"},
        {"lines that share their start", PutLong(sound, kOffsets + 4, 0),
         "line 2 starts at offset 0, not after line 1 (offset 0)"},
        {"the first line not at the start", PutLong(sound, kOffsets, 1),
         "line 1 starts at offset 1, not at the start of the text stream"},
        {"a line starting inside the one before", PutLong(sound, kOffsets + 4, 2), ""},
        {"a line without its end", PutByte(sound, kStream + 5, 'x'), ""},
        {"a block run cut short", PutByte(sound, kStream + 12 + 3, 13), ""},
        {"the stream's last byte", PutByte(sound, sound.size() - 1, 'x'),
         "the text stream of the large image does not end with a line end"},
        {"sections out of order", PutLong(sound, kStarts + 8, 2),
         "section 3 starts at line 2, not after section 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CheckImageFrame(c.image.data(), c.image.size()), c.frame);
        if (!c.frame.empty()) continue;
        // An exact copy, so that a read past the end is caught.
        std::vector<std::uint8_t> copy(c.image);
        viewer::ManuscriptImage image(copy.data(), copy.size());
        viewer::LineDecoder decoder(image);
        for (LineNumber n = 1; n <= image.lineCount(); ++n) {
            EXPECT_LE(decoder.LineText(n, true).size(), 255u);
            viewer::LineWidth(image.Line(n), true, 0);
        }
    }
}

// The start-up check takes the line offsets many at a time, a window of the
// pages the system maps at once after another: a fall is named wherever it
// stands, at the start, in the middle or at the end of a run of them, and on
// either side of where one run or one window ends and the next begins.
TEST(LargeImage, TheStartUpCheckNamesAFallWhereverItStands) {
    // Offsets over more than one window.
    constexpr int kLines = 16600;
    ImageBuilder b;
    b.Large().Section("All");
    for (int n = 1; n <= kLines; ++n) b.Line("line " + std::to_string(n));
    const Bytes sound = b.Build();
    ASSERT_EQ(CheckImageFrame(sound.data(), sound.size()), "");
    const std::size_t offsets = viewer::large::kTables + 41 + 4;
    // Line n starts where line n - 1 does.
    const auto fall_at = [&](Bytes image, int n) {
        SCOPED_TRACE(n);
        std::memcpy(&image[offsets + 4 * (n - 1)], &image[offsets + 4 * (n - 2)], 4);
        const viewer::ManuscriptImage m(image.data(), image.size());
        EXPECT_EQ(CheckImageFrame(image.data(), image.size()),
                  "line " + std::to_string(n) + " starts at offset " +
                      std::to_string(m.lineOffsets(n)) + ", not after line " +
                      std::to_string(n - 1) + " (offset " + std::to_string(m.lineOffsets(n)) + ")");
    };
    for (const int n :
         {2, 3, 6, 8, 9, 10, 17, 18, 33, 1024, 1025, 1026, 2048, 2049, 2050, 2100, kLines})
        fall_at(sound, n);
    // The first line whose offset ends in the second window, in each copy.
    for (const int side : {-1, 0, 1}) {
        Bytes image = sound;
        const auto window = [&](int n) {
            return (reinterpret_cast<std::uintptr_t>(&image[offsets + 4 * (n - 1)]) + 3) /
                   viewer::PassedPages::kAround;
        };
        int n = 2;
        while (window(n) == window(1)) ++n;
        ASSERT_LT(n, kLines);
        fall_at(std::move(image), n + side);
    }
}

// Where a line starts inside the one before, each is read up to the next
// one's start: the line before, which then has no end of its own, shows
// empty, and no byte is read for two lines (so that lines all starting in
// one long line cannot make a walk over them endless).
TEST(LargeImage, ALineStartingInsideTheOneBeforeTakesItsBytes) {
    Bytes copy = PutLong(Sound().Build(), kOffsets + 4, 2);
    ASSERT_EQ(CheckImageFrame(copy.data(), copy.size()), "");
    viewer::ManuscriptImage image(copy.data(), copy.size());
    viewer::LineDecoder decoder(image);
    EXPECT_EQ(decoder.LineText(1, true), "");
    EXPECT_EQ(decoder.LineText(2, true), "tro");
    EXPECT_EQ(decoder.LineText(4, true), "third");
}

// A damaged block line whose runs add up to more columns than 32 bits count
// shows as a wrong line, never drawn outside its row: as far as it fits,
// scrolled sideways or not, and with the record of its characters' columns
// that search and the program links ask for.
TEST(LargeImage, ALineWiderThanAnyColumnCountStaysInItsRow) {
    std::string runs(1, '\0');  // a block line without attributes
    for (int k = 0; k < 9'000'000; ++k) runs += "x\xff";
    ViewerRig rig(ImageBuilder().Large().Line(runs).Line("after"));
    ASSERT_TRUE(rig.Start());
    EXPECT_EQ(rig.Row(2), std::string(80, 'x'));
    EXPECT_EQ(rig.Row(3), Shown("after"));
    for (const int h_offset : {0, 9}) {
        SCOPED_TRACE(h_offset);
        rig.view().hOffset = h_offset;
        viewer::DrawnColumns drawn;
        rig.viewer.drawer.DrawLine(1, 2, &drawn);
        EXPECT_EQ(rig.Row(2), h_offset == 0 ? std::string(80, 'x') : "\xae" + std::string(79, 'x'));
        EXPECT_EQ(drawn.column[80 + h_offset], 80);
        EXPECT_EQ(drawn.column[255], 0);
    }
}

// One manuscript in either form: the reader shows the same screens.
TEST(LargeImage, BothFormsShowTheSameScreens) {
    auto build = [](bool large) {
        ImageBuilder b;
        b.Large(large).Title("Either").Margin(2).Section("Alpha").Lines(40);
        b.Section("Beta").Line(Coded("{6}bold{5} and\ta tab")).Lines(30).Section("Gamma").Lines(5);
        return b;
    };
    ViewerRig standard(build(false)), large(build(true));
    ASSERT_EQ(large.image.form(), viewer::ImageForm::kLarge);
    for (ViewerRig* rig : {&standard, &large}) {
        rig->viewer.hooks = {};
        ASSERT_TRUE(rig->Start());
    }
    auto same = [&](const char* step) {
        for (int row = 1; row <= 25; ++row) {
            EXPECT_EQ(large.Row(row), standard.Row(row)) << step << ", row " << row;
            for (int col = 1; col <= 80; ++col)
                ASSERT_EQ(large.host.display.AttrAt(col, row),
                          standard.host.display.AttrAt(col, row))
                    << step << ", row " << row << ", column " << col;
        }
    };
    same("start");
    namespace scan = platform::scan;
    for (std::uint8_t key : {scan::kPgDn, scan::kPgDn, scan::kEnd, scan::kUp, scan::kHome}) {
        for (ViewerRig* rig : {&standard, &large}) {
            rig->host.keys.PushExtended(key);
            rig->Loop();
        }
        same(("scan code " + std::to_string(key)).c_str());
    }
}

// The line number shows whole: up to 99,999 lines in five columns, beyond
// that in ten, which take the arrow hint's columns; the bar keeps its width
// and the hints their columns.
TEST(LargeImage, TheCounterShowsLineNumbersOfAnyWidth) {
    const std::string hints = "PgUp/Dn,Hm,End, <F>ind, <R>epeat, <P>rint, <T>o file, <Q>uit ";
    struct Case {
        int lines;
        bool end;
        std::string counter;  // the row up to the key hints
    } cases[] = {
        {99999, false, " L:   23   0% \x18/\x19, "},
        {99999, true, " L:99999 100% \x18/\x19, "},
        {100000, false, " L:        23   0% "},
        {100000, true, " L:    100000 100% "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lines) + (c.end ? " at the end" : " at the start"));
        ViewerRig rig(ImageBuilder().Large().Lines(c.lines));
        ASSERT_TRUE(rig.Start());
        if (c.end) {
            rig.host.keys.PushExtended(platform::scan::kEnd);
            rig.Loop();
        }
        EXPECT_EQ(rig.Row(25), c.counter + hints);
    }
}

}  // namespace
}  // namespace tome::testing
