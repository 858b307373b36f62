#include "core/game.h"
#include "core/log.h"

namespace zz {

bool Game::_load_map(const std::filesystem::path& file) {
    log_line("map", "the map loader is not built yet: " + file.string());
    return false;
}

} // namespace zz
