// The reader's swappable memory: one arena of whole pages holding the
// manuscript image, the part of the reader that a child's run moves out.
//
// The shrink gives the pages above the cut back to the system and makes them
// inaccessible, so a stray access while a child runs is caught; the regrow
// maps them again, for the restore to fill: zero-filled, or for an arena
// holding a part of the program's file, as the file has them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tome::platform {

// A run of an arena's bytes, from its base.
struct ArenaPart {
    std::size_t offset = 0;
    std::size_t size = 0;
};

class MemoryArena {
  public:
    // An arena of at least `size` bytes, zero-filled; none yet when 0.
    explicit MemoryArena(std::size_t size = 0) {
        if (size > 0) Map(size);
    }
    virtual ~MemoryArena();
    MemoryArena(const MemoryArena&) = delete;
    MemoryArena& operator=(const MemoryArena&) = delete;

    std::uint8_t* Base() const { return base_; }
    std::size_t Size() const { return size_; }  // whole pages
    // Bytes in use from the base: the top of what a swap saves.
    std::size_t Used() const { return used_; }
    void SetUsed(std::size_t used) { used_ = used; }
    // Copies `size` bytes to the base, the arena made large enough first,
    // and marks them in use. The base where they now are.
    std::uint8_t* Hold(const std::uint8_t* data, std::size_t size) {
        if (size > size_) Map(size);
        std::copy(data, data + size, base_);
        used_ = size;
        return base_;
    }
    // Takes the `size` bytes at `data` as they stand, where the host can: a
    // block of the program's own data that starts a page and has `room`
    // bytes to itself, enough for the whole pages its bytes reach. A shrink
    // and regrow then bring back the program's bytes, as for a part of its
    // file. False, with nothing held, where the host cannot (then Hold
    // copies them).
    bool HoldInPlace(std::uint8_t* data, std::size_t size, std::size_t room);
    // Holds `size` bytes of the program's own file from `offset` (a multiple
    // of the page size): where the host can, mapped in place rather than
    // read, so that nothing is read before it is needed; changes stay in
    // memory. False with `error` set when the file cannot be read or is
    // shorter.
    bool HoldProgramPart(std::uint64_t offset, std::size_t size, std::string& error);
    // Takes the other arena's memory over; the other is left empty.
    void TakeOver(MemoryArena& other) {
        Unmap();
        base_ = other.base_;
        size_ = other.size_;
        used_ = other.used_;
        shrunk_ = other.shrunk_;
        in_place_ = other.in_place_;
        of_file_ = other.of_file_;
        other.base_ = nullptr;
        other.size_ = other.used_ = 0;
        other.shrunk_ = other.in_place_ = other.of_file_ = false;
    }
    // Gives the whole pages of the `size` bytes at `data`, a part of the
    // arena that the program reads and never changes, back to the system,
    // where the host brings them back as they were when they are read again:
    // a part of the program's file mapped in place. Elsewhere (memory of the
    // arena's own, which would come back zero-filled) it does nothing.
    void LetGo(const std::uint8_t* data, std::size_t size) const;

    // Keeps the first `keep` bytes (rounded up to a page) and releases the
    // rest; false when the system refuses.
    virtual bool Shrink(std::size_t keep);
    // Maps the whole arena again; released pages come back zero-filled, or
    // as the program has them for bytes held in place.
    virtual bool Regrow();
    bool Shrunk() const { return shrunk_; }
    // The parts of the first `top` bytes that a shrink and regrow would not
    // bring back as they are, in order: what a swap must save. Pages still
    // as the program's file has them (an unchanged part of a large
    // manuscript) and pages never touched are left out; where the host
    // cannot tell, all `top` bytes are one part.
    std::vector<ArenaPart> ChangedParts(std::size_t top) const;

  private:
    void Map(std::size_t size);
    // Gives back what the arena mapped; the program's own pages stay.
    void Unmap();

    std::uint8_t* base_ = nullptr;
    std::size_t size_ = 0;
    std::size_t used_ = 0;
    bool shrunk_ = false;
    bool in_place_ = false;  // the program's own pages: not the arena's to unmap
    bool of_file_ = false;   // a part of the program's file, mapped in place
};

// Gives the pages wholly inside a block that is no longer read back to the
// system (the embedded manuscript once the arena holds its copy).
void ForgetPages(const void* data, std::size_t size);

}  // namespace tome::platform
