// The floor under the reader: a program that does only what the reader must
// do to show its screens and nothing else. It puts the terminal in raw mode,
// writes the bytes named by TOME_FLOOR_SCREEN (the reader's own first screen,
// as the viewer bench recorded it) in one write and waits for keys. Where
// TOME_FLOOR_REPLIES names a file of the reader's replies to a run of keys
// (each a 4-byte length, lowest byte first, and its bytes), each key read
// gets the next reply in one write: what any program that shows those
// screens must at least spend on a key. q ends it and puts the modes back.
// Linked statically, as the reader is.
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/posix/write_all.h"

namespace {

std::vector<std::string> ReadReplies(const char* path) {
    std::vector<std::string> replies;
    if (path == nullptr) return replies;
    std::ifstream in(path, std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::size_t at = 0; at + 4 <= all.size();) {
        std::uint32_t size = 0;
        for (int k = 3; k >= 0; --k) size = size << 8 | static_cast<unsigned char>(all[at + k]);
        at += 4;
        replies.push_back(all.substr(at, size));
        at += size;
    }
    return replies;
}

}  // namespace

int main() {
    const char* screen = std::getenv("TOME_FLOOR_SCREEN");
    if (screen == nullptr) return 2;
    termios original, raw;
    if (tcgetattr(STDIN_FILENO, &original) != 0) return 2;
    raw = original;
    cfmakeraw(&raw);
    tcsetattr(STDIN_FILENO, TCSADRAIN, &raw);
    tome::platform::WriteAll(STDOUT_FILENO, screen);
    // Read once the first screen is out, so the start-up does not pay for it.
    const std::vector<std::string> replies = ReadReplies(std::getenv("TOME_FLOOR_REPLIES"));
    std::size_t next = 0;
    char keys[64];
    ssize_t n;
    // A read may hold two keys (each starts with ESC) where the bench took
    // a screen that looked alike for the next one's; each gets its reply.
    while ((n = read(STDIN_FILENO, keys, sizeof keys)) > 0 && !(n == 1 && keys[0] == 'q')) {
        std::string reply;
        for (ssize_t k = 0; k < n; ++k)
            if (keys[k] == '\x1b' && next < replies.size()) reply += replies[next++];
        tome::platform::WriteAll(STDOUT_FILENO, reply);
    }
    tcsetattr(STDIN_FILENO, TCSADRAIN, &original);
    return 0;
}
