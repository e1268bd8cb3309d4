/*
 * Runs a program on a pseudo-terminal and mirrors its screen in libvterm. The constructor opens
 * the pty, sets up the emulator and forks the program. Pump reads what the master side yields, and
 * Feed hands it to the emulator with OSC 8 hyperlinks cut out; RecordHyperlink turns each one into
 * a run from the cursor position. The screen changes only while a Wait, Settle, Resize or
 * WaitForExit pumps, and CellAt and the text readers query the emulator with 1-based columns and
 * rows. Keys become xterm byte sequences in XtermKey before Send writes them to the master.
 */
#include "harness/terminal_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/posix/write_all.h"
#include "text/utf8.h"

namespace tome::e2e {

namespace {

using Clock = std::chrono::steady_clock;

// Clamps to 0 once the deadline has passed, which WaitFor takes as time up; a deadline 30 ms ahead
// gives 30.
int MillisecondsLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Keeps only the alternate-screen and cursor-visibility flags, in the ScreenModes passed as user
// data.
int OnSetTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* modes = static_cast<ScreenModes*>(user);
    if (prop == VTERM_PROP_ALTSCREEN) modes->alt_screen = value->boolean;
    if (prop == VTERM_PROP_CURSORVISIBLE) modes->cursor_visible = value->boolean;
    return 1;
}

// Only the fourth slot, settermprop, is set, so the harness is not told of damage and reads cells
// when asked.
const VTermScreenCallbacks kScreenCallbacks = {
    nullptr, nullptr, nullptr, OnSetTermProp, nullptr, nullptr, nullptr, nullptr,
};

// The emulator's answers to the program's queries go back to the program.
void OnTerminalOutput(const char* bytes, std::size_t length, void* user) {
    // user is the address of master_, so replies such as cursor-position reports reach the program
    // as input.
    tome::platform::WriteAll(*static_cast<int*>(user), std::string_view(bytes, length));
}

Colour ColourOf(const VTermScreen* screen, VTermColor colour, bool foreground) {
    Colour result;
    // Default is judged per side, because libvterm marks default foreground and background
    // separately.
    result.is_default =
        foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour);
    // index stays -1 for defaults and direct RGB, so PcColourOfIndex gives -1 for them.
    if (VTERM_COLOR_IS_INDEXED(&colour) && !result.is_default) result.index = colour.indexed.idx;
    // The conversion works on the local copy and fills rgb from the screen's palette, also for
    // indexed and default colours.
    vterm_screen_convert_color_to_rgb(screen, &colour);
    result.red = colour.rgb.red;
    result.green = colour.rgb.green;
    result.blue = colour.rgb.blue;
    return result;
}

// The environment the program starts with.
std::vector<std::string> ChildEnvironment(const SessionOptions& options) {
    // A map sorts the names and lets later assignments replace earlier ones, so options.env wins
    // over TERM, LC_ALL and inherited variables.
    std::map<std::string, std::string> env;
    for (char** entry = environ; *entry; ++entry) {
        std::string_view text = *entry;
        std::size_t equals = text.find('=');
        // Entries with no '=' are dropped.
        if (equals != std::string_view::npos)
            env[std::string(text.substr(0, equals))] = text.substr(equals + 1);
    }
    // Inherited LINES, COLUMNS and NO_COLOR reach the program only if options.env sets them again.
    for (const char* name : {"LINES", "COLUMNS", "NO_COLOR"}) env.erase(name);
    env["TERM"] = options.term;
    env["LC_ALL"] = "C.UTF-8";
    for (const auto& [name, value] : options.env) env[name] = value;
    std::vector<std::string> result;
    for (const auto& [name, value] : env) result.push_back(name + "=" + value);
    return result;
}

// The pointers point into `strings`, which must outlive them and not be resized; the trailing null
// ends the array as execve needs.
std::vector<char*> CStrings(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// The length of the UTF-8 character that `bytes` end inside of, or 0.
std::size_t UnfinishedCharacter(std::string_view bytes) {
    // At most three bytes are looked at, since a character of four bytes cut short has at most
    // three present.
    for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const unsigned char byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: its start lies before
        const std::string_view tail = bytes.substr(bytes.size() - back);
        // The first lead byte found decides: if the decoder reports its character short, all
        // `back` bytes are held. A three-byte lead followed by one continuation at the end gives
        // 2.
        return text::DecodeUtf8Char(tail).status == text::Utf8Char::kShort ? back : 0;
    }
    // An empty input or three trailing continuation bytes give 0, and the bytes are fed as they
    // are.
    return 0;
}

}  // namespace

