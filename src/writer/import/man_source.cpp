#include "writer/import/man_source.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string_view>

extern char** environ;

namespace tome::writer {

namespace {

// The most that a rendering may make: as much as a document may be.
constexpr std::size_t kLargestRendering = 64 << 20;
// The columns man lays a page out for when the author sets none: the
// reader's 80 less a margin on each side.
constexpr int kDefaultWidth = 76;
// How far into a file its first roff request is looked for.
constexpr std::size_t kRequestSearchLines = 64;

enum class PageKind { kRendered, kRoff, kNeither };

bool Begins(const std::vector<std::uint8_t>& bytes, std::string_view magic) {
    return bytes.size() >= magic.size() &&
           std::equal(magic.begin(), magic.end(), bytes.begin(),
                      [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; });
}

// gzip, bzip2, xz and zstd, as man pages come packed; man unpacks them.
bool IsCompressed(const std::vector<std::uint8_t>& bytes) {
    using namespace std::string_view_literals;
    return Begins(bytes, "\x1f\x8b"sv) || Begins(bytes, "BZh"sv) ||
           Begins(bytes,
                  "\xfd"
                  "7zXZ\0"sv) ||
           Begins(bytes, "\x28\xb5\x2f\xfd"sv);
}

// A roff source says so early: a comment, the page's header, a section or an
// inclusion of another page, at the start of a line.
bool HasRoffRequests(std::string_view text) {
    static constexpr std::string_view kRequests[] = {".\\\"", "'\\\"", ".TH ", ".Dd ",
                                                     ".SH ",  ".Sh ",  ".so ", ".TH\t"};
    std::size_t start = 0;
    for (std::size_t line = 0; line < kRequestSearchLines && start < text.size(); ++line) {
        const std::string_view rest = text.substr(start);
        for (std::string_view request : kRequests)
            if (rest.starts_with(request)) return true;
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return false;
}

// Rendered text holds the overstrike's backspace, tabs, line and page ends
// and terminal escapes, and no other control bytes.
bool IsRenderedText(const std::vector<std::uint8_t>& bytes) {
    return std::none_of(bytes.begin(), bytes.end(), [](std::uint8_t b) {
        return b < ' ' && !std::strchr("\b\t\n\r\f\a\x1b", b);
    });
}

PageKind KindOf(const std::vector<std::uint8_t>& bytes) {
    if (IsCompressed(bytes)) return PageKind::kRoff;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (text.find('\0') != std::string_view::npos) return PageKind::kNeither;
    if (HasRoffRequests(text)) return PageKind::kRoff;
    return IsRenderedText(bytes) ? PageKind::kRendered : PageKind::kNeither;
}

struct Finished {
    int status = -1;
    std::string output, errors;
};

// Closes a pipe end once; -1 marks it closed.
void CloseEnd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// Feeds `input` to the standard input of `argv` and collects its output and
// errors until it ends. Returns the error number when it cannot start.
int RunFilter(const std::vector<std::string>& argv, const std::vector<std::string>& env,
              const std::string& cwd, std::string_view input, Finished& finished) {
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0) return errno;
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return errno;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    args.push_back(nullptr);
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    for (int fd : {in[0], out[1], err[1]}) close(fd);
    int to = in[1], from = out[0], errors = err[0];
    if (started != 0) {
        for (int* fd : {&to, &from, &errors}) CloseEnd(*fd);
        return started;
    }
    // A filter that stops reading ends its input early, not this program.
    struct sigaction ignore = {}, before = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &before);
    std::size_t sent = 0;
    if (input.empty()) CloseEnd(to);
    while (from >= 0 || errors >= 0) {
        pollfd fds[3] = {{to, POLLOUT, 0}, {from, POLLIN, 0}, {errors, POLLIN, 0}};
        if (poll(fds, 3, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (to >= 0 && fds[0].revents) {
            const ssize_t n =
                write(to, input.data() + sent, std::min<std::size_t>(input.size() - sent, 1 << 16));
            if (n > 0) sent += static_cast<std::size_t>(n);
            if (n <= 0 || sent == input.size()) CloseEnd(to);
        }
        for (auto [fd, text, revents] : {std::tuple{&from, &finished.output, fds[1].revents},
                                         std::tuple{&errors, &finished.errors, fds[2].revents}}) {
            if (*fd < 0 || !revents) continue;
            char chunk[1 << 16];
            const ssize_t n = read(*fd, chunk, sizeof chunk);
            if (n > 0 && text->size() < kLargestRendering)
                text->append(chunk, static_cast<std::size_t>(n));
            else if (n <= 0 && errno != EINTR)
                CloseEnd(*fd);
        }
    }
    for (int* fd : {&to, &from, &errors}) CloseEnd(*fd);
    sigaction(SIGPIPE, &before, nullptr);
    while (waitpid(pid, &finished.status, 0) < 0 && errno == EINTR) {
    }
    return 0;
}

// The environment man renders in: the user's, with the page's width set and
// the formatting kept as overstrikes, which the import reads as bold and
// underline; never paged.
std::vector<std::string> RenderingEnvironment(int width) {
    static constexpr std::string_view kSet[] = {
        "MANWIDTH=", "MAN_KEEP_FORMATTING=", "GROFF_NO_SGR=", "MANPAGER=", "PAGER="};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        if (std::none_of(std::begin(kSet), std::end(kSet),
                         [&](std::string_view name) { return entry.starts_with(name); }))
            env.emplace_back(entry);
    }
    env.push_back("MANWIDTH=" + std::to_string(width));
    env.push_back("MAN_KEEP_FORMATTING=1");
    env.push_back("GROFF_NO_SGR=1");
    env.push_back("MANPAGER=cat");
    env.push_back("PAGER=cat");
    return env;
}

// A page's ".so man1/other.1" is relative to the top of its manual
// hierarchy, the folder above its section's.
std::string HierarchyOf(const std::string& file) {
    const std::filesystem::path folder = std::filesystem::path(file).parent_path();
    if (folder.filename().string().starts_with("man")) return folder.parent_path().string();
    return folder.string();
}

std::string FirstLine(const std::string& text) {
    const std::size_t end = text.find('\n');
    return text.substr(0, end);
}

const char kHowToGive[] =
    "give its roff source (such as /usr/share/man/man1/NAME.1.gz), its name, "
    "or the page as man renders it (MAN_KEEP_FORMATTING=1 MANWIDTH=76 man NAME)";

}  // namespace

bool FindManPage(std::string& file, std::string& error) {
    std::error_code ignored;
    // A name that begins with a dash would be an option to man.
    if (file.starts_with('-') || file.find('/') != std::string::npos ||
        std::filesystem::exists(file, ignored))
        return true;
    Finished found;
    const int failed =
        RunFilter({"man", "-w", file}, RenderingEnvironment(kDefaultWidth), "", {}, found);
    const std::string path = FirstLine(found.output);
    if (failed == 0 && WIFEXITED(found.status) && WEXITSTATUS(found.status) == 0 && !path.empty()) {
        file = path;
        return true;
    }
    error = failed != 0 ? file +
                              ": no such file, and man, which would look for a page by this "
                              "name, cannot be run: " +
                              std::strerror(failed)
                        : file + ": no such file, nor a man page by this name";
    return false;
}

bool RenderManSource(const std::string& file, int width, std::vector<std::uint8_t>& bytes,
                     bool& rendered, std::string& error) {
    const std::string name = file == "-" ? "the standard input" : file;
    rendered = false;
    switch (KindOf(bytes)) {
        case PageKind::kRendered:
            return true;
        case PageKind::kNeither:
            error = name + " is neither a man page's roff source nor a page as man renders it: " +
                    kHowToGive;
            return false;
        case PageKind::kRoff:
            break;
    }
    Finished man;
    const std::string_view input(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const int failed = RunFilter({"man", "-E", "UTF-8", "-l", "-"},
                                 RenderingEnvironment(width > 0 ? width : kDefaultWidth),
                                 file == "-" ? "" : HierarchyOf(file), input, man);
    if (failed != 0) {
        error = name +
                " is a man page's roff source, which needs man (the man-db package) and "
                "groff to render it, and man cannot be run: " +
                std::strerror(failed) +
                "; install them, or give the page as man renders it "
                "(MAN_KEEP_FORMATTING=1 MANWIDTH=76 man -l FILE)";
        return false;
    }
    if (!WIFEXITED(man.status) || WEXITSTATUS(man.status) != 0 || man.output.empty()) {
        const std::string said = FirstLine(man.errors);
        error =
            "man could not render " + name + (said.empty() ? "" : ": " + said) + "; " + kHowToGive;
        return false;
    }
    bytes.assign(man.output.begin(), man.output.end());
    rendered = true;
    return true;
}

}  // namespace tome::writer
