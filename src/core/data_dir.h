#pragma once
// Where the packaged data (data/, art/, fonts/, audio/) lies: next to the program in an
// installed build, else in the source tree of a development build.
#include <filesystem>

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
};

} // namespace zz
