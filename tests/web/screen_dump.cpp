// Runs a reader in the end-to-end harness's terminal (80 x 25) and prints
// its screens as JSON, for the web page's tests to hold the page against:
//
//   tome-screen-dump READER STEP...
//
// A step is "wait:TEXT" (read output until TEXT shows), "type:TEXT" (its
// characters typed, UTF-8 as a terminal sends them), "dump" (the screen
// as it stands once output has settled) or a key name as the harness knows
// it ("Enter", "Down", "Esc", "a", ...). The output is one JSON array of the
// dumped screens, each {"rows": [25 texts], "fore": [25 × 80 PC colours],
// "back": [...]}; a colour the harness cannot name is -1. A row's text is its
// cells' characters, none for the second cell of a wide one.
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "harness/terminal_session.h"

namespace {

void AppendJsonString(std::string& out, const std::string& utf8) {
    out += '"';
    for (char ch : utf8) {
        if (ch == '"' || ch == '\\') out += '\\';
        if (static_cast<unsigned char>(ch) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(ch));
            out += escape;
            continue;
        }
        out += ch;
    }
    out += '"';
}

std::string Dump(const tome::e2e::TerminalSession& session) {
    std::string rows = "[", fore = "[", back = "[";
    for (int row = 1; row <= session.Rows(); ++row) {
        std::string text;
        std::string f = "[", b = "[";
        for (int col = 1; col <= session.Cols(); ++col) {
            const tome::e2e::Cell cell = session.CellAt(col, row);
            text += cell.text;
            if (col > 1) f += ',', b += ',';
            f += std::to_string(cell.reverse ? cell.PcBack() : cell.PcFore());
            b += std::to_string(cell.reverse ? cell.PcFore() : cell.PcBack());
        }
        if (row > 1) rows += ',', fore += ',', back += ',';
        AppendJsonString(rows, text);
        fore += f + "]";
        back += b + "]";
    }
    return "{\"rows\":" + rows + "],\"fore\":" + fore + "],\"back\":" + back + "]}";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: tome-screen-dump READER STEP...\n";
        return 2;
    }
    tome::e2e::SessionOptions options;
    options.program = argv[1];
    tome::e2e::TerminalSession session(options);
    std::string out = "[";
    bool first = true;
    for (int i = 2; i < argc; ++i) {
        const std::string_view step = argv[i];
        if (step.substr(0, 5) == "wait:") {
            if (!session.WaitForText(step.substr(5), 20000)) {
                std::cerr << "tome-screen-dump: no \"" << step.substr(5) << "\" on the screen:\n"
                          << session.ScreenText();
                return 1;
            }
        } else if (step.substr(0, 5) == "type:") {
            session.Send(std::string(step.substr(5)));
        } else if (step == "dump") {
            session.Settle(200);
            if (!first) out += ',';
            first = false;
            out += Dump(session);
        } else {
            session.SendKey(step);
        }
    }
    std::cout << out << "]\n";
    session.SendKey("Q");
    session.WaitForExit();
    return 0;
}
