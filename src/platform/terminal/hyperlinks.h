// Terminal hyperlinks: the cells of a web address's link sent as a link the
// terminal opens on a click ("OSC 8"), where the terminal is known to handle
// them or the user asks for them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tome::platform {

// TOME_HYPERLINKS: "never", "always", or "auto" (as any other value, or
// none). Auto sends them on the terminals that say who they are and are
// known to handle them (kitty, foot, WezTerm, Alacritty, Ghostty, iTerm2,
// Visual Studio Code, Windows Terminal, Konsole 20.12 and VTE 0.50 on), and
// never under screen or tmux, which may not pass them on. `getenv` reads
// the environment.
bool SendsHyperlinks(const std::function<const char*(const char*)>& getenv);

// A web address the terminal may be sent: well-formed UTF-8 without any
// control character, which could end the sequence early and reach the
// terminal as a command of its own.
bool SafeToSend(std::string_view address);

// The sequences that open a link to an address and close it.
std::string OpenHyperlink(std::string_view address);
inline constexpr char kCloseHyperlink[] = "\x1b]8;;\x1b\\";

// The web addresses of the cells as a look holds them: a code of one byte
// for each address, the same for the same one, given out afresh after each
// repaint of the whole screen.
class LinkCodes {
  public:
    // The code of an address, from 1; 0 (no link) for one that is not safe
    // to send, or when the codes are used up.
    std::uint8_t CodeOf(std::string_view address);
    std::string_view Address(std::uint8_t code) const { return addresses_[code - 1]; }
    bool UsedUp() const { return addresses_.size() == kMaxCodes; }
    // Codes given out earlier mean nothing from now on.
    void Clear();

  private:
    static constexpr std::size_t kMaxCodes = 255;
    std::vector<std::string> addresses_;
    std::unordered_map<std::string_view, std::uint8_t> codes_;
};

}  // namespace tome::platform
