#pragma once
// Where the packaged data (data/, art/, fonts/, audio/, shaders/, licences/) lies: next to the
// program in an installed build, else in the source tree of a development build.
#include <filesystem>
#include <string>
#include <vector>

namespace zz {

class DataDir {
public:
    // The first of exe_dir and the source tree that holds any packaged folder; exe_dir when
    // neither does.
    static std::filesystem::path find(const std::filesystem::path& exe_dir);
    static bool holds_data(const std::filesystem::path& dir);
    // The folder of the running program; empty when it cannot be told.
    static std::filesystem::path program_dir();
    // The source tree a development build falls back to; empty in any other build.
    static std::filesystem::path source_tree();
    // The folders the game reads at run time, as the build ships them.
    static const std::vector<std::string>& runtime_dirs();
    // Those of them that dir does not hold, as paths under dir.
    static std::vector<std::filesystem::path> missing(const std::filesystem::path& dir);
};

} // namespace zz
