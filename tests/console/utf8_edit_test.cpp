// The line editor on UTF-8 text: characters of any script, edited by whole
// grapheme clusters, a wide one taking two cells of the field.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "console/keyboard.h"
#include "console_fixture.h"
#include "text/utf8.h"

namespace tome::console {
namespace {

using testing::Console;
using testing::Ext;

// Types UTF-8 text in which Ext() stands for an extended key.
void Type(platform::HeadlessKeys& keys, std::string_view input) {
    while (!input.empty()) {
        if (input[0] == '\0') {
            keys.PushExtended(static_cast<std::uint8_t>(input[1]));
            input.remove_prefix(2);
            continue;
        }
        const std::size_t length = text::DecodeUtf8CharLeniently(input).length;
        keys.TypeText(input.substr(0, length));
        input.remove_prefix(length);
    }
}

// What `count` cells from (col, row) show, a wide character's second cell
// adding nothing.
std::string Cells(const Console& con, int col, int row, int count) {
    std::string shown;
    for (int i = 0; i < count; ++i) shown += con.host.display.CellText(col + i, row);
    return shown;
}

// The editor on a blank field of five cells at column 10 of row 5, the rest
// of the row dotted.
struct Case {
    const char* name;
    bool insert;
    std::string default_text, keys, result;
    std::string field;  // the five cells afterwards
    int cursor_col;     // screen column afterwards
    int bells = 0;
};

TEST(EditLineUtf8, EditsWholeCharacters) {
    const std::string left = Ext(scan::kLeft), right = Ext(scan::kRight), home = Ext(scan::kHome),
                      del = Ext(scan::kDel);
    const Case cases[] = {
        {"Cyrillic is typed", true, "", "Жук\r", "Жук", "Жук  ", 13},
        {"wide characters take two cells", true, "", "日本\r", "日本", "日本 ", 14},
        {"one beyond 16 bits too", true, "", "a😀\r", "a😀", "a😀  ", 13},
        {"a wide character the field has no room for is not typed", true, "", "日本日x\r", "日本x",
         "日本x", 14},
        {"a typed mark joins the letter before it", true, "", "e\u0301z\r", "e\u0301z",
         "e\u0301z   ", 12},
        {"Backspace takes a letter with its mark", true, "", "e\u0301z\b\b\r", "", "     ", 10},
        {"a mark at the start has nothing to sit on", true, "", "\u0301x\r", "x", "x    ", 11},
        {"Left and Right step over whole characters", true, "Жук", left + left + "日\r", "Ж日ук",
         "Ж日ук", 13},
        {"Del takes a wide character whole", true, "a日b", home + right + del + "\r", "ab", "ab   ",
         11},
        {"overwriting a wide character with a narrow one", false, "日本", home + "x\r", "x本",
         "x本  ", 11},
        {"overwriting that would overflow the text types nothing", false, "abcde", home + "日\r",
         "abcde", "abcde", 10},
        {"a mark in overwrite mode joins the letter before it", false, "ab",
         home + right + "\u0301\r", "a\u0301b", "a\u0301b   ", 11},
        {"a default wider than the field is cut at a whole character", true, "日本語", "\r", "日本",
         "日本 ", 14},
        {"the small square is typed, a control character rings the bell", true, "", "■\u0085\r",
         "■", "■    ", 11, 1},
        {"code page 437 letters come as UTF-8", true, "", "é½\r", "é½", "é½   ", 12},
    };
    for (const Case& c : cases) {
        Console con;
        con.video.FillBlock(1, 5, 80, 5, 7, 0, '.');
        con.video.ClearBlock(10, 5, 14, 5, 7, 0);
        con.keyboard.InsertMode = c.insert;
        Type(con.host.keys, c.keys);
        std::uint8_t exit_key = 0;
        const std::string result =
            con.keyboard.EditLine(10, 5, 5, c.default_text, exit_key, TextCoding::kUtf8);
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(Cells(con, 9, 5, 7), "." + c.field + ".") << c.name;
        EXPECT_EQ(con.host.display.CursorColumn(), c.cursor_col) << c.name;
        EXPECT_EQ(con.host.display.Bells(), c.bells) << c.name;
        EXPECT_EQ(con.host.keys.KeysLeft(), 0u) << c.name;
    }
}

// A field of five cells that takes a text of twelve columns: the text
// scrolls by whole characters, and a wide one that would cross the field's
// edge is left out whole.
TEST(EditFieldUtf8, ScrollsByWholeCharacters) {
    const std::string home = Ext(scan::kHome), right = Ext(scan::kRight);
    const struct {
        const char* name;
        std::string default_text, keys, result;
        std::string field;  // the five cells before Enter
        int cursor_col;
        std::string line_field;  // the five cells afterwards
    } cases[] = {
        {"typing past the field scrolls", "", "日本語", "日本語", "本語 ", 14, "日本 "},
        {"a wide character at the edge is left out", "ab日本", home, "ab日本", "ab日 ", 10,
         "ab日 "},
        {"Right onto it scrolls it into view", "ab日本", home + right + right + right, "ab日本",
         "b日本", 13, "ab日 "},
        {"the text stops at twelve columns", "", "日日日日日日日", "日日日日日日", "日日 ", 12,
         "日日 "},
    };
    for (const auto& c : cases) {
        Console con;
        con.video.FillBlock(1, 25, 80, 25, 7, 0, '.');
        Type(con.host.keys, c.keys);
        std::string field;
        int cursor = 0;
        con.host.on_idle = [&](platform::HeadlessPlatform& host) {
            if (host.keys.KeysLeft() != 0) return;
            field = Cells(con, 10, 25, 5);
            cursor = host.display.CursorColumn();
            host.keys.PushKeys("\r");
            host.on_idle = nullptr;
        };
        std::string text = c.default_text;
        std::uint8_t exit_key = 0;
        con.keyboard.EditField(1, 25, 5, "Name:    ", text, exit_key, 12, TextCoding::kUtf8);
        EXPECT_EQ(text, c.result) << c.name;
        EXPECT_EQ(field, c.field) << c.name;
        EXPECT_EQ(cursor, c.cursor_col) << c.name;
        EXPECT_EQ(Cells(con, 1, 25, 15), "Name:    " + c.line_field + ".") << c.name;
    }
}

}  // namespace
}  // namespace tome::console
