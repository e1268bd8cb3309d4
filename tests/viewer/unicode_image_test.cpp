// The Unicode form of the image: its mark and places, its strings and lines
// read as UTF-8, and the check that names the fault of a damaged one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/coded_bytes.h"
#include "support/image_builder.h"
#include "viewer/image.h"
#include "viewer/image_check.h"
#include "viewer/line_decode.h"
#include "viewer/phrase_table.h"

namespace tome::testing {
namespace {

using viewer::CheckImage;
using viewer::CheckImageFrame;
using viewer::ItemKind;
using viewer::LineItem;
using viewer::LineWalk;
using viewer::ManuscriptImage;
using Bytes = std::vector<std::uint8_t>;

// A run of UTF-8 as a text line holds it: the opening byte, then the text.
std::string Utf8Run(std::string_view utf8) {
    return "\xFF" + std::string(utf8);
}

// Where the tables of the Unicode image below stand: 2 sections, 4 lines.
constexpr std::size_t kStarts = viewer::unicode::kLayout.tables + 2 * 161;
constexpr std::size_t kOffsets = kStarts + 2 * 4;
constexpr std::size_t kStream = kOffsets + 4 * 4;

ImageBuilder Sound() {
    ImageBuilder b;
    b.Unicode().Title("Übermaß — 手册").TitlePage("Ελληνικά").Info("Русский текст");
    b.Section("Введение").Line("Gr" + Utf8Run("üß") + "e" + Coded("{127}"));
    b.Line(Coded("{0}{205}{3}"));
    b.Section("日本語").Line(Utf8Run("日本語") + " text").Line(Coded("{1}raw") + Utf8Run("é"));
    return b;
}

std::string Wide(int characters) {
    std::string text;
    for (int k = 0; k < characters; ++k) text += "語";
    return text;
}

Bytes Put(Bytes image, std::size_t at, std::string_view bytes) {
    std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
    return image;
}

TEST(UnicodeImage, StringsAndLinesReadAsUtf8) {
    Bytes bytes = Sound().Build();
    ASSERT_EQ(viewer::FormOf(bytes.data(), bytes.size()), viewer::ImageForm::kUnicode);
    ASSERT_EQ(CheckImage(bytes.data(), bytes.size()), "");
    ASSERT_EQ(CheckImageFrame(bytes.data(), bytes.size()), "");
    ManuscriptImage image(bytes.data());
    EXPECT_TRUE(image.IsUnicode());
    EXPECT_EQ(image.size(), bytes.size());
    EXPECT_EQ(image.docTitle(), "Übermaß — 手册");
    EXPECT_EQ(image.titlePageLines(1), "Ελληνικά");
    EXPECT_EQ(image.infoLines(1), "Русский текст");
    EXPECT_EQ(image.sectionTitles(2), "日本語");
    EXPECT_EQ(image.sectionStarts(2), 3);

    viewer::LineDecoder decoder(image);
    EXPECT_EQ(decoder.LineText(1, false), "Grüße" + std::string(viewer::Phrase(0)));
    // A block line's code page 437 characters come out as UTF-8 too.
    EXPECT_EQ(decoder.LineText(2, false), "═══");
    EXPECT_EQ(decoder.LineText(3, false), "日本語 text");
    EXPECT_EQ(decoder.LineText(4, false), "rawé");
    EXPECT_EQ(viewer::LineWidth(image.Line(3), true, 2, true), 2 + 6 + 5);

    LineWalk walk(image, 3);
    const LineItem run = walk.Next();
    EXPECT_EQ(run.kind, ItemKind::kUnicode);
    EXPECT_EQ(run.phrase, "日本語");
    EXPECT_EQ(viewer::ItemColumns(run), 6);
    EXPECT_EQ(viewer::ItemTextLength(run), 9);
    EXPECT_EQ(walk.Next().byte, ' ');
}

// In the other forms the byte 0xFF is a character of its own.
TEST(UnicodeImage, OnlyTheUnicodeFormReadsRuns) {
    const std::string line = Coded("a{255}{130}{13}");
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(line.data());
    for (const bool unicode : {false, true}) {
        SCOPED_TRACE(unicode);
        std::string kinds;
        for (LineWalk walk(bytes, false, unicode); !walk.AtEnd();)
            kinds += walk.Next().kind == ItemKind::kUnicode ? 'u' : 'c';
        EXPECT_EQ(kinds, unicode ? "cu" : "ccc");
    }
}

// The run byte in front of a tilde makes it a character one column wide;
// a tilde alone stays the page-break mark, which the UTF-8 text holds as
// the byte 0xFF. A run ends at the next run byte.
TEST(UnicodeImage, ATildeBehindTheRunByteIsACharacter) {
    const std::string line = "a" + Utf8Run("~") + Utf8Run("é") + Utf8Run("~") + "~" + Utf8Run("語");
    Bytes bytes =
        ImageBuilder().Unicode().Line(line).Line(Coded("{3}") + Utf8Run("~") + "x").Build();
    ASSERT_EQ(CheckImage(bytes.data(), bytes.size()), "");
    ManuscriptImage image(bytes.data());
    viewer::LineDecoder decoder(image);
    EXPECT_EQ(decoder.LineText(1, false), "a~é~\xFF語");
    EXPECT_EQ(viewer::LineWidth(image.Line(1), true, 0, true), 1 + 1 + 1 + 1 + 2);
    EXPECT_EQ(decoder.LineText(2, true), "\x03~x");
    EXPECT_FALSE(decoder.LineIsBlock);

    std::string kinds;
    for (LineWalk walk(image, 1); !walk.AtEnd();) {
        const LineItem item = walk.Next();
        kinds += item.kind == ItemKind::kUnicode     ? 'u'
                 : item.kind == ItemKind::kPageBreak ? 'p'
                                                     : 'c';
    }
    EXPECT_EQ(kinds, "cuuupu");

    // The tilde lost: the run byte opens an empty run.
    const std::size_t stream = bytes.size() - line.size() - 1 - 5;
    const Bytes damaged = Put(bytes, stream + 2, "!");
    EXPECT_EQ(CheckImage(damaged.data(), damaged.size()),
              "line 1 holds an empty run of UTF-8 at byte 1");
}

// The line text stops at 255 columns, never inside a wide character, however
// many bytes that takes.
TEST(UnicodeImage, LineTextStopsAt255ColumnsOnAWholeCharacter) {
    const std::string wide = Wide(200);
    Bytes bytes = ImageBuilder().Unicode().Line("a" + Utf8Run(wide)).Build();
    ManuscriptImage image(bytes.data());
    EXPECT_EQ(CheckImage(bytes.data(), bytes.size()), "line 1 is 401 columns wide, above 255");
    viewer::LineDecoder decoder(image);
    const std::string text = decoder.LineText(1, false);
    EXPECT_EQ(text, "a" + wide.substr(0, 127 * 3));
}

// A title rewritten in its slot keeps the whole clusters that fit.
TEST(UnicodeImage, ARewrittenTitleKeepsWholeCharacters) {
    Bytes bytes = Sound().Build();
    ManuscriptImage image(bytes.data());
    const std::string long_title = Wide(60);  // 180 bytes, room for 160
    image.setSectionTitle(1, long_title);
    EXPECT_EQ(image.sectionTitles(1), long_title.substr(0, 53 * 3));
    image.setSectionTitle(2, "é");
    EXPECT_EQ(image.sectionTitles(2), "é");
}

TEST(UnicodeImage, TheCheckNamesTheFault) {
    const Bytes sound = Sound().Build();
    const std::size_t title = viewer::unicode::kLayout.docTitle;
    const std::size_t section = viewer::unicode::kLayout.tables;
    // Line 1 is "Gr", the run's opening byte at byte 2, then "e" and a
    // phrase code: 10 bytes; line 2 takes 4, line 3 16, line 4 8.
    const std::size_t line1 = kStream, line3 = kStream + 14;
    struct Case {
        const char* name;
        Bytes image;
        std::string message;
    } cases[] = {
        {"the large form's sizes", Bytes(sound.begin(), sound.begin() + 1000),
         "the Unicode image is 1000 bytes, shorter than its fixed part of 2974"},
        {"cut short", Bytes(sound.begin(), sound.end() - 1),
         "the Unicode image's counts make " + std::to_string(sound.size()) + " bytes, but it has " +
             std::to_string(sound.size() - 1)},
        {"a title longer than its slot", Put(sound, title, "\x79"),
         "the document title is 121 bytes long, above 120"},
        {"bad UTF-8 in a title", Put(sound, title + 1, "\xC3\x28"),
         "the document title holds bad UTF-8 or a control character at byte 0"},
        {"a control character in a section title", Put(sound, section + 161 + 1, "\xC2\x9B"),
         "section title 2 holds bad UTF-8 or a control character at byte 0"},
        {"a section title over 40 columns",
         ImageBuilder().Unicode().Section(Wide(21)).Line("a").Build(),
         "section title 1 is 42 columns wide, above 40"},
        {"bad UTF-8 in a run", Put(sound, line1 + 3, "\xC3\x28"),
         "line 1 holds bad UTF-8 or a control character at byte 3"},
        {"a run cut inside a character", Put(sound, line1 + 4, "e"),
         "line 1 holds bad UTF-8 or a control character at byte 3"},
        {"an empty run", Put(sound, line3, "\xFF "),
         "line 3 holds an empty run of UTF-8 at byte 0"},
        {"a run opened twice", Put(sound, line1 + 4, "\xFF"),
         "line 1 holds bad UTF-8 or a control character at byte 3"},
        {"a code page 437 byte in a raw line", Put(sound, sound.size() - 5, "\x82"),
         "line 4 holds the byte 130 outside a run of UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CheckImage(c.image.data(), c.image.size()), c.message);
    }
}

// A block run of the cluster byte holds one grapheme cluster: a wide one
// takes two columns a copy; the code page 437 bytes around it stay.
TEST(UnicodeImage, ABlockRunHoldsACluster) {
    const std::string line = Coded("{27}{30}{255}{3}日{2}{7}{177}{1}{7}{255}{3}e\u0301{1}");
    Bytes bytes = ImageBuilder().Unicode().Line(line).Build();
    ASSERT_EQ(CheckImage(bytes.data(), bytes.size()), "");
    ManuscriptImage image(bytes.data());
    viewer::LineDecoder decoder(image);
    EXPECT_EQ(decoder.LineText(1, false), "日日▒e\u0301");
    EXPECT_TRUE(decoder.LineIsBlock);
    EXPECT_EQ(viewer::LineWidth(image.Line(1), true, 2, true), 2 * 2 + 1 + 1);
    LineWalk walk(image, 1);
    const viewer::BlockRun wide = walk.Next().run;
    EXPECT_EQ(wide.cluster, "日");
    EXPECT_EQ(wide.width, 2);
    EXPECT_EQ(wide.count, 2);
    EXPECT_EQ(walk.Next().run.ch, 177);
    EXPECT_EQ(walk.Next().run.cluster, "e\u0301");
    EXPECT_TRUE(walk.AtEnd());
}

TEST(UnicodeImage, TheCheckNamesADamagedClusterRun) {
    const struct {
        const char* name;
        std::string line;
        std::string message;
    } cases[] = {
        {"a length past the line's end", "{27}{7}{255}{9}日{1}", "line 1 ends inside a block run"},
        {"no cluster", "{27}{7}{255}{0}{1}",
         "line 1 holds a block run of an empty cluster at byte 4"},
        {"bad UTF-8", "{27}{7}{255}{2}{195}({1}",
         "line 1 holds a block run of bad UTF-8 or a control character at byte 4"},
        {"a control character", "{0}{255}{2}{194}{155}{1}",
         "line 1 holds a block run of bad UTF-8 or a control character at byte 3"},
        {"two clusters", "{27}{7}{255}{2}ab{1}",
         "line 1 holds a block run of more than one cluster at byte 4"},
        {"a mark alone", "{27}{7}{255}{2}\u0301{1}",
         "line 1 holds a block run of a cluster without width at byte 4"},
        {"too wide", "{27}{7}{255}{3}日{128}", "line 1 is 256 columns wide, above 255"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = ImageBuilder().Unicode().Line(Coded(c.line)).Build();
        EXPECT_EQ(CheckImage(bytes.data(), bytes.size()), c.message);
        // The reader never reads past the line, whatever the run holds.
        ManuscriptImage image(bytes.data());
        viewer::LineDecoder(image).LineText(1, false);
    }
}

}  // namespace
}  // namespace tome::testing
