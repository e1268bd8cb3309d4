#include "platform/services.h"

#include <cstdlib>

#include "platform/pc_keys.h"
#include "text/cp437.h"
#include "text/unicode.h"

namespace tome::platform {

void ExitChain::RunExitChain() {
    while (exit_proc_) {
        Handler handler = std::move(exit_proc_);
        exit_proc_ = nullptr;
        handler();
    }
}

void ExitChain::Halt(int exit_code) {
    RunExitChain();
    EndProcess(exit_code);
    std::abort();  // EndProcess never returns
}

namespace {

constexpr std::uint8_t kFirstPrintable = 32, kDelete = 127;

bool IsControlCode(int code) {
    return code < kFirstPrintable || code == kDelete;
}

}  // namespace

KeyByte OrdinaryKey(std::uint8_t code) {
    if (IsControlCode(code)) return {code};
    return {code, text::Cp437ToUnicode(code)};
}

// The glyphs code page 437 shows for its control bytes (a smiley for 1, a
// note for 13) are no such bytes when typed: a typed note is no Enter. A
// typed NUL is no extended key either.
KeyByte TypedKey(char32_t ch) {
    const int code = text::UnicodeToCp437(ch);
    if (text::CellWidth(ch) < 0)
        return {code > 0 ? static_cast<std::uint8_t>(code) : text::kReplacementCode};
    if (code < 0 || IsControlCode(code)) return {text::kReplacementCode, ch};
    return {static_cast<std::uint8_t>(code), ch};
}

}  // namespace tome::platform
