#pragma once
// Resource sites and gold veins: output, stores, hauling, claiming and the veins' lives.
// Rules still to come live here; Game's orders and ticks of this area forward to it.
#include <string>

namespace zz {

class Game;

class Sites {
public:
    explicit Sites(Game& g) : g_(g) {}
    void tick(double w);
    void veins_tick(double w);
    double site_rate(const std::string& oid) const;
    double site_haul_rate(const std::string& oid) const;
    void clear_veins();
    void spawn_vein(const std::string& near, bool quiet);

private:
    [[maybe_unused]] Game& g_;
};

} // namespace zz
