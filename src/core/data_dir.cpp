#include "core/data_dir.h"

#include <array>
#include <system_error>

namespace zz {

bool DataDir::holds_data(const std::filesystem::path& dir) {
    static constexpr std::array<const char*, 4> FOLDERS{"data", "art", "fonts", "audio"};
    std::error_code ec;
    for (const char* f : FOLDERS)
        if (std::filesystem::is_directory(dir / f, ec)) return true;
    return false;
}

std::filesystem::path DataDir::source_tree() {
#ifdef ZZ_SOURCE_DIR
    return std::filesystem::path(ZZ_SOURCE_DIR);
#else
    return {};
#endif
}

std::filesystem::path DataDir::program_dir() {
    std::error_code ec;
    const auto p = std::filesystem::canonical("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : p.parent_path();
}

std::filesystem::path DataDir::find(const std::filesystem::path& exe_dir) {
    if (!exe_dir.empty() && holds_data(exe_dir)) return exe_dir;
    const std::filesystem::path src = source_tree();
    if (!src.empty() && holds_data(src)) return src;
    return exe_dir;
}

} // namespace zz