std::string BuildPath(std::string_view relative) {
    return std::string(TOME_BUILD_DIR) + "/" + std::string(relative);
}

std::string FindOnPath(std::string_view name) {
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "";
    // Each colon-separated entry is tried in order, and an empty entry means the current
    // directory; an unset PATH is one empty entry, so only ./name is tried.
    while (true) {
        const std::size_t colon = dirs.find(':');
        const std::string dir(dirs.substr(0, colon));
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + std::string(name);
        // The first candidate with execute permission is returned.
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        if (colon == std::string_view::npos) return {};
        dirs.remove_prefix(colon + 1);
    }
}

int PcColourOfIndex(int index) {
    // ANSI puts red before blue and the PC the other way round: ANSI 1 (red) is PC 4, and ANSI 4
    // (blue) is PC 1.
    static constexpr int kPcOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    if (index < 0 || index > 15) return -1;
    // The low three bits pick the hue and bit 8 keeps brightness: index 9 gives kPcOfAnsi[1] + 8 =
    // 12.
    return kPcOfAnsi[index & 7] + (index & 8);
}

int Cell::PcFore() const {
    int pc = PcColourOfIndex(fore.index);
    // Bold brightens only a palette colour, and default or RGB stays -1. Index 1 in bold gives 4 |
    // 8 = 12.
    if (pc >= 0 && bold) pc |= 8;
    return pc;
}

int Cell::PcBack() const {
    // Bold does not brighten the background.
    return PcColourOfIndex(back.index);
}

