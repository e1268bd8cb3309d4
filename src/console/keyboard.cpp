#include "console/keyboard.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "console/text.h"
#include "text/cp437.h"
#include "text/unicode.h"
#include "text/utf8.h"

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

// The bytes of the longest start of a text that takes at most `columns`.
std::size_t CutToColumns(std::string_view text, int columns, TextCoding coding) {
    if (coding == TextCoding::kUtf8) return text::CutToColumns(text, columns);
    return std::min(text.size(), static_cast<std::size_t>(std::max(columns, 0)));
}

// The pieces a text is edited in: bytes in code page 437, grapheme clusters
// in UTF-8, each with the columns it takes.
struct Pieces {
    std::vector<std::size_t> starts;  // each piece's first byte, then the text's end
    std::vector<int> columns;         // the columns before each piece, then in all
    int zero_width = 0;               // pieces that take no column

    int Count() const { return static_cast<int>(starts.size()) - 1; }
};

Pieces PiecesOf(std::string_view text, TextCoding coding) {
    Pieces pieces;
    pieces.starts.push_back(0);
    pieces.columns.push_back(0);
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end =
            coding == TextCoding::kUtf8 ? text::NextGraphemeBoundary(text, at) : at + 1;
        const int width = coding == TextCoding::kUtf8
                              ? std::max(text::ClusterWidth(text.substr(at, end - at)), 0)
                              : 1;
        if (width == 0) ++pieces.zero_width;
        pieces.starts.push_back(end);
        pieces.columns.push_back(pieces.columns.back() + width);
        at = end;
    }
    return pieces;
}

// The state of one run of the line editor: the text, the cursor on piece p
// (1-based) and the first piece in view when the text is wider than the
// field, which then scrolls to keep the cursor in it. The text takes at
// most `limit` columns.
struct EditState {
    Keyboard& kb;
    Video& video;
    Regions& regions;
    TextCoding coding;
    int start_col, row, field, limit;
    std::string text;
    Pieces pieces = PiecesOf(text, coding);
    int p = 1;
    int first = 0;  // pieces scrolled out on the left

    int Length() const { return pieces.Count(); }
    int Columns() const { return pieces.columns.back(); }
    int ColumnOf(int piece) const { return pieces.columns[static_cast<std::size_t>(piece)]; }
    std::size_t StartOf(int piece) const { return pieces.starts[static_cast<std::size_t>(piece)]; }

    void SetText(std::string changed) {
        text = std::move(changed);
        pieces = PiecesOf(text, coding);
    }

    // Behind the text, the cursor needs a free column of the limit; a full
    // text keeps it on its last piece.
    int LastPlace() const { return Columns() < limit ? Length() + 1 : Length(); }

    // The field as it stands, and the cursor on its cell.
    // A default that fills the text leaves the cursor behind it; the view
    // then ends with the text.
    void Show() {
        int at = p - 1;
        if (at == Length() && Columns() >= limit) at = Length() - 1;
        at = std::max(at, 0);
        const int at_width = at < Length() ? std::max(ColumnOf(at + 1) - ColumnOf(at), 1) : 1;
        if (at < first) first = at;
        while (first < at && ColumnOf(at) + at_width > ColumnOf(first) + field) ++first;
        // Text taken away on the right scrolls back into view.
        while (first > 0 && Columns() - ColumnOf(first - 1) + 1 <= field) --first;
        first = std::min(first, Length());
        const std::string_view shown = std::string_view(text).substr(StartOf(first));
        int written = 0;
        if (coding == TextCoding::kUtf8) {
            written = video.PutUtf8(start_col, row, video.display().TextAttr(), shown, field);
        } else {
            written = std::min(static_cast<int>(shown.size()), field);
            kb.ConsoleWriteAt(start_col, row, shown.substr(0, static_cast<std::size_t>(written)));
        }
        kb.ConsoleWriteAt(start_col + written, row, FillText(' ', field - written));
        regions.MoveTo(start_col + ColumnOf(std::max(p - 1, 0)) - ColumnOf(first), row);
    }

    void DeleteAtCursor() {
        if (p > Length()) return;
        std::string changed = text;
        changed.erase(StartOf(p - 1), StartOf(p) - StartOf(p - 1));
        SetText(std::move(changed));
    }

