/*
 * Implements the test host as one object. Scripted key bytes queue in keys_, ReadKey calls Idle
 * until one arrives, and Idle and Delay count a Present before they record anything.
 */
#include "platform/headless_host.h"

namespace tome::platform {

HeadlessHost::HeadlessHost(int rows, Adapter adapter) : Host(rows, adapter) {}

void HeadlessHost::PushKeys(std::string_view ordinary) {
    for (unsigned char ch : ordinary) keys_.push_back(ch);
}

void HeadlessHost::PushKey(std::uint8_t ch) {
    keys_.push_back(ch);
}

void HeadlessHost::PushExtended(std::uint8_t scan_code) {
    keys_.push_back(0);
    keys_.push_back(scan_code);
}

void HeadlessHost::SetCgaStatusSequence(std::vector<std::uint8_t> values) {
    cga_status_ = values.empty() ? std::vector<std::uint8_t>{0x09} : std::move(values);
    cga_status_next_ = 0;
}

std::uint8_t HeadlessHost::ReadCgaStatus() {
    std::uint8_t value = cga_status_[cga_status_next_];
    // Once reached, the last value repeats.
    if (cga_status_next_ + 1 < cga_status_.size()) ++cga_status_next_;
    return value;
}

bool HeadlessHost::KeyPressed() {
    return !keys_.empty();
}

std::uint8_t HeadlessHost::ReadKey() {
    while (keys_.empty()) Idle();
    // The loop leaves only with a key queued; Idle throws when the script can give none.
    std::uint8_t key = keys_.front();
    keys_.pop_front();
    return key;
}

void HeadlessHost::Idle() {
    Present();
    if (!keys_.empty()) return;
    const bool resize_was_pending = ResizePending();
    if (on_idle) on_idle(*this);
    // A change in the pending resize counts as progress, so a resize alone keeps the wait going.
    if (keys_.empty() && ResizePending() == resize_was_pending) throw ScriptExhausted{};
}

void HeadlessHost::Delay(int milliseconds) {
    Present();
    delays_.push_back(milliseconds);
    // Delays that are not positive are logged but leave the clock unchanged.
    if (milliseconds > 0) clock_ += static_cast<std::uint64_t>(milliseconds);
}

void HeadlessHost::EndProcess(int exit_code) {
    // Throwing lets a test catch the exit code where a real host would end.
    throw ProgramEnded{exit_code};
}

}  // namespace tome::platform
