#include "output/send_to_file.h"

#include <functional>
#include <optional>
#include <utility>

#include "console/text.h"
#include "output/output_range.h"
#include "text/cp437.h"
#include "text/utf8.h"

namespace tome::output {

namespace {

constexpr std::string_view kNamePrompt = "Filename to send to: ";
constexpr std::string_view kOverwriteQuestion = " File already exists, Overwrite? (Y/N) Y ";
constexpr std::string_view kNarrowOverwriteQuestion = " File exists, Overwrite? (Y/N) Y ";
constexpr std::string_view kSending = " . . . sending text to ";
constexpr std::string_view kCannotCreate = "Cannot create ";
constexpr std::string_view kWriteError = "File write error";

// How long one wait for a slow reader of the file lasts, between looks at
// the keyboard.
constexpr int kFileWaitMs = 50;

// The open file behind its buffer. The first failing write is kept; what
// follows it is dropped. A file that takes the bytes slowly (a named pipe)
// is waited for with Esc read between the writes.
class OutputFile {
  public:
    OutputFile(platform::DosFiles& files, int handle, std::function<bool()> esc_waiting)
        : files_(files), handle_(handle), esc_waiting_(std::move(esc_waiting)) {
        buffer_.reserve(kFileBufferSize);
    }
    // False after Esc.
    bool Put(std::string_view bytes) {
        buffer_ += bytes;
        return buffer_.size() < kFileBufferSize || Flush();
    }
    bool failed() const { return error_ != 0; }
    // After Esc: what is held back is dropped and the file taken away.
    void Discard(std::string_view name) { files_.Discard(handle_, name); }
    // Writes what is held back; false after Esc.
    bool Flush() {
        std::string_view rest = buffer_;
        while (error_ == 0 && !rest.empty()) {
            std::size_t written = 0;
            error_ = files_.Write(handle_, rest, written);
            rest.remove_prefix(written);
            if (error_ != 0 || rest.empty()) break;
            if (esc_waiting_()) return false;
            files_.WaitToWrite(handle_, kFileWaitMs);
        }
        buffer_.clear();
        return true;
    }
    // After the last Flush: false when the file could not be written to the end.
    bool Close() {
        const int closed = files_.Close(handle_);
        return error_ == 0 && closed == 0;
    }