std::string XtermKey(std::string_view name) {
    int mods = 0;  // xterm's modifier bits: 1 Shift, 2 Alt, 4 Ctrl
    // Prefixes are peeled off one at a time. A lone trailing '+', as in "+" or "Ctrl++", ends the
    // loop, so '+' is read as the key itself.
    for (;;) {
        std::size_t plus = name.find('+');
        if (plus == std::string_view::npos || plus + 1 == name.size()) break;
        std::string_view mod = name.substr(0, plus);
        if (mod == "Shift") {
            mods |= 1;
        } else if (mod == "Alt") {
            mods |= 2;
        } else if (mod == "Ctrl") {
            mods |= 4;
        } else {
            // An unknown modifier makes the whole name unknown.
            return "";
        }
        name.remove_prefix(plus + 1);
    }
    // xterm sends the modifier bits plus one, so Ctrl+Left gives 5 and ESC [ 1 ; 5 D.
    const std::string modifier = std::to_string(mods + 1);
    static const std::map<std::string_view, char> kCursorKeys = {
        {"Up", 'A'},  {"Down", 'B'}, {"Right", 'C'}, {"Left", 'D'}, {"Home", 'H'},
        {"End", 'F'}, {"F1", 'P'},   {"F2", 'Q'},    {"F3", 'R'},   {"F4", 'S'}};
    static const std::map<std::string_view, int> kTildeKeys = {
        {"Ins", 2}, {"Del", 3}, {"PgUp", 5}, {"PgDn", 6}, {"F5", 15},  {"F6", 17},
        {"F7", 18}, {"F8", 19}, {"F9", 20},  {"F10", 21}, {"F11", 23}, {"F12", 24}};
    if (auto it = kCursorKeys.find(name); it != kCursorKeys.end()) {
        // F1 to F4 use the letters P to S, which sort after the cursor letters.
        const bool function_key = it->second >= 'P';
        // With modifiers both kinds take the CSI 1;m form, so Shift+F1 is ESC [ 1 ; 2 P.
        if (mods) return "\x1b[1;" + modifier + it->second;
        // Unmodified, cursor keys use CSI as in normal cursor mode, and F1 to F4 use ESC O.
        return std::string(function_key ? "\x1bO" : "\x1b[") + it->second;
    }
    if (auto it = kTildeKeys.find(name); it != kTildeKeys.end())
        return "\x1b[" + std::to_string(it->second) + (mods ? ";" + modifier : "") + "~";
    // Shift alone makes back-tab; any other modifier on Tab is dropped.
    if (name == "Tab") return mods == 1 ? "\x1b[Z" : "\t";
    std::string key;
    if (name == "Enter") {
        key = "\r";
    } else if (name == "Esc") {
        key = "\x1b";
    } else if (name == "Backspace") {
        key = "\x7f";
    } else if (name == "Space") {
        key = " ";
    } else if (name.size() == 1) {
        // Alt and Ctrl with a letter: the letter as typed, lower case.
        char ch = name[0];
        if ((mods & 6) && ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
        // Ctrl keeps the low five bits: Ctrl+C becomes 'c' & 0x1F = 3.
        key = std::string(1, (mods & 4) ? static_cast<char>(ch & 0x1F) : ch);
    } else {
        return "";
    }
    // Alt puts ESC before whatever the rest makes, so Alt+Ctrl+a is ESC and then 0x01.
    return (mods & 2) ? "\x1b" + key : key;
}

std::string TtyModesText(const termios& modes) {
    char text[64];
    // Hex fields in the order stty -g uses, flags first and then each control character, so two
    // states compare as equal strings.
    std::snprintf(text, sizeof text, "%x:%x:%x:%x", modes.c_iflag, modes.c_oflag, modes.c_cflag,
                  modes.c_lflag);
    std::string result = text;
    for (cc_t cc : modes.c_cc) {
        std::snprintf(text, sizeof text, ":%x", cc);
        result += text;
    }
    return result;
}

TerminalSession::TerminalSession(SessionOptions options)
    : rows_(options.rows), cols_(options.cols) {
    struct winsize size = {};
    size.ws_row = static_cast<unsigned short>(rows_);
    size.ws_col = static_cast<unsigned short>(cols_);
    // The window size is set here, so the program sees rows × cols from its first query. On
    // failure no program is started and the descriptors stay -1.
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
        ADD_FAILURE() << "openpty: " << std::strerror(errno);
        return;
    }
    // Close-on-exec keeps these descriptors out of the program; its terminal comes from a dup,
    // which does not carry the flag.
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    // The modes before the program runs, kept for InitialTtyModes.
    tcgetattr(slave_, &initial_modes_);

    vterm_ = vterm_new(rows_, cols_);
    vterm_set_utf8(vterm_, 1);
    vterm_output_set_callback(vterm_, OnTerminalOutput, &master_);
    screen_ = vterm_obtain_screen(vterm_);
    // Alternate-screen switches are emulated and reach modes_ through OnSetTermProp.
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_set_callbacks(screen_, &kScreenCallbacks, &modes_);
    vterm_screen_reset(screen_, 1);

    std::vector<std::string> args = {options.program};
    args.insert(args.end(), options.args.begin(), options.args.end());
    std::vector<std::string> env = ChildEnvironment(options);
    // These arrays point into args and env, which live until execve.
    std::vector<char*> argv = CStrings(args), envp = CStrings(env);
    started_at_ = std::chrono::steady_clock::now();
    pid_ = fork();
    if (pid_ == 0) {
        // The slave stays open here too, so that the terminal and its modes
        // outlive the program.
        login_tty(dup(slave_));
        const rlimit no_core = {0, 0};  // crash tests leave no core files
        setrlimit(RLIMIT_CORE, &no_core);
        if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(127);
        // argv[0] is the program's path, which execve runs without searching PATH.
        execve(argv[0], argv.data(), envp.data());
        // Reached only when execve fails. stderr is the pty by now, so the message shows on the
        // emulated screen.
        std::fprintf(stderr, "cannot run %s: %s\n", argv[0], std::strerror(errno));
        // _exit skips the copied atexit handlers and stdio buffers; 127 is the shell's code for a
        // program that could not run.
        _exit(127);
    }
    if (pid_ < 0) ADD_FAILURE() << "fork: " << std::strerror(errno);
}

TerminalSession::~TerminalSession() {
    // A program still running is killed and reaped so that no zombie outlives the test; one that
    // WaitForExit reaped is left alone.
    if (pid_ > 0 && !status_.ended) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (vterm_) vterm_free(vterm_);
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
}

void TerminalSession::Send(std::string_view bytes) {
    // Bytes go straight to the master and are seen as typed; nothing is read back here.
    if (!tome::platform::WriteAll(master_, bytes))
        ADD_FAILURE() << "writing to the terminal: " << std::strerror(errno);
}

void TerminalSession::SendKey(std::string_view name) {
    const std::string bytes = XtermKey(name);
    if (bytes.empty()) {
        ADD_FAILURE() << "no such key: " << name;
        return;
    }
    Send(bytes);
}

// Reads what the program has written, waiting up to `timeout_ms` for the
// first bytes, and feeds it to the emulator. A read may end inside a
// character, and the emulator takes the bytes of a character only in one
// piece: the start of one is held back until the rest comes, as a
// terminal waits for it.
void TerminalSession::Pump(int timeout_ms) {
    pollfd ready = {master_, POLLIN, 0};
    // Only this first poll waits. Later reads continue only while more is ready at once, so a
    // burst is read whole and the call returns when output pauses.
    if (poll(&ready, 1, timeout_ms) <= 0) return;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(master_, buffer, sizeof buffer);
        // A read of zero bytes or an error ends the pump without failing the test.
        if (n <= 0) return;
        last_output_at_ = std::chrono::steady_clock::now();
        // output_ keeps every byte, and fed_ marks how far the emulator has got, so bytes Feed
        // holds back are retried after the next read.
        output_.append(buffer, static_cast<std::size_t>(n));
        Feed();
        if (poll(&ready, 1, 0) <= 0) return;
    }
}

