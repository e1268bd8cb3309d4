// The floor under the reader's start-up: a program that does only what the
// reader must do to show its first screen and nothing else. It puts the
// terminal in raw mode, writes the bytes named by TOME_FLOOR_SCREEN (the
// reader's own first screen, as the viewer bench recorded it) in one write,
// waits for q and puts the modes back. Linked statically, as the reader is.
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/posix/write_all.h"

int main() {
    const char* screen = std::getenv("TOME_FLOOR_SCREEN");
    if (screen == nullptr) return 2;
    termios original, raw;
    if (tcgetattr(STDIN_FILENO, &original) != 0) return 2;
    raw = original;
    cfmakeraw(&raw);
    tcsetattr(STDIN_FILENO, TCSADRAIN, &raw);
    tome::platform::WriteAll(STDOUT_FILENO, screen);
    char key = 0;
    while (key != 'q' && read(STDIN_FILENO, &key, 1) == 1) {
    }
    tcsetattr(STDIN_FILENO, TCSADRAIN, &original);
    return 0;
}
