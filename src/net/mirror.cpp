/*
 * Keeps a local Game in step with a world run elsewhere, by writing the views it is sent into the
 * game's tables. apply() takes one view at a time and hands it by kind to a handler; "begin" has
 * to come first, since it empties the tables and sets h, the lord this game plays. Handlers check
 * a record's shape, store it and refresh what is derived from it. Change signals for stored
 * records wait until "ready" has come. hold() and let_go() count what is kept, and past a ceiling
 * views are dropped until a new "begin".
 */
#include "net/mirror.h"
#include "net/view_hash.h"

#include <cmath>
#include <functional>

#include "core/game.h"
#include "core/log.h"
#include "net/proto.h"
#include "sim/wilds.h"

namespace zz {

namespace {

// Looks a key up without throwing or inserting: a missing key or a non-object gives a shared null,
// so callers need only test the type of the result. The reference points into m and is good only
// while m lives unchanged.
const Var& at(const Var& m, const char* key) {
    static const Var none;
    if (!m.is_object()) return none;
    const auto it = m.find(key);
    return it == m.end() ? none : *it;
}
std::string text(const Var& v) {
    return v.is_string() ? v.get<std::string>() : std::string();
}
// NaN and infinity count as no number and give def, so they do not spread into later sums and
// comparisons.
double real(const Var& v, double def = 0.0) {
    if (!v.is_number()) return def;
    const double d = v.get<double>();
    return std::isfinite(d) ? d : def;
}
long long whole(const Var& v, long long def = 0) {
    if (v.is_number_integer()) return v.get<long long>();
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // Casting a double outside the range of long long is undefined, so the size is checked
        // first; below 9e15 a double also still holds whole numbers exactly. The cast cuts toward
        // zero: 3.7 gives 3, -3.7 gives -3.
        if (std::isfinite(d) && std::abs(d) < 9e15) return static_cast<long long>(d);
    }
    return def;
}
bool flag(const Var& v) {
    return v.is_boolean() && v.get<bool>();
}
// Elements that are not strings are left out and do not spoil the list: ["a", 3, "b"] gives "a"
// and "b".
std::vector<std::string> texts(const Var& v) {
    std::vector<std::string> out;
    if (v.is_array())
        for (const auto& e : v)
            if (e.is_string()) out.push_back(e.get<std::string>());
    return out;
}
// Slot levels arrive as a byte array; a list of whole numbers reads the same.
std::optional<std::vector<int>> levels(const Var& v) {
    // nullopt means the wrong shape, which makes set_from() refuse the record; an empty list is
    // valid and means no slots.
    std::vector<int> out;
    if (v.is_binary()) {
        for (auto b : v.get_binary())
            out.push_back(static_cast<int>(b));
        return out;
    }
    if (!v.is_array()) return std::nullopt;
    for (const auto& e : v) {
        if (!e.is_number()) return std::nullopt;
        // Holds a listed number to the range a byte would have: 300 becomes 255, -2 becomes 0.
        out.push_back(static_cast<int>(std::clamp<long long>(whole(e), 0, 255)));
    }
    return out;
}
void warn(const std::string& what) {
    log_line("WARN", "online: " + what);
}

} // namespace

// A public record carries no population, so one is assumed from the tier; a tier not named here
// gets 22.
double Mirror::pop_guess(const std::string& tier) {
    if (tier == "town") return 46.0;
    if (tier == "city") return 76.0;
    if (tier == "capital") return 160.0;
    return 22.0;
}

// sid must be a key of SET: begin() loops over SET, and pub() checks it before set_from(). What a
// public record does not carry, such as hap or rations, keeps the value given here.
Settlement Mirror::blank_s(const std::string& sid) const {
    Settlement s;
    const auto& info = g_.SET.at(sid);
    s.owner = "free";
    s.res = Stock{};
    s.pop = pop_guess(info.tier);
    s.hap = 60.0;
    s.rations = 1;
    s.work = 1;
    s.conq = -99999.0;
    s.hit_t = -9999.0;
    s.revolt_t = -9999.0;
    s.seat = info.name;
    s.tier = info.tier;
    return s;
}

