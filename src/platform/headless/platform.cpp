/*
 * Implements the headless services. Scripted keys are drained by ReadKey, which calls Idle
 * whenever none are left, and Idle and Delay both count a Present on the shared display first. The
 * platform forwards the keys' idle hook to its own.
 */
#include "platform/headless/platform.h"

#include "text/utf8.h"

namespace tome::platform {

void HeadlessDisplay::SetCgaStatusSequence(std::vector<std::uint8_t> values) {
    // An empty sequence falls back to the default single value.
    cga_status_ = values.empty() ? std::vector<std::uint8_t>{0x09} : std::move(values);
    cga_status_next_ = 0;
}

std::uint8_t HeadlessDisplay::ReadCgaStatus() {
    std::uint8_t value = cga_status_[cga_status_next_];
    // The index stops at the last value: {1, 8} reads as 1, 8, 8, and so on.
    if (cga_status_next_ + 1 < cga_status_.size()) ++cga_status_next_;
    return value;
}

void HeadlessKeys::PushKeys(std::string_view ordinary) {
    for (unsigned char ch : ordinary) keys_.push_back(OrdinaryKey(ch));
}

void HeadlessKeys::PushKey(std::uint8_t ch) {
    keys_.push_back(OrdinaryKey(ch));
}

void HeadlessKeys::PushExtended(std::uint8_t scan_code) {
    // An extended key is two bytes, a zero followed by the scan code.
    keys_.push_back({0});
    keys_.push_back({scan_code});
}

void HeadlessKeys::TypeText(std::string_view utf8) {
    for (char32_t ch : text::DecodeLeniently(utf8)) keys_.push_back(TypedKey(ch));
}

std::uint8_t HeadlessKeys::ReadKey() {
    while (keys_.empty()) Idle();
    const KeyByte key = keys_.front();
    keys_.pop_front();
    last_character_ = key.ch;
    return key.code;
}

void HeadlessKeys::Idle() {
    display_.Present();
    if (!keys_.empty()) return;
    const bool resize_was_pending = display_.ResizePending();
    if (on_idle) on_idle();
    // A resize counts as progress: the script ends only when no key arrived and the pending resize
    // did not change.
    if (keys_.empty() && display_.ResizePending() == resize_was_pending) throw ScriptExhausted{};
}

void HeadlessClock::Delay(int milliseconds) {
    display_.Present();
    delays_.push_back(milliseconds);
    // Delays that are not positive are recorded but add no time.
    if (milliseconds > 0) now_ += static_cast<std::uint64_t>(milliseconds);
}

HeadlessPlatform::HeadlessPlatform(int rows, Adapter adapter) : display(rows, adapter) {
    // The hook holds this, so the platform must stay where it was built.
    keys.on_idle = [this] {
        if (on_idle) on_idle(*this);
    };
}

}  // namespace tome::platform
