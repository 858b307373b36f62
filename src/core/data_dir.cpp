/*
 * Finds the folder that holds the packaged data. The folder names come from a comma-separated list
 * fixed at build time and split once on first use. One such folder is enough for a place to be
 * chosen, so missing() is what tells whether the set is complete.
 */
#include "core/data_dir.h"
#include "zz_paths.h"

#include <system_error>

// The build passes the list of runtime folders it ships; a build that does not falls back to it.
#ifndef ZZ_RUNTIME_DIRS
#define ZZ_RUNTIME_DIRS "data,art,fonts,audio,shaders,licences"
#endif

namespace zz {

const std::vector<std::string>& DataDir::runtime_dirs() {
    static const std::vector<std::string> dirs = [] {
        std::vector<std::string> out;
        std::string cur;
        // The added comma closes the last name, and empty names are skipped: "a,,b" gives "a" and
        // "b".
        for (const char c : std::string(ZZ_RUNTIME_DIRS) + ",") {
            if (c != ',') {
                cur += c;
            } else if (!cur.empty()) {
                out.push_back(cur);
                cur.clear();
            }
        }
        return out;
    }();
    return dirs;
}

bool DataDir::holds_data(const std::filesystem::path& dir) {
    std::error_code ec;
    // With an error code, a path that cannot be read counts as absent instead of throwing.
    for (const auto& f : runtime_dirs())
        if (std::filesystem::is_directory(dir / f, ec)) return true;
    return false;
}

std::vector<std::filesystem::path> DataDir::missing(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    for (const auto& f : runtime_dirs())
        if (!std::filesystem::is_directory(dir / f, ec)) out.push_back(dir / f);
    return out;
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
    // On Linux this link names the running program's file, whatever the working directory is.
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