// Reads an array of at least 14 places: 0 the owner, 1 to 7 numbers, 8 the slot levels, 9 and 10
// flags, 11 the seat, 12 a time, 13 the tier. The checks come before the first write, so on false
// the caller's s is untouched. Places 9, 10 and 12 are not checked; a wrong type there reads as
// false or 0.
bool Mirror::set_from(const std::string& sid, const Var& r, Settlement& s) const {
    if (!r.is_array() || r.size() < 14 || !r[0].is_string() || !r[11].is_string() || !r[13].is_string())
        return false;
    for (int k = 1; k <= 7; ++k)
        if (!r[static_cast<std::size_t>(k)].is_number()) return false;
    const auto lv = levels(r[8]);
    if (!lv) return false;
    s = blank_s(sid);
    // Clamps while the number is still a long long, so 5000000000 becomes 1000 and does not wrap
    // on the way to int.
    const auto lvl = [&](int k) {
        return static_cast<int>(std::clamp<long long>(whole(r[std::size_t(k)]), 0, 1000));
    };
    s.owner = r[0].get<std::string>();
    s.keep = lvl(1);
    s.walls = lvl(2);
    s.towers = lvl(3);
    s.moat = lvl(4);
    s.pits = lvl(5);
    s.oil = lvl(6);
    // The garrison comes as one total without kinds, so it is entered wholly as "levy"; zero or
    // less enters nothing. The cap keeps the cast within int: 3000000000 becomes 100000000.
    if (const long long men = whole(r[7]); men > 0)
        s.gar.set("levy", static_cast<int>(std::min<long long>(men, 100000000)));
    for (int l : *lv) {
        Plot p;
        // The kind of another's building is not shown: only its level.
        if (l > 0) p.l = l;
        s.slots.push_back(p);
    }
    s.ruin = flag(r[9]);
    s.was_spot = flag(r[10]);
    s.seat = r[11].get<std::string>();
    s.found_t = real(r[12]);
    s.tier = r[13].get<std::string>();
    const auto& info = g_.SET.at(sid);
    // blank_s() guessed from the tier on the map. If the map says "town" and the record "city",
    // the guess goes from 46 to 76.
    if (s.tier != info.tier) s.pop = pop_guess(s.tier);
    // What a scout saw of the walls stays until the next word of it.
    if (g_.P().intel.contains(sid))
        if (auto it = g_.S.find(sid); it != g_.S.end() && it->second.dmg > 0) s.dmg = it->second.dmg;
    return true;
}

// Reads owner, level, men and a last place that is either an object of extra keys or null. As in
// set_from(), o is written only after the shape has passed.
bool Mirror::site_from(const std::string& oid, const Var& r, SiteState& o) const {
    if (!r.is_array() || r.size() < 4 || !r[0].is_string() || !r[1].is_number() || !r[2].is_number() ||
        !(r[3].is_object() || r[3].is_null()))
        return false;
    o = const_cast<Game&>(g_)._blank_site(oid);
    o.owner = r[0].get<std::string>();
    o.lvl = static_cast<int>(std::clamp<long long>(whole(r[1]), 0, 1000));
    if (const long long men = whole(r[2]); men > 0)
        o.gar.set("levy", static_cast<int>(std::min<long long>(men, 100000000)));
    if (r[3].is_object()) {
        // The extra keys laid over the blank through the record's own table.
        Var v = save_value(o);
        for (const auto& [k, e] : r[3].items())
            v[k] = e;
        // Loaded into a second object, so a failed load leaves o as the first three places made
        // it, and the record still counts as read.
        SiteState x;
        if (load_value(x, v)) o = std::move(x);
    }
    return true;
}

// --- beginning and ending --------------------------------------------------------------------------

void Mirror::begin(const std::string& who) {
    Game& g = g_;
    h = who;
    // Cleared before the tables are rebuilt, so the views that follow are stored without change
    // signals until set_ready().
    ready = false;
    ocache_.clear();
    chron_.clear();
    others_.clear();
    stale_.clear();
    roll_due_ = false;
    roll_wait_ = 0.0;
    held_.clear();
    held_values_ = 0;
    full_ = false;
    // Time is set by "begin" and the "clock" views, so the game's own ticking is switched off.
    // give_back() turns self_tick, paused and multi round again.
    g.self_tick = false;
    g.paused = true;
    g.offline_mode = false;
    g.pending_battles = Var::array();
    g._clear_veins();
    if (g.wilds) g.wilds->clear();
    g.multi = true;
    g.online.clear();
    g.online.insert_or_assign(who, true);
    g.S.clear();
    // Each settlement on the map gets a free placeholder, so a lookup by map id finds a record
    // before the first real one arrives. The sites get the same below.
    for (const auto& [sid, info] : g.SET)
        g.S.insert_or_assign(sid, blank_s(sid));
    g.O.clear();
    for (const auto& [oid, info] : g.SITES)
        g.O.insert_or_assign(oid, g._blank_site(oid));
    g.F.clear();
    g.A.clear();
    g.C.clear();
    g.SC.clear();
    g.rel.clear();
    g.world_log.clear();
    g.PX.clear();
    // This entry has to exist before the next view: me() and chron() fetch it with PX.at(h).
    auto own = std::make_unique<Lordship>();
    own->P.name.clear();
    own->P.house.clear();
    own->P.arms.clear();
    own->P.tech.clear();
    g.PX.insert_or_assign(who, std::move(own));
    g.WP() = Profile{};
    g._reset_perspective(who);
    g._clear_damaged_walls();
    g._invalidate();
}

