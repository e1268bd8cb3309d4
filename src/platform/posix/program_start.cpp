#include "platform/posix/program_start.h"

#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/posix/drives.h"

extern char** environ;

namespace tome::platform {

namespace {

// Signals the reader catches or ignores, back to their defaults in the child.
constexpr int kChildDefaults[] = {SIGTERM, SIGHUP,  SIGINT,  SIGQUIT, SIGWINCH,
                                  SIGCONT, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE,
                                  SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGABRT};

// Gives the terminal's foreground to a process group. The reader may be in
// the background by then, so SIGTTOU is held off meanwhile.
void SetForeground(int fd, pid_t group) {
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGTTOU);
    sigprocmask(SIG_BLOCK, &block, &old);
    tcsetpgrp(fd, group);
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace

int PosixProgramStart::Start(const std::string& path, const std::string& tail) {
    const std::string program = ResolveHostName(path);
    std::vector<std::string> args = SplitCommandTail(tail);
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    for (int sig : kChildDefaults) sigaddset(&defaults, sig);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(
        &attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

    // The child takes the foreground itself before its program starts: a
    // program that reads the terminal at once would otherwise be stopped as
    // a background reader when it comes before the reader's own hand-over.
    const int tty_fd = loan_.TerminalFd();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (tcgetpgrp(tty_fd) == getpgrp()) posix_spawn_file_actions_addtcsetpgrp_np(&actions, tty_fd);

    loan_.Lend();
    pid_t child = -1;
    const int error = posix_spawn(&child, program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // A child that took the foreground and then failed to start leaves it
    // with no one: it comes back to the reader.
    if (error != 0) SetForeground(tty_fd, getpgrp());
    const int ending = error == 0 ? WaitForChild(child) : 0;
    loan_.TakeBackKeys();
    // Ended from outside while the child ran: the child has gone, and so
    // does the reader, through the exit chain.
    if (ending != 0) loan_.EndBySignal(ending);
    return error == 0 ? 0 : DosCodeForErrno(error);
}

// The child holds the foreground until it ends. When Ctrl+Z stops it, the
// reader stops too, so the shell gets the terminal; after "fg" the child
// gets it again and goes on. A signal that would end the reader meanwhile
// goes on to the child's group, and the reader ends by it once the child
// has (the signal is returned); a second one ends the reader at once.
int PosixProgramStart::WaitForChild(int child) {
    const int fd = loan_.TerminalFd();
    SetForeground(fd, child);
    int ending = 0;
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(child, &status, WUNTRACED | WNOHANG);
        if (done < 0 && errno == EINTR) continue;
        if (done < 0) break;
        if (done == 0) {
            for (int sig : loan_.AwaitSignals()) {
                if (ending != 0) {
                    // The child is not going: the reader takes the terminal
                    // back to put its modes back, and goes.
                    SetForeground(fd, getpgrp());
                    loan_.EndBySignal(sig);
                }
                ending = sig;
                kill(-child, sig);
            }
            continue;
        }
        if (!WIFSTOPPED(status)) break;
        SetForeground(fd, getpgrp());
        raise(SIGSTOP);
        SetForeground(fd, child);
        kill(-child, SIGCONT);
    }
    SetForeground(fd, getpgrp());
    return ending;
}

}  // namespace tome::platform