// The emulator gets the output without its hyperlinks ("ESC ] 8 ;", ended
// by ESC \ or BEL): each is recorded where the cursor stands as it comes. A
// sequence not yet whole, or what may begin one, waits for the rest.
void TerminalSession::Feed() {
    static constexpr std::string_view kOpen = "\x1b]8;";
    while (fed_ < output_.size()) {
        // Looks for the next hyperlink opener from where feeding stopped.
        const std::size_t start = output_.find(kOpen, fed_);
        std::size_t until = start == std::string::npos ? output_.size() : start;
        // With no opener found, a tail that is a prefix of one (ESC, ESC ], ESC ] 8) is held back,
        // longest first. k is bounded by the unfed bytes, so the hold never reaches before fed_.
        for (std::size_t k = std::min(kOpen.size() - 1, until - fed_);
             start == std::string::npos && k > 0; --k)
            if (output_.compare(output_.size() - k, k, kOpen.substr(0, k)) == 0) {
                until = output_.size() - k;
                break;
            }
        // The start of a character waits for its rest too: the emulator
        // takes a character's bytes only in one piece.
        if (start == std::string::npos)
            until -= UnfinishedCharacter(std::string_view(output_).substr(fed_, until - fed_));
        vterm_input_write(vterm_, output_.data() + fed_, until - fed_);
        fed_ = until;
        // With no opener the held tail waits for the next read; otherwise the opener's end is
        // sought.
        if (start == std::string::npos) return;
        const std::size_t st = output_.find("\x1b\\", start + kOpen.size());
        const std::size_t bel = output_.find('\a', start + kOpen.size());
        // Whichever of ST and BEL comes first ends the link; npos is the largest value, so one
        // missing terminator does not matter.
        const std::size_t end = std::min(st, bel);
        // With neither terminator present, fed_ stays at the opener and the whole sequence is read
        // again after the next read.
        if (end == std::string::npos) return;
        // The command passed on starts at "8;", without ESC ].
        RecordHyperlink(std::string_view(output_).substr(start + 2, end - start - 2));
        fed_ = end + (end == st ? 2 : 1);
    }
}

// "8;PARAMS;ADDRESS": a run ends where the cursor stands; one begins where
// an address is given.
void TerminalSession::RecordHyperlink(std::string_view command) {
    // The search starts at 2 to skip "8;"; without a second ';' the command is ignored.
    const std::size_t params_end = command.find(';', 2);
    if (params_end == std::string_view::npos) return;
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
    if (link_open_) {
        HyperlinkRun run = open_link_;
        // The run ends at the cell before the cursor, which in 1-based terms is pos.col. If the
        // cursor left the row or is not past first, last is first - 1. Opened at 1-based column 5
        // and closed with the cursor at 0-based 9, the run covers cells 5 to 9.
        run.last = pos.row + 1 == run.row && pos.col + 1 > run.first ? pos.col : run.first - 1;
        link_runs_.push_back(run);
        link_open_ = false;
    }
    const std::string_view address = command.substr(params_end + 1);
    // An empty address only closes; one with an address also opens, so a new link closes the one
    // before it in the same command.
    if (address.empty()) return;
    // last stays 0 until the link is closed.
    open_link_ = {std::string(address), pos.row + 1, pos.col + 1, 0};
    link_open_ = true;
}

bool TerminalSession::WaitFor(const std::function<bool()>& condition, int timeout_ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    // A first pump that does not block, so a condition already met by pending output returns at
    // once.
    Pump(0);
    while (!condition()) {
        const int left = MillisecondsLeft(deadline);
        if (left == 0) return false;
        // Rounds of at most 50 ms recheck conditions that do not depend on output, such as
        // WaitForExit's waitpid, while the program is silent.
        Pump(std::min(left, 50));
    }
    return true;
}

bool TerminalSession::WaitForText(std::string_view text, int timeout_ms) {
    return WaitFor(
        [&] {
            for (int row = 1; row <= rows_; ++row)
                if (RowText(row).find(text) != std::string::npos) return true;
            return false;
        },
        timeout_ms);
}