  private:
    platform::DosFiles& files_;
    int handle_;
    std::function<bool()> esc_waiting_;
    std::string buffer_;
    int error_ = 0;
};

}  // namespace

namespace {

// A block line's glyph whose code would end or break the file's line goes
// out as a blank, as code 0 shows on the screen.
bool BreaksFileLine(std::uint8_t b) {
    return b == 0 || b == '\t' || b == '\n' || b == viewer::kFormFeed || b == viewer::kLineEnd;
}

constexpr std::uint8_t kDelete = 127;

// In UTF-8 a code page 437 picture goes out as the character it shows, so
// that no byte of it is taken for a control or for part of a character.
void AppendPicture(std::uint8_t b, FileCoding coding, std::string& out) {
    if (coding == FileCoding::kUtf8)
        text::AppendUtf8(out, text::Cp437ToUnicode(b));
    else
        out += static_cast<char>(b);
}

}  // namespace

std::string_view FileLineEnd(FileCoding coding) {
    return coding == FileCoding::kUtf8 ? platform::kHostLineEnd : kOutputLineEnd;
}

void AppendFileLine(std::string_view text, OutputKind kind, FileCoding coding, std::string& out) {
    for (const char c : text) {
        const auto b = static_cast<std::uint8_t>(c);
        if (kind == OutputKind::kBlock && coding == FileCoding::kUtf8)
            out += c;  // the characters the screen shows, in UTF-8 already
        else if (kind == OutputKind::kBlock)
            AppendPicture(BreaksFileLine(b) ? ' ' : b, coding, out);
        else if (viewer::IsHighlightOn(b))
            out += '<';
        else if (viewer::IsHighlightOff(b))
            out += '>';
        else if (b == viewer::kFormFeed)
            out += ' ';
        else if (c == viewer::PageBreakInText(coding == FileCoding::kUtf8))
            continue;
        else if (b < ' ' || b == kDelete)  // a picture in a line of UTF-8 too
            AppendPicture(b, coding, out);
        else
            out += c;
    }
    out += FileLineEnd(coding);
}

void FileSender::SendToFile() {
    const OutputContext& v = context_;
    const std::optional<viewer::LineRange> range = ChooseOutputRange(v, v.page.Layout() != nullptr);
    if (!range) return;

    std::optional<std::string> name =
        v.status.StatusPrompt(kNamePrompt, SendFileName, viewer::TypedTextCoding(v.image));
    if (!name) {
        v.status.DrawBars();
        return;
    }
    SendFileName = std::move(*name);
    if (files_.Exists(SendFileName) && !MayOverwrite()) return;

    int handle = -1;
    if (files_.Create(SendFileName, handle) != 0) {
        v.status.ShowMessage(std::string(kCannotCreate) + SendFileName);
        v.status.DrawBars();
        return;
    }
    Send(handle, *range);
}

// The question stands until Y, N, Enter (yes) or Esc (no).
bool FileSender::MayOverwrite() {
    const OutputContext& v = context_;
    v.status.DrawBars();
    const std::uint8_t key = v.status.AskQuestion({.text = kOverwriteQuestion,
                                                   .narrowText = kNarrowOverwriteQuestion,
                                                   .answers = "YN\r\x1b",
                                                   .attr = v.colours.MessageAttr});
    return key == 'Y' || key == console::kKeyEnter;
}

// Writes the range into the created file. The file is closed on every way
// out; after Esc what this send made is taken away, after a write error it
// keeps what it got.
void FileSender::Send(int handle, const viewer::LineRange& range) {
    const OutputContext& v = context_;
    const std::string banner = std::string(kSending) + console::UpperCase(SendFileName) + " ";
    // Shown at once: the writes may keep the program from waiting for keys.
    auto show_banner = [&] {
        if (v.image.IsUnicode())
            v.video.PutUtf8(1, v.view.StatusRow(), v.colours.MessageAttr, banner,
                            v.display.Columns());
        else
            v.video.PutText(1, v.view.StatusRow(), v.colours.MessageAttr, banner);
        v.display.Present();
    };
    show_banner();

    OutputFile file(files_, handle, [&] {
        if (v.keyboard.EscWaiting(show_banner)) return true;
        v.display.Present();
        return false;
    });
    auto stop = [&] {
        file.Discard(SendFileName);
        v.page.DrawPage();
        v.status.DrawBars();
    };
    const FileCoding coding = v.image.IsUnicode() ? FileCoding::kUtf8 : FileCoding::kCodePage;
    std::string text, bytes(FileLineEnd(coding));
    bytes += FileLineEnd(coding);
    if (!file.Put(bytes)) return stop();
    viewer::FlowView* const flow = v.page.Layout();
    std::vector<std::string> rows;
    for (viewer::LineNumber line = range.RangeFirst; !file.failed() && line <= range.RangeLast;
         ++line) {
        // Flowing text goes out as the screen lays it out.
        if (flow && v.image.FlowOf(line) != 0) {
            rows.clear();
            line = flow->RowsFrom(line, range.RangeLast, rows) - 1;
            v.image.WalkedTo(std::min(line, range.RangeLast));
            for (const std::string& row : rows) {
                bytes.clear();
                AppendFileLine(v.decoder.marginText + row, OutputKind::kText, coding, bytes);
                if (!file.Put(bytes) || v.keyboard.EscWaiting(show_banner)) return stop();
            }
            continue;
        }
        v.image.WalkedTo(line);
        const OutputKind kind = OutputLine(v.decoder, line, BlockGlyphs::kKept, text);
        if (kind == OutputKind::kScreenOnly) continue;
        bytes.clear();
        AppendFileLine(text, kind, coding, bytes);
        if (!file.Put(bytes) || v.keyboard.EscWaiting(show_banner)) return stop();
    }
    if (!file.Flush()) return stop();
    const bool written = file.Close();
    if (!written) v.status.ShowMessage(kWriteError);
    v.status.DrawBars();
}

}  // namespace tome::output
