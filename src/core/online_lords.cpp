/*
 * Runs the life of human lords in an online world: Game's methods forward here, and the work
 * changes Game's tables, with PX holding a lord's profile, F the faction and S the settlements. A
 * lord enters through join_human, which picks a village with pick_start and plants the castle with
 * raise_banner. retire_human frees the lands but keeps the profile marked as retired, and
 * settle_again needs that mark to bring the lord back. move_home chains the two, so their order
 * matters. tick drives ageing, quests, events, idle lords and due wars, and SeeAs switches whose
 * perspective the calls inside its scope work in.
 */
#include "core/online_lords.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/clock.h"
#include "core/defs.h"
#include "core/game.h"
#include "core/names.h"
#include "sim/ai.h"
#include "sim/wilds.h"

namespace zz {

namespace {

// The gold a joining or returning lord starts with, and the least a lord owns after moving house.
constexpr double FIRST_GOLD = 450.0;
constexpr std::size_t WORLD_NAME_MAX = 48;

bool in(std::string_view x, const auto& list) {
    return std::find(list.begin(), list.end(), x) != list.end();
}

// What a lord's option holds: absent, a text, or something else.
struct TextOpt {
    // An absent or null option leaves both false. given without text means a value of the wrong
    // kind, which lets callers refuse it instead of taking it for an omission.
    bool given = false, text = false;
    std::string v;
};
TextOpt text_opt(const Var& o, const char* k) {
    TextOpt t;
    auto it = o.find(k);
    if (it == o.end() || it->is_null()) return t;
    t.given = true;
    t.text = it->is_string();
    if (t.text) t.v = it->get<std::string>();
    return t;
}

bool flag_opt(const Var& o, const char* k) {
    auto it = o.find(k);
    return it != o.end() && it->is_boolean() && it->get<bool>();
}

// A world setting from the options when it is of the setting's kind, else its default.
Var setting_from(const WorldDefault& d, const Var& opts) {
    auto it = opts.find(d.key);
    // A missing or unsuitable option is never an error here; the table's default takes its place,
    // so world_new gets a usable value for each setting.
    const bool there = it != opts.end();
    switch (d.kind) {
    case WorldDefault::Kind::flag:
        if (there && it->is_boolean()) return *it;
        return d.num != 0;
    case WorldDefault::Kind::text:
        // choices has three places, and those a setting leaves unfilled are empty texts that an
        // empty option would match, so emptiness is tested as well.
        if (there && it->is_string() && in(it->get<std::string>(), d.choices) &&
            !it->get<std::string>().empty())
            return *it;
        return std::string(d.text);
    case WorldDefault::Kind::whole:
        if (there && it->is_number() && !it->is_boolean()) {
            long long n = 0;
            // The INT_MAX bound makes the number fit the int members of OnlineWorld. When
            // whole_from_number refuses, control falls through to the default below.
            if (it->get<double>() >= 0 && whole_from_number(it->get<double>(), 0, INT_MAX, n)) return n;
        }
        return static_cast<long long>(d.num);
    case WorldDefault::Kind::real:
        if (there && it->is_number() && std::isfinite(it->get<double>()) && it->get<double>() >= 0)
            return it->get<double>();
        return d.num;
    }
    return nullptr;
}

// The cleaned text of a name option; false when it was given but is no text or too long.
bool name_opt(const Var& opts, const char* key, std::size_t limit, std::string& out) {
    const TextOpt t = text_opt(opts, key);
    // out stays untouched when the option is absent, so the caller can tell an omitted name by its
    // still being empty and keep its own default.
    if (!t.given) return true;
    if (!t.text) return false;
    out = Names::clean_text(t.v);
    // The limit applies to the cleaned text, so whatever cleaning removes does not count against
    // it.
    return Names::char_count(out) <= limit;
}

std::string region_of(const Game& g, const std::string& sid) {
    auto it = g.SET.find(sid);
    return it == g.SET.end() ? std::string() : it->second.region;
}

std::string region_name(const Game& g, const std::string& rid) {
    auto it = g.MAP.find(rid);
    return it == g.MAP.end() ? std::string() : it->second.name;
}

// Erases the entries a test picks, keeping the others in their order. The table is made afresh in
// one pass: erasing from an ordered table moves every entry after the one erased, each time.
template <class T, class Pred> void erase_where(IdMap<T>& m, Pred drop) {
    // drop is asked again about the entries already passed here, so it must give the same answer
    // both times and have no side effects. With a, b, c and b to go, this loop stops at b, then a
    // and c are moved into the new table.
    auto it = m.begin();
    while (it != m.end() && !drop(it->first, it->second))
        ++it;
    // With nothing to drop the table is left as it is, and references into it stay good. Past this
    // point they do not, because the table is replaced.
    if (it == m.end()) return;
    IdMap<T> kept;
    kept.reserve(m.size());
    for (auto at = m.begin(); at != m.end(); ++at)
        if (!drop(at->first, at->second)) kept.insert({at->first, std::move(at.value())});
    m = std::move(kept);
}

bool is_region(const Game& g, const std::string& rid) {
    return g.MAP.contains(rid);
}

} // namespace

// --- Game's orders and queries of this area ----------------------------------------------------

std::string Game::world_new(const Var& opts) {
    return lords_online->world_new(opts);
}
std::string Game::join_check(const Var& opts) const {
    return lords_online->join_check(opts);
}
bool Game::name_taken(const std::string& name, const std::string& house, const std::string& ignore) const {
    return lords_online->name_taken(name, house, ignore);
}
bool Game::_arms_ok(const Var& arms) {
    return valid_arms(arms);
}
std::string Game::join_human(const Var& opts) {
    return lords_online->join_human(opts);
}
std::string Game::_pick_start(const std::string& want) {
    return lords_online->pick_start(want);
}
int Game::free_seats() const {
    return lords_online->free_seats();
}
int Game::seats_offered() const {
    return lords_online->seats_offered();
}
void Game::_hook_join() {
    lords_online->hook_join();
}
std::string Game::_settle_again(const std::string& h, const std::string& region, const std::string& at,
                                const std::string& words) {
    return lords_online->settle_again(h, region, at, words);
}
std::string Game::move_check(const std::string& region) const {
    return lords_online->move_check(region);
}
std::string Game::move_home(const std::string& region) {
    // When the order has been sent to the server, nothing runs on the local world and the reply is
    // handed back in the shape of a text.
    if (_sent("move_home", region)) return _ans(std::string());
    return lords_online->move_home(region);
}
void Game::_abandon(const std::string& sid) {
    lords_online->abandon(sid);
}
bool Game::retire_human(const std::string& h, bool moving) {
    return lords_online->retire_human(h, moving);
}
void Game::_humans_tick(double dt) {
    lords_online->tick(dt);
}
void Game::_war_notices() {
    lords_online->war_notices();
}

// --- the world -----------------------------------------------------------------------------------

std::string OnlineLords::world_new(const Var& options) {
    Game& g = g_;
    const Var opts = options.is_object() ? options : Var::object();
    // 1. The world's own perspective first, so no lord's records are current while PX is emptied.
    g.multi = true;
    g._reset_perspective("");
    g.humans.clear();
    g.online.clear();
    g.PX.clear();
    g.world_log.clear();

    // 2. The settings through the world's field table; notices, crown and mail start empty.
    Var w = Var::object();
    const TextOpt name = text_opt(opts, "name");
    // A name of the wrong kind counts as none, and a long one is cut after cleaning instead of
    // being refused, so naming never stops a world from being made.
    const std::string clean = name.text ? Names::cut_to(Names::clean_text(name.v), WORLD_NAME_MAX) : "";
    w["name"] = clean.empty() ? std::string("Albion") : clean;
    w["made_unix"] = g.real_clock().unix_time();
    w["next_h"] = 1;
    for (const WorldDefault& d : WORLD_DEFAULTS)
        w[std::string(d.key)] = setting_from(d, opts);
    // The state is made afresh before loading because w has no entries for the notices, the crown
    // or the mail counter.
    g.world = OnlineWorld{};
    load_value(g.world, w);

    // 3.
    Var game_opts = opts;
    // Set after the caller's options are copied, so an option of the same name cannot override
    // them.
    game_opts["world"] = true;
    game_opts["nosave"] = true;
    return g.new_game(game_opts);
}

std::string OnlineLords::faction_name(const std::string& house) {
    // rfind from position 0 tests only the beginning: "House of St Corvellan" stays as it is,
    // while "York" becomes "House York".
    return house.rfind("House", 0) == 0 ? house : "House " + house;
}

// --- joining -------------------------------------------------------------------------------------

std::string OnlineLords::join_check(const Var& options) const {
    // Changes nothing and returns the first reason for refusal, or an empty text. It is stricter
    // than join_human, which falls back to default names, accepts names outside the lists and
    // draws new arms when the given ones are not valid.
    const Game& g = g_;
    if (!g.multi) return "There is no world.";
    const Var opts = options.is_object() ? options : Var::object();
    const TextOpt name = text_opt(opts, "name"), house = text_opt(opts, "house");
    if (!name.text || !house.text) return "Choose a name and a house.";
    const bool female = flag_opt(opts, "female");
    if (female ? !in(name.v, Defs::ONLINE_NAMES_F) : !in(name.v, Defs::ONLINE_NAMES_M))
        return "Choose a name from the list.";
    if (!in(house.v, Defs::ONLINE_HOUSES)) return "Choose a house from the list.";
    if (auto it = opts.find("arms"); it != opts.end() && !it->is_null() && !Game::valid_arms(*it))
        return "Choose your arms from the colours, divisions and beasts offered.";
    if (const TextOpt r = text_opt(opts, "region");
        r.given && (!r.text || (!r.v.empty() && !is_region(g, r.v))))
        return "There is no such shire.";
    if (name_taken(name.v, house.v, ""))
        return name.v + " of " + house.v + " is already a lord of this world. Choose another name or house.";
    if (static_cast<int>(g.humans_active().size()) >= g.world.max_humans) return "This world is full.";
    return "";
}

bool OnlineLords::name_taken(const std::string& name, const std::string& house,
                             const std::string& ignore) const {
    // Retired lords keep their entry in PX, so their names stay taken. The match needs both name
    // and house; the same name under another house is free.
    for (const auto& [h, l] : g_.PX)
        if (h != ignore && l && l->P.name == name && l->P.house == house) return true;
    return false;
}

std::string OnlineLords::pick_start(const std::string& want) {
    Game& g = g_;
    // 1-2. Regions in a random order, the least settled by human lords first.
    IdMap<int> settled;
    for (const auto& [h, l] : g.PX)
        if (l) ++settled[l->P.seat_region];
    std::vector<std::string> order = g.region_ids;
    // A shuffle from the back: each place swaps with a random one at or before it.
    for (std::size_t i = order.size(); i > 1; --i)
        std::swap(order[i - 1], order[g.rng.index(i)]);
    auto count = [&](const std::string& rid) {
        auto it = settled.find(rid);
        return it == settled.end() ? 0 : it->second;
    };
    // The sort must be stable to keep the shuffled order among equals. With two lords in region A
    // and none in B and C, B and C come first in random order, then A.
    std::stable_sort(order.begin(), order.end(),
                     [&](const std::string& a, const std::string& b) { return count(a) < count(b); });
    // 3.
    if (is_region(g, want)) {
        // The wanted region moves to the front but is only a preference: if it has no free
        // village, the search goes on through the others.
        order.erase(std::remove(order.begin(), order.end(), want), order.end());
        order.insert(order.begin(), want);
    }
    // 4-5.
    std::vector<std::string> cands;
    for (const auto& rid : order) {
        auto r = g.MAP.find(rid);
        if (r == g.MAP.end()) continue;
        cands.clear();
        for (const auto& sid : r->second.sets)
            if (seatable(sid, rid)) cands.push_back(sid);
        // The first region with a candidate decides, and the draw is among its villages alone. An
        // empty result means that no region has a free village.
        if (!cands.empty()) return g.rng.pick(cands);
    }
    return "";
}

bool OnlineLords::seatable(const std::string& sid, const std::string& rid) const {
    // A region's seat carries the region's own id.
    if (sid == rid) return false;
    auto info = g_.SET.find(sid);
    auto s = g_.S.find(sid);
    if (info == g_.SET.end() || info->second.spot || s == g_.S.end()) return false;
    return s->second.tier == "village" && s->second.owner == Defs::FREE_ID && !s->second.ruin;
}

int OnlineLords::free_seats() const {
    int n = 0;
    for (const auto& [rid, r] : g_.MAP)
        for (const auto& sid : r.sets)
            if (seatable(sid, rid)) ++n;
    return n;
}

int OnlineLords::seats_offered() const {
    const int most = g_.world.max_humans > 0 ? g_.world.max_humans : 2000;
    // Lords already seated count beside the free villages. With a limit of 2000, 40 active lords
    // and 25 free villages the answer is 65.
    const long long can = static_cast<long long>(g_.humans_active().size()) + free_seats();
    return static_cast<int>(std::min<long long>(most, can));
}

void OnlineLords::hook_join() {
    if (g_.ai) {
        g_.ai->on_join();
        if (g_.ai->letters) g_.ai->letters->on_join();
    }
    if (g_.wilds) g_.wilds->on_join();
}

// The lord's profile must already be in PX and the caller must have switched to the lord's
// perspective, since the castle's name is taken from g.P().
void OnlineLords::raise_banner(const std::string& h, const std::string& sid) {
    Game& g = g_;
    g._first_castle(sid, h, g.P().name + "'s Zizuze");
    // Peace is set with those listed lords who have a faction in this game; the others are
    // skipped.
    for (const auto id : Defs::LORD_IDS)
        if (g.F.contains(std::string(id))) g.set_rel(h, std::string(id), "peace");
    g._invalidate();
}

// Refusals return an empty text before anything is stored: the id is used up and the tables are
// filled only once a village has been found.
std::string OnlineLords::join_human(const Var& options) {
    Game& g = g_;
    // 1.
    if (!g.multi) return "";
    const Var opts = options.is_object() ? options : Var::object();
    // 2. A retired lord coming back.
    if (const TextOpt back = text_opt(opts, "human"); back.given) {
        if (!back.text) return "";
        const TextOpt r = text_opt(opts, "region");
        if (r.given && (!r.text || (!r.v.empty() && !is_region(g, r.v)))) return "";
        // A returning lord skips the check for a full world and the name checks below, and keeps
        // the old id, name and arms.
        return settle_again(back.v, r.text ? r.v : "", "", "");
    }
    // 3.
    if (static_cast<int>(g.humans_active().size()) >= g.world.max_humans) return "";
    // 4. Names within their limits (and of the lists, where the server's check asks it).
    std::string name = "Corvellan", house = "House of St Corvellan";
    std::string n, hs;
    if (!name_opt(opts, "name", Game::LORD_NAME_MAX, n) || !name_opt(opts, "house", Game::HOUSE_NAME_MAX, hs))
        return "";
    if (!n.empty()) name = n;
    if (!hs.empty()) house = hs;
    const bool female = flag_opt(opts, "female");
    if (name_taken(name, house, "")) return "";
    const TextOpt r = text_opt(opts, "region");
    if (r.given && (!r.text || (!r.v.empty() && !is_region(g, r.v)))) return "";
    // 5. Arms that are not acceptable are drawn.
    std::vector<std::string> arms;
    if (auto it = opts.find("arms"); it != opts.end() && Game::valid_arms(*it)) {
        arms = it->get<std::vector<std::string>>();
    } else {
        const auto& cs = Defs::ARMS_COLOURS;
        const std::size_t c = g.rng.index(cs.size());
        // The second colour lies three places further on, wrapping round the end. In a list of
        // eight, index 6 would give 9 % 8 = 1.
        const std::string c1(cs[c]), c2(cs[(c + 3) % cs.size()]);
        const std::string charge(Defs::ARMS_CHARGES[g.rng.index(Defs::ARMS_CHARGES.size())]);
        arms = {c1, std::string(Defs::ARMS_DIVISIONS[0]), c2, charge, c2};
    }
    // 6.
    const std::string at = pick_start(r.text ? r.v : "");
    if (at.empty()) return "";
    // 7.
    const std::string h = "h" + std::to_string(g.world.next_h);
    // The cap keeps the counter from overflowing: it stays at INT_MAX once there. Normally 1 gives
    // the id "h1" and leaves 2 for the next lord.
    g.world.next_h = std::min(g.world.next_h, INT_MAX - 1) + 1;
    // 8.
    const Var popts{{"name", name}, {"house", house}, {"female", female}, {"arms", arms}};
    auto lord = std::make_unique<Lordship>();
    Profile& p = lord->P;
    p = g._new_profile(popts, region_of(g, at));
    p.name = name; // already clean and within the limits
    p.house = house;
    p.arms = arms;
    p.seat = at;
    p.lv.clear();
    p.joined = g.clock;
    p.peace_until = g.clock + g.world.newcomer_peace;
    p.hmail.clear();
    // The first random event comes after 300 seconds of the time tick counts down, which runs only
    // while the lord is online.
    p.event_t = 300.0;
    Faction f = g._new_faction(h, "player", faction_name(house), name, "honourable", "english", arms[0],
                               arms[2], arms);
    Goods gold;
    gold.gold() = FIRST_GOLD;
    f.res = Stock(gold);
    // Faction, profile and list entry must all exist before SeeAs and raise_banner below, which
    // look the lord up by this id.
    g.F.insert_or_assign(h, std::move(f));
    g.PX.insert_or_assign(h, std::move(lord));
    g.humans.push_back(h);
    // 9.
    {
        SeeAs as(g, h);
        raise_banner(h, at);
        g.add_log(name + " of " + house + " raises a banner over " + g.SET.at(at).name + " in " +
                      region_name(g, region_of(g, at)) + ".",
                  "good", at);
        hook_join();
    }
    g.region_changed.emit(at);
    return h;
}

std::string OnlineLords::settle_again(const std::string& h, const std::string& region, const std::string& at,
                                      const std::string& words) {
    Game& g = g_;
    // 1.
    if (!g.multi) return "";
    auto px = g.PX.find(h);
    // Only a retired lord can settle again; for an active one this would hand out fresh gold and a
    // second castle.
    if (px == g.PX.end() || !px->second || !px->second->P.retired) return "";
    // 2.
    std::string place;
    // at is taken if it is still free and standing; otherwise region guides a new choice.
    // move_home relies on this to land in the village it picked beforehand.
    if (auto s = g.S.find(at); s != g.S.end() && s->second.owner == Defs::FREE_ID && !s->second.ruin)
        place = at;
    else
        place = pick_start(is_region(g, region) ? region : "");
    if (place.empty()) return "";
    // 3.
    SeeAs as(g, h);
    Profile& p = g.P();
    p.retired = false;
    p.seat = place;
    p.seat_region = region_of(g, place);
    p.peace_until = g.clock + g.world.newcomer_peace;
    p.shield_t = 0.0;
    p.age = 0.0;
    Faction& f = g.F[h];
    f.alive = true;
    Goods gold;
    gold.gold() = FIRST_GOLD;
    // The whole stock is replaced, so whatever the faction still held is gone.
    f.res = Stock(gold);
    // 4.
    raise_banner(h, place);
    // 5.
    g.add_log(words.empty() ? p.name + " of " + p.house + " returns, and raises a banner over " +
                                  g.sname(place) + " in " + region_name(g, p.seat_region) + "."
                            : words,
              "good", place);
    hook_join();
    g.region_changed.emit(place);
    return h;
}

// --- moving house ---------------------------------------------------------------------------------

std::string OnlineLords::move_check(const std::string& region) const {
    const Game& g = g_;
    if (!g.multi || g.me.empty() || !g.PX.contains(g.me))
        return "Only a lord of an online world can move to a new place.";
    const Profile& p = g.P();
    if (p.retired) return "You hold no lands to leave.";
    if (!region.empty() && !is_region(g, region)) return "There is no such shire.";
    // move_t is unset until the first move. With a move at 100000, a wait of 86400 and the clock
    // at 150000, 36400 seconds are left and the move is refused.
    if (p.move_t) {
        const double left = *p.move_t + g.world.move_wait - g.clock;
        if (left > 0) return "You moved not long ago. You can move again in " + Game::fmt_time(left) + ".";
    }
    return "";
}

std::string OnlineLords::move_home(const std::string& region) {
    Game& g = g_;
    // 1.
    if (std::string why = move_check(region); !why.empty()) return why;
    // The id is copied because the calls below switch the perspective.
    const std::string h = g.me;
    // 2.
    const std::string to = pick_start(region);
    // The new village is chosen before anything is given up, so a lord with nowhere to go loses
    // nothing. The lord's own lands are not yet free and cannot be drawn.
    if (to.empty()) return "There is no free village to go to just now. Please try again later.";
    // 3.
    const Profile& p = g.P();
    // Gold, holdings and place names are read now because retiring clears the seat and frees the
    // lands, and settling again replaces the stock.
    const double gold = g.F.contains(h) ? g.F.at(h).res.gold() : 0.0;
    const std::vector<std::string> held = g.settlements_of(h);
    const std::string old_castle = g.S.contains(p.seat) ? g.sname(p.seat) : "the old castle";
    const std::string old_region = region_name(g, p.seat_region);
    const std::string new_region = region_name(g, region_of(g, to));
    // 4. The lord keeps the connection through the move.
    if (!retire_human(h, true)) return "That cannot be done just now.";
    // 5.
    for (const auto& sid : held)
        if (auto s = g.S.find(sid); s != g.S.end() && s->second.owner == Defs::FREE_ID) abandon(sid);
    // 6.
    const std::string words =
        "You have left " + old_castle + (old_region.empty() ? "" : " in " + old_region) +
        " behind and raised your banner over " + g.SET.at(to).name + " in " + new_region + ".";
    if (settle_again(h, "", to, words) != h) return "That cannot be done just now.";
    // 7.
    Profile& now = g._pf(h);
    Faction& f = g.F[h];
    Goods keep;
    // Done after settle_again, which has just set the stock to the starting gold. A lord with 1200
    // keeps 1200, one with 100 gets 450, and other goods stay behind.
    keep.gold() = std::max(gold, FIRST_GOLD);
    f.res = Stock(keep);
    // Starts the wait that move_check tests.
    now.move_t = g.clock;
    now.moves = std::min(now.moves, INT_MAX - 1) + 1;
    for (auto& m : now.hmail)
        m.open = false;
    if (auto l = g.PX.find(h); l != g.PX.end() && l->second) {
        l->second->offers = Var::array();
        l->second->event = Var::object();
    }
    // 8.
    g.add_news(now.name + " of " + now.house + " has left " +
                   (old_region.empty() ? "the old lands" : old_region) + " and raised a new banner in " +
                   new_region + ".",
               "info");
    // 9.
    g.offers_changed.emit();
    g.hmail_changed.emit();
    g.changed.emit();
    return "";
}

// Turns a freed settlement into a plain, unfortified place with modest stores. Ruins are left
// alone.
void OnlineLords::abandon(const std::string& sid) {
    Game& g = g_;
    auto it = g.S.find(sid);
    auto info = g.SET.find(sid);
    if (it == g.S.end() || info == g.SET.end() || it->second.ruin) return;
    {
        Settlement& s = it.value();
        s.keep = s.walls = s.towers = s.moat = s.pits = s.oil = 0;
        s.castle = SettlementCastle{};
        s.dplan = Var::object();
    }
    g._set_damage(sid, 0.0);
    g._setup_free(sid);
    // Looked up again instead of carrying the earlier reference across the calls that rebuild the
    // place.
    Settlement& s = g.S.at(sid);
    // A negative count is raised to 0 before the cast, which would otherwise turn it into a huge
    // number. The list below is only ever shortened.
    const std::size_t plots = static_cast<std::size_t>(std::max(g.slot_count(sid), 0));
    if (s.slots.size() > plots) s.slots.resize(plots);
    const double base = s.tier == "capital" ? 160 : s.tier == "city" ? 76 : s.tier == "town" ? 46 : 22;
    // Population is capped, not set. For a village the cap is 1.15 * 22 = 25.3, so 40 falls to
    // 25.3 and 18 stays.
    s.pop = std::min(s.pop, 1.15 * base);
    Goods stores;
    stores.set("food", 150);
    stores.set("wood", 150);
    stores.set("stone", 60);
    stores.set("iron", 20);
    stores.set("coal", 0);
    s.res = Stock(stores);
    s.broken_carts = 0.0;
    g._dirty(sid);
}

// --- retiring ------------------------------------------------------------------------------------

bool OnlineLords::retire_human(const std::string& h, bool moving) {
    // With moving set, the online mark, mail and messages survive and no farewell news is posted,
    // because move_home settles the lord again straight away.
    Game& g = g_;
    // 1.
    if (!g.multi || !g._active(h)) return false;
    // 2.
    SeeAs back(g, h);
    // The hooks run in the lord's own perspective and before the retired mark is set. The world's
    // perspective follows for the rest, and both scopes unwind in reverse order at the end.
    if (g.ai) {
        g.ai->on_retire(h);
        if (g.ai->letters) g.ai->letters->on_retire(h);
    }
    if (g.wilds) g.wilds->on_retire(h);
    SeeAs world(g, "");
    Lordship& lord = *g.PX.at(h);
    Profile& p = lord.P;
    // 3. Without a seat the lord's castle may pass to another.
    p.retired = true;
    p.seat.clear();
    if (!moving) g.online.erase(h);
    // 4.
    const std::vector<std::string> held = g.settlements_of(h);
    // held is a list made beforehand, since changing owners alters what the lord holds while the
    // loop runs.
    for (const auto& sid : held) {
        auto info = g.SET.find(sid);
        const std::string cult = info == g.SET.end() ? "english" : info->second.culture;
        g._change_owner(sid, std::string(Defs::FREE_ID), g._make_garrison(cult, 12, 0), true);
        if (auto s = g.S.find(sid); s != g.S.end()) {
            Settlement& st = s.value();
            if (info != g.SET.end()) st.seat = info->second.name;
            st.castle = SettlementCastle{};
            st.dplan = Var::object();
            g._dirty(sid);
        }
    }
    // 5.
    const std::vector<std::string> sites = g.sites_of(h);
    for (const auto& oid : sites)
        g._lose_site(oid);
    erase_where(g.A, [&](const std::string&, const Army& a) { return a.owner == h; });
    erase_where(g.C, [&](const std::string&, const Cart& c) { return c.owner == h; });
    erase_where(g.SC, [&](const std::string&, const Scout& s) { return s.owner == h; });
    // Keys have the form "a|b" and each half is compared whole: retiring h1 removes "h1|h12" but
    // keeps "h12|h3".
    erase_where(g.rel, [&](const std::string& k, const Relation&) {
        const auto bar = k.find('|');
        if (bar == std::string::npos) return false;
        const std::string_view key(k);
        return key.substr(0, bar) == h || key.substr(bar + 1) == h;
    });
    std::erase_if(g.world.notices, [&](const WarNotice& n) { return n.by == h || n.on == h; });
    // 6.
    p.lv.clear();
    // Aid lent to others is recorded on both sides, so the host's three tables lose this lord
    // before the lord's own list is cleared.
    for (const auto& [sid, aid] : p.aid_out) {
        auto s = g.S.find(sid);
        if (s == g.S.end()) continue;
        Settlement& st = s.value();
        st.allies.erase(h);
        st.ally_home.erase(h);
        st.ally_until.erase(h);
        g._dirty(sid);
    }
    p.aid_out.clear();
    for (const auto& [other, l] : g.PX)
        if (other != h && l) std::erase(l->P.allies, h);
    p.allies.clear();
    // 7.
    if (!moving) {
        p.msgs.clear();
        p.msg_times.clear();
        p.hmail.clear();
        p.muted.clear();
    }
    // 8.
    if (auto f = g.F.find(h); f != g.F.end()) f.value().alive = false;
    // The crown is noted in the world and in the profile, and both are cleared together.
    if (g.world.crowned == h) {
        g.world.crowned.clear();
        p.crowned = false;
    }
    // 9.
    g._invalidate();
    if (!moving)
        g.add_news(p.name + " of " + p.house + " has left the realm. " + (p.female ? "Her" : "His") +
                       " lands are free once more.",
                   "info");
    // 10.
    g.army_changed.emit();
    g.changed.emit();
    return true;
}

// --- the once-a-second bookkeeping --------------------------------------------------------------

void OnlineLords::tick(double dt) {
    Game& g = g_;
    if (!g.multi) return;
    // A bad step counts as zero, so ages and event timers can neither run backwards nor turn into
    // NaN.
    if (!std::isfinite(dt) || dt < 0) dt = 0.0;
    SeeAs world(g, "");
    // 1.
    for (const auto& [h, l] : g.PX) {
        if (!l || l->P.retired) continue;
        // An unset age starts from 0. Lords who are away still age, but at the rate AWAY_AGE
        // gives.
        double& age = l->P.age.emplace(l->P.age.value_or(0.0));
        age += g.online.contains(h) ? dt : dt * Game::AWAY_AGE;
    }
    // 2.
    for (const std::string& h : g.humans_online()) {
        if (!g._active(h)) continue;
        SeeAs as(g, h);
        g._check_quest();
        g.check_daily();
        Profile& p = g.P();
        p.event_t -= dt;
        if (p.event_t <= 0.0) {
            // The timer is set anew, not topped up, so a long step brings one event at most. The
            // next follows after 7 to 14 minutes of online time.
            p.event_t = g.rng.randf_range(420.0, 840.0);
            g._random_event();
        }
    }
    // 3.
    idle_walk();
    // 4.
    war_notices();
    // Runs after the idle lords are retired and the due wars have begun, so it sees the outcome of
    // both.
    g._world_crown();
}

void OnlineLords::idle_walk() {
    Game& g = g_;
    const double now = g.real_clock().unix_time();
    const double idle = g.world.idle_days * 86400.0;
    std::size_t n = g.humans.size();
    const std::size_t visits = std::min<std::size_t>(n, 10);
    for (std::size_t v = 0; v < visits && n > 0; ++v) {
        // The position is kept between calls, so the round carries on where it stopped. With 25
        // lords and the index at 7, this call visits 8 to 17 and the next 18 to 24, then 0 to 2.
        g._hum_i = static_cast<int>((static_cast<std::size_t>(std::max(g._hum_i, 0)) + 1) % n);
        const std::string h = g.humans[static_cast<std::size_t>(g._hum_i)];
        if (g.online.contains(h) || !g._active(h)) continue;
        const Profile& p = g._pf(h);
        // Absence is measured on the real clock: 30 days are 2592000 seconds. A lord with no
        // last_seen is not retired.
        if (g.world.idle_days > 0 && p.last_seen && now - *p.last_seen > idle) {
            retire_human(h, false);
            // The size is read again after retiring so that the remainder above stays within the
            // list.
            n = g.humans.size();
            continue;
        }
        SeeAs as(g, h);
        g._check_quest();
    }
}

void OnlineLords::war_notices() {
    Game& g = g_;
    std::vector<WarNotice> due;
    std::vector<WarNotice> keep;
    // A notice whose time equals the clock is already due.
    for (const WarNotice& n : g.world.notices)
        (n.begin > g.clock ? keep : due).push_back(n);
    if (due.empty()) return;
    // The shortened list is stored before any war starts, so the calls below no longer find the
    // due notices there.
    g.world.notices = std::move(keep);
    for (const WarNotice& n : due) {
        // If the relation has changed since the declaration, the notice lapses silently.
        if (g.get_rel(n.by, n.on) != "notice") continue;
        g.set_rel(n.by, n.on, "war");
        g._log_for(n.by,
                   "The war with " + Names::in_text(g.who(n.on)) + " has begun. Your armies may march on " +
                       (g._pf(n.on).female ? "her" : "his") + " lands.",
                   "war");
        g._log_for(n.on, "The war with " + Names::in_text(g.who(n.by)) + " has begun. Look to your walls!",
                   "war");
    }
}

} // namespace zz