void Mirror::give_back() {
    Game& g = g_;
    g.self_tick = true;
    g.paused = false;
    g.running = false;
    g.multi = false;
    // The humans list and the perspective set below have to name the same lord, "player".
    g.humans = {"player"};
    g.PX.clear();
    g.online.clear();
    g.world = OnlineWorld{};
    g.world_log.clear();
    g.WP() = Profile{};
    g.pending_battles = Var::array();
    g._reset_perspective("player");
    g._invalidate();
}

// --- applying ----------------------------------------------------------------------------------------

void Mirror::apply(const Var& msg) {
    // Counted on arrival, so a view that is then dropped stands in both counters.
    ++applied;
    const std::string k = text(at(msg, "k"));
    if (k != "begin" && h.empty()) {
        // Nothing can be written before the world is begun.
        ++dropped;
        warn("a view of kind \"" + k + "\" came before the first picture began; dropped");
        return;
    }
    // Once full, only "begin" gets through, because begin() is what empties held_ and clears
    // full_. No warning is written here, as this can meet a long run of views.
    if (full_ && k != "begin") {
        ++dropped;
        return;
    }
    // An exception ends only the view at hand; the next one is handled as usual.
    try {
        apply_kind(k, msg);
    } catch (const std::exception& e) {
        ++dropped;
        warn("a view of kind \"" + k + "\" could not be read: " + e.what());
    }
    // The limits are inclusive: exactly max_records records still fit, one more sets full_.
    if (held_.size() > max_records || held_values_ > max_values) full_ = true;
}

std::string Mirror::full() const {
    // An empty text means there is still room, so the result serves as both test and message.
    if (!full_) return {};
    return "the world sent more than a game keeps of it (over " + std::to_string(max_records) +
           " movers, houses, lords and sites, or " + std::to_string(max_values) + " values in them)";
}

// Counts the values of a record under its table and id. The table letter goes before the id so
// that one id in two tables is counted twice: lord "x" is "hx" as a profile and "fx" as a faction.
void Mirror::hold(char table, const std::string& id, const Var& rec) {
    std::string key(1, table);
    key += id;
    const std::size_t n = Proto::values_in(rec);
    auto [it, fresh] = held_.try_emplace(std::move(key), 0);
    // Adds only the difference, so a record sent again is not counted twice. The arithmetic is
    // unsigned: going from 5 values to 3 adds 3 - 5, which wraps, and the sum wraps back to the
    // old total less 2.
    held_values_ += n - it->second;
    it->second = n;
}

void Mirror::let_go(char table, const std::string& id) {
    std::string key(1, table);
    key += id;
    // The stored count is taken off before the entry goes; an id that is not held changes nothing.
    if (auto it = held_.find(key); it != held_.end()) {
        held_values_ -= it->second;
        held_.erase(it);
    }
}

