/*
 * Tests the console keyboard's key reading and line editing on the headless platform, wired by the
 * Console fixture. Keys are queued on host.keys before each call. The on_idle hooks run while
 * GetKey waits, which lets a test resize the screen, look at the field in the middle of an edit,
 * or feed Enter. Table-driven tests build a fresh Console for each case, so that InsertMode, the
 * cursor and the screen do not carry over between cases. Checks cover the key byte, KeyIsExtended,
 * LastChar, the cells beside the field, the cursor's place and shape, and the attributes, and
 * confirm that every queued key was read.
 */
#include "console/keyboard.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console_fixture.h"

namespace tome::console {
namespace {

using platform::Adapter;
using testing::Console;
using testing::Ext;

// Only the MDA adapter gives a mono editor screen. InsertMode starts true on each adapter.
TEST(KeyboardInit, SetsTheEditorScreenKind) {
    struct Case {
        Adapter adapter;
        bool mono;
    } cases[] = {
        {Adapter::kVga, false},
        {Adapter::kEga, false},
        {Adapter::kCga, false},
        {Adapter::kMda, true},
    };
    for (const auto& c : cases) {
        Console con(c.adapter);
        EXPECT_EQ(con.keyboard.EditorMono, c.mono);
        EXPECT_TRUE(con.keyboard.InsertMode);
    }
}

// An ordinary 'H' and the extended Up both return 72, so only KeyIsExtended tells them apart. The
// same holds for F10, which returns its scan code.
TEST(GetKey, TellsOrdinaryFromExtendedKeys) {
    struct Case {
        std::string keys;
        std::uint8_t key;
        bool extended;
    } cases[] = {
        {"H", 72, false},      {Ext(scan::kUp), 72, true},  {"\x1b", 27, false},
        {"\xe9", 0xE9, false}, {Ext(scan::kF10), 68, true},
    };
    for (const auto& c : cases) {
        Console con;
        con.host.keys.PushKeys(c.keys);
        EXPECT_EQ(con.keyboard.GetKey(), c.key);
        EXPECT_EQ(con.keyboard.KeyIsExtended, c.extended);
        EXPECT_EQ(con.host.keys.KeysLeft(), 0u);
        EXPECT_EQ(con.host.display.Presents(),
                  1);  // the idle call comes first, also with a key waiting
    }
}

// A typed character comes with its key byte: a character code page 437
// lacks as 254, a special key with none. A typed NUL announces no extended
// key.
TEST(GetKey, GivesTheCharacterTyped) {
    // Each case gives the typed text, the key byte GetKey returns and the character left in
    // LastChar.
    struct Case {
        std::string typed;
        std::uint8_t key;
        char32_t ch;
    } cases[] = {
        {"a", 'a', U'a'}, {"é", 0x82, U'é'}, {"Ж", 254, U'Ж'},
        {"■", 254, U'■'}, {"\r", 13, 0},     {std::string(1, '\0'), 254, 0},
    };
    for (const auto& c : cases) {
        Console con;
        con.host.keys.TypeText(c.typed);
        EXPECT_EQ(con.keyboard.GetKey(), c.key) << c.typed;
        EXPECT_FALSE(con.keyboard.KeyIsExtended) << c.typed;
        EXPECT_EQ(con.keyboard.LastChar, c.ch) << c.typed;
    }
    // A typed Ж sets LastChar. The extended Up read after it must reset LastChar to 0, so that no
    // stale character is left behind a special key.
    Console con;
    con.host.keys.TypeText("Ж");
    con.host.keys.PushExtended(scan::kUp);
    con.keyboard.GetKey();
    EXPECT_EQ(con.keyboard.GetKey(), scan::kUp);
    EXPECT_EQ(con.keyboard.LastChar, 0u);
}

// A resize met while waiting is no key: the layers are painted again at the
// new size, oldest first from the newest that covers the whole screen, and
// the wait goes on to the key typed. A layer that no longer fits closes its
// loop with Esc.
TEST(GetKey, RepaintsTheLayersAfterAResizeAndReadsOn) {
    using Cover = Keyboard::Layer::Cover;
    // Each case gives each layer's cover and whether its paint reports that it still fits after
    // the resize.
    struct Case {
        const char* name;
        std::vector<Cover> covers;
        std::vector<bool> fits;
        std::string painted;  // the layers' numbers, in the order painted
        std::uint8_t key;
    } cases[] = {
        {"all, oldest first", {Cover::kPart, Cover::kPart}, {true, true}, "01", 'k'},
        {"from the whole cover up",
         {Cover::kPart, Cover::kWhole, Cover::kPart},
         {true, true, true},
         "12",
         'k'},
        {"a layer that no longer fits", {Cover::kPart, Cover::kPart}, {true, false}, "01", kKeyEsc},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Console con;
        // Runs once: it resizes to 30 rows, queues 'k' and then clears itself, so that later waits
        // in this case idle plainly.
        con.host.on_idle = [](platform::HeadlessPlatform& host) {
            host.display.Resize(30);
            host.keys.PushKeys("k");
            host.on_idle = nullptr;
        };
        std::string painted;
        int rows = 30;
        std::vector<std::unique_ptr<Keyboard::Layer>> layers;
        // Each layer is built on con.keyboard. Its paint checks that the display already has the
        // new row count, records the layer's index and returns that layer's fits flag. In the
        // third case, the false flag makes GetKey return Esc.
        for (std::size_t i = 0; i < c.covers.size(); ++i)
            layers.push_back(std::make_unique<Keyboard::Layer>(
                con.keyboard,
                [&, i] {
                    EXPECT_EQ(con.host.display.Rows(), rows);
                    painted += static_cast<char>('0' + i);
                    return c.fits[i];
                },
                c.covers[i]));
        EXPECT_EQ(con.keyboard.GetKey(), c.key);
        EXPECT_FALSE(con.keyboard.KeyIsExtended);
        EXPECT_EQ(painted, c.painted);
        // The resize has been taken up by GetKey, so it is not met again at the next wait.
        EXPECT_FALSE(con.host.display.ResizePending());
        // A layer gone is not painted at the next resize.
        layers.pop_back();
        painted.clear();
        rows = 25;
        con.host.display.Resize(rows);
        // In the Esc case the 'k' queued by the idle hook was never read, so it is still waiting;
        // in the other cases another key is queued.
        if (con.host.keys.KeysLeft() == 0) con.host.keys.PushKeys("k");
        EXPECT_EQ(con.keyboard.GetKey(), 'k');
        // The newest layer was popped, so the expected order loses its last digit, e.g. "12"
        // becomes "1".
        EXPECT_EQ(painted, std::string(c.painted).substr(0, c.painted.size() - 1));
    }
}

// The editor on a blank field of five cells at column 10 of row 5; the rest
// of the row is dotted so that cells the editor must not touch show.
struct EditCase {
    // One editing scenario: the keys fed, the text and exit key expected, the field's cells, the
    // cursor column and the insert mode afterwards.
    const char* name;
    bool insert;
    std::string default_text;
    std::string keys;
    std::string result;
    std::uint8_t exit_key = kKeyEnter;
    bool exit_extended = false;
    std::string field;  // the five cells afterwards
    int cursor_col;     // screen column afterwards
    bool insert_after;
};

// The field spans columns 10 to 14, so the cursor after n characters sits at column 10 + n, e.g.
// 14 after "abcx".
constexpr int kFieldCol = 10, kFieldRow = 5, kFieldLength = 5;

// When the first key is a typed character, it throws the default away: "abc" then "x" gives "x". A
// movement or editing key first keeps the default: End then "x" gives "abcx".
std::vector<EditCase> EditCases() {
    const std::string up = Ext(scan::kUp), down = Ext(scan::kDown), left = Ext(scan::kLeft),
                      right = Ext(scan::kRight), home = Ext(scan::kHome), end = Ext(scan::kEnd),
                      del = Ext(scan::kDel), ins = Ext(scan::kIns);
    // Nine Rights are more than the field's five cells, so they test that the cursor stops on the
    // last cell, column 14.
    std::string nine_rights;
    for (int i = 0; i < 9; ++i) nine_rights += right;
    return {
        {"typed first key replaces the default", true, "abc", "x\r", "x", 13, false, "x    ", 11,
         true},
        {"End first keeps the default", true, "abc", end + "x\r", "abcx", 13, false, "abcx ", 14,
         true},
        {"Home first keeps the default", true, "abc", home + "x\r", "xabc", 13, false, "xabc ", 11,
         true},
        {"Left first keeps the default", true, "abc", left + "x\r", "abxc", 13, false, "abxc ", 13,
         true},
        {"Backspace first keeps and edits", true, "abc", "\b\r", "ab", 13, false, "ab   ", 12,
         true},
        {"Del first at the end deletes nothing", true, "abc", del + "\r", "abc", 13, false, "abc  ",
         13, true},
        {"Tab and control keys do nothing", true, "abc", "\t\x01\r", "abc", 13, false, "abc  ", 13,
         true},
        {"a full field in insert mode takes no more", true, "", "abcdefg\r", "abcde", 13, false,
         "abcde", 14, true},
        {"a full field in overwrite mode rewrites its last cell", false, "", "abcdefg\r", "abcdg",
         13, false, "abcdg", 14, false},
        {"overwrite behind a full default takes nothing", true, "abcde", ins + "x\r", "abcde", 13,
         false, "abcde", 15, false},
        {"Esc brings the default back", true, "abc", "xy\x1b", "abc", 27, false, "abc  ", 15, true},
        {"Esc after editing blanks the rest", true, "abc", end + "de\x1b", "abc", 27, false,
         "abc  ", 15, true},
        {"Up ends and keeps the edit", true, "abc", end + "d" + up, "abcd", scan::kUp, true,
         "abcd ", 14, true},
        {"Down ends and keeps the edit", true, "abc", "x" + down, "x", scan::kDown, true, "x    ",
         11, true},
        {"ordinary H and P are typed", true, "", "HP\r", "HP", 13, false, "HP   ", 12, true},
        {"extended keys with codes of characters type nothing", true, "abc",
         Ext(scan::kAltC) + Ext(scan::kF1) + "\r", "abc", 13, false, "abc  ", 13, true},
        {"tilde and DEL cannot be typed", true, "", "a~\x7fz\r", "az", 13, false, "az   ", 12,
         true},
        {"code page 437 characters are typed (e acute, one half, light shade)", true, "",
         "\x82\xab\xb0\r", "\x82\xab\xb0", 13, false, "\x82\xab\xb0  ", 13, true},
        {"Right stops one past the last character", true, "ab",
         home + right + right + right + right + "x\r", "abx", 13, false, "abx  ", 13, true},
        {"Right never leaves the field", false, "abcde", home + nine_rights + "X\r", "abcdX", 13,
         false, "abcdX", 14, false},
        {"End on a full field rests on the last character", true, "abcde", end + "\b\r", "abce", 13,
         false, "abce ", 13, true},
        {"Backspace and Left at the first position do nothing", true, "abc",
         home + "\b" + left + "x\r", "xabc", 13, false, "xabc ", 11, true},
        {"Ins switches to overwrite and it stays", true, "abc", home + ins + "x\r", "xbc", 13,
         false, "xbc  ", 11, false},
        {"Ins switches back to insert", false, "abc", home + ins + "x\r", "xabc", 13, false,
         "xabc ", 11, true},
        {"Backspace in the middle closes the gap", true, "abcd", left + left + "\b\r", "acd", 13,
         false, "acd  ", 11, true},
        {"Del in the middle closes the gap", true, "abcd", home + del + "\r", "bcd", 13, false,
         "bcd  ", 10, true},
        {"overwrite in the middle", false, "abcd", home + right + "XY\r", "aXYd", 13, false,
         "aXYd ", 13, false},
        {"a default wider than the field is cut to it", true, "abcdefgh", "\r", "abcde", 13, false,
         "abcde", 15, true},
    };
}

TEST(EditLine, FollowsTheEditingRules) {
    for (const EditCase& c : EditCases()) {
        Console con;
        // The row is dotted, then only the field is blanked, so the dots at columns 9 and 15 show
        // any write outside the field.
        con.video.FillBlock(1, kFieldRow, 80, kFieldRow, 7, 0, '.');
        con.video.ClearBlock(kFieldCol, kFieldRow, kFieldCol + kFieldLength - 1, kFieldRow, 7, 0);
        con.keyboard.InsertMode = c.insert;
        con.host.keys.PushKeys(c.keys);
        std::uint8_t exit_key = 0;
        const std::string result =
            con.keyboard.EditLine(kFieldCol, kFieldRow, kFieldLength, c.default_text, exit_key);
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(exit_key, c.exit_key) << c.name;
        EXPECT_EQ(con.keyboard.KeyIsExtended, c.exit_extended) << c.name;
        // Seven cells from column 9: the field with one dot on each side.
        EXPECT_EQ(con.Text(kFieldCol - 1, kFieldRow, kFieldLength + 2), "." + c.field + ".")
            << c.name;
        EXPECT_EQ(con.host.display.CursorColumn(), c.cursor_col) << c.name;
        EXPECT_EQ(con.host.display.CursorRowOnScreen(), kFieldRow) << c.name;
        EXPECT_EQ(con.keyboard.InsertMode, c.insert_after) << c.name;
        // Every case must read all its keys, so an extended key's scan byte is never left behind
        // as a typed character.
        EXPECT_EQ(con.host.keys.KeysLeft(), 0u) << c.name;
    }
}

// A field of five cells that takes a text of up to twelve characters: the
// text scrolls so that the cursor stays in the field.
TEST(EditField, ALongerTextScrollsInTheField) {
    const std::string home = Ext(scan::kHome), end = Ext(scan::kEnd), left = Ext(scan::kLeft),
                      right = Ext(scan::kRight);
    // Each case gives the keys fed, the final text, and the five visible cells and cursor column
    // captured just before Enter.
    struct Case {
        const char* name;
        std::string default_text, keys, result;
        std::string field;  // the five cells before Enter
        int cursor_col;
    } cases[] = {
        {"typing past the field scrolls", "", "abcdefg", "abcdefg", "defg ", 14},
        {"the text stops at its limit", "", "abcdefghijklmnop", "abcdefghijkl", "hijkl", 14},
        {"a long default shows its end", "abcdefgh", "", "abcdefgh", "efgh ", 14},
        {"Home shows the start again", "abcdefgh", home, "abcdefgh", "abcde", 10},
        {"Right past the field scrolls", "abcdefgh", home + right + right + right + right + right,
         "abcdefgh", "bcdef", 14},
        {"Left before the view scrolls back", "abcdefgh", left + left + left + left + left,
         "abcdefgh", "defgh", 10},
        {"typing in the middle of a long text", "abcdefgh", home + right + "X", "aXbcdefgh",
         "aXbcd", 12},
        {"Backspace at the end pulls the text back into view", "abcdefgh", "\b\b", "abcdef",
         "cdef ", 14},
        {"End on a full text rests on its last character", std::string(12, 'x'), home + end,
         std::string(12, 'x'), "xxxxx", 14},
    };
    for (const auto& c : cases) {
        Console con;
        con.video.FillBlock(1, 25, 80, 25, 7, 0, '.');
        con.host.keys.PushKeys(c.keys);
        std::string field;
        int cursor = 0;
        // Waits until every queued key has been read, then records the field and the cursor and
        // feeds Enter. The prompt "Name:    " fills columns 1 to 9, so the field is columns 10 to
        // 14.
        con.host.on_idle = [&](platform::HeadlessPlatform& host) {
            if (host.keys.KeysLeft() != 0) return;
            field = con.Text(10, 25, 5);
            cursor = host.display.CursorColumn();
            host.keys.PushKeys("\r");
            host.on_idle = nullptr;
        };
        std::string text = c.default_text;
        std::uint8_t exit_key = 0;
        // The last argument allows twelve characters. In the first case, seven typed characters
        // scroll the view to "defg " with the cursor at column 14, after the g.
        con.keyboard.EditField(1, 25, 5, "Name:    ", text, exit_key, 12);
        EXPECT_EQ(text, c.result) << c.name;
        EXPECT_EQ(field, c.field) << c.name;
        EXPECT_EQ(cursor, c.cursor_col) << c.name;
        // Afterwards the line shows the start of the text, within the field.
        EXPECT_EQ(con.Text(1, 25, 15), "Name:    " + (c.result + "     ").substr(0, 5) + ".")
            << c.name;
    }
}

// A character the keyboard cannot give in code page 437 rings the bell
// instead of vanishing without a word.
TEST(EditLine, AnUntypableCharacterRingsTheBell) {
    // The expected text keeps ■ as 0xFE but drops € with one bell. The earlier GetKey test shows
    // that both come in as key byte 254.
    Console con;
    con.host.keys.TypeText("a€■b\r");
    std::uint8_t exit_key = 0;
    EXPECT_EQ(con.keyboard.EditLine(3, 2, 10, "", exit_key),
              "a\xFE"
              "b");
    EXPECT_EQ(con.host.display.Bells(), 1);
}

TEST(EditLine, WritesInTheConsoleColourWithTheEditingCursor) {
    Console con;
    con.host.display.SetTextAttr(0x4E);
    con.host.keys.PushKeys("ab\r");
    std::uint8_t exit_key = 0;
    con.keyboard.EditLine(3, 2, 10, "", exit_key);
    EXPECT_EQ(con.host.display.AttrAt(3, 2), 0x4E);
    EXPECT_EQ(con.host.display.AttrAt(4, 2), 0x4E);
    EXPECT_EQ(con.host.display.CursorStart(), 6);
    EXPECT_EQ(con.host.display.CursorEnd(), 7);
}

// The field while the user types, and the line after the edit.
TEST(EditField, PaintsPromptAndFieldThenLeavesTheLineInTheCallersColour) {
    struct Case {
        Adapter adapter;
        std::uint8_t field_attr, cursor_start, cursor_end;
    } cases[] = {{Adapter::kVga, 0x1F, 6, 7}, {Adapter::kMda, 0x70, 12, 13}};
    for (const auto& c : cases) {
        Console con(c.adapter);
        con.video.FillBlock(1, 25, 80, 25, 7, 0, '.');
        con.host.display.SetTextAttr(0xCE);  // blinking yellow on red
        con.host.keys.PushKeys("new");
        bool checked = false;
        // Checked while the edit waits: the prompt in columns 1 to 6 uses 0x4F, and the ten field
        // cells in columns 7 to 16 use the adapter's attribute. Typing "new" first replaced "old",
        // which leaves the cursor at column 10, that is 7 + 3.
        con.host.on_idle = [&](platform::HeadlessPlatform& host) {
            EXPECT_EQ(con.Text(1, 25, 17), " Find:new       .");
            EXPECT_EQ(host.display.AttrAt(1, 25), 0x4F);  // bright white, blink bit cleared
            EXPECT_EQ(host.display.AttrAt(6, 25), 0x4F);
            for (int col = 7; col <= 16; ++col)
                EXPECT_EQ(host.display.AttrAt(col, 25), c.field_attr);
            EXPECT_EQ(host.display.CursorColumn(), 10);
            EXPECT_EQ(host.display.CursorStart(), c.cursor_start);
            EXPECT_EQ(host.display.CursorEnd(), c.cursor_end);
            checked = true;
            host.keys.PushKeys("\r");
        };
        std::string text = "old";
        std::uint8_t exit_key = 0;
        con.keyboard.EditField(1, 25, 10, " Find:", text, exit_key);
        EXPECT_TRUE(checked);
        EXPECT_EQ(text, "new");
        EXPECT_EQ(exit_key, kKeyEnter);
        // After the edit the text stays, but all sixteen cells return to the caller's 0xCE. Column
        // 17 keeps the 0x07 it was filled with, and the text attribute is restored.
        EXPECT_EQ(con.Text(1, 25, 17), " Find:new       .");
        for (int col = 1; col <= 16; ++col)
            EXPECT_EQ(con.host.display.AttrAt(col, 25), 0xCE) << col;
        EXPECT_EQ(con.host.display.AttrAt(17, 25), 0x07);
        EXPECT_EQ(con.host.display.TextAttr(), 0xCE);
    }
}

// Esc restores the starting text and repaints the eight-cell field with it, blanking the cells
// left over after "keep".
TEST(EditField, EscGivesBackTheTextItStartedWith) {
    Console con;
    con.host.keys.PushKeys("zzz\x1b");
    std::string text = "keep";
    std::uint8_t exit_key = 0;
    con.keyboard.EditField(1, 25, 8, "Name: ", text, exit_key);
    EXPECT_EQ(text, "keep");
    EXPECT_EQ(exit_key, kKeyEsc);
    EXPECT_EQ(con.Text(1, 25, 15), "Name: keep     ");
}

}  // namespace
}  // namespace tome::console
