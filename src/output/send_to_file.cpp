#include "output/send_to_file.h"

#include <optional>
#include <utility>

#include "console/text.h"
#include "output/output_range.h"

namespace tome::output {

namespace {

constexpr std::string_view kNamePrompt = "Filename to send to: ";
constexpr std::string_view kOverwriteQuestion = " File already exists, Overwrite? (Y/N) Y ";
constexpr std::string_view kSending = " . . . sending text to ";
constexpr std::string_view kCannotCreate = "Cannot create ";
constexpr std::string_view kWriteError = "File write error";

// The open file behind its buffer. The first failing write is kept; what
// follows it is dropped.
class OutputFile {
  public:
    OutputFile(platform::DosFiles& files, int handle) : files_(files), handle_(handle) {
        buffer_.reserve(kFileBufferSize);
    }
    void Put(std::string_view bytes) {
        buffer_ += bytes;
        if (buffer_.size() >= kFileBufferSize) Flush();
    }
    bool failed() const { return error_ != 0; }
    // After Esc: what is held back is dropped and the file taken away.
    void Discard(std::string_view name) { files_.Discard(handle_, name); }
    // False when the file could not be written to the end.
    bool Close() {
        Flush();
        const int closed = files_.Close(handle_);
        return error_ == 0 && closed == 0;
    }

  private:
    void Flush() {
        if (error_ == 0 && !buffer_.empty()) error_ = files_.Write(handle_, buffer_);
        buffer_.clear();
    }

    platform::DosFiles& files_;
    int handle_;
    std::string buffer_;
    int error_ = 0;
};

}  // namespace

void AppendFileLine(std::string_view text, OutputKind kind, std::string& out) {
    for (const char c : text) {
        const auto b = static_cast<std::uint8_t>(c);
        if (kind == OutputKind::kBlock)
            out += c;
        else if (viewer::IsHighlightOn(b))
            out += '<';
        else if (viewer::IsHighlightOff(b))
            out += '>';
        else if (b == viewer::kFormFeed)
            out += ' ';
        else if (b != viewer::kPageBreak)
            out += c;
    }
    out += kOutputLineEnd;
}

void FileSender::SendToFile() {
    const OutputContext& v = context_;
    const std::optional<viewer::LineRange> range = ChooseOutputRange(v);
    if (!range) return;

    std::optional<std::string> name = v.status.StatusPrompt(kNamePrompt, SendFileName);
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
    const std::uint8_t key = v.status.AskQuestion(
        {.text = kOverwriteQuestion, .answers = "YN\r\x1b", .attr = v.colours.MessageAttr});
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
        v.video.PutText(1, v.view.StatusRow(), v.colours.MessageAttr, banner);
        v.display.Present();
    };
    show_banner();

    OutputFile file(files_, handle);
    file.Put(kOutputLineEnd);
    file.Put(kOutputLineEnd);
    std::string text, bytes;
    for (viewer::LineNumber line = range.RangeFirst; !file.failed() && line <= range.RangeLast;
         ++line) {
        const OutputKind kind = OutputLine(v.decoder, line, text);
        if (kind == OutputKind::kScreenOnly) continue;
        bytes.clear();
        AppendFileLine(text, kind, bytes);
        file.Put(bytes);
        if (v.keyboard.EscWaiting(show_banner)) {
            file.Discard(SendFileName);
            v.status.DrawBars();
            v.page.DrawPage();
            return;
        }
    }
    const bool written = file.Close();
    if (!written) v.status.ShowMessage(kWriteError);
    v.status.DrawBars();
}

}  // namespace tome::output
