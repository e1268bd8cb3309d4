#include "console/keyboard.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "console/text.h"
#include "text/cp437.h"

namespace tome::console {

namespace {

constexpr std::uint8_t kFirstTypable = 32, kLastTypable = 125;  // space to '}'
// Letters beyond ASCII (é, ü, ½ ...) arrive as their code page 437 byte and
// are typed like the others; '~' and 127 still are not.
constexpr std::uint8_t kFirstHighTypable = 128;
constexpr std::uint8_t kMonoFieldAttr = 0x70, kColourFieldAttr = 0x1F;
constexpr std::uint8_t kMonoEditStart = 12, kMonoEditEnd = 13;
constexpr std::uint8_t kColourEditStart = 6, kColourEditEnd = 7;
constexpr std::uint8_t kBrightWhite = 0x0F, kBackgroundBits = 0x70;

}  // namespace

void Keyboard::KeyboardInit() {
    EditorMono = video_.BiosVideoMode() == platform::kModeMonoText;
}

Keyboard::Layer::Layer(Keyboard& keyboard, std::function<bool()> repaint, Cover cover)
    : keyboard_(keyboard), repaint_(std::move(repaint)), cover_(cover) {
    keyboard_.layers_.push_back(this);
}

Keyboard::Layer::~Layer() {
    std::erase(keyboard_.layers_, this);
}

// Sleeps in the keyboard's idle call until a key is there. A change of
// screen size met on the way is no key: the layers are painted again and
// the wait goes on.
std::uint8_t Keyboard::GetKey() {
    for (;;) {
        keys_.Idle();
        if (!RepaintAfterResize()) {
            KeyIsExtended = false;
            return kKeyEsc;
        }
        if (keys_.KeyPressed()) break;
    }
    return ReadWaitingKey();
}

std::uint8_t Keyboard::ReadWaitingKey() {
    const std::uint8_t key = keys_.ReadKey();
    KeyIsExtended = key == 0;
    LastChar = keys_.LastCharacter();
    return KeyIsExtended ? keys_.ReadKey() : key;
}

// False when a layer no longer fits the new size.
bool Keyboard::RepaintAfterResize() {
    platform::Display& display = video_.display();
    if (!display.ResizePending()) return true;
    display.AcknowledgeResize();
    std::size_t first = 0;
    for (std::size_t i = 0; i < layers_.size(); ++i)
        if (layers_[i]->cover_ == Layer::kWhole) first = i;
    bool fits = true;
    for (std::size_t i = first; i < layers_.size(); ++i)
        if (!layers_[i]->repaint_()) fits = false;
    return fits;
}

bool Keyboard::EscWaiting(const std::function<void()>& repaint) {
    platform::Display& display = video_.display();
    if (!keys_.KeyPressed() && !display.ResizePending()) return false;
    const Layer job(*this, [&] {
        if (repaint) repaint();
        return true;
    });
    keys_.Idle();
    // A change of size takes this turn; a key waiting is read at the next.
    if (display.ResizePending()) return !RepaintAfterResize();
    if (!keys_.KeyPressed()) return false;
    const std::uint8_t key = ReadWaitingKey();
    return !KeyIsExtended && key == kKeyEsc;
}

void Keyboard::ConsoleWriteAt(int col, int row, std::string_view text) {
    regions_.MoveTo(col, row);
    video_.display().WriteText(text);
}

namespace {

// The state of one run of the line editor: the text, the cursor index p
// (1-based) and the first character in view when the text is longer than
// the field, which then scrolls to keep the cursor in it.
struct EditState {
    Keyboard& kb;
    Regions& regions;
    int start_col, row, field, limit;
    std::string text;
    int p = 1;
    int first = 0;  // characters scrolled out on the left

    int Length() const { return static_cast<int>(text.size()); }

    // The field as it stands, and the cursor on its cell.
    // A default that fills the text leaves the cursor behind it; the view
    // then ends with the text.
    void Show() {
        const int at = std::min(p, limit) - 1;
        if (at < first) first = at;
        if (at >= first + field) first = at + 1 - field;
        // Text taken away on the right scrolls back into view.
        first = std::max(0, std::min(first, Length() + 1 - field));
        const std::string shown =
            text.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(field));
        kb.ConsoleWriteAt(start_col, row,
                          shown + FillText(' ', field - static_cast<int>(shown.size())));
        regions.MoveTo(start_col + p - 1 - first, row);
    }

    void DeleteAtCursor() {
        if (p <= Length()) text.erase(static_cast<std::size_t>(p - 1), 1);
    }

    // The last place of the text is written over again and again.
    void Overwrite(char ch) {
        if (p <= Length())
            text[static_cast<std::size_t>(p - 1)] = ch;
        else
            text.push_back(ch);
        if (p < limit) ++p;
    }

    // A full text takes no more.
    void Insert(char ch) {
        if (Length() >= limit) return;
        text.insert(static_cast<std::size_t>(p - 1), 1, ch);
        if (p < limit) ++p;
    }

