/*
 * Splits a command tail into arguments by blanks, double quotes and backslash rules, and maps a
 * failed start's errno to a DOS error code.
 */
#include "platform/program_start.h"

#include <cerrno>

namespace tome::platform {

std::vector<std::string> SplitCommandTail(std::string_view tail) {
    std::vector<std::string> args;
    std::size_t i = 0;
    for (;;) {
        while (i < tail.size() && (tail[i] == ' ' || tail[i] == '\t')) ++i;
        // Trailing blanks yield no empty argument; an empty tail gives an empty list.
        if (i >= tail.size()) return args;
        std::string arg;
        bool quoted = false;
        for (; i < tail.size(); ++i) {
            const char ch = tail[i];
            if (!quoted && (ch == ' ' || ch == '\t')) break;
            if (ch == '\\') {
                // Backslashes are ordinary unless a quote follows them: then
                // each pair is one backslash, and an odd one quotes the quote.
                std::size_t run = 0;
                while (i + run < tail.size() && tail[i + run] == '\\') ++run;
                // Example: three backslashes then a quote give one backslash and a literal quote;
                // two then a quote give one backslash and toggle quoting.
                if (i + run < tail.size() && tail[i + run] == '"') {
                    arg.append(run / 2, '\\');
                    i += run;
                    if (run % 2 == 1) {
                        arg += '"';
                        continue;
                    }
                    quoted = !quoted;
                } else {
                    arg.append(run, '\\');
                    // i is left on the last backslash because the for loop's ++i steps past it.
                    i += run - 1;
                }
                continue;
            }
            if (ch == '"') {
                quoted = !quoted;
                continue;
            }
            arg += ch;
        }
        args.push_back(arg);
    }
}

int DosCodeForErrno(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return kDosFileNotFound;
        case ENOMEM:
        case E2BIG:
        case EAGAIN:
            return kDosNotEnoughMemory;
        case ENOEXEC:
            return kDosBadFormat;
        // Any errno not listed, such as EACCES, reads as access denied.
        default:
            return kDosAccessDenied;
    }
}

}  // namespace tome::platform
