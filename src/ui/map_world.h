#pragma once
// What the world map reads of the world, put in the map's terms: positions of things on the move,
// region fills, icon names, the texts of tooltips. Reads a const Game and changes nothing.
#include <set>
#include <string>

#include <QColor>
#include <QPointF>
#include <QStringList>

#include "core/colour.h"

namespace zz {

class Game;

namespace MapWorld {
QColor qcolor(const Colour& c);
// Position of an army, cart or scout along its way points by the time spent on its leg.
QPointF army_pos(const Game& g, const std::string& aid);
QPointF cart_pos(const Game& g, const std::string& cid);
QPointF scout_pos(const Game& g, const std::string& sid);
QPointF place_pos(const Game& g, const std::string& id);
// Direction of a cart's current leg; rightward on its last point.
QPointF cart_dir(const Game& g, const std::string& cid);
bool is_chasing(const Game& g, const std::string& aid);
// Not the player's, and marching on a place of the player to attack, raid or burn it, or chasing.
bool army_hostile(const Game& g, const std::string& aid);

// The fill of a region by the owner of its main seat, touched by its terrain.
QColor region_fill(const Game& g, const std::string& rid);
// The look tier 0..19 as the rules compute it now.
int look_tier(const Game& g, const std::string& sid);
// "town_%02d", "site_<kind>_<band>", "outlaws", "ruin" or "spot"; tier is the look tier to use.
std::string icon_key(const Game& g, const std::string& id, int tier);
bool is_main_seat(const Game& g, const std::string& id);
double site_store_total(const Game& g, const std::string& oid);
double site_cap(const Game& g, const std::string& oid);

// A count told roughly: in full up to 15, else "about" the nearest ten, halves up.
QString rough(int n);
// How the player stands with an owner: "Your lands", "Nobody's", a lord with the relation...
QString relation_text(const Game& g, const std::string& owner);
QStringList place_tip(const Game& g, const std::string& id);
QStringList army_tip(const Game& g, const std::string& aid);
QString army_hint(bool his_marching);
} // namespace MapWorld

} // namespace zz
