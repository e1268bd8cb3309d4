// A Unicode manual sent to a file and to the printer: UTF-8 with the host's
// line ends in the file, the printer's code page on paper.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "output_rig.h"
#include "platform/dos_files.h"
#include "support/coded_bytes.h"

namespace tome::testing {
namespace {

ImageBuilder Manual() {
    ImageBuilder b;
    b.Unicode().Margin(2).Phrases(false);
    b.Line(UnicodeLine("Grüße \x06日本\x05 ŁÓDŹ"));
    b.Line(UnicodeLine("-C-только экран"));
    b.Line(UnicodeLine("\x07 Ελληνικά~"));  // the tilde: the page-break mark
    b.Line(UnicodeLine("home ") + "\xFF~/K" + UnicodeLine("öln"));  // a tilde shown as itself
    // A block line: a cluster run between code page 437 glyphs.
    b.Line(Coded("{27}{7}{1}{1}{30}{255}{3}日{2}{7}{255}{2}Я{1}{7}{177}{1}"));
    return b;
}

TEST(UnicodeOutput, TheFileIsUtf8WithTheHostsLineEnds) {
    OutputRig rig(Manual());
    rig.Start();
    rig.PushSend('W', "out.txt");
    rig.Loop();
    const std::string end(platform::kHostLineEnd);
    EXPECT_EQ(rig.files.contents["out.txt"], end + end + "  Grüße <日本> ŁÓDŹ" + end +
                                                 "  • Ελληνικά" + end + "  home ~/Köln" + end +
                                                 "☺日日Я▒" + end);
}

TEST(UnicodeOutput, ThePrinterGetsItsCodePage) {
    OutputRig rig(Manual());
    rig.Start();
    for (std::string_view keys : {"PEW", "\r", "\r", "\r"}) rig.Keys(keys);
    rig.Loop();
    ASSERT_EQ(rig.printer.jobs.size(), 1u);
    const std::string& job = rig.printer.jobs[0];
    EXPECT_NE(job.find("  Gr\x81\xe1"
                       "e \x1b"
                       "E\xfe\xfe\x1b"
                       "F LODZ\r\n"),
              std::string::npos);
    EXPECT_NE(job.find("  \x07 \xfe\xfe\xfe\xfe\xfe\xfe\xfe\xe0\x0c"), std::string::npos);
    EXPECT_NE(job.find("  home ~/K\x94ln\r\n"), std::string::npos);
    EXPECT_NE(job.find(" \xfe\xfe\xfe\xb1\r\n"), std::string::npos);
    EXPECT_EQ(job.find("\xd1"), std::string::npos);  // nothing of the screen-only line
}

}  // namespace
}  // namespace tome::testing