void Mirror::apply_kind(const std::string& k, const Var& m) {
    Game& g = g_;
    if (k == "begin") {
        const std::string who = text(at(m, "h"));
        // Refused before begin() runs, so the world already in place stays as it was.
        if (who.empty()) {
            ++dropped;
            warn("a first picture without its lord was dropped");
            return;
        }
        begin(who);
        g.clock = real(at(m, "clock"), g.clock);
        g.pace = real(at(m, "pace"), 1.0);
        // A pace of zero or below would stop or reverse time, so it becomes 1, as a missing one
        // does.
        if (!(g.pace > 0.0)) g.pace = 1.0;
        // Takes the larger number and adds a million: with 500 here and 1200 sent, next_id becomes
        // 1001200, so ids handed out here start well above both.
        g.next_id = std::max<std::int64_t>(g.next_id, whole(at(m, "next_id"), 1)) + 1000000;
        OnlineWorld w;
        if (at(m, "world").is_object()) load_value(w, at(m, "world"));
        g.world = std::move(w);
        g.humans = texts(at(m, "humans"));
    } else if (k == "clock") {
        if (at(m, "c").is_number()) g.clock = real(at(m, "c"), g.clock);
    } else if (k == "pub") {
        pub_msg(at(m, "p"));
    } else if (k == "own") {
        own(m);
    } else if (k == "fast") {
        fast(m);
    } else if (k == "me") {
        me(m);
    } else if (k == "chron") {
        chron(m);
    } else if (k == "news") {
        news(m);
    } else if (k == "theirs") {
        theirs(m);
    } else if (k == "rel") {
        // Loaded into a temporary first, so a view that cannot be read leaves the old relations
        // standing.
        IdMap<Relation> rel;
        if (!load_value(rel, at(m, "rel"))) return warn("relations that were not a dictionary were dropped");
        g.rel = std::move(rel);
        g._op.clear();
        g._invalidate();
        if (ready) g.offers_changed.emit();
    } else if (k == "dmg") {
        const Var& d = at(m, "d");
        if (!d.is_object()) return warn("wall damage that was not a dictionary was dropped");
        // The view is the whole picture of damage to others' walls, so a settlement it does not
        // list goes back to 0. Own settlements are passed over in both loops, because their damage
        // comes with their own records.
        for (auto it = g.S.begin(); it != g.S.end(); ++it)
            if (it->second.owner != h && it->second.dmg > 0 && !d.contains(it->first)) it.value().dmg = 0.0;
        for (const auto& [sid, v] : d.items())
            if (auto it = g.S.find(sid); it != g.S.end() && it->second.owner != h)
                it.value().dmg = std::clamp(real(v), 0.0, Settlement::DMG_MAX);
    } else if (k == "wild") {
        wild(at(m, "w"));
    } else if (k == "world") {
        world(m);
    } else if (k == "roll") {
        g.world.roll = at(m, "roll").is_array() ? at(m, "roll") : Var::array();
        roll_due_ = true;
    } else if (k == "mov") {
        mov(m);
    } else if (k == "look") {
        look(m);
    } else if (k == "sig") {
        sig(m);
    } else if (k == "ready") {
        set_ready();
    }
}

void Mirror::powers() {
    Game& g = g_;
    // Takes the sent power of the other lords as it is; h is left out. The callers run this after
    // _invalidate(), so that the sent figures are the last thing written.
    for (const auto& [fid, f] : g.F)
        if (fid != h) g._fp.insert_or_assign(fid, f.power);
}

void Mirror::px() {
    Game& g = g_;
    // Only the lords whose records changed are built again: a view touches a few of thousands.
    for (const auto& id : stale_) {
        auto o = others_.find(id);
        if (o == others_.end()) continue;
        auto l = std::make_unique<Lordship>();
        l->P = o->second.P;
        load_value(l->P.hmail, o->second.hmail);
        g.PX.insert_or_assign(id, std::move(l));
    }
    // A rebuilt lord is a new object and the old one is destroyed, so a reference into PX taken
    // earlier may no longer hold. The perspective is set again for that reason, and only if
    // something was listed as stale.
    const bool rebound = !stale_.empty();
    stale_.clear();
    if (rebound) g._reset_perspective(h);
}

void Mirror::own_settlement(const std::string& sid, const Var& rec) {
    Game& g = g_;
    Settlement s;
    // The defaults stand in for any part that is not a dictionary.
    if (!load_value(s, rec)) return warn("an own settlement that was not a dictionary was dropped");
    // Reached only once the load has worked, so a bad record leaves the previous settlement in
    // place.
    g.S.insert_or_assign(sid, std::move(s));
    g._dirty(sid);
}

void Mirror::own(const Var& m) {
    Game& g = g_;
    const Var& ss = at(m, "s");
    const Var& os = at(m, "o");
    bool any = false;
    if (ss.is_object())
        for (const auto& [sid, rec] : ss.items()) {
            // The id must be on the map, which also bounds how many settlements can be kept; that
            // is why they are not counted with hold(), while the sites below are.
            if (!g.SET.contains(sid)) {
                warn("an own settlement the map does not have was dropped");
                continue;
            }
            own_settlement(sid, rec);
            any = true;
            if (ready) g.region_changed.emit(sid);
        }
    if (os.is_object())
        for (const auto& [oid, rec] : os.items()) {
            SiteState o;
            if (!load_value(o, rec)) continue;
            hold('o', oid, rec);
            g.O.insert_or_assign(oid, o);
            // The second copy lets wild() bring the site back with its last known record if it has
            // gone from g.O.
            ocache_.insert_or_assign(oid, std::move(o));
            any = true;
        }
    // With nothing usable in the view there is nothing to refresh or announce.
    if (!any) return;
    roll_due_ = true;
    g._invalidate();
    powers();
    if (ready) g.sites_changed.emit();
}

