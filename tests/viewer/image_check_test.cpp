#include "viewer/image_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/coded_bytes.h"
#include "support/image_builder.h"
#include "viewer/image.h"
#include "viewer/line_decode.h"
#include "viewer/phrase_table.h"

namespace tome::viewer {
namespace {

using namespace std::string_literals;
using testing::Coded;
using testing::ImageBuilder;
using Bytes = std::vector<std::uint8_t>;

void PutWord(Bytes& image, std::size_t at, int value) {
    image[at] = static_cast<std::uint8_t>(value & 0xFF);
    image[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

int Word(const Bytes& image, std::size_t at) {
    return image[at] | image[at + 1] << 8;
}

int LineOffset(const Bytes& image, int n) {
    return Word(image, offset::LineOffset(n));
}

// Eight lines in three sections, every header string at its longest, a
// margin of 4 and a line exactly 255 columns wide with it.
ImageBuilder Sound() {
    ImageBuilder b;
    b.Title(std::string(kDocTitleLength, 'T')).Margin(4);
    for (int i = 0; i < kMaxTitlePageLines; ++i)
        b.TitlePage(std::string(kTitlePageLineLength, 'p'));
    for (int i = 0; i < kMaxInfoLines; ++i) b.Info(std::string(kInfoLineLength, 'i'));
    b.Line("Intro");
    b.Section(std::string(kSectionTitleLength, '1')).Line(Coded("{6}Bold{5} text\twith a tab"));
    b.Line(Coded("{27}{31}A{10}")).Line(Coded("{1}{196}{196}{127}"));
    b.Section("Two").Line("").Line(Coded("{0}{0}{0}3{2}")).Line(std::string(251, 'w'));
    b.Section("Three").Line("end");
    return b;
}

// The sound image with a ninth line.
Bytes With(std::string_view line) {
    return Sound().Line(line).Build();
}

Bytes SetByte(Bytes image, std::size_t at, std::uint8_t value) {
    image[at] = value;
    return image;
}

Bytes SetWord(Bytes image, std::size_t at, int value) {
    PutWord(image, at, value);
    return image;
}

struct Corruption {
    const char* name;
    Bytes image;
    std::string message;
};

std::vector<Corruption> Corruptions() {
    const Bytes sound = Sound().Build();
    const int end8 = LineOffset(sound, 8) + 3;  // the 13 of the last line
    return {
        {"no lines", SetWord(sound, offset::kLineCount, 0), "the line count 0 is outside 1..16800"},
        {"too many lines", SetWord(sound, offset::kLineCount, 16801),
         "the line count 16801 is outside 1..16800"},
        {"line count one too high", SetWord(sound, offset::kLineCount, 9),
         "line 9 starts at offset 18761, not right after line 8 (offset " +
             std::to_string(end8 + 1) + ")"},
        {"line outside the stream", SetWord(sound, offset::LineOffset(5), 64512),
         "line 5 starts at offset 64512, outside the text stream"},
        {"first line not at the start", SetWord(sound, offset::LineOffset(1), 1),
         "line 1 starts at offset 1, not at the start of the text stream"},
        {"lines overlap", SetWord(sound, offset::LineOffset(3), LineOffset(sound, 3) - 1),
         "line 3 starts at offset " + std::to_string(LineOffset(sound, 3) - 1) +
             ", not right after line 2 (offset " + std::to_string(LineOffset(sound, 3)) + ")"},
        {"last line without end byte", SetByte(sound, kHeaderSize + end8, 'x'),
         "line 8 has no end byte within the text stream"},
        {"end byte inside a line", SetByte(sound, kHeaderSize + LineOffset(sound, 2) + 2, kLineEnd),
         "line 3 starts at offset " + std::to_string(LineOffset(sound, 3)) +
             ", not right after line 2 (offset " + std::to_string(LineOffset(sound, 2) + 3) + ")"},
        {"block line ends inside a run", With(Coded("{27}{7}A")), "line 9 ends inside a block run"},
        {"block line ends inside an escape", With(Coded("{0}A{0}{0}")),
         "line 9 ends inside a block run"},
        {"raw line continuing as a block line", With(Coded("{1}{0}A{1}")),
         "line 9 is marked raw but continues as a block line"},
        {"text line too wide", With(std::string(252, 'w')),
         "line 9 is 256 columns wide, above 255"},
        {"phrases too wide", With(std::string(251, 'w') + Coded("{127}{127}")),
         "line 9 is " + std::to_string(255 + 2 * Phrase(0).size()) + " columns wide, above 255"},
        {"block line too wide", With(Coded("{0}x{255}y{1}")),
         "line 9 is 256 columns wide, above 255"},
        {"margin too wide", SetByte(sound, offset::kLeftMargin, 80),
         "the left margin 80 is above 79"},
        {"document title too long", SetByte(sound, offset::kDocTitle, 31),
         "the document title is 31 characters long, above 30"},
        {"too many title-page lines", SetByte(sound, offset::kTitlePageCount, 4),
         "the title-page line count 4 is above 3"},
        {"title-page line too long", SetByte(sound, offset::TitlePageLine(2), 41),
         "title-page line 2 is 41 characters long, above 40"},
        {"too many section titles", SetByte(sound, offset::kSectionCount, 57),
         "the section title count 57 is above 56"},
        {"section title too long", SetByte(sound, offset::SectionTitle(3), 41),
         "section title 3 is 41 characters long, above 40"},
        {"too many info lines", SetByte(sound, offset::kInfoCount, 11),
         "the info line count 11 is above 10"},
        {"info line too long", SetByte(sound, offset::InfoLine(10), 59),
         "info line 10 is 59 characters long, above 58"},
        {"too many section starts", SetByte(sound, offset::kSectionStartCount, 141),
         "the section start count 141 is above 140"},
        {"titles and starts disagree", SetByte(sound, offset::kSectionCount, 2),
         "the section title count 2 differs from the section start count 3"},
        {"section starts at line 0", SetWord(sound, offset::SectionStart(1), 0),
         "section 1 starts at line 0, outside 1..8"},
        {"section starts past the end", SetWord(sound, offset::SectionStart(3), 9),
         "section 3 starts at line 9, outside 1..8"},
        {"sections out of order", SetWord(sound, offset::SectionStart(3), 5),
         "section 3 starts at line 5, not after section 2"},
        {"byte soup", Bytes(kImageSize, 0xA5), "the left margin 165 is above 79"},
    };
}

TEST(CheckImage, RefusesEachBrokenInvariantWithItsMessage) {
    for (const Corruption& c : Corruptions()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CheckImage(c.image.data(), c.image.size()), c.message);
    }
}

Bytes FullStream() {
    // 253 lines of 255 bytes: the last end byte is the stream's last byte.
    ImageBuilder b;
    for (int n = 1; n < 253; ++n) b.Line(std::string(254, 'a'));
    return b.Line(std::string(kStreamSize - 252 * 255 - 1, 'z')).Build();
}

TEST(CheckImage, AcceptsSoundImagesUpToTheLimits) {
    ImageBuilder most_lines;
    for (int n = 0; n < kMaxLines; ++n) most_lines.Line("");
    Bytes unread_bytes = Sound().Build();  // what the reader never reads is not checked
    PutWord(unread_bytes, offset::kLineCountCopy, 7);
    unread_bytes[offset::kReserved] = 1;
    unread_bytes[offset::kColourScheme] = 200;
    unread_bytes[offset::SectionTitle(4)] = 200;          // title slot 4, beyond the count
    PutWord(unread_bytes, offset::LineOffset(9), 65535);  // line 9, beyond the count
    PutWord(unread_bytes, offset::SectionStart(4), 0);    // section start 4, beyond the count
    unread_bytes[kImageSize - 1] = 0;                     // behind the last line
    const struct {
        const char* name;
        Bytes image;
    } cases[] = {
        {"every field at its limit", Sound().Build()},
        {"16800 empty lines", most_lines.Build()},
        {"stream full to its last byte", FullStream()},
        {"no sections, no phrase coding",
         ImageBuilder().Line(Coded("{1}{0}{255}")).Phrases(false).Build()},
        {"bytes the reader never reads", unread_bytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CheckImage(c.image.data(), c.image.size()), "");
    }
}

// Robustness: random images and random corruptions of sound ones. Whatever
// CheckImage accepts must decode line by line without a read outside the
// image; the sanitizer build catches one. Each image lives in a heap buffer
// of exactly its size, and each line is decoded once more from a buffer that
// ends right behind its end byte.
class RandomImages {
  public:
    explicit RandomImages(unsigned seed) : rng_(seed) {}

    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    std::uint8_t AnyByte() { return static_cast<std::uint8_t>(Below(256)); }

    // A byte that matters to the decoders more often than chance would pick it.
    std::uint8_t LineByte() {
        static const std::uint8_t kTelling[] = {0,  0,  1,  3,  4,  5,   6,   9,   12,  16,
                                                17, 26, 27, 48, 51, 126, 127, 200, 254, 255};
        if (Below(3) == 0) return kTelling[Below(sizeof kTelling)];
        std::uint8_t b = AnyByte();
        return b == kLineEnd ? 'x' : b;
    }

    // A text line, raw now and then; never one that reads as a block line.
    std::string TextLine() {
        std::string line;
        for (int i = Below(30); i > 0; --i) line += static_cast<char>(LineByte());
        if (!line.empty() && (line[0] == 0 || line[0] == 1 || line[0] == 27)) line[0] = 'x';
        return Below(4) == 0 ? static_cast<char>(kRawMarker) + line : line;
    }

    std::string RunByte(std::uint8_t value) {
        if (value == kLineEnd || value == 0 || Below(4) == 0) {
            static const char kDigit[] = {'0', '1', '2', '3', '4', '5'};
            const int d = value == kLineEnd ? 3 : value == 0 ? 0 : Below(6);
            return "\0\0"s + kDigit[d];
        }
        return std::string(1, static_cast<char>(value));
    }

    std::string BlockLine() {
        const bool attrs = Below(2) == 0;
        std::string line(1, static_cast<char>(attrs ? kBlockWithAttrs : kBlockPlain));
        for (int i = Below(8); i > 0; --i) {
            if (attrs) line += RunByte(AnyByte());
            line += RunByte(LineByte());
            line += RunByte(static_cast<std::uint8_t>(Below(30)));
        }
        return line;
    }

    // A block line whose last run the line end cuts short.
    std::string CutBlockLine() {
        std::string line = BlockLine() + "A\0\0"s;
        line.resize(line.size() - Below(3));
        return line;
    }

    std::string AnyLine() {
        switch (Below(3)) {
            case 0:
                return TextLine();
            case 1:
                return BlockLine();
            default:
                return CutBlockLine();
        }
    }

    // A manuscript whose lines fill the stream to its last byte.
    Bytes Structured() {
        ImageBuilder b;
        b.Margin(static_cast<std::uint8_t>(Below(50))).Phrases(Below(4) != 0);
        int room = static_cast<int>(kStreamSize);
        int sections = Below(20);
        while (room > 200 && b.LineCount() < kMaxLines - 1) {
            if (sections > 0 && Below(50) == 0) {
                b.Section("Part " + std::to_string(sections--));
            }
            std::string line = Below(3) == 0 ? BlockLine() : TextLine();
            room -= static_cast<int>(line.size()) + 1;
            b.Line(line);
        }
        // Now and then a last line that the checker must refuse without
        // reading past it, at the very end of the stream.
        if (Below(3) == 0) {
            const std::string cut = CutBlockLine();
            b.Line(std::string(room - cut.size() - 2, 'z'));
            return b.Line(cut).Build();
        }
        return b.Line(std::string(room - 1, 'z')).Build();
    }

    void Corrupt(Bytes& image) {
        for (int i = 1 + Below(4); i > 0; --i) {
            switch (Below(6)) {
                case 0:  // a header count or setting
                    image[std::vector<std::size_t>{
                        offset::kLeftMargin, offset::kTitlePageCount, offset::kSectionCount,
                        offset::kSectionStartCount, offset::kInfoCount}[Below(5)]] = AnyByte();
                    break;
                case 1:
                    PutWord(
                        image, offset::kLineCount,
                        Below(2) ? Below(70000) : Word(image, offset::kLineCount) + Below(3) - 1);
                    break;
                case 2:  // a line offset
                    PutWord(image, offset::LineOffset(1 + Below(kMaxLines)), Below(65536));
                    break;
                case 3:  // a section start
                    PutWord(image, offset::SectionStart(1 + Below(kMaxSectionStarts)),
                            Below(70000));
                    break;
                default:  // a byte of the text stream
                    image[kHeaderSize + Below(kStreamSize)] = LineByte();
            }
        }
    }

  private:
    std::mt19937 rng_;
};

std::unique_ptr<std::uint8_t[]> ExactCopy(const std::uint8_t* bytes, std::size_t size) {
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[size]);
    std::memcpy(copy.get(), bytes, size);
    return copy;
}

// Checks an image; when accepted, decodes every line and reads every field a
// reader reads. Returns whether it was accepted.
bool CheckAndRead(const Bytes& bytes, RandomImages& random) {
    auto buffer = ExactCopy(bytes.data(), bytes.size());
    if (!CheckImage(buffer.get(), bytes.size()).empty()) return false;

    ManuscriptImage image(buffer.get());
    LineDecoder decoder(image);
    std::string text;
    for (int n = 1; n <= image.lineCount(); ++n) {
        decoder.LineText(n, n % 2 == 0, text);
        EXPECT_LE(text.size(), std::size_t(kMaxLineText));
    }
    for (int i = 1; i <= image.sectionCount(); ++i) {
        EXPECT_LE(image.sectionTitles(i).size(), std::size_t(kSectionTitleLength));
        EXPECT_GE(image.sectionStarts(i), 1);
        EXPECT_LE(image.sectionStarts(i), image.lineCount());
    }
    // A few lines again, each from a copy that ends right behind its end byte.
    for (int k = 0; k < 8; ++k) {
        const int n = 1 + random.Below(image.lineCount());
        const std::size_t at = image.lineOffsets(n);
        const auto* end = static_cast<const std::uint8_t*>(
            std::memchr(image.stream() + at, kLineEnd, kStreamSize - at));
        auto shorter = ExactCopy(buffer.get(), static_cast<std::size_t>(end + 1 - buffer.get()));
        ManuscriptImage shorter_image(shorter.get());
        LineDecoder shorter_decoder(shorter_image);
        EXPECT_EQ(shorter_decoder.LineText(n, true), decoder.LineText(n, true));
    }
    return true;
}

TEST(CheckImage, NothingItAcceptsMakesTheDecoderReadOutsideTheImage) {
    RandomImages random(20240531);
    int accepted = 0, corrupted_accepted = 0;
    for (int round = 0; round < 24; ++round) {
        const Bytes sound = random.Structured();
        accepted += CheckAndRead(sound, random);
        for (int k = 0; k < 16; ++k) {
            Bytes image = sound;
            random.Corrupt(image);
            corrupted_accepted += CheckAndRead(image, random);
        }
        Bytes soup(kImageSize);
        for (auto& b : soup) b = random.AnyByte();
        CheckAndRead(soup, random);
    }
    // The generator must reach the decoders, not only the checker.
    EXPECT_GT(accepted, 10);
    EXPECT_GT(corrupted_accepted, 50);
}

// The check measures a text line by its bytes, the page by the line walk:
// lines made exactly 255 or 256 columns wide by the walk must be taken and
// refused alike, with and without phrase coding, raw or not.
TEST(CheckImage, MeasuresTextLinesAsTheLineWalkDoes) {
    RandomImages random(11);
    for (int k = 0; k < 2000; ++k) {
        const bool phrases = random.Below(4) != 0;
        const int margin = random.Below(20);
        std::string line = random.TextLine();
        const std::string coded = line + static_cast<char>(kLineEnd);
        const int width =
            LineWidth(reinterpret_cast<const std::uint8_t*>(coded.data()), phrases, margin);
        if (width > kMaxLineWidth) continue;
        const int extra = random.Below(2);
        line += std::string(kMaxLineWidth - width + extra, 'w');
        const Bytes image = ImageBuilder()
                                .Margin(static_cast<std::uint8_t>(margin))
                                .Phrases(phrases)
                                .Line(line)
                                .Build();
        SCOPED_TRACE(k);
        EXPECT_EQ(CheckImage(image.data(), image.size()),
                  extra ? "line 1 is 256 columns wide, above 255" : "");
    }
}

// Lines of the widest bytes, as many as fit and one more, in the middle of a
// text and at its end: however the check passes lines too short to come near
// the limit, it must weigh these by their columns.
TEST(CheckImage, WeighsTheWidestBytesAtTheLimit) {
    struct Widest {
        const char* name;
        std::string unit;
        int columns;
    } const widest[] = {
        {"the first phrase code", "\x7F", 6},
        {"the last six-letter phrase code", "\x8C", 6},
        {"a tab", "\t", kTabWidth},
        {"a phrase code and a tab", "\x7F\t", 6 + kTabWidth},
    };
    for (const int margin : {0, 3, 40, 79}) {
        for (const Widest& w : widest) {
            for (const int more : {0, 1}) {
                const int units = (kMaxLineWidth - margin) / w.columns + more;
                std::string line;
                for (int i = 0; i < units; ++i) line += w.unit;
                const int width = margin + units * w.columns;
                for (const bool last : {false, true}) {
                    ImageBuilder b;
                    b.Margin(static_cast<std::uint8_t>(margin)).Lines(40).Line(line);
                    if (!last) b.Lines(40);
                    const Bytes image = b.Build();
                    SCOPED_TRACE(::testing::Message() << w.name << ", margin " << margin
                                                      << ", width " << width << ", last " << last);
                    EXPECT_EQ(
                        CheckImage(image.data(), image.size()),
                        more ? "line 41 is " + std::to_string(width) + " columns wide, above 255"
                             : "");
                }
            }
        }
    }
}

// Each byte value, in a line long enough to pass the limit if the byte takes
// any column, at every place in the check's sixteen-byte chunks: the check
// must report the width the line walk gives, phrase-coded or not, raw or not.
TEST(CheckImage, CountsEveryByteAsTheLineWalkDoes) {
    struct Case {
        bool phrases;
        bool raw;
    };
    for (const Case c : {Case{true, false}, Case{true, true}, Case{false, false}}) {
        for (int b = 0; b < 256; ++b) {
            if (b == kLineEnd) continue;
            for (const int lead : {0, 7, 15}) {
                std::string line = (c.raw ? "\x01"s : ""s) + "x" + std::string(lead, 'y') +
                                   std::string(260, static_cast<char>(b));
                const std::string coded = line + static_cast<char>(kLineEnd);
                const int width =
                    LineWidth(reinterpret_cast<const std::uint8_t*>(coded.data()), c.phrases, 3);
                const Bytes image = ImageBuilder().Margin(3).Phrases(c.phrases).Line(line).Build();
                SCOPED_TRACE(::testing::Message() << "byte " << b << " lead " << lead << " phrases "
                                                  << c.phrases << " raw " << c.raw);
                EXPECT_EQ(CheckImage(image.data(), image.size()),
                          width > kMaxLineWidth
                              ? "line 1 is " + std::to_string(width) + " columns wide, above 255"
                              : "");
            }
        }
    }
}

// The decoders on any line, sound or not (a block run cut short included),
// must stop at its end byte: each line stands alone in a buffer that ends
// right behind it.
TEST(LineText, NeverReadsPastTheEndByteOfAnyLine) {
    RandomImages random(7);
    for (int k = 0; k < 20000; ++k) {
        const std::string line = random.AnyLine();
        Bytes bytes(kHeaderSize + line.size() + 1);
        PutWord(bytes, offset::kLineCount, 1);
        bytes[offset::kPhraseCoding] = random.Below(4) != 0;
        std::copy(line.begin(), line.end(), bytes.begin() + kHeaderSize);
        bytes.back() = kLineEnd;
        auto buffer = ExactCopy(bytes.data(), bytes.size());
        ManuscriptImage image(buffer.get());
        LineDecoder decoder(image);
        EXPECT_LE(decoder.LineText(1, k % 2 == 0).size(), std::size_t(kMaxLineText));
        LineWidth(image.stream(), image.phraseCoding() != 0, 0);
    }
}

}  // namespace
}  // namespace tome::viewer
