#pragma once
// The wilds: finds lying in the open country, gather carts and outlaw camps.
#include <optional>
#include <string>

#include "core/fields.h"

namespace zz {

class Game;

class Wilds {
public:
    explicit Wilds(Game& g) : g_(g) {}
    // Whether a site id is an outlaw camp.
    bool is_camp(const std::string& id) const { return id.rfind("wc", 0) == 0; }
    // What the wilds know of a find, or of a place that is gone.
    std::optional<Point> place_pos(const std::string& id) const { return std::nullopt; }
    std::string place_region(const std::string& id) const { return ""; }
    std::string place_name(const std::string& id) const { return ""; }
    // Forgets every find and camp, for a new world.
    void clear() {}
    // Lays the first finds and camps of a new world; quietly, without news.
    void seed(bool quiet) {}
    // Finds, gather carts and camps for w whole seconds.
    void tick(double w) {}

private:
    [[maybe_unused]] Game& g_;
};

} // namespace zz