std::size_t Mirror::shape(const Settlement& s) {
    // Folds the queue entries, rep, damage, broken carts and two times into one hash. fast()
    // compares it before and after an update and emits region_changed only if it differs, so res
    // or pop can flow without a signal each time.
    std::string k;
    for (const auto& b : s.bq)
        k += "b" + b.k + "|" + std::to_string(b.i) + "|" + b.b + "|" + std::to_string(b.l) + ";";
    for (const auto& t : s.tq)
        k += "t" + t.u + "|" + std::to_string(t.n) + "|" + t.from.value_or("") + ";";
    for (const auto& r : s.rq)
        k += "r" + r.k + "|" + r.id + "|" + std::to_string(r.l) + ";";
    k += s.rep ? "R" : "-";
    // Damage counts in steps of a twentieth: 0.12 and 0.14 both give 2, 0.16 gives 3. Smaller
    // moves leave the hash alone.
    k += std::to_string(static_cast<long long>(std::floor(s.dmg * 20.0))) + "|";
    // Rounded up, so 1.2 and 1.9 carts both read as 2 and only a change in the whole number shows.
    k += std::to_string(static_cast<long long>(std::ceil(s.broken_carts))) + "|";
    k += std::to_string(s.revolt_t) + "|" + std::to_string(s.hit_t);
    return static_cast<std::size_t>(view_hash(Var(k)));
}

void Mirror::fast(const Var& m) {
    Game& g = g_;
    const Var& ss = at(m, "s");
    if (!ss.is_object()) return warn("fast figures that were not a dictionary were dropped");
    for (const auto& [sid, e] : ss.items()) {
        auto it = g.S.find(sid);
        if (it == g.S.end() || !e.is_object()) continue;
        const std::size_t before = shape(it->second);
        // The view brings only some keys, so they are laid over the saved form of the current
        // record and the whole is loaded back. A null takes its key out of that form. If the load
        // fails, the settlement stays as it was.
        Var v = save_value(it->second);
        for (const auto& [key, val] : e.items()) {
            if (val.is_null())
                v.erase(key);
            else
                v[key] = val;
        }
        Settlement s;
        if (!load_value(s, v)) continue;
        it.value() = std::move(s);
        g._dirty(sid);
        if (ready && shape(it->second) != before) g.region_changed.emit(sid);
    }
}

void Mirror::pub(const Var& p, bool& site_changed, bool& other_changed) {
    Game& g = g_;
    for (const auto& [key, r] : p.items()) {
        // Splits at the first colon only: "o:a:b" gives table "o" and id "a:b". A key without a
        // colon is passed over.
        const auto colon = key.find(':');
        if (colon == std::string::npos) continue;
        const std::string pre = key.substr(0, colon), id = key.substr(colon + 1);
        if (pre == "s") {
            if (!g.SET.contains(id) || r.is_null()) continue;
            // If the record here and the one sent both name h as owner, the public one is skipped:
            // set_from() would put a levy total and guesses over the full own record. If only one
            // of them names h, the record goes in, which is how a place won or lost changes hands.
            auto cur = g.S.find(id);
            if (cur != g.S.end() && cur->second.owner == h && r.is_array() && !r.empty() && r[0] == h)
                continue;
            Settlement s;
            if (!set_from(id, r, s)) {
                warn("a public settlement record of the wrong shape was dropped");
                continue;
            }
            g.S.insert_or_assign(id, std::move(s));
            g._dirty(id);
            other_changed = true;
            if (ready) g.region_changed.emit(id);
        } else if (pre == "o") {
            // A null removes the site from g.O, ocache_ and the count together; a copy left in
            // ocache_ could be put back by wild().
            if (r.is_null()) {
                g.O.erase(id);
                ocache_.erase(id);
                let_go('o', id);
                site_changed = true;
                continue;
            }
            auto cur = g.O.find(id);
            if (cur != g.O.end() && cur->second.owner == h && r.is_array() && !r.empty() && r[0] == h)
                continue;
            SiteState o;
            if (!site_from(id, r, o)) {
                warn("a public site record of the wrong shape was dropped");
                continue;
            }
            hold('o', id, r);
            g.O.insert_or_assign(id, o);
            ocache_.insert_or_assign(id, std::move(o));
            site_changed = true;
        } else if (pre == "h") {
            if (!r.is_object() || id == h) continue;
            Other o;
            // The letters travel apart, in "theirs", so a new profile has to take over the old
            // list, or px() would rebuild the lord without it.
            if (auto old = others_.find(id); old != others_.end()) o.hmail = old->second.hmail;
            load_value(o.P, r);
            // Emptied after the load, so these fields are blank for another lord whatever the
            // record held.
            o.P.tiers.clear();
            o.P.tech.clear();
            o.P.stats = Stats{};
            o.P.lv.clear();
            o.P.intel.clear();
            hold('h', id, r);
            others_.insert_or_assign(id, std::move(o));
            // px() rebuilds only the lords listed here; without this the new profile would stay in
            // others_ and not reach g.PX.
            stale_.push_back(id);
            other_changed = true;
        } else if (pre == "f") {
            if (!r.is_object() || id == h) continue;
            Faction f;
            load_value(f, r);
            // The key decides the id, so the faction cannot disagree with the place it is stored
            // under.
            f.id = id;
            f.mods.clear();
            // The computer lord's working memory is not shown: its timers stand at zero.
            for (const char* k : {"gifts", "vassal_t", "weary", "ai_t", "atk_cd", "car_t", "spy_t"}) {
                if (r.contains(k)) continue;
                const std::string_view key(k);
                if (key == "gifts") f.gifts = 0.0;
                if (key == "vassal_t") f.vassal_t = 0.0;
                if (key == "weary") f.weary = 0.0;
                if (key == "ai_t") f.ai_t = 0.0;
                if (key == "atk_cd") f.atk_cd = 0.0;
                if (key == "car_t") f.car_t = 0.0;
                if (key == "spy_t") f.spy_t = 0.0;
            }
            hold('f', id, r);
            g.F.insert_or_assign(id, std::move(f));
            other_changed = true;
        }
    }
}

