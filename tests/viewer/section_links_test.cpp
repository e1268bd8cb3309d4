// Links between sections in the text view: their colour, the pick list of
// L, the way back of Backspace and its history.
#include "viewer/section_links.h"

#include <gtest/gtest.h>

#include <string>

#include "viewer_rig.h"

namespace tome::testing {
namespace {

namespace scan = console::scan;

constexpr int kSectionB = 42;  // the first line of section B below

// Section A opens with a line of two links, to B and to A; B starts at line
// 42 with a link back to A.
ImageBuilder TwoSections() {
    return ImageBuilder()
        .Section("A")
        .Line("see the options or here")
        .Lines(40)
        .Section("B")
        .Line("back to A")
        .Lines(40)
        .Link(1, 5, 11, 2)
        .Link(1, 20, 4, 1)
        .Link(kSectionB, 9, 1, 1);
}

std::uint8_t AttrAt(ViewerRig& rig, int col, int row) {
    std::uint8_t ch = 0, attr = 0;
    rig.video.ReadCellAt(console::Video::CellOffset(col, row), ch, attr);
    return attr;
}

// Past the section menu, which opens with two sections.
void StartInText(ViewerRig& rig) {
    rig.host.keys.PushKey(console::kKeyEnter);
    ASSERT_TRUE(rig.Start());
}

TEST(SectionLinks, AreFollowedFromThePickListAndBackspaceComesBack) {
    ViewerRig rig(TwoSections());
    StartInText(rig);
    rig.view().SetTop(1);
    rig.view().hOffset = 1;
    rig.viewer.page.DrawPage();
    const std::uint8_t link = rig.viewer.colours.LinkAttr;
    // Scrolled one column, "the options" stands in columns 4 to 14.
    EXPECT_EQ(AttrAt(rig, 3, 2), rig.viewer.colours.NormalAttr);
    EXPECT_EQ(AttrAt(rig, 4, 2), link);
    EXPECT_EQ(AttrAt(rig, 14, 2), link);
    EXPECT_EQ(AttrAt(rig, 15, 2), rig.viewer.colours.NormalAttr);

    // The first link is chosen; the arrows go round the two. (The keys
    // running out leave the list where it stands.)
    rig.host.keys.PushKey('l');
    rig.host.keys.PushExtended(scan::kDown);
    rig.host.keys.PushExtended(scan::kDown);
    EXPECT_FALSE(rig.Loop());
    EXPECT_NE(rig.StatusRow().find("Select a link"), std::string::npos);
    const std::uint8_t bar = console::Video::MakeAttr(0, 3);
    EXPECT_EQ(AttrAt(rig, 4, 2), bar);
    EXPECT_EQ(AttrAt(rig, 19, 2), link);
    rig.host.keys.PushKeys("L\r");
    EXPECT_FALSE(rig.Loop());
    EXPECT_EQ(rig.view().topLine, kSectionB);
    EXPECT_EQ(rig.view().hOffset, 0);
    EXPECT_EQ(rig.Row(2), Shown("back to A"));

    rig.host.keys.PushKey(console::kKeyBackspace);
    EXPECT_FALSE(rig.Loop());
    EXPECT_EQ(rig.view().topLine, 1);
    EXPECT_EQ(rig.view().hOffset, 1);
    EXPECT_EQ(AttrAt(rig, 4, 2), link);
}

TEST(SectionLinks, EscLeavesThePlaceAndALoneLinkIsFollowedAtOnce) {
    ViewerRig rig(TwoSections());
    StartInText(rig);
    rig.host.keys.PushKey('L');
    rig.host.keys.PushKey(console::kKeyEsc);
    EXPECT_FALSE(rig.Loop());
    EXPECT_EQ(rig.view().topLine, 1);
    EXPECT_EQ(rig.viewer.links.HistorySize(), 0u);
    EXPECT_EQ(rig.StatusRow().find("Select"), std::string::npos);

    rig.view().SetTop(kSectionB);
    rig.viewer.page.DrawPage();
    rig.host.keys.PushKey('L');
    EXPECT_FALSE(rig.Loop());
    EXPECT_EQ(rig.view().topLine, 1);
}

// A cycle of links followed past the history's depth: Backspace goes back
// through the last places and then stands still.
TEST(SectionLinks, ACycleFillsTheHistoryToItsLimit) {
    ViewerRig rig(ImageBuilder()
                      .Section("A")
                      .Line("to B")
                      .Lines(40)
                      .Section("B")
                      .Line("to A")
                      .Lines(40)
                      .Link(1, 1, 4, 2)
                      .Link(kSectionB, 1, 4, 1));
    StartInText(rig);
    const int follows = static_cast<int>(viewer::kLinkHistoryDepth) + 51;
    for (int i = 0; i < follows; ++i) rig.host.keys.PushKey('L');
    EXPECT_FALSE(rig.Loop());
    EXPECT_EQ(rig.view().topLine, kSectionB);
    EXPECT_EQ(rig.viewer.links.HistorySize(), viewer::kLinkHistoryDepth);
    for (std::size_t i = 0; i < viewer::kLinkHistoryDepth; ++i)
        rig.host.keys.PushKey(console::kKeyBackspace);
    EXPECT_FALSE(rig.Loop());
    EXPECT_EQ(rig.viewer.links.HistorySize(), 0u);
    const viewer::LineNumber top = rig.view().topLine;
    rig.host.keys.PushKey(console::kKeyBackspace);
    EXPECT_FALSE(rig.Loop());
    EXPECT_EQ(rig.view().topLine, top);
}

// Lines of 255 one-character links each: the pick list takes the links that
// show (the right edge's mark covers the 80th), and the arrows wrap round
// them.
TEST(SectionLinks, AScreenFullOfLinks) {
    constexpr int kRows = 50, kLines = kRows - 2, kPerLine = 255;
    ImageBuilder builder;
    builder.Section("A").Lines(1).Section("B");
    for (int n = 0; n < kLines; ++n) builder.Line(std::string(kPerLine, 'x'));
    for (int n = 2; n < 2 + kLines; ++n)
        for (int q = 1; q <= kPerLine; ++q) builder.Link(n, q, 1, 1);
    ViewerRig rig(builder, kRows);
    StartInText(rig);
    rig.view().SetTop(2);
    rig.viewer.page.DrawPage();
    EXPECT_EQ(rig.viewer.links.LinksShown().size(), static_cast<std::size_t>(kLines * 79));
    rig.host.keys.PushKey('L');
    rig.host.keys.PushExtended(scan::kUp);
    EXPECT_FALSE(rig.Loop());
    EXPECT_EQ(AttrAt(rig, 79, kRows - 1), console::Video::MakeAttr(0, 3));
    rig.host.keys.PushKey('L');
    rig.host.keys.PushExtended(scan::kUp);
    rig.host.keys.PushKey(console::kKeyEnter);
    EXPECT_FALSE(rig.Loop());
    EXPECT_EQ(rig.view().topLine, 1);
}

TEST(SectionLinks, NoLinkOnTheScreenIsSaid) {
    ViewerRig rig(TwoSections());
    StartInText(rig);
    rig.view().SetTop(3);
    rig.viewer.page.DrawPage();
    rig.host.keys.PushKey('L');
    EXPECT_FALSE(rig.Loop());
    EXPECT_NE(rig.StatusRow().find("No link to a section on this screen"), std::string::npos);
    rig.host.keys.PushKey(console::kKeyEsc);
    EXPECT_FALSE(rig.Loop());
    EXPECT_EQ(rig.view().topLine, 3);
}

TEST(SectionLinks, EverySchemeGivesLinksAColourOfTheirOwn) {
    ViewerRig rig(TwoSections());
    viewer::Colours& colours = rig.viewer.colours;
    for (int scheme = 0; scheme <= viewer::kMaxColourScheme; ++scheme) {
        SCOPED_TRACE(scheme);
        colours.ApplyColourScheme(static_cast<std::uint8_t>(scheme));
        EXPECT_NE(colours.LinkAttr & 15, colours.NormalAttr & 15);
        EXPECT_NE(colours.LinkAttr & 15, colours.HighlightAttr & 15);
        EXPECT_EQ(colours.LinkAttr >> 4, colours.NormalAttr >> 4);
    }
}

}  // namespace
}  // namespace tome::testing
