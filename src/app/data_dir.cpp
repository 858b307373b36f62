/*
 * Chooses the folder the runtime files are read from: the program's own if it holds at least one
 * known subfolder, else the source tree named at build time.
 */
#include "app/data_dir.h"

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

std::filesystem::path DataDir::find(const std::filesystem::path& exe_dir) {
    if (!exe_dir.empty() && holds_data(exe_dir)) return exe_dir;
#ifdef ZZ_SOURCE_DIR
    const std::filesystem::path src(ZZ_SOURCE_DIR);
    if (holds_data(src)) return src;
#endif
    // Neither matched, so the caller gets exe_dir, even empty.
    return exe_dir;
}

} // namespace zz