void Mirror::pub_msg(const Var& p) {
    Game& g = g_;
    if (!p.is_object()) return warn("public records that were not a dictionary were dropped");
    bool site_changed = false, other_changed = false;
    pub(p, site_changed, other_changed);
    // Runs before the early return and the signals, so listeners to sites_changed and changed find
    // the rebuilt lords in g.PX.
    px();
    if (!site_changed && !other_changed) return;
    roll_due_ = roll_due_ || other_changed;
    g._invalidate();
    powers();
    if (ready && site_changed) g.sites_changed.emit();
    if (ready && other_changed) g.changed.emit();
}

void Mirror::me(const Var& m) {
    Game& g = g_;
    // The reference outlasts the px() call below: the Lordship sits behind a unique_ptr, and px()
    // replaces only lords in others_, where pub() does not put h.
    Lordship& own = *g.PX.at(h);
    static constexpr const char* TRAVEL[] = {"reports", "intel", "lv", "hmail", "msgs"};
    if (const Var& P = at(m, "P"); P.is_object()) {
        Profile np;
        load_value(np, P);
        // P replaces the whole profile, so the parts it leaves out are taken over from the old one
        // first. A part that P does contain wins, even if it is empty.
        if (!P.contains("reports")) np.reports = own.P.reports;
        if (!P.contains("intel")) np.intel = own.P.intel;
        if (!P.contains("lv")) np.lv = own.P.lv;
        if (!P.contains("hmail")) np.hmail = own.P.hmail;
        if (!P.contains("msgs")) np.msgs = own.P.msgs;
        own.P = std::move(np);
    }
    // Comes after P, so a part sent beside P wins over the same part inside it.
    for (const char* k : TRAVEL) {
        const Var& v = at(m, k);
        if (v.is_null()) continue;
        const std::string key(k);
        if (key == "reports") load_value(own.P.reports, v);
        if (key == "intel") load_value(own.P.intel, v);
        if (key == "lv") load_value(own.P.lv, v);
        if (key == "hmail") load_value(own.P.hmail, v);
        if (key == "msgs") load_value(own.P.msgs, v);
    }
    if (const Var& F = at(m, "F"); F.is_object()) {
        Faction f;
        load_value(f, F);
        if (f.id.empty()) f.id = h;
        g.F.insert_or_assign(h, std::move(f));
        g._invalidate();
        powers();
    } else if (const Var& R = at(m, "Fres"); R.is_object() && g.F.contains(h)) {
        // Only the stores have changed: "res" is laid over the saved faction, which is put back
        // only if it loads. A view with a full F does not come this way.
        Var v = save_value(g.F.at(h));
        v["res"] = R;
        Faction f;
        if (load_value(f, v)) g.F.at(h) = std::move(f);
    }
    if (m.contains("offers") && at(m, "offers").is_array()) own.offers = at(m, "offers");
    // Anything but an object, null included, ends the event by setting an empty object. Offers
    // differ: without an array the old ones stay.
    if (m.contains("event")) own.event = at(m, "event").is_object() ? at(m, "event") : Var::object();
    if (m.contains("demand") && g.wilds)
        g.wilds->set_demand(at(m, "demand").is_object() ? at(m, "demand") : Var::object());
    px();
    g._op.clear();
    if (m.contains("P")) roll_due_ = true;
    // The signals go out after the parts above are stored, so a listener that reads several of
    // them sees one state.
    if (!ready) return;
    if (m.contains("offers")) g.offers_changed.emit();
    if (m.contains("reports")) g.report_added.emit();
    if (m.contains("hmail")) g.hmail_changed.emit();
    if (m.contains("msgs")) g.msgs_changed.emit();
    if (m.contains("demand") && g.wilds) g.wilds->changed.emit();
    if (m.contains("P") || m.contains("F") || m.contains("Fres") || m.contains("lv")) g.changed.emit();
}

