// A new world: the factions, every settlement and site, the lords in their home regions, the free
// towns and villages, outlaw woods, the first wars and (single player) the player's first castle.
#include <algorithm>
#include <cmath>

#include "core/clock.h"
#include "core/defs.h"
#include "core/game.h"
#include "core/names.h"
#include "sim/ai.h"
#include "sim/wilds.h"

namespace zz {

namespace {

// A missing key, a value that is not a string and an empty string all come back as "", so callers
// treat "" as "not given" and keep their own default.
std::string text_opt(const Var& o, const char* k) {
    auto it = o.find(k);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool in(std::string_view x, auto const& list) {
    return std::find(list.begin(), list.end(), x) != list.end();
}

// Picks one of four numbers by tier. A tier that is none of the three named ones, "village"
// included, gets the village number, so a misspelt tier shrinks a place without any error.
int tier_number(std::string_view tier, int village, int town, int city, int capital) {
    if (tier == "town") return town;
    if (tier == "city") return city;
    if (tier == "capital") return capital;
    return village;
}

} // namespace

// Arms are exactly five strings in a fixed order: colour, division, colour, charge, colour. Every
// element is checked to be a string before any is read as one, and each must stand in its own
// list, so a charge in a colour's place is refused.
bool Game::valid_arms(const Var& arms) {
    if (!arms.is_array() || arms.size() != 5) return false;
    for (const auto& a : arms)
        if (!a.is_string()) return false;
    return in(arms[0].get<std::string>(), Defs::ARMS_COLOURS) &&
           in(arms[1].get<std::string>(), Defs::ARMS_DIVISIONS) &&
           in(arms[2].get<std::string>(), Defs::ARMS_COLOURS) &&
           in(arms[3].get<std::string>(), Defs::ARMS_CHARGES) &&
           in(arms[4].get<std::string>(), Defs::ARMS_COLOURS);
}

// --- record makers ----------------------------------------------------------------------------

Profile Game::_new_profile(const Var& opts, const std::string& start) {
    // Starts from the default Profile and lets each option replace a field only when it has the
    // right type and content. A bad option is passed over without an error and does not spoil the
    // others.
    Profile p;
    const Var o = opts.is_object() ? opts : Var::object();
    // The text is cleaned before it is cut, so the length limit counts only characters that are
    // kept. A name that cleans down to nothing leaves the default name in place.
    if (const std::string n = Names::cut_to(Names::clean_text(text_opt(o, "name")), LORD_NAME_MAX);
        !n.empty())
        p.name = n;
    if (auto it = o.find("female"); it != o.end() && it->is_boolean()) p.female = it->get<bool>();
    if (const std::string h = Names::cut_to(Names::clean_text(text_opt(o, "house")), HOUSE_NAME_MAX);
        !h.empty())
        p.house = h;
    // Taken whole or not at all: new_game reads arms[0] and arms[2] as the faction's two colours,
    // so a short list must never get in.
    if (auto it = o.find("arms"); it != o.end() && valid_arms(*it))
        p.arms = it->get<std::vector<std::string>>();
    // In an online world start is "", so this profile has no seat and no home region. _setup_free
    // later compares regions with seat_region.
    p.seat_region = start;
    p.seat = start;
    p.start_unix = real_clock().unix_time();
    p.last_seen = p.start_unix;
    return p;
}

// Copies the identity given and draws two timers, car_t and spy_t, so factions made at the same
// moment get different values. Stores, power and ai_t are left for the caller to fill in. Each
// call uses two random draws, so adding or moving a faction shifts all later draws.
Faction Game::_new_faction(const std::string& id, const std::string& kind, const std::string& name,
                           const std::string& ruler, const std::string& pers, const std::string& cult,
                           const std::string& c1, const std::string& c2,
                           const std::vector<std::string>& arms) {
    Faction f;
    f.id = id;
    f.kind = kind;
    f.name = name;
    f.ruler = ruler;
    f.pers = pers;
    f.cult = cult;
    f.c1 = c1;
    f.c2 = c2;
    f.arms = arms;
    f.car_t = rng.randf_range(200.0, 500.0);
    f.spy_t = rng.randf_range(400.0, 900.0);
    return f;
}

// Turns a fixed house definition into a live faction through _new_faction. The kind comes from the
// caller, and h.power is not carried over here: _new_houses sets it for the lords.
static Faction from_house(Game& g, const Defs::HouseDef& h, const std::string& kind) {
    std::vector<std::string> arms(h.arms.begin(), h.arms.end());
    return g._new_faction(std::string(h.id), kind, std::string(h.name), std::string(h.ruler),
                          std::string(h.pers), std::string(h.cult), std::string(h.c1), std::string(h.c2),
                          arms);
}

// Plots come from the tier plus one for each keep level: a town with a level 2 keep has 12 + 2 =
// 14. A negative keep counts as 0.
int Game::slot_count_for(std::string_view tier, int keep) {
    return tier_number(tier, 8, 12, 15, 20) + std::max(keep, 0);
}

// The tier is read from the map's record (SET) and the keep from the live state (S), so a
// settlement missing from either has 0 plots.
int Game::slot_count(const std::string& sid) const {
    auto set = SET.find(sid);
    auto s = S.find(sid);
    if (set == SET.end() || s == S.end()) return 0;
    return slot_count_for(set->second.tier, s->second.keep);
}

// Adds empty plots up to the current count and never removes any, so lowering a keep does not
// destroy what stands on the extra plots. Call it after the keep has changed, since the count
// depends on it.
void Game::_ensure_slots(const std::string& sid) {
    auto it = S.find(sid);
    if (it == S.end()) return;
    const int want = slot_count(sid);
    auto& slots = it.value().slots;
    while (static_cast<int>(slots.size()) < want)
        slots.emplace_back();
}

// Replaces everything built in the settlement with the given list of building and level. Set the
// keep first: it decides how many plots there are, and items beyond the last plot are dropped.
void Game::_set_slots(const std::string& sid, const std::vector<std::pair<std::string, int>>& items) {
    _ensure_slots(sid);
    auto it = S.find(sid);
    if (it == S.end()) return;
    auto& slots = it.value().slots;
    for (auto& p : slots)
        p = Plot{};
    const bool coastal = SET.contains(sid) && SET.at(sid).coastal;
    std::size_t i = 0;
    for (const auto& [b, l] : items) {
        // The index does not advance, so a skipped inland harbour leaves no gap and the next
        // building takes its plot.
        if (b == "harbour" && !coastal) continue; // takes no plot
        // Items are placed in list order, so when plots run short the ones at the end are lost.
        // Put the buildings a settlement cannot do without first.
        if (i >= slots.size()) break;
        slots[i++] = Plot{b, l};
    }
    _dirty(sid);
}

// The settlement must be in SET, as at() throws otherwise. Population varies by 15 percent either
// way: a town's 46 becomes 39.1 to 52.9. Plots are counted for keep 0; the setup methods raise the
// keep and let _set_slots add the rest.
Settlement Game::_blank_settlement(const std::string& sid) {
    Settlement s;
    const auto& info = SET.at(sid);
    s.tier = info.tier;
    s.seat = info.name;
    s.pop = tier_number(info.tier, 22, 46, 76, 160) * rng.randf_range(0.85, 1.15);
    s.slots.assign(static_cast<std::size_t>(slot_count_for(info.tier, 0)), Plot{});
    return s;
}

SiteState Game::_blank_site(const std::string&) {
    return SiteState{};
}

// Splits the men into ranged, elite and infantry by share, then fills each share from the
// culture's units. With 46 men at quality 1, ranged is 12 (12.88 cut), elite 8 (8.28 cut) and
// infantry takes the remaining 26. If the culture has no unit of some kind, that share is not
// passed on and the garrison comes out smaller.
Units Game::_make_garrison(const std::string& cult, double men, int quality) {
    auto list = Defs::culture_units(cult);
    if (list.empty()) list = Defs::culture_units("english");
    std::vector<std::string> inf, ranged, elite;
    for (const auto& id : list) {
        const Defs::UnitDef* u = Defs::unit(id);
        // Siege units never join a starting garrison. Neither do units with power above 2 and rank
        // above 2, which fall through all the branches below.
        if (!u || u->cls == "siege") continue;
        if (u->cls == "rng")
            ranged.emplace_back(id);
        else if (u->power <= 2)
            inf.emplace_back(id);
        else if (u->rank <= 2)
            elite.emplace_back(id);
    }
    Units gar;
    // A size that is NaN, infinite, zero or negative gives an empty garrison. The cap comes before
    // the cast because converting a double too large for int is undefined.
    const int n = std::isfinite(men) && men > 0 ? static_cast<int>(std::min(men, 1e6)) : 0;
    const int n_rng = static_cast<int>(n * 0.28);
    const int n_elite = static_cast<int>(n * (0.1 + 0.08 * quality));
    // Infantry is the remainder, so the cut fractions of the other two shares end up here. The
    // floor at 0 matters for a high quality, where the elite share could outgrow what is left.
    const int n_inf = std::max(0, n - n_rng - n_elite);
    // About three in four men are dealt out in turn, which spreads them over every infantry type,
    // and the rest are picked at random, so two garrisons of one size still differ.
    if (!inf.empty())
        for (int i = 0; i < n_inf; ++i)
            gar.add(rng.chance(0.75) ? inf[static_cast<std::size_t>(i) % inf.size()] : rng.pick(inf), 1);
    if (!ranged.empty()) gar.add(ranged.front(), n_rng);
    if (!elite.empty()) {
        // Quality widens the choice as well as the share: quality 0 draws from the first 2 elite
        // units, quality 3 from the first 5, or from all of them if there are fewer. The order of
        // the culture's list therefore matters.
        const std::size_t pool =
            std::min<std::size_t>(elite.size(), static_cast<std::size_t>(2 + std::max(quality, 0)));
        for (int i = 0; i < n_elite; ++i)
            gar.add(elite[rng.index(pool)], 1);
    }
    return gar;
}

// Hands a site to a faction as a fresh level 1 holding, replacing its former garrison. An unknown
// site is ignored, and an unknown faction is garrisoned with English units.
void Game::_setup_site(const std::string& oid, const std::string& fid, const std::string& home,
                       double workers) {
    auto it = O.find(oid);
    if (it == O.end()) return;
    SiteState& o = it.value();
    o.owner = fid;
    o.home = home;
    o.workers = workers;
    o.lvl = 1;
    o.carts = 1;
    o.claim_t = clock;
    o.gar.clear();
    auto f = F.find(fid);
    auto list = Defs::culture_units(f == F.end() ? "english" : f->second.cult);
    if (list.empty()) list = Defs::culture_units("english");
    // The guards are picked by position, the first and third units of the culture's list, so
    // reordering that list changes who holds the sites.
    if (!list.empty()) o.gar.add(list[0], static_cast<int>(rng.randi_range(6, 10)));
    if (list.size() > 2) o.gar.add(list[2], static_cast<int>(rng.randi_range(3, 6)));
}

// Strips a settlement to an empty, ownerless ruin. The plots are emptied but kept. The owner
// becomes "free" like that of a living free town, so code that wants only living ones must test
// ruin too, as new_game does.
void Game::_make_ruin(const std::string& sid, bool spot) {
    auto it = S.find(sid);
    if (it == S.end()) return;
    Settlement& s = it.value();
    s.owner = "free";
    s.ruin = true;
    s.gar.clear();
    s.allies.clear();
    s.clear_healing();
    s.keep = s.walls = s.towers = 0;
    for (auto& p : s.slots)
        p = Plot{};
    s.bq.clear();
    s.tq.clear();
    s.rq.clear();
    s.pop = 0;
    s.hap = 50;
    s.res = Stock{};
    if (auto info = SET.find(sid); info != SET.end()) s.seat = info->second.name;
    s.was_spot = spot;
    // found_t lies ahead of the clock: 1800 to 10800 for a spot that was empty from the start,
    // 1500 to 3600 for a place that fell into ruin.
    s.found_t = clock + (spot ? rng.randf_range(1800.0, 10800.0) : rng.randf_range(1500.0, 3600.0));
    _dirty(sid);
    _invalidate();
}

// Gives a settlement to a lord and builds it up in one of three ways: London by its own fixed
// list, a region's main settlement, or a lesser one. The faction must already be in F, as at()
// throws otherwise; a missing settlement is ignored.
void Game::_setup_lord(const std::string& sid, const std::string& fid, bool capital) {
    auto it = S.find(sid);
    if (it == S.end() || !SET.contains(sid)) return;
    const SettlementInfo& info = SET.at(sid);
    const Region* region = MAP.contains(info.region) ? &MAP.at(info.region) : nullptr;
    const Faction& f = F.at(fid);
    Settlement& s = it.value();
    s.owner = fid;
    s.hap = 66;
    // Being on the coast is not enough: the region must be an island or the lord one of the three
    // named here. When the region is not on the map, only the lord's id counts.
    const bool harbour_ok =
        info.coastal && ((region && region->island) || fid == "orkney" || fid == "isles" || fid == "dublin");
    const auto has_tag = [&](std::initializer_list<const char*> tags) {
        if (!region) return false;
        for (const char* t : tags)
            if (std::find(region->tags.begin(), region->tags.end(), t) != region->tags.end()) return true;
        return false;
    };
    std::vector<std::pair<std::string, int>> items;
    if (sid == "london") {
        s.keep = 4;
        s.walls = 4;
        s.towers = 6;
        items = {{"house", 6},    {"house", 5},      {"house", 5},   {"farm", 4},   {"dairy", 3},
                 {"orchard", 3},  {"woodcutter", 3}, {"market", 6},  {"church", 6}, {"tavern", 4},
                 {"barracks", 7}, {"range", 5},      {"stables", 4}, {"smithy", 4}, {"storehouse", 4},
                 {"harbour", 3},  {"workshop", 2}};
    } else if (info.main) {
        s.keep = capital ? 3 : 2;
        s.walls = info.tier == "city" ? 3 : 2;
        s.towers = capital ? 3 : 2;
        items = {{"house", 3},    {"house", 2}, {"farm", 2},   {"orchard", 1}, {"woodcutter", 2},
                 {"barracks", 3}, {"range", 2}, {"market", 1}, {"church", 1}};
        // The extras go at the end of the list, so they are the first to be dropped if plots run
        // short. A capital in a town has 12 + 3 = 15 plots, and the nine basics with all five
        // extras fill 14.
        if (has_tag({"stone", "hills", "mountains"})) items.emplace_back("quarry", 2);
        if (has_tag({"iron"})) items.emplace_back("mine", 2);
        if (capital) {
            items.emplace_back("stables", 2);
            items.emplace_back("smithy", 1);
        }
        if (harbour_ok) items.emplace_back("harbour", 2);
    } else {
        s.keep = 1;
        s.walls = 1;
        s.towers = 0;
        items = {{"house", 2}, {"farm", 1}, {"woodcutter", 1}, {"barracks", 1}};
        if (harbour_ok) items.emplace_back("harbour", 1);
    }
    _ensure_slots(sid);
    _set_slots(sid, items);
    // A capital that is a town, held by a lord of power 1, gets 46 * 1 * 1.3 = 59.8, which
    // _make_garrison cuts to 59 men.
    const double men = tier_number(info.tier, 22, 46, 70, 240) * f.power * (capital ? 1.3 : 1.0);
    S.at(sid).gar = _make_garrison(f.cult, men, sid == "london" ? 3 : 1);
    Settlement& again = S.at(sid);
    // The cap is asked for only once keep, walls and buildings are in place. Population is raised
    // to 80 percent of it but never lowered, so a larger starting figure stands.
    again.pop = std::max(again.pop, 0.8 * pop_cap(sid));
}

// Builds up a settlement without touching its owner. A main settlement gets a fixed layout by
// tier; any other gets a random degree of development, dev, which drives its buildings, defences
// and garrison together.
void Game::_setup_free(const std::string& sid) {
    auto it = S.find(sid);
    if (it == S.end() || !SET.contains(sid)) return;
    const SettlementInfo& info = SET.at(sid);
    Settlement& s = it.value();
    std::vector<std::pair<std::string, int>> items;
    if (info.main) {
        s.keep = 1;
        s.walls = info.tier == "town" ? 1 : 2;
        s.towers = info.tier == "city" ? 1 : 0;
        items = {{"house", 2}, {"farm", 2}, {"woodcutter", 1}, {"barracks", 1}, {"range", 1}, {"orchard", 1}};
        if (info.tier == "city") {
            items.emplace_back("market", 1);
            items.emplace_back("church", 1);
        }
        s.gar = _make_garrison(info.culture,
                               tier_number(info.tier, 12, 26, 46, 90) * rng.randf_range(0.85, 1.2), 0);
    } else {
        // The power of 2.2 pushes most draws low: a middling 0.5 becomes about 0.22, so most
        // villages are poor. Towns and cities are then lifted to a drawn minimum.
        double dev = std::pow(rng.randf(), 2.2);
        if (info.tier == "town")
            dev = std::max(dev, rng.randf_range(0.5, 0.75));
        else if (info.tier == "city")
            dev = std::max(dev, rng.randf_range(0.8, 1.0));
        // With dev 0.6 there are 1 + 3 = 4 buildings and the top level is 1 + 1 = 2, giving house
        // 2, farm 1, woodcutter 2 and orchard 1: every second building is one level lower, but
        // never below 1.
        const int nb = 1 + static_cast<int>(dev * 6), lv = 1 + static_cast<int>(dev * 3);
        static const char* kinds[] = {"house", "farm",   "woodcutter", "orchard", "house",
                                      "dairy", "hunter", "barracks",   "market"};
        for (int k = 0; k < nb; ++k)
            items.emplace_back(kinds[k % 9], k % 2 == 0 ? lv : std::max(1, lv - 1));
        if (dev > 0.55) {
            s.walls = 1;
            s.keep = 1;
        } else if (rng.chance(0.2)) {
            s.walls = 1;
        }
        double base = 12.0 * rng.randf_range(0.85, 1.2);
        // Lesser towns and cities in the player's own region keep the village base, so the first
        // neighbours are weaker. This reads the profile, which new_game must therefore have made
        // already. With an empty seat_region, as online, the larger base applies in every region.
        if (info.region != P().seat_region)
            base *= info.tier == "village" ? 1.0 : info.tier == "town" ? 1.5 : 2.0;
        S.at(sid).gar = _make_garrison(info.culture, base * (0.7 + 1.4 * dev), 0);
    }
    _set_slots(sid, items);
}

// A pair is skipped when either house is missing from F, so this must run after _new_houses.
void Game::_seed_lord_wars() {
    static const std::pair<const char*, const char*> wars[] = {
        {"northumbria", "scots"}, {"marcher", "powys"}, {"tyrone", "ulaid"},
        {"thomond", "desmond"},   {"orkney", "moray"},  {"leinster", "dublin"}};
    for (const auto& [a, b] : wars)
        if (F.contains(a) && F.contains(b)) set_rel(a, b, "war");
}

// Turns the starting settlement into the player's, overwriting owner, defences, buildings,
// garrison, stores and population, whatever the earlier steps of new_game put there. The keep is
// set before _set_slots, which counts plots from it.
void Game::_first_castle(const std::string& sid, const std::string& fid, const std::string& name) {
    auto it = S.find(sid);
    if (it == S.end()) return;
    Settlement& s = it.value();
    s.owner = fid;
    s.seat = name;
    s.keep = 1;
    s.walls = 0;
    s.towers = 0;
    s.ruin = false;
    s.allies.clear();
    _set_slots(sid, {{"house", 2}, {"farm", 1}, {"woodcutter", 1}, {"barracks", 1}, {"orchard", 1}});
    Settlement& c = S.at(sid);
    // Nothing here is random, so each player starts with the same 18 + 16 + 10 = 44 men. The
    // stores hold no gold: the 450 gold is put in the faction's stock by new_game.
    c.gar = Units{{"levy", 18}, {"spearman", 16}, {"archer", 10}};
    Goods stores;
    stores.set("food", 320);
    stores.set("wood", 320);
    stores.set("stone", 160);
    stores.set("iron", 40);
    stores.set("coal", 10);
    c.res = Stock(stores);
    c.pop = 44;
    c.hap = 72;
    _dirty(sid);
}

// --- the new game ----------------------------------------------------------------------------------

// 1-3: an empty world, at the chosen pace.
void Game::_new_empty_world(const Var& opts, bool online_world) {
    // Single player wipes everything about other players and leaves "player" as the only human. An
    // online world only switches to multi and an empty perspective; humans, online and PX are left
    // as they are here.
    if (!online_world) {
        multi = false;
        humans = {"player"};
        online.clear();
        PX.clear();
        world = OnlineWorld{};
        world_log.clear();
        _reset_perspective("player");
    } else {
        multi = true;
        _reset_perspective("");
    }
    S.clear();
    F.clear();
    A.clear();
    C.clear();
    SC.clear();
    O.clear();
    rel.clear();
    _rel_memo.clear();
    pending_battles = Var::array();
    offers() = Var::array();
    chronicle().clear();
    current_event() = Var::object();
    // The clock must be back at 0 before sites and ruins are made, since claim_t and found_t are
    // reckoned from it.
    clock = 0.0;
    next_id = 1;
    pace = 1.0;
    // Only 1, 2 and 4 are accepted; a pace of 3, or one given as text, leaves 1.
    if (auto it = opts.find("pace"); it != opts.end() && it->is_number()) {
        const double p = it->get<double>();
        if (p == 1.0 || p == 2.0 || p == 4.0) pace = p;
    }
    paused = false;
}

// The player begins in one of the eight starting shires; anything else starts in Cornwall.
std::string Game::_new_start(const Var& opts) const {
    // One id serves both as the region's and as its main settlement's, so the choice is looked up
    // in MAP and SET alike and must be marked main.
    std::string start = text_opt(opts, "start");
    if (!Defs::start(start) || !MAP.contains(start) || !SET.contains(start) || !SET.at(start).main)
        start = std::string(Defs::DEFAULT_START);
    // Last resort for a map that lacks even the default start. It needs at least one region, which
    // new_game ensures by refusing an empty MAP.
    if (!MAP.contains(start) || !SET.contains(start)) start = region_ids.front();
    return start;
}

// 5-7: the computer lords, the free folk and the raiders.
void Game::_new_houses() {
    for (const auto id : Defs::LORD_IDS) {
        const Defs::HouseDef* h = Defs::house(id);
        // A lord without a house definition is left out of F, which is why later steps test
        // F.contains before using a lord id.
        if (!h) continue;
        Faction f = from_house(*this, *h, "lord");
        Goods pool;
        pool.set("gold", 500);
        pool.set("food", 600);
        pool.set("wood", 600);
        pool.set("stone", 400);
        pool.set("iron", 120);
        pool.set("coal", 60);
        f.res = Stock(pool);
        f.power = h->power;
        // The first ai_t is spread over 10 to 50, so the lords do not all start with the same
        // value. Raiders below get 60 to 200.
        f.ai_t = rng.randf_range(10.0, 50.0);
        F.insert_or_assign(std::string(id), std::move(f));
    }
    if (const Defs::HouseDef* h = Defs::house(Defs::FREE_ID)) {
        Faction f = from_house(*this, *h, "free");
        f.pers = "defensive";
        f.cult = "english";
        F.insert_or_assign(std::string(Defs::FREE_ID), std::move(f));
    }
    for (const auto id : Defs::RAIDER_IDS) {
        const Defs::HouseDef* h = Defs::house(id);
        if (!h) continue;
        Faction f = from_house(*this, *h, "raider");
        f.ai_t = rng.randf_range(60.0, 200.0);
        F.insert_or_assign(std::string(id), std::move(f));
    }
}

// 8: the lords' regard for one another.
void Game::_new_regard() {
    // Regard runs one way: what a thinks of b and what b thinks of a are separate draws, so they
    // usually differ.
    for (const auto a : Defs::LORD_IDS) {
        auto fa = F.find(std::string(a));
        if (fa == F.end()) continue;
        const Defs::PersonalityDef* pers = Defs::personality(fa->second.pers);
        const double base = pers ? pers->base : 0.0;
        const std::string cult = fa->second.cult;
        for (const auto b : Defs::LORD_IDS) {
            if (a == b || !F.contains(std::string(b))) continue;
            // With a draw of -3, a shared culture and a personality base of 10, the regard is -3 +
            // 8 + 5 = 10.
            const double v =
                rng.randf_range(-15.0, 15.0) + (F.at(std::string(b)).cult == cult ? 8.0 : 0.0) + base / 2;
            F.at(std::string(a)).aop.insert_or_assign(std::string(b), v);
        }
    }
}

// 13: the lords' holdings, the capital region first.
void Game::_new_holdings() {
    for (const auto id : Defs::LORD_IDS) {
        const Defs::HouseDef* h = Defs::house(id);
        const std::string fid(id);
        if (!h || !F.contains(fid)) continue;
        // Stays true until a region of the list is found on the map; that region gets the stronger
        // castle and one more village.
        bool first = true;
        for (const auto rid_v : h->start) {
            const std::string rid(rid_v);
            auto r = MAP.find(rid);
            if (r == MAP.end() || !SET.contains(rid)) continue;
            const Point seat = SET.at(rid).pos;
            std::vector<std::string> villages;
            // The seat is set up by itself, and spots are left out because new_game has already
            // made them ruins.
            for (const auto& sid : r->second.sets)
                if (sid != rid && SET.contains(sid) && !SET.at(sid).spot) villages.push_back(sid);
            // Squared distance gives the same order as true distance, so no root is needed. The
            // stable sort keeps villages at equal distance in the region's own order.
            const auto d2 = [&](const std::string& sid) {
                const Point p = SET.at(sid).pos;
                return (p[0] - seat[0]) * (p[0] - seat[0]) + (p[1] - seat[1]) * (p[1] - seat[1]);
            };
            std::stable_sort(villages.begin(), villages.end(),
                             [&](const std::string& a, const std::string& b) { return d2(a) < d2(b); });
            _setup_lord(rid, fid, first);
            // The nearest villages go to the lord and the rest stay free: of five in the first
            // region he takes three, and two are left for _setup_free.
            const std::size_t take = first ? 3 : 2;
            for (std::size_t i = 0; i < villages.size() && i < take; ++i)
                _setup_lord(villages[i], fid, false);
            // Every site of the region goes to the lord, with the region's seat as home. Having an
            // owner also keeps outlaws out of it later.
            for (const auto& oid : r->second.sites)
                if (O.contains(oid)) _setup_site(oid, fid, rid, rng.randf_range(12.0, 22.0));
            first = false;
        }
        if (!h->start.empty()) F.at(fid).capital = std::string(h->start.front());
    }
}

// 15: outlaw woods; none in the player's starting shire.
void Game::_new_outlaw_woods(const std::string& start, bool online_world) {
    // Only lumber sites without an owner qualify, each with a 45 percent chance, so this must run
    // after _new_holdings has handed out the lords' sites.
    for (const auto& oid : site_ids) {
        auto o = O.find(oid);
        if (o == O.end() || !o->second.owner.empty() || !SITES.contains(oid)) continue;
        const SiteInfo& info = SITES.at(oid);
        if (info.kind != "lumber" || (!online_world && info.region == start)) continue;
        if (!rng.chance(0.45)) continue;
        o.value().owner = "outlaws";
        o.value().gar = Units{{"brigand", static_cast<int>(rng.randi_range(8, 14))},
                              {"outlaw_archer", static_cast<int>(rng.randi_range(5, 9))}};
    }
}

// Returns "" on success and a message on failure. The map is checked before anything is cleared,
// so a failed call leaves the current world standing. The steps build on one another: profile,
// factions, blank settlements, lords, free folk, outlaws, then the player's castle.
std::string Game::new_game(const Var& options) {
    _need_map();
    if (!map_ok || MAP.empty()) return "The map could not be read.";
    const Var opts = options.is_object() ? options : Var::object();
    // Only a real boolean true makes an online world; 1 or the text "true" starts a single-player
    // game.
    const bool online_world =
        opts.contains("world") && opts["world"].is_boolean() && opts["world"].get<bool>();

    _new_empty_world(opts, online_world);
    const std::string start = online_world ? std::string() : _new_start(opts);

    // 4: the profile, and the player's faction.
    P() = _new_profile(opts, start);
    if (online_world) {
        P().lv.clear();
    } else {
        // Name, house and arms come from the finished profile rather than from the options, so
        // they are already cleaned and have their defaults.
        Faction f = _new_faction("player", "player", P().house, P().name, "honourable", "english",
                                 P().arms[0], P().arms[2], P().arms);
        Goods gold;
        gold.gold() = 450;
        f.res = Stock(gold);
        F.insert_or_assign("player", std::move(f));
    }

    _new_houses();
    _new_regard();

    // 9-12: every settlement and site afresh; empty spots lie in ruins.
    _apply_sizes(true);
    // Every settlement needs its entry in S before the next loop, because _make_ruin returns
    // quietly when there is none.
    for (const auto& sid : settlement_ids)
        S.insert_or_assign(sid, _blank_settlement(sid));
    for (const auto& sid : settlement_ids)
        if (SET.at(sid).spot) _make_ruin(sid, true);
    _clear_veins();
    wilds->clear();
    for (const auto& oid : site_ids)
        O.insert_or_assign(oid, _blank_site(oid));

    _new_holdings();

    // 14: the free towns and villages.
    for (const auto& sid : settlement_ids) {
        const Settlement& s = S.at(sid);
        // Ruins are owned by "free" as well, so without the second test the empty spots would be
        // built up as living villages.
        if (s.owner == "free" && !s.ruin) _setup_free(sid);
    }

    _new_outlaw_woods(start, online_world);

    // The online branch returns early: no castle, no peace with the lords, no daily check and no
    // save.
    if (online_world) {
        // 16: an online world waits for its human lords.
        _seed_lord_wars();
        _clear_damaged_walls();
        _invalidate();
        spawn_vein("", true);
        spawn_vein("", true);
        WP().vein_t = rng.randf_range(1500.0, 2400.0);
        wilds->seed_world(true);
        running = true;
        add_news("The old King is dead and the throne of England stands empty.", "good");
        changed.emit();
        return "";
    }

    // 17-20: the player's first castle, peace with the lords, the first veins and the wilds.
    _first_castle(start, "player", "St Corvellan's Zizuze");
    // Peace is set with every lord present, so the wars seeded next are only among the lords
    // themselves.
    for (const auto id : Defs::LORD_IDS)
        if (F.contains(std::string(id))) set_rel("player", std::string(id), "peace");
    _seed_lord_wars();
    _clear_damaged_walls();
    _invalidate();
    spawn_vein("player", true);
    spawn_vein("", true);
    P().vein_t = rng.randf_range(1500.0, 2400.0);
    wilds->seed_world(true);
    running = true;

    // 21-24.
    const auto& seat_info = SET.at(start);
    add_log("The old King is dead and the throne of England stands empty. From St Corvellan's Zizuze at " +
                seat_info.name + " in " + MAP.at(seat_info.region).name + ", " + P().name + " of " +
                P().house + " begins the long road to the Crown.",
            "good", start);
    check_daily();
    // Saving comes after the log entry and the daily check, so both are done before the game is
    // written. Only a boolean true in nosave prevents it.
    const bool nosave = opts.contains("nosave") && opts["nosave"].is_boolean() && opts["nosave"].get<bool>();
    if (!nosave) save_game();
    // Sent last, when the world is complete, so listeners do not see it half built.
    changed.emit();
    return "";
}

} // namespace zz
