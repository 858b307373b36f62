#include "core/sites.h"

#include "core/game.h"

namespace zz {

// Sites make and haul nothing, and no vein is found, until their rules are built.
void Sites::tick(double w) {}
void Sites::veins_tick(double w) {}
double Sites::site_rate(const std::string& oid) const {
    return 0.0;
}
double Sites::site_haul_rate(const std::string& oid) const {
    return 0.0;
}
void Sites::clear_veins() {}
void Sites::spawn_vein(const std::string& near, bool quiet) {}

// Game's orders and ticks of this area.
void Game::_sites(double w) {
    sites->tick(w);
}
void Game::_veins_tick(double w) {
    sites->veins_tick(w);
}
double Game::site_rate(const std::string& oid) const {
    return sites->site_rate(oid);
}
double Game::site_haul_rate(const std::string& oid) const {
    return sites->site_haul_rate(oid);
}
void Game::_clear_veins() {
    sites->clear_veins();
}
void Game::spawn_vein(const std::string& near, bool quiet) {
    sites->spawn_vein(near, quiet);
}

} // namespace zz