void Mirror::chron(const Var& m) {
    Game& g = g_;
    if (flag(at(m, "reset"))) chron_.clear();
    std::vector<ChronEntry> add;
    if (at(m, "add").is_array()) load_value(add, at(m, "add"));
    chron_.insert(chron_.end(), add.begin(), add.end());
    // Past 300 entries the oldest go until 250 are left: at 301, 51 are cut. The slack means a
    // trim comes after about fifty new entries and not with each one.
    if (chron_.size() > 300) chron_.erase(chron_.begin(), chron_.end() - 250);
    // Assigned whole from chron_ and not appended, so the two lists cannot drift apart after a
    // reset or a trim.
    g.PX.at(h)->chronicle = chron_;
    px();
    if (ready)
        for (const auto& e : add)
            g.log_added.emit(e);
}

void Mirror::news(const Var& m) {
    Game& g = g_;
    if (flag(at(m, "reset"))) g.world_log.clear();
    std::vector<ChronEntry> add;
    if (at(m, "add").is_array()) load_value(add, at(m, "add"));
    for (const auto& e : add) {
        g.world_log.push_back(e);
        if (ready) g.world_news.emit(e);
    }
    // Trimmed like the chronicle, after the new entries have been announced.
    if (g.world_log.size() > 300) g.world_log.erase(g.world_log.begin(), g.world_log.end() - 250);
}

void Mirror::theirs(const Var& m) {
    const Var& lists = at(m, "m");
    for (auto it = others_.begin(); it != others_.end(); ++it) {
        const std::string& id = it->first;
        // The view is the whole picture, so a lord it does not name gets an empty list. contains()
        // has to come before lists[id], because [] on a const object must not be given a missing
        // key.
        Var next = lists.is_object() && lists.contains(id) && lists[id].is_array() ? lists[id] : Var::array();
        // Unchanged letters are passed over, which spares px() the rebuilding of that lord.
        if (next == it->second.hmail) continue;
        it.value().hmail = std::move(next);
        stale_.push_back(id);
    }
    px();
}

void Mirror::wild(const Var& w) {
    Game& g = g_;
    if (!w.is_object()) return warn("a state of the wilds that was not a dictionary was dropped");
    // The demand is not part of this view but arrives through me(), so it is set aside before the
    // wilds are cleared and put back once they are loaded.
    const Var demand = g.wilds ? g.wilds->demand() : Var::object();
    g._clear_veins();
    if (g.wilds) g.wilds->clear();
    if (const Var& veins = at(w, "veins"); veins.is_object())
        for (const auto& [id, v] : veins.items()) {
            if (!v.is_object()) continue;
            g._vein_register(Var{{"id", id},
                                 {"region", at(v, "region")},
                                 {"kind", "gold"},
                                 {"name", at(v, "name")},
                                 {"pos", at(v, "pos")},
                                 {"rich", at(v, "rich")}});
        }
    // Adds a site only where g.O has none, so a record already there is not overwritten. The last
    // record seen, from ocache_, is preferred to a blank, which keeps a known owner and garrison.
    const auto fill = [&](const std::string& oid) {
        if (g.O.contains(oid)) return;
        hold('o', oid, Var());
        if (auto c = ocache_.find(oid); c != ocache_.end())
            g.O.insert_or_assign(oid, c->second);
        else
            g.O.insert_or_assign(oid, g._blank_site(oid));
    };
    // The camps are filled in before load_state(), so each camp it is handed already has its site
    // record.
    const Var& camps = at(w, "camps");
    if (camps.is_object())
        for (const auto& [oid, c] : camps.items())
            fill(oid);
    if (g.wilds)
        g.wilds->load_state(Var{{"v", 1},
                                {"finds", at(w, "finds").is_object() ? at(w, "finds") : Var::object()},
                                {"camps", camps.is_object() ? camps : Var::object()},
                                {"gone", at(w, "gone").is_null() ? Var::object() : at(w, "gone")}});
    for (const auto& oid : g.site_ids)
        fill(oid);
    for (const auto& [oid, info] : g.SITES)
        fill(oid);
    if (g.wilds) g.wilds->set_demand(demand);
    g._invalidate();
    powers();
    if (ready) {
        if (g.wilds) g.wilds->changed.emit();
        g.sites_changed.emit();
    }
}

