/*
 * Emulates expanded memory in ordinary vectors: Allocate gives each handle its own pages of
 * kEmsPageSize bytes, and Map copies one logical page into a slot of a frame that is sized on
 * first use. mapped_ records which handle and page each slot holds, so that a slot's bytes can be
 * copied back before another page replaces them. SavePageMap and RestorePageMap snapshot that
 * record and replay it.
 */
#include "platform/expanded_memory.h"

#include <algorithm>
#include <cstdlib>

namespace tome::platform {

EmulatedExpandedMemory::EmulatedExpandedMemory(std::size_t kilobytes) {
    SetKilobytes(kilobytes);
}

void EmulatedExpandedMemory::SetKilobytes(std::size_t kilobytes) {
    // Only whole pages count: 1024 KB gives 1048576 / 16384 = 64 pages, while 15 KB gives 0, which
    // DriverPresent reads as no driver.
    total_pages_ = static_cast<int>(kilobytes * 1024 / kEmsPageSize);
}

std::size_t EmulatedExpandedMemory::KilobytesFromEnvironment() {
    const char* value = std::getenv("TOME_EMS_KB");
    if (!value || !*value) return 0;
    char* end = nullptr;
    const unsigned long kilobytes = std::strtoul(value, &end, 10);
    // Any trailing character rejects the value: "512" gives 512, but "512k" gives 0.
    return *end == '\0' ? kilobytes : 0;
}

bool EmulatedExpandedMemory::Allocate(int pages, int& handle) {
    if (!DriverPresent() || pages <= 0 || pages > FreePages()) return false;
    handles_.emplace_back(static_cast<std::size_t>(pages), std::vector<std::uint8_t>(kEmsPageSize));
    allocated_pages_ += pages;
    // The handle is the index of the new entry. Entries are never removed, so a freed handle's
    // number is not given out again.
    handle = static_cast<int>(handles_.size()) - 1;
    return true;
}

std::uint8_t* EmulatedExpandedMemory::PageFrame() {
    if (!DriverPresent()) return nullptr;
    // With 4 physical pages the frame is 4 × 16384 = 65536 bytes.
    if (frame_.empty()) frame_.resize(kEmsPageSize * kEmsPhysicalPages);
    return frame_.data();
}

void EmulatedExpandedMemory::Unmap(int physical_page) {
    Mapping& m = mapped_[physical_page];
    // A slot holding no page (handle -1) or a freed handle has nothing to write back.
    if (m.handle >= 0 && m.handle < static_cast<int>(handles_.size()) &&
        !handles_[m.handle].empty()) {
        const auto from = frame_.begin() + physical_page * kEmsPageSize;
        std::copy(from, from + kEmsPageSize, handles_[m.handle][m.page].begin());
    }
    m = Mapping();
}

bool EmulatedExpandedMemory::Map(int handle, int logical_page, int physical_page) {
    if (handle < 0 || handle >= static_cast<int>(handles_.size()) || physical_page < 0 ||
        physical_page >= kEmsPhysicalPages || logical_page < 0 ||
        logical_page >= static_cast<int>(handles_[handle].size()) || !PageFrame())
        return false;
    // The slot's current page is written back first, so its changes survive before the new page
    // overwrites the frame.
    Unmap(physical_page);
    const std::vector<std::uint8_t>& page = handles_[handle][logical_page];
    std::copy(page.begin(), page.end(), frame_.begin() + physical_page * kEmsPageSize);
    mapped_[physical_page] = {handle, logical_page};
    return true;
}

void EmulatedExpandedMemory::SavePageMap(int) {
    // The handle argument is ignored; the map of the whole frame is saved.
    saved_map_.assign(mapped_, mapped_ + kEmsPhysicalPages);
}

void EmulatedExpandedMemory::RestorePageMap(int) {
    if (saved_map_.empty()) return;
    for (int p = 0; p < kEmsPhysicalPages; ++p) {
        const Mapping m = saved_map_[p];
        // Each slot goes through Map, which writes back what the slot holds now and then reloads
        // the saved page.
        if (m.handle >= 0)
            Map(m.handle, m.page, p);
        else
            Unmap(p);
    }
}

void EmulatedExpandedMemory::Free(int handle) {
    if (handle < 0 || handle >= static_cast<int>(handles_.size())) return;
    // Slots showing this handle are cleared without writing back, so their frame bytes are
    // dropped.
    for (Mapping& m : mapped_)
        if (m.handle == handle) m = Mapping();
    allocated_pages_ -= static_cast<int>(handles_[handle].size());
    handles_[handle].clear();
}

}  // namespace tome::platform
