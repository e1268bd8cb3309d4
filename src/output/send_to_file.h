// T: the chosen lines written to a text file, with the left margin in front,
// highlights as angle brackets and CR LF line ends.
#pragma once

#include <string>
#include <string_view>

#include "output/output_line.h"
#include "output/output_range.h"
#include "platform/dos_files.h"

namespace tome::output {

constexpr std::size_t kFileBufferSize = 1024;

// How a file is written: a code page 437 manual's bytes as they are with
// CR LF line ends, or a Unicode manual as UTF-8 with the host's line ends.
enum class FileCoding { kCodePage, kUtf8 };

// Appends the file bytes of one output line, line end included. A block
// line's characters are pictures and are written as they are: code page 437
// bytes, or in UTF-8 the characters the screen shows, as AppendBlockGlyphs
// gives them.
void AppendFileLine(std::string_view text, OutputKind kind, FileCoding coding, std::string& out);
std::string_view FileLineEnd(FileCoding coding);

class FileSender {
  public:
    FileSender(const OutputContext& context, platform::DosFiles& files)
        : context_(context), files_(files) {}

    void SendToFile();

    // The name last typed at the prompt, the default of the next one.
    std::string SendFileName;

  private:
    bool MayOverwrite();
    void Send(int handle, const viewer::LineRange& range);

    OutputContext context_;
    platform::DosFiles& files_;
};

}  // namespace tome::output
