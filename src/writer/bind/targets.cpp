#include "writer/bind/targets.h"

namespace tome::writer {

namespace {

// Executable headers: ELF's machine field, PE's machine field behind the
// offset that the DOS header gives.
constexpr std::uint16_t kElfX86_64 = 62, kElfAarch64 = 183;
constexpr std::uint16_t kPeAmd64 = 0x8664;
constexpr std::size_t kElfMachineAt = 18, kDosHeaderPeOffsetAt = 0x3C;

enum class Format { kElf, kPe };
struct TargetFormat {
    Format format;
    std::uint16_t machine;
};
constexpr TargetFormat kFormats[] = {
    {Format::kElf, kElfX86_64}, {Format::kElf, kElfAarch64}, {Format::kPe, kPeAmd64}};

std::uint16_t Little16(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

std::uint32_t Little32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(Little16(bytes, at) | Little16(bytes, at + 2) << 16);
}

bool FormatOf(const std::vector<std::uint8_t>& exe, TargetFormat& found) {
    if (exe.size() >= kElfMachineAt + 2 && exe[0] == 0x7F && exe[1] == 'E' && exe[2] == 'L' &&
        exe[3] == 'F') {
        found = {Format::kElf, Little16(exe, kElfMachineAt)};
        return true;
    }
    if (exe.size() >= kDosHeaderPeOffsetAt + 4 && exe[0] == 'M' && exe[1] == 'Z') {
        const std::size_t pe = Little32(exe, kDosHeaderPeOffsetAt);
        if (pe > exe.size() || exe.size() - pe < 6 || exe[pe] != 'P' || exe[pe + 1] != 'E' ||
            exe[pe + 2] != 0 || exe[pe + 3] != 0)
            return false;
        found = {Format::kPe, Little16(exe, pe + 4)};
        return true;
    }
    return false;
}

}  // namespace

const std::vector<ReaderTarget>& ReaderTargets() {
    static const std::vector<ReaderTarget> targets = {
        {"linux-x86_64", "tome"}, {"linux-arm64", "tome"}, {"windows-x86_64", "tome.exe"}};
    return targets;
}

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
        if (i > 0) names += i + 1 == targets.size() ? " or " : ", ";
        names += targets[i].name;
    }
    return names;
}

std::vector<std::filesystem::path> ReaderPlaces(const ReaderTarget& target,
                                                const std::filesystem::path& self_dir) {
    const std::string name(target.name), program(target.program);
    std::vector<std::filesystem::path> places;
    if (&target == &HostTarget()) places.push_back(self_dir / program);
    places.push_back(self_dir / "readers" / name / program);
    places.push_back(self_dir.parent_path() / "lib" / "tome" / "readers" / name / program);
    return places;
}

const ReaderTarget* TargetOfExecutable(const std::vector<std::uint8_t>& exe) {
    TargetFormat found;
    if (!FormatOf(exe, found)) return nullptr;
    for (std::size_t i = 0; i < ReaderTargets().size(); ++i)
        if (kFormats[i].format == found.format && kFormats[i].machine == found.machine)
            return &ReaderTargets()[i];
    return nullptr;
}

}  // namespace tome::writer
