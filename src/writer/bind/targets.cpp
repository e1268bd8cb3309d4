/*
 * Lists the three reader targets and where their readers are looked for. It identifies an
 * executable's target from its ELF or PE header, read little-endian. LoadedPartFault checks that
 * every part the loader reads lies inside the file. ReaderTargets and kFormats are parallel by
 * index, and TargetOfExecutable and HostTarget depend on that order. FormatOf tells ELF from PE
 * and checks only what it reads. ElfLoadFault and PeLoadFault then walk the program header table
 * or the section table, bounding each entry with Inside.
 */
#include "writer/bind/targets.h"

namespace tome::writer {

namespace {

// Executable headers: ELF's machine field, PE's machine field behind the
// offset that the DOS header gives.
constexpr std::uint16_t kElfX86_64 = 62, kElfAarch64 = 183;
constexpr std::uint16_t kPeAmd64 = 0x8664;
// ELF keeps e_machine at byte 18. The DOS header keeps the offset of the PE signature at 0x3C.
constexpr std::size_t kElfMachineAt = 18, kDosHeaderPeOffsetAt = 0x3C;

enum class Format { kElf, kPe };
struct TargetFormat {
    Format format;
    std::uint16_t machine;
};
// The entry at index i describes ReaderTargets()[i], so a new target must be added to both lists
// in the same place.
constexpr TargetFormat kFormats[] = {
    {Format::kElf, kElfX86_64}, {Format::kElf, kElfAarch64}, {Format::kPe, kPeAmd64}};

// There is no bounds check here; every caller has already checked the file size.
std::uint16_t Little16(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

std::uint32_t Little32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(Little16(bytes, at) | Little16(bytes, at + 2) << 16);
}

std::uint64_t Little64(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return Little32(bytes, at) | std::uint64_t{Little32(bytes, at + 4)} << 32;
}

bool FormatOf(const std::vector<std::uint8_t>& exe, TargetFormat& found) {
    if (exe.size() >= kElfMachineAt + 2 && exe[0] == 0x7F && exe[1] == 'E' && exe[2] == 'L' &&
        exe[3] == 'F') {
        found = {Format::kElf, Little16(exe, kElfMachineAt)};
        return true;
    }
    // The PE signature and machine field take 6 bytes: with the offset 0x80 in a 0x400-byte file,
    // "PE\0\0" is read at 0x80 and the machine at 0x84.
    if (exe.size() >= kDosHeaderPeOffsetAt + 4 && exe[0] == 'M' && exe[1] == 'Z') {
        const std::size_t pe = Little32(exe, kDosHeaderPeOffsetAt);
        // pe > size is tested before size - pe so the unsigned subtraction cannot wrap.
        if (pe > exe.size() || exe.size() - pe < 6 || exe[pe] != 'P' || exe[pe + 1] != 'E' ||
            exe[pe + 2] != 0 || exe[pe + 3] != 0)
            return false;
        found = {Format::kPe, Little16(exe, pe + 4)};
        return true;
    }
    return false;
}

// The bytes from `at` on, `length` of them, lie inside the file.
bool Inside(const std::vector<std::uint8_t>& exe, std::uint64_t at, std::uint64_t length) {
    // Testing length against size - at avoids computing at + length: at 10 with length 2^64-1
    // fails without overflow.
    return at <= exe.size() && length <= exe.size() - at;
}

std::string PastTheEnd(const std::string& part, const std::vector<std::uint8_t>& exe) {
    return part + " reaches past the end of the file (" + std::to_string(exe.size()) +
           " bytes): the reader is cut short";
}

std::string Span(std::uint64_t at, std::uint64_t length) {
    return std::to_string(length) + " bytes at offset " + std::to_string(at);
}

// ELF (64-bit): the program header table, and each loadable segment's bytes
// in the file.
std::string ElfLoadFault(const std::vector<std::uint8_t>& exe) {
    // ELF64 layout: e_phoff at 0x20, e_phentsize at 0x36 and e_phnum at 0x38. Each entry holds
    // p_offset at 8 and p_filesz at 32, and type 1 is PT_LOAD.
    constexpr std::size_t kHeaderSize = 64, kTableAt = 0x20, kEntrySizeAt = 0x36, kCountAt = 0x38;
    constexpr std::size_t kEntrySize = 56, kOffsetAt = 8, kFileSizeAt = 32;
    constexpr std::uint32_t kLoadable = 1;
    if (exe.size() < kHeaderSize) return PastTheEnd("the ELF header", exe);
    const std::uint64_t table = Little64(exe, kTableAt);
    const std::uint16_t entry = Little16(exe, kEntrySizeAt), count = Little16(exe, kCountAt);
    // A file with no program headers has no segments to check.
    if (count == 0) return {};
    // Entries shorter than 56 bytes are refused, so reading p_filesz stays inside its entry. With
    // the whole table inside the file, every read in the loop is in bounds, and entry * count in
    // 64 bits cannot overflow.
    if (entry < kEntrySize || !Inside(exe, table, std::uint64_t{entry} * count))
        return PastTheEnd("the program header table", exe);
    for (std::uint16_t k = 0; k < count; ++k) {
        const std::size_t at = static_cast<std::size_t>(table) + std::size_t{entry} * k;
        if (Little32(exe, at) != kLoadable) continue;
        const std::uint64_t offset = Little64(exe, at + kOffsetAt);
        const std::uint64_t size = Little64(exe, at + kFileSizeAt);
        if (!Inside(exe, offset, size))
            return PastTheEnd("the loaded segment of " + Span(offset, size), exe);
    }
    return {};
}

// PE: the section table, behind the COFF header and the optional header, and
// each section's raw data in the file.
std::string PeLoadFault(const std::vector<std::uint8_t>& exe) {
    // The PE signature plus the COFF header make 24 bytes, with NumberOfSections at 6 and
    // SizeOfOptionalHeader at 20. Section entries are 40 bytes, with SizeOfRawData at 16 and
    // PointerToRawData at 20.
    constexpr std::size_t kCountAt = 6, kOptionalSizeAt = 20, kHeadersSize = 24;
    constexpr std::size_t kEntrySize = 40, kRawSizeAt = 16, kRawAt = 20;
    // Reached only after FormatOf has found a PE file, so offset 0x3C exists.
    const std::size_t pe = Little32(exe, kDosHeaderPeOffsetAt);
    if (!Inside(exe, pe, kHeadersSize)) return PastTheEnd("the PE header", exe);
    const std::uint16_t count = Little16(exe, pe + kCountAt);
    // The section table starts right after the optional header, whose size the COFF header gives.
    const std::size_t table = pe + kHeadersSize + Little16(exe, pe + kOptionalSizeAt);
    if (!Inside(exe, table, std::uint64_t{kEntrySize} * count))
        return PastTheEnd("the section table", exe);
    for (std::uint16_t k = 0; k < count; ++k) {
        const std::size_t at = table + kEntrySize * k;
        const std::uint32_t size = Little32(exe, at + kRawSizeAt);
        const std::uint32_t offset = Little32(exe, at + kRawAt);
        // A section with no raw data has no bytes in the file to check.
        if (size != 0 && !Inside(exe, offset, size))
            return PastTheEnd("the section of " + Span(offset, size), exe);
    }
    return {};
}

}  // namespace

// Built on first use. The order sets HostTarget's indexes and must match kFormats.
const std::vector<ReaderTarget>& ReaderTargets() {
    static const std::vector<ReaderTarget> targets = {
        {"linux-x86_64", "tome"}, {"linux-arm64", "tome"}, {"windows-x86_64", "tome.exe"}};
    return targets;
}

// Only aarch64 builds pick linux-arm64; every other build picks linux-x86_64.
const ReaderTarget& HostTarget() {
#if defined(__aarch64__)
    return ReaderTargets()[1];
#else
    return ReaderTargets()[0];
#endif
}

const ReaderTarget* FindTarget(std::string_view name) {
    for (const ReaderTarget& target : ReaderTargets())
        if (target.name == name) return &target;
    return nullptr;
}

std::string TargetNames() {
    std::string names;
    const std::vector<ReaderTarget>& targets = ReaderTargets();
    for (std::size_t i = 0; i < targets.size(); ++i) {
        // Commas go between names and " or " before the last: "linux-x86_64, linux-arm64 or
        // windows-x86_64".
        if (i > 0) names += i + 1 == targets.size() ? " or " : ", ";
        names += targets[i].name;
    }
    return names;
}

std::vector<std::filesystem::path> ReaderPlaces(const ReaderTarget& target,
                                                const std::filesystem::path& self_dir) {
    const std::string name(target.name), program(target.program);
    std::vector<std::filesystem::path> places;
    // The comparison is by address, so only the host's own entry is also looked for beside
    // tome-bind. For linux-arm64 on another host, with self_dir /usr/bin, the places are
    // /usr/bin/readers/linux-arm64/tome and then /usr/lib/tome/readers/linux-arm64/tome.
    if (&target == &HostTarget()) places.push_back(self_dir / program);
    places.push_back(self_dir / "readers" / name / program);
    places.push_back(self_dir.parent_path() / "lib" / "tome" / "readers" / name / program);
    return places;
}

const ReaderTarget* TargetOfExecutable(const std::vector<std::uint8_t>& exe) {
    TargetFormat found;
    if (!FormatOf(exe, found)) return nullptr;
    // Walks ReaderTargets' indexes while reading kFormats, relying on the two lists being
    // parallel.
    for (std::size_t i = 0; i < ReaderTargets().size(); ++i)
        if (kFormats[i].format == found.format && kFormats[i].machine == found.machine)
            return &ReaderTargets()[i];
    return nullptr;
}

std::string LoadedPartFault(const std::vector<std::uint8_t>& exe) {
    TargetFormat found;
    // An unrecognised file yields an empty string, the same as a file whose parts all lie inside.
    if (!FormatOf(exe, found)) return {};
    return found.format == Format::kElf ? ElfLoadFault(exe) : PeLoadFault(exe);
}

}  // namespace tome::writer
