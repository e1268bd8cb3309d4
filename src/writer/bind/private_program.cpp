/*
 * Runs a program held in memory once. It writes the program to a mkstemp file under TMPDIR (or
 * /tmp), makes the file executable by the owner, forks and execs it, waits for it, and unlinks it.
 * RunPrivateCopy installs handlers for SIGINT, SIGQUIT, SIGTERM and SIGHUP before the file exists.
 * The handler, RemoveAndEnd, reads the shared g_path and g_child to stop the child and remove the
 * file, then lets the signal end the process. The earlier actions are restored afterwards, on
 * every path once the handlers are installed.
 */
#include "writer/bind/private_program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/posix/write_all.h"

namespace tome::writer {

namespace {

// The status the child exits with when execl fails; RunPrivateCopy turns it into "cannot run the
// preview".
constexpr int kExecFailed = 127;

// The file to remove should a signal end the writer; a signal handler may
// only read a fixed buffer.
char g_path[4096];
volatile pid_t g_child = 0;  // the preview, which ends with the writer

// Uses only kill, unlink and the signal calls. It resets the signal to its default action and
// raises it again, so the writer ends with that signal's own status.
void RemoveAndEnd(int signal) {
    if (g_child > 0) ::kill(g_child, SIGTERM);
    ::unlink(g_path);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

struct SavedSignals {
    struct sigaction interrupt, quit, terminate, hangup;
};

// The action is zero-initialised, so it has no SA_RESTART flag; that is why RunAndWait must retry
// waitpid after EINTR. Passing a null `saved` discards the earlier action.
void Handle(int signal, void (*handler)(int), struct sigaction* saved) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, saved);
}

void Restore(const SavedSignals& saved) {
    ::sigaction(SIGINT, &saved.interrupt, nullptr);
    ::sigaction(SIGQUIT, &saved.quit, nullptr);
    ::sigaction(SIGTERM, &saved.terminate, nullptr);
    ::sigaction(SIGHUP, &saved.hangup, nullptr);
}

// Runs the file and waits; the writer ignores Ctrl+C meanwhile, which goes to
// the program in the terminal.
int RunAndWait(std::string& error) {
    const pid_t child = ::fork();
    if (child < 0) {
        error = std::string("cannot start the preview: ") + std::strerror(errno);
        return -1;
    }
    // The child resets the four signals to their defaults, because ignored dispositions survive
    // exec and the preview must answer Ctrl+C itself. It uses _exit so that the parent's exit
    // handlers and stdio buffers are not run in the child.
    if (child == 0) {
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGQUIT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        std::signal(SIGHUP, SIG_DFL);
        ::execl(g_path, g_path, static_cast<char*>(nullptr));
        ::_exit(kExecFailed);
    }
    // Published so that a SIGTERM or SIGHUP during the wait also ends the preview.
    g_child = child;
    int status = 0;
    // Retries only on EINTR; any other waitpid failure leaves status at 0.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    g_child = 0;
    return status;
}

}  // namespace

bool RunPrivateCopy(const std::vector<std::uint8_t>& program, std::string& error) {
    const char* tmp = std::getenv("TMPDIR");
    std::string path =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/tome-view-XXXXXX";
    // The name must fit in g_path together with its terminating NUL, hence >=.
    if (path.size() >= sizeof g_path) {
        error = "the temporary folder's name is too long";
        return false;
    }
    SavedSignals saved;
    // The handlers stand before the file exists, so that no signal leaves it.
    std::strcpy(g_path, path.c_str());
    Handle(SIGINT, RemoveAndEnd, &saved.interrupt);
    Handle(SIGQUIT, RemoveAndEnd, &saved.quit);
    Handle(SIGTERM, RemoveAndEnd, &saved.terminate);
    Handle(SIGHUP, RemoveAndEnd, &saved.hangup);
    const int fd = ::mkstemp(g_path);
    if (fd < 0) {
        Restore(saved);
        error = std::string("cannot make a temporary file: ") + std::strerror(errno);
        return false;
    }
    // mkstemp creates the file as 0600; fchmod to S_IRWXU (0700) adds execute for the owner only.
    const bool written = platform::WriteAll(fd, program) && ::fchmod(fd, S_IRWXU) == 0;
    // The close result is kept apart because close can report a write error that showed up late.
    const int closed = ::close(fd);
    int status = -1;
    if (!written || closed != 0) {
        error = std::string("cannot write the temporary file: ") + std::strerror(errno);
    } else {
        Handle(SIGINT, SIG_IGN, nullptr);
        Handle(SIGQUIT, SIG_IGN, nullptr);
        status = RunAndWait(error);
    }
    ::unlink(g_path);
    Restore(saved);
    if (status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == kExecFailed) {
        error = "cannot run the preview";
        return false;
    }
    // Any other finished status counts as success, including the preview's own non-zero exit or
    // its death by a signal.
    return status >= 0;
}

}  // namespace tome::writer