bool TerminalSession::WaitForRow(int row, std::string_view text, int timeout_ms) {
    return WaitFor([&] { return RowText(row).find(text) != std::string::npos; }, timeout_ms);
}

void TerminalSession::Settle(int quiet_ms) {
    std::size_t before;
    // Ends only after a pump that adds no bytes, that is quiet_ms without output; each burst
    // starts the wait again.
    do {
        before = output_.size();
        Pump(quiet_ms);
    } while (output_.size() != before);
}

Cell TerminalSession::CellAt(int col, int row) const {
    VTermScreenCell raw;
    Cell cell;
    // A position off the screen gives a default blank cell.
    if (!vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &raw)) return cell;
    cell.ch = raw.chars[0] ? raw.chars[0] : U' ';
    cell.width = raw.width;
    cell.text.clear();
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && raw.chars[i] != 0; ++i) {
        if (raw.chars[i] == static_cast<std::uint32_t>(-1)) break;  // a wide one's second cell
        text::AppendUtf8(cell.text, raw.chars[i]);
    }
    // An empty cell's text is one space, so RowText keeps the columns in line.
    if (raw.chars[0] == 0) cell.text.assign(1, ' ');
    VTermScreenCell before;
    // The cell to the right of a wide character gets empty text, so a row holds each wide
    // character once.
    if (col > 1 && vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 2}, &before) &&
        before.width == 2)
        cell.text.clear();
    cell.fore = ColourOf(screen_, raw.fg, true);
    cell.back = ColourOf(screen_, raw.bg, false);
    cell.bold = raw.attrs.bold;
    cell.underline = raw.attrs.underline != VTERM_UNDERLINE_OFF;
    cell.blink = raw.attrs.blink;
    cell.reverse = raw.attrs.reverse;
    return cell;
}

std::string TerminalSession::RowText(int row) const {
    std::string text;
    // The second halves of wide characters add nothing, so the string is not one byte per column.
    for (int col = 1; col <= cols_; ++col) text += CellAt(col, row).text;
    // On an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, which clears it.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string TerminalSession::CellsText(int col, int row, int count) const {
    std::string cells;
    // The range is not clamped; cells past the edge read as blanks from CellAt.
    for (int c = col; c < col + count; ++c) {
        const Cell cell = CellAt(c, row);
        cells += cell.text.empty() ? "~" : cell.text;
        cells += '|';
    }
    return cells;
}

std::string TerminalSession::ScreenText() const {
    std::string text;
    for (int row = 1; row <= rows_; ++row) {
        char number[16];
        // Row numbers are padded to two digits, so the rows line up in failure output.
        std::snprintf(number, sizeof number, "%2d|", row);
        text += number + RowText(row) + "\n";
    }
    return text;
}

int TerminalSession::CursorCol() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
    return pos.col + 1;
}

int TerminalSession::CursorRow() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
    return pos.row + 1;
}

void TerminalSession::Resize(int rows, int cols) {
    // Output written for the old size is fed first, so it is laid out at the size it was drawn
    // for.
    Pump(0);
    rows_ = rows;
    cols_ = cols;
    // The emulator is resized before the pty, so the redraw after SIGWINCH lands on a screen that
    // already has the new size.
    vterm_set_size(vterm_, rows, cols);
    struct winsize size = {};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    ioctl(master_, TIOCSWINSZ, &size);  // the kernel sends SIGWINCH
}

termios TerminalSession::TtyModes() const {
    termios modes = {};
    // Reads the slave, which the harness keeps open, so the modes can be read after the program
    // has ended.
    tcgetattr(slave_, &modes);
    return modes;
}

void TerminalSession::Signal(int sig) {
    // Nothing is sent once the program has been reaped; until then its pid cannot be reused.
    if (pid_ > 0 && !status_.ended) kill(pid_, sig);
}

ExitStatus TerminalSession::WaitForExit(int timeout_ms) {
    WaitFor(
        [&] {
            if (status_.ended) return true;
            int raw;
            // WNOHANG gives 0 while the program runs; anything but its pid counts as not yet
            // ended.
            if (waitpid(pid_, &raw, WNOHANG) != pid_) return false;
            status_.ended = true;
            // code stays -1 after a death by signal, and signal stays 0 after a normal exit.
            if (WIFEXITED(raw)) status_.code = WEXITSTATUS(raw);
            if (WIFSIGNALED(raw)) status_.signal = WTERMSIG(raw);
            return true;
        },
        timeout_ms);
    // A last pump takes in what the program wrote before it ended; on a timeout the status is
    // returned with ended false.
    Pump(0);
    return status_;
}

}  // namespace tome::e2e