void Mirror::world(const Var& m) {
    Game& g = g_;
    // The roll has its own view, "roll", and is also reckoned in fresh_roll(), so it is carried
    // over the replacement of the world.
    const Var roll = g.world.roll;
    OnlineWorld w;
    if (at(m, "world").is_object()) load_value(w, at(m, "world"));
    w.roll = roll;
    g.world = std::move(w);
    // Without an array the known humans stay; an empty array clears them.
    if (at(m, "humans").is_array()) g.humans = texts(at(m, "humans"));
}

void Mirror::look(const Var& m) {
    Game& g = g_;
    const std::string id = text(at(m, "id"));
    // A look carries its answer under one of four keys, and the first found in this order decides.
    // With none of them the view does nothing.
    if (m.contains("own_s")) {
        if (!g.SET.contains(id)) return warn("a look at an unknown settlement was dropped");
        own_settlement(id, at(m, "own_s"));
        g._invalidate();
    } else if (m.contains("own_o")) {
        SiteState o;
        if (id.empty() || !load_value(o, at(m, "own_o"))) return;
        hold('o', id, at(m, "own_o"));
        g.O.insert_or_assign(id, o);
        ocache_.insert_or_assign(id, std::move(o));
        g._invalidate();
    } else if (m.contains("pub")) {
        Var p = Var::object();
        // Built into a one-entry "pub" view, so a look passes the same checks as a public record:
        // an id in SITES becomes "o:" plus the id, any other "s:" plus the id.
        p[(g.SITES.contains(id) ? "o:" : "s:") + id] = at(m, "pub");
        pub_msg(p);
    } else if (m.contains("mov")) {
        // Wrapped as a list of one, the form mov() takes.
        Var one = Var::object();
        one[id] = at(m, "mov");
        mov(Var{{"m", one}});
    } else {
        return;
    }
    if (ready && g.SET.contains(id)) g.region_changed.emit(id);
}

void Mirror::sig(const Var& m) {
    Game& g = g_;
    std::string n = text(at(m, "n"));
    const Var& a0 = at(m, "a");
    const Var a = a0.is_array() ? a0 : Var::array();
    // A missing argument reads as null, which text() turns into "" and whole() into 0; so a toast
    // with one argument is shown as "info".
    const auto arg = [&](std::size_t i) { return i < a.size() ? a[i] : Var(); };
    // Only the signals that travel, each with the arguments it takes.
    if (n == "w:demand_made") {
        if (g.wilds) g.wilds->demand_made.emit(arg(0));
    } else if (n == "toast") {
        g.toast.emit(text(arg(0)), text(arg(1)).empty() ? "info" : text(arg(1)));
    } else if (n == "rank_up") {
        g.rank_up.emit(static_cast<int>(whole(arg(0))));
    } else if (n == "quest_done") {
        g.quest_done.emit(arg(0));
    } else if (n == "event_popup") {
        g.event_popup.emit(arg(0));
    } else if (n == "daily_tribute") {
        g.daily_tribute.emit(arg(0));
    } else if (n == "intel_received") {
        g.intel_received.emit(text(arg(0)));
    } else if (n == "game_over") {
        g.game_over.emit(arg(0));
    } else if (n == "rank_ready") {
        g.rank_ready.emit();
    } else if (n == "crowned_signal") {
        g.crowned_signal.emit();
    } else if (n == "hmail_changed") {
        g.hmail_changed.emit();
    } else if (n == "msgs_changed") {
        g.msgs_changed.emit();
    }
}

void Mirror::fresh_roll() {
    Game& g = g_;
    // Cleared before the checks below, so an attempt that finds a lord missing is not tried again
    // until a view sets the flag anew.
    roll_due_ = false;
    roll_wait_ = 1.0;
    // Only with every lord's record in hand is the roll the one the server would make now.
    for (const auto& id : g.humans)
        if (!g.PX.contains(id)) return;
    Var roll = Var::array();
    for (const auto& row : g.roll_of_honour(20))
        roll.push_back(save_value(row));
    // An empty reckoning does not wipe out a roll that is already there.
    if (roll.empty() && !g.world.roll.empty()) return;
    g.world.roll = std::move(roll);
}

void Mirror::set_ready() {
    Game& g = g_;
    ready = true;
    // The derived figures and the roll are brought up to date before the signals, which stand in
    // for those held back while the first picture was being stored.
    g._invalidate();
    powers();
    fresh_roll();
    g.running = true;
    // Stays paused although running, since the clock is moved by the views.
    g.paused = true;
    g.changed.emit();
    g.army_changed.emit();
    g.offers_changed.emit();
    g.sites_changed.emit();
    g.report_added.emit();
}

} // namespace zz
