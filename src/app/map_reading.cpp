#include "app/map_reading.h"

#include <future>
#include <memory>

#include "core/world_map.h"

namespace zz {

void MapReading::start(WorldMap& world, const std::filesystem::path& data_dir) {
    if (data_dir.empty()) return;
    const auto file = data_dir / "data" / "regions.json";
    // The worker touches nothing of the world: it reads into a map of its own.
    auto job =
        std::make_shared<std::future<std::unique_ptr<WorldMap>>>(std::async(std::launch::async, [file] {
            auto map = std::make_unique<WorldMap>();
            map->map_ok = map->_load_map(file);
            return map;
        }));
    world.await_map = [&world, job] {
        const std::unique_ptr<WorldMap> map = job->get();
        world = std::move(*map);
    };
}

} // namespace zz
