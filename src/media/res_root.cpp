// The folder of the packaged data that Res resolves relative paths against.
#include "media/res.h"

namespace zz {

namespace {
std::string& root_dir() {
    static std::string dir;
    return dir;
}
} // namespace

void Res::set_root(const std::string& dir) {
    root_dir() = dir;
}

const std::string& Res::root() {
    return root_dir();
}

} // namespace zz