    // Puts a typed character at the cursor, over the piece there when
    // `over`; the cursor then stands behind it, except on a full text, whose
    // last place is written over again and again. A text that would grow
    // past its limit, or gain a piece of no width (a mark with nothing to
    // sit on), takes nothing.
    void Type(std::string_view typed, bool over) {
        const std::size_t at = StartOf(p - 1);
        const std::size_t end = over && p <= Length() ? StartOf(p) : at;
        std::string changed = text;
        changed.replace(at, end - at, typed);
        Pieces changed_pieces = PiecesOf(changed, coding);
        if (changed_pieces.columns.back() > limit || changed_pieces.zero_width > pieces.zero_width)
            return;
        text = std::move(changed);
        pieces = std::move(changed_pieces);
        const auto behind =
            std::lower_bound(pieces.starts.begin(), pieces.starts.end(), at + typed.size());
        p = std::min(static_cast<int>(behind - pieces.starts.begin()) + 1, LastPlace());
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
                if (p < LastPlace()) ++p;
                break;
            case scan::kHome:
                p = 1;
                break;
            case scan::kEnd:
                // On a full text the cursor rests on the last character.
                p = std::max(LastPlace(), 1);
                break;
            default:
                break;
        }
    }
};

// What a key does in the editor: types its character, is refused with the
// bell (a character the text cannot hold), or edits.
enum class KeyUse { kTypes, kRefused, kEdits };

KeyUse UseOf(std::uint8_t key, bool extended, char32_t ch, TextCoding coding) {
    if (extended) return KeyUse::kEdits;
    if (key >= kFirstTypable && key <= kLastTypable) return KeyUse::kTypes;
    if (key < kFirstHighTypable) return KeyUse::kEdits;
    // The replacement code stands for a character code page 437 lacks, or
    // is the small square typed itself.
    if (coding == TextCoding::kUtf8) return ch != 0 ? KeyUse::kTypes : KeyUse::kRefused;
    if (key == text::kReplacementCode && ch != text::Cp437ToUnicode(text::kReplacementCode))
        return KeyUse::kRefused;
    return KeyUse::kTypes;
}

// The text a typed key puts in: its byte, or in UTF-8 its character.
std::string TypedText(std::uint8_t key, char32_t ch, TextCoding coding) {
    if (coding == TextCoding::kCp437 || key < kFirstHighTypable)
        return std::string(1, static_cast<char>(key));
    std::string typed;
    text::AppendUtf8(typed, ch);
    return typed;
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
                               std::uint8_t& exit_key, TextCoding coding) {
    return Edit(col, row, field_length, field_length, default_text, exit_key, nullptr, coding);
}

// After a change of screen size the field (and the caller's frame around
// it, such as a prompt) is painted again, the cursor where it was. The field
// keeps its distance from the bottom of the screen, where the status row is.
std::string Keyboard::Edit(int col, int row, int field_length, int text_limit,
                           std::string_view default_text, std::uint8_t& exit_key,
                           const std::function<void(int)>& paint_frame, TextCoding coding) {
    platform::Display& display = video_.display();
    int screen_rows = display.Rows();
    const int limit = std::max(text_limit, field_length);
    const std::string starting(default_text.substr(0, CutToColumns(default_text, limit, coding)));
    EditState e{*this, video_, regions_, coding, col, row, field_length, limit, starting};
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
        const KeyUse use = UseOf(key, KeyIsExtended, LastChar, coding);
        if (use == KeyUse::kRefused) {
            display.Bell();
            continue;
        }
        if (first_key && use == KeyUse::kTypes) {
            e.SetText("");
            e.p = 1;
        }
        first_key = false;

        if (use == KeyUse::kTypes) {
            // A mark of no width goes onto the character before the cursor.
            const std::string typed = TypedText(key, LastChar, coding);
            e.Type(typed,
                   !InsertMode && (coding == TextCoding::kCp437 || text::TextColumns(typed) > 0));
        } else if (KeyIsExtended) {
            e.ExtendedKey(key);
        } else if (key == kKeyBackspace) {
            if (e.p > 1) {
                --e.p;
                e.DeleteAtCursor();
            }
        } else if (key == kKeyEsc) {
            e.SetText(starting);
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
                         std::string& text, std::uint8_t& exit_key, int text_limit,
                         TextCoding coding) {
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

    const int field_col = col + static_cast<int>(prompt.size());
    text = Edit(field_col, row, field_length, text_limit, text, exit_key, paint_frame, coding);

    // The line keeps the start of a text longer than the field.
    host.SetTextAttr(saved_attr);
    ConsoleWriteAt(col, row, prompt);
    int shown = 0;
    if (coding == TextCoding::kUtf8) {
        shown = video_.PutUtf8(field_col, row, saved_attr, text, field_length);
    } else {
        const std::size_t cut = CutToColumns(text, field_length, coding);
        ConsoleWriteAt(field_col, row, std::string_view(text).substr(0, cut));
        shown = static_cast<int>(cut);
    }
    ConsoleWriteAt(field_col + shown, row, FillText(' ', field_length - shown));
}

}  // namespace tome::console