    void ExtendedKey(std::uint8_t scan_code) {
        switch (scan_code) {
            case scan::kDel:
                DeleteAtCursor();
                break;
            case scan::kIns:
                kb.InsertMode = !kb.InsertMode;
                break;
            case scan::kLeft:
                if (p > 1) --p;
                break;
            case scan::kRight:
                if (p < limit && p < Length() + 1) ++p;
                break;
            case scan::kHome:
                p = 1;
                break;
            case scan::kEnd:
                // On a full text the cursor rests on the last character.
                p = Length() < limit ? Length() + 1 : Length();
                break;
            default:
                break;
        }
    }
};

bool IsTypable(std::uint8_t key, bool extended) {
    return !extended && ((key >= kFirstTypable && key <= kLastTypable) || key >= kFirstHighTypable);
}

// The replacement code as the key of a character that has none in code
// page 437 (rather than the small square itself).
bool IsUntypable(std::uint8_t key, bool extended, char32_t ch) {
    return !extended && key == text::kReplacementCode &&
           ch != text::Cp437ToUnicode(text::kReplacementCode);
}

bool EndsEdit(std::uint8_t key, bool extended) {
    if (extended) return key == scan::kUp || key == scan::kDown;
    return key == kKeyEnter || key == kKeyEsc;
}

}  // namespace

void Keyboard::ShowEditCursor() {
    regions_.SetCursorShape(EditorMono ? kMonoEditStart : kColourEditStart,
                            EditorMono ? kMonoEditEnd : kColourEditEnd);
}

// Edits a text in the field of field_length cells at (col, row), starting
// from the default. A typable first key replaces the default; any other
// first key keeps it for editing. Ends on Enter or Esc, or on Up or Down.
std::string Keyboard::EditLine(int col, int row, int field_length, std::string_view default_text,
                               std::uint8_t& exit_key) {
    return Edit(col, row, field_length, field_length, default_text, exit_key, nullptr);
}

// After a change of screen size the field (and the caller's frame around
// it, such as a prompt) is painted again, the cursor where it was. The field
// keeps its distance from the bottom of the screen, where the status row is.
std::string Keyboard::Edit(int col, int row, int field_length, int text_limit,
                           std::string_view default_text, std::uint8_t& exit_key,
                           const std::function<void(int)>& paint_frame) {
    platform::Display& display = video_.display();
    int screen_rows = display.Rows();
    const int limit = std::max(text_limit, field_length);
    const std::string starting(
        default_text.substr(0, static_cast<std::size_t>(std::max(limit, 0))));
    EditState e{*this, regions_, col, row, field_length, limit, starting};
    e.p = e.Length() + 1;
    e.Show();
    ShowEditCursor();

    const Layer field(*this, [&] {
        const std::uint8_t attr = display.TextAttr();
        row += display.Rows() - screen_rows;
        screen_rows = display.Rows();
        e.row = row;
        if (paint_frame) paint_frame(row);
        e.Show();
        display.SetTextAttr(attr);
        ShowEditCursor();
        return true;
    });

    bool first_key = true;
    std::uint8_t key;
    do {
        key = GetKey();
        if (IsUntypable(key, KeyIsExtended, LastChar)) {
            display.Bell();
            continue;
        }
        const bool typable = IsTypable(key, KeyIsExtended);
        if (first_key && typable) {
            e.text.clear();
            e.p = 1;
        }
        first_key = false;

        if (typable) {
            if (InsertMode)
                e.Insert(static_cast<char>(key));
            else
                e.Overwrite(static_cast<char>(key));
        } else if (KeyIsExtended) {
            e.ExtendedKey(key);
        } else if (key == kKeyBackspace) {
            if (e.p > 1) {
                --e.p;
                e.DeleteAtCursor();
            }
        } else if (key == kKeyEsc) {
            e.text = starting;
            e.p = e.Length() + 1;
        }
        e.Show();
    } while (!EndsEdit(key, KeyIsExtended));

    // Esc leaves the position behind the field.
    if (!KeyIsExtended && key == kKeyEsc) regions_.MoveTo(col + field_length, row);
    exit_key = key;
    return e.text;
}

// Prompt in bright white on the caller's background, the field in the field
// colour; afterwards the whole line stands in the caller's colour.
void Keyboard::EditField(int col, int row, int field_length, std::string_view prompt,
                         std::string& text, std::uint8_t& exit_key, int text_limit) {
    platform::Display& host = video_.display();
    const std::uint8_t saved_attr = host.TextAttr();
    auto paint_frame = [&](int frame_row) {
        row = frame_row;
        regions_.MoveTo(col, row);
        host.SetTextAttr(static_cast<std::uint8_t>((saved_attr & kBackgroundBits) | kBrightWhite));
        host.WriteText(prompt);
        host.SetTextAttr(EditorMono ? kMonoFieldAttr : kColourFieldAttr);
        host.WriteText(FillText(' ', field_length));
    };
    paint_frame(row);

    text = Edit(col + static_cast<int>(prompt.size()), row, field_length, text_limit, text,
                exit_key, paint_frame);

    // The line keeps the start of a text longer than the field.
    host.SetTextAttr(saved_attr);
    const std::string shown = text.substr(0, static_cast<std::size_t>(std::max(field_length, 0)));
    ConsoleWriteAt(col, row, std::string(prompt) + shown);
    host.WriteText(FillText(' ', field_length - static_cast<int>(shown.size())));
}

}  // namespace tome::console
