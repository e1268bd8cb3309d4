/*
 * Decides from the environment whether to send OSC 8 hyperlinks, checks addresses, builds the
 * opening sequence and gives each address a small code. A TOME_HYPERLINKS setting of never or
 * always overrides detection. Detection refuses inside screen or tmux, then looks for known
 * terminals by TERM, TERM_PROGRAM, version numbers or WT_SESSION. LinkCodes keeps views of its own
 * copies of the addresses as map keys.
 */
#include "platform/terminal/hyperlinks.h"

#include <charconv>
#include <cstring>

#include "text/unicode.h"
#include "text/utf8.h"

namespace tome::platform {

namespace {

// The first VTE (0.50) and Konsole (20.12) that handle hyperlinks, by the
// numbers they put in the environment.
constexpr long kFirstVte = 5000;
constexpr long kFirstKonsole = 201200;

bool Set(const char* value) {
    return value != nullptr && *value != '\0';
}

long Number(const char* value) {
    long number = 0;
    if (!Set(value)) return 0;
    // Reads leading digits only: "6003x" gives 6003, and no digits leave 0.
    std::from_chars(value, value + std::strlen(value), number);
    return number;
}

bool OneOf(const char* value, std::initializer_list<std::string_view> names) {
    if (!Set(value)) return false;
    for (std::string_view name : names)
        if (name == value) return true;
    return false;
}

bool KnownToHandleThem(const std::function<const char*(const char*)>& getenv) {
    const std::string_view term = Set(getenv("TERM")) ? getenv("TERM") : "";
    // Multiplexers are checked first, so a known terminal behind one still gets no links.
    if (term.starts_with("screen") || term.starts_with("tmux") || Set(getenv("TMUX")) ||
        Set(getenv("STY")))
        return false;
    return OneOf(getenv("TERM"),
                 {"xterm-kitty", "foot", "foot-extra", "wezterm", "alacritty", "xterm-ghostty"}) ||
           OneOf(getenv("TERM_PROGRAM"), {"iTerm.app", "WezTerm", "vscode", "ghostty"}) ||
           Number(getenv("VTE_VERSION")) >= kFirstVte ||
           Number(getenv("KONSOLE_VERSION")) >= kFirstKonsole || Set(getenv("WT_SESSION"));
}

}  // namespace

bool SendsHyperlinks(const std::function<const char*(const char*)>& getenv) {
    const char* setting = getenv("TOME_HYPERLINKS");
    if (OneOf(setting, {"never"})) return false;
    // Any other value, set or not, falls through to detection.
    if (OneOf(setting, {"always"})) return true;
    return KnownToHandleThem(getenv);
}

bool SafeToSend(std::string_view address) {
    if (address.empty()) return false;
    for (std::size_t at = 0; at < address.size();) {
        const text::Utf8Char next = text::DecodeUtf8Char(address.substr(at));
        // Each character must decode as good UTF-8 and have a cell width of 0 or more; a single
        // failure refuses the whole address.
        if (next.status != text::Utf8Char::kGood || text::CellWidth(next.ch) < 0) return false;
        at += next.length;
    }
    return true;
}

std::string OpenHyperlink(std::string_view address) {
    // OSC 8 with empty parameters, ended by ESC backslash; the address is not checked here.
    std::string bytes = "\x1b]8;;";
    bytes += address;
    bytes += "\x1b\\";
    return bytes;
}

std::uint8_t LinkCodes::CodeOf(std::string_view address) {
    if (const auto known = codes_.find(address); known != codes_.end()) return known->second;
    if (UsedUp() || !SafeToSend(address)) return 0;
    // The codes' keys view the addresses: they must never move.
    addresses_.reserve(kMaxCodes);
    addresses_.emplace_back(address);
    // Codes count from 1 in the order addresses first arrive, leaving 0 for none: a first address
    // gets 1, a second 2, and the first again gets 1.
    const auto code = static_cast<std::uint8_t>(addresses_.size());
    codes_.emplace(addresses_.back(), code);
    return code;
}

void LinkCodes::Clear() {
    addresses_.clear();
    codes_.clear();
}

}  // namespace tome::platform
