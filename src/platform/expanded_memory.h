// Expanded memory as a driver offers it: pages of 16384 bytes, allocated to
// a handle and mapped one at a time into a page frame. The host has no such
// driver; it is emulated in ordinary memory when TOME_EMS_KB gives its size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tome::platform {

constexpr std::size_t kEmsPageSize = 16384;
constexpr int kEmsPhysicalPages = 4;

class ExpandedMemory {
  public:
    virtual ~ExpandedMemory() = default;
    virtual bool DriverPresent() = 0;
    virtual bool Allocate(int pages, int& handle) = 0;
    virtual std::uint8_t* PageFrame() = 0;  // null when the driver gives none
    virtual bool Map(int handle, int logical_page, int physical_page) = 0;
    virtual void SavePageMap(int handle) = 0;
    virtual void RestorePageMap(int handle) = 0;
    virtual void Free(int handle) = 0;
};

// Expanded memory of `kilobytes` (0: no driver) in the reader's own memory.
// Mapping copies a logical page into the frame and back out when another
// page takes its place, as bank switching would show it.
class EmulatedExpandedMemory : public ExpandedMemory {
  public:
    explicit EmulatedExpandedMemory(std::size_t kilobytes);
    // From TOME_EMS_KB; no driver when it is unset or not a number.
    static std::size_t KilobytesFromEnvironment();

    bool DriverPresent() override { return total_pages_ > 0; }
    bool Allocate(int pages, int& handle) override;
    std::uint8_t* PageFrame() override;
    bool Map(int handle, int logical_page, int physical_page) override;
    void SavePageMap(int handle) override;
    void RestorePageMap(int handle) override;
    void Free(int handle) override;

    int FreePages() const { return total_pages_ - allocated_pages_; }

  protected:
    // The driver's size, before anything is allocated.
    void SetKilobytes(std::size_t kilobytes);

  private:
    struct Mapping {
        int handle = -1, page = -1;
    };
    void Unmap(int physical_page);

    int total_pages_ = 0;
    int allocated_pages_ = 0;
    std::vector<std::vector<std::vector<std::uint8_t>>> handles_;  // pages per handle
    std::vector<std::uint8_t> frame_;
    Mapping mapped_[kEmsPhysicalPages];
    std::vector<Mapping> saved_map_;
};

}  // namespace tome::platform
