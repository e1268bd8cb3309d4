#include "launch/swap.h"

#include <algorithm>
#include <cstring>

namespace tome::launch {

namespace {

constexpr std::size_t kFileChunk = 32768;

}  // namespace

void SwapExecutor::InstallExitHandler() {
    saved_exit_ = exit_.ExitProc();
    exit_.SetExitProc([this] {
        exit_.SetExitProc(std::move(saved_exit_));
        ReleaseSwap();
    });
}

void SwapExecutor::FillHooks(SwapHooks& hooks) {
    hooks.PrepareSwap = [this](std::size_t top, const std::string& path) {
        return PrepareSwap(top, path);
    };
    hooks.SwapAndRun = [this](const std::string& program, const std::string& parameters) {
        return SwapAndRun(program, parameters);
    };
    hooks.ReleaseSwap = [this] { ReleaseSwap(); };
}

bool SwapExecutor::PrepareEms() {
    // One page at least, when nothing goes out: the swap still stands, and
    // the arena is released and brought back around the child all the same.
    const int pages = std::max(
        1, static_cast<int>((static_cast<std::size_t>(swap_size) + platform::kEmsPageSize - 1) /
                            platform::kEmsPageSize));
    int handle = -1;
    if (!ems_.Allocate(pages, handle)) return false;
    page_frame = ems_.PageFrame();
    if (!page_frame) {
        ems_.Free(handle);
        return false;
    }
    ems_handle = handle;
    ems_in_use = true;
    return true;
}

bool SwapExecutor::PrepareSwap(std::size_t heap_top, const std::string& path) {
    if (ems_in_use || disk_in_use || heap_top == 0) return false;
    saved_parts_ = arena_.ChangedParts(heap_top);
    swap_size = 0;
    for (const platform::ArenaPart& part : saved_parts_)
        swap_size += static_cast<std::int64_t>(part.size);
    if (ems_allowed && ems_.DriverPresent() && PrepareEms()) return true;
    if (path.empty()) return false;
    swap_path = path;
    // Equal is not enough: the file must fit with room to spare.
    if (drives_.FreeSpace(swap_path) <= swap_size) return false;
    file_handle = drives_.CreateSwapFile(swap_path);
    if (file_handle < 0) return false;
    disk_in_use = true;
    return true;
}

bool SwapExecutor::ForEachPiece(std::size_t chunk, const Piece& piece) {
    std::size_t at = 0;
    for (const platform::ArenaPart& part : saved_parts_) {
        for (std::size_t done = 0; done < part.size;) {
            const std::size_t n = std::min(part.size - done, chunk - at % chunk);
            if (!piece(at, arena_.Base() + part.offset + done, n)) return false;
            at += n;
            done += n;
        }
    }
    return true;
}

bool SwapExecutor::SaveToEms() {
    ems_.SavePageMap(ems_handle);
    int mapped = -1;
    const bool saved = ForEachPiece(
        platform::kEmsPageSize, [&](std::size_t at, std::uint8_t* bytes, std::size_t n) {
            const int k = static_cast<int>(at / platform::kEmsPageSize);
            if (k != mapped && !ems_.Map(ems_handle, k, 0)) return false;
            mapped = k;
            std::memcpy(page_frame + at % platform::kEmsPageSize, bytes, n);
            return true;
        });
    ems_.RestorePageMap(ems_handle);
    return saved;
}

bool SwapExecutor::SaveToFile() {
    if (!drives_.SeekStart(file_handle)) return false;
    return ForEachPiece(kFileChunk, [&](std::size_t, std::uint8_t* bytes, std::size_t n) {
        return drives_.Write(file_handle, bytes, n) == n;
    });
}

// A failure here leaves the reader without its manuscript: the program ends
// at once, through the exit chain, so that the terminal and the swap go back.
void SwapExecutor::RestoreFromEms() {
    ems_.SavePageMap(ems_handle);
    int mapped = -1;
    ForEachPiece(platform::kEmsPageSize, [&](std::size_t at, std::uint8_t* bytes, std::size_t n) {
        const int k = static_cast<int>(at / platform::kEmsPageSize);
        if (k != mapped && !ems_.Map(ems_handle, k, 0)) exit_.Halt(kExitEmsUnmappable);
        mapped = k;
        std::memcpy(bytes, page_frame + at % platform::kEmsPageSize, n);
        return true;
    });
    ems_.RestorePageMap(ems_handle);
}

void SwapExecutor::RestoreFromFile() {
    if (!drives_.SeekStart(file_handle)) exit_.Halt(kExitSwapFileUnreadable);
    ForEachPiece(kFileChunk, [&](std::size_t, std::uint8_t* bytes, std::size_t n) {
        if (drives_.Read(file_handle, bytes, n) != n) exit_.Halt(kExitSwapFileUnreadable);
        return true;
    });
}

LaunchResult SwapExecutor::SwapAndRun(const std::string& program, const std::string& parameters) {
    bool saved = false;
    const bool to_ems = ems_in_use;
    if (ems_in_use)
        saved = SaveToEms();
    else if (disk_in_use)
        saved = SaveToFile();
    if (!saved) return kLaunchSwapFailed;

    if (!arena_.Shrink(0)) return kLaunchSwapFailed;

    // The path and the tail live outside the arena and go on whole: a
    // swapped run starts exactly what a direct run would, whatever their
    // length. One the host cannot take fails with the host's own error.
    const LaunchResult result = static_cast<LaunchResult>(start_.Start(program, parameters));

    if (!arena_.Regrow()) exit_.Halt(kExitNoRegrow);
    if (to_ems)
        RestoreFromEms();
    else
        RestoreFromFile();
    return result;
}

void SwapExecutor::ReleaseSwap() {
    if (ems_in_use) {
        ems_.Free(ems_handle);
        ems_in_use = false;
    } else if (disk_in_use) {
        drives_.Close(file_handle);
        drives_.Delete(swap_path);
        disk_in_use = false;
    }
}

}  // namespace tome::launch
