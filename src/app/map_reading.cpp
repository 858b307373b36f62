#include "app/map_reading.h"

#include <future>
#include <memory>

#include "core/game.h"

namespace zz {

void MapReading::start(Game& game) {
    if (game.setup().data_dir.empty()) return;
    const auto file = game.setup().data_dir / "data" / "regions.json";
    // The worker touches nothing of the world: it reads into a map of its own.
    auto job =
        std::make_shared<std::future<std::unique_ptr<WorldMap>>>(std::async(std::launch::async, [file] {
            auto map = std::make_unique<WorldMap>();
            map->map_ok = map->_load_map(file);
            return map;
        }));
    game.await_map = [&game, job] {
        const std::unique_ptr<WorldMap> map = job->get();
        static_cast<WorldMap&>(game) = std::move(*map);
    };
}

} // namespace zz
