// Defence plans over the five stations of a settlement's defences.
#include "core/defence.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/defs_units.h"
#include "core/game.h"

namespace zz {

namespace {

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. A plain cast in plan() would lose a man
// whenever share times garrison fell a hair below a whole number.
double round_half_away(double x) {
    return x < 0.0 ? -std::floor(-x + 0.5) : std::floor(x + 0.5);
}

// The stored share of unit u at station st; missing or broken entries count 0.
double stored_share(const Var& entry, std::string_view st) {
    if (!entry.is_object()) return 0.0;
    const auto it = entry.find(std::string(st));
    if (it == entry.end() || !it->is_number()) return 0.0;
    const double v = it->get<double>();
    // The finite test comes first because NaN passes through std::clamp and would reach a cast to
    // int in plan(). The clamp keeps one share from asking for more men than the unit has.
    return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
}

// The pointer leads into dplan itself, so it holds only until that value is changed or replaced.
const Var* stored_units(const Var& dplan) {
    if (!dplan.is_object()) return nullptr;
    const auto f = dplan.find("f");
    return f != dplan.end() && f->is_object() ? &*f : nullptr;
}

} // namespace

// --- forwards of Game ----------------------------------------------------------------------------

bool Game::def_station_ok(const std::string& u, const std::string& st) const {
    return DefencePlans::station_ok(u, st);
}
DefRoom Game::def_caps(const std::string& sid) const {
    return defence->caps(sid);
}
DefPlan Game::auto_def_plan(const std::string& sid, const Units& gar) const {
    return defence->auto_plan(sid, gar);
}
DefPlan Game::def_plan(const std::string& sid, const Units* gar) const {
    return defence->plan(sid, gar);
}
bool Game::def_is_custom(const std::string& sid) const {
    return defence->is_custom(sid);
}
int Game::def_count(const DefPlan& plan, const std::string& st) {
    return DefencePlans::count(plan, st);
}
void Game::def_set(const std::string& sid, const std::string& u, const std::string& st, double n) {
    if (_sent("def_set", sid, u, st, n)) return;
    defence->set(sid, u, st, n);
}
void Game::def_reset(const std::string& sid) {
    if (_sent("def_reset", sid)) return;
    defence->reset(sid);
}

// --- plans -----------------------------------------------------------------------------------------

std::string_view DefencePlans::def_name(std::string_view st) {
    if (st == "left") return "Left Wall";
    if (st == "gate") return "Gatehouse";
    if (st == "right") return "Right Wall";
    if (st == "towers") return "Towers";
    if (st == "yard") return "Courtyard";
    return "";
}

bool DefencePlans::station_ok(std::string_view u, std::string_view st) {
    // The courtyard is answered before the list, which does not hold it, and before the unit
    // lookup, so even a unit with no row may stand there.
    if (st == YARD) return true;
    if (std::find(DEF_STATIONS.begin(), DEF_STATIONS.end(), st) == DEF_STATIONS.end()) return false;
    const Defs::UnitDef* d = Defs::unit(u);
    if (!d) return false;
    if (d->cls == "rng") return true;
    if (d->cls == "inf") return st != "towers";
    return false;
}

// Without walls nothing has room, not even towers. Walls 2 with towers 3 give left 40, gate 20,
// right 40 and towers 30. The yard has no entry, which put() takes as no limit.
DefRoom DefencePlans::caps(const std::string& sid) const {
    DefRoom room{{"left", 0}, {"gate", 0}, {"right", 0}, {"towers", 0}};
    const auto it = g_.S.find(sid);
    if (it == g_.S.end() || it->second.walls <= 0) return room;
    const int wl = it->second.walls, tw = std::max(0, it->second.towers);
    room["left"] = 16 + 12 * wl;
    room["gate"] = 8 + 6 * wl;
    room["right"] = 16 + 12 * wl;
    room["towers"] = 10 * tw;
    return room;
}

DefPlan DefencePlans::empty_plan() {
    return DefPlan{{"left", {}}, {"gate", {}}, {"right", {}}, {"towers", {}}, {"yard", {}}};
}

// Takes k from the station's room without checking that it fits, so callers cap k first. They may
// pass a k of 0 or less, which changes nothing.
void DefencePlans::put(DefPlan& out, DefRoom& room, std::string_view st, const std::string& u, int k) {
    if (k <= 0) return;
    out[std::string(st)].add(u, k);
    if (auto r = room.find(std::string(st)); r != room.end()) r.value() -= k;
}

int DefencePlans::count(const DefPlan& plan, std::string_view st) {
    const auto it = plan.find(std::string(st));
    return it == plan.end() ? 0 : it->second.total();
}

DefPlan DefencePlans::auto_plan(const std::string& sid, const Units& gar) const {
    DefRoom room = caps(sid);
    DefPlan out = empty_plan();
    std::vector<std::pair<const Defs::UnitDef*, int>> shooters, foot;
    for (const Defs::UnitDef& d : Defs::UNITS) {
        const int n = gar.get(d.id);
        if (n <= 0) continue;
        if (d.cls == "rng")
            shooters.push_back({&d, n});
        else if (d.cls == "inf")
            foot.push_back({&d, n});
        else
            put(out, room, YARD, std::string(d.id), n);
    }
    // Kinds the rules do not know stand in the courtyard.
    for (const auto& [k, n] : gar)
        if (!Defs::unit(k)) put(out, room, YARD, k, n);
    // Stronger shooters choose first; the stable sort keeps table order between equals.
    std::stable_sort(shooters.begin(), shooters.end(),
                     [](const auto& a, const auto& b) { return a.first->power > b.first->power; });
    std::stable_sort(foot.begin(), foot.end(),
                     [](const auto& a, const auto& b) { return a.first->arm > b.first->arm; });
    // This cap is shared by all shooter kinds together and leaves the other places in the
    // gatehouse to the foot, who are placed later. Walls 1 give the gate 14 places, so 0.4 * 14
    // cut down is 5.
    int gate_share = static_cast<int>(0.4 * room["gate"]);
    for (auto [d, n] : shooters) {
        const std::string u(d->id);
        // Fifty shooters of one kind behind walls 1 and towers 1: 10 fill the towers, 5 take the
        // gate share, 18 of the last 35 go left and 17 right, none to the yard.
        int k = std::min(n, room["towers"]);
        put(out, room, "towers", u, k);
        n -= k;
        k = std::min({static_cast<int>(std::ceil(0.2 * n)), gate_share, room["gate"]});
        put(out, room, "gate", u, k);
        gate_share -= std::max(k, 0);
        n -= std::max(k, 0);
        k = std::min(static_cast<int>(std::ceil(0.5 * n)), room["left"]);
        put(out, room, "left", u, k);
        n -= std::max(k, 0);
        k = std::min(n, room["right"]);
        put(out, room, "right", u, k);
        n -= std::max(k, 0);
        k = std::min(n, room["left"]);
        put(out, room, "left", u, k);
        n -= std::max(k, 0);
        put(out, room, YARD, u, n);
    }
    for (auto [d, n] : foot) {
        const std::string u(d->id);
        // The quarter is taken once from the full count, so at least a quarter stays in the yard.
        // Ten men give 2 each to gate, left and right and 4 to the yard; three men all stay in the
        // yard.
        const int q = static_cast<int>(0.25 * n);
        for (std::string_view st :
             {std::string_view("gate"), std::string_view("left"), std::string_view("right")}) {
            const int k = std::min(q, room[std::string(st)]);
            put(out, room, st, u, k);
            n -= std::max(k, 0);
        }
        put(out, room, YARD, u, n);
    }
    return out;
}

DefPlan DefencePlans::plan(const std::string& sid, const Units* gar_in) const {
    const auto it = g_.S.find(sid);
    if (it == g_.S.end()) return empty_plan();
    const Units& gar = gar_in ? *gar_in : it->second.gar;
    const Var* stored = stored_units(it->second.dplan);
    if (!stored || stored->empty() || it->second.walls <= 0) return auto_plan(sid, gar);
    const DefPlan autop = auto_plan(sid, gar);
    DefRoom room = caps(sid);
    DefPlan out = empty_plan();
    // Units are placed one kind after another in table order, so earlier kinds take scarce room
    // first. A kind without stored shares asks for its posts in the automatic plan.
    const auto place = [&](const std::string& u, int n) {
        int left = n;
        const auto entry = stored->find(u);
        const bool own = entry != stored->end();
        for (std::string_view st : DEF_STATIONS) {
            if (!station_ok(u, st)) continue;
            const int want = own ? static_cast<int>(round_half_away(n * stored_share(*entry, st)))
                                 : autop.at(std::string(st)).get(u);
            // Rounded shares can add up to more than the unit: five men with 0.5 left and 0.5
            // right want 3 and 3, and the cap by the men remaining gives 3 and 2.
            const int k = std::min({want, left, room[std::string(st)]});
            put(out, room, st, u, k);
            left -= std::max(k, 0);
        }
        put(out, room, YARD, u, left);
    };
    for (const Defs::UnitDef& d : Defs::UNITS)
        if (const int n = gar.get(d.id); n > 0) place(std::string(d.id), n);
    for (const auto& [k, n] : gar)
        if (!Defs::unit(k)) put(out, room, YARD, k, n);
    return out;
}

bool DefencePlans::is_custom(const std::string& sid) const {
    const auto it = g_.S.find(sid);
    // A stored plan counts even while it is not in force: with walls at 0 plan() still returns the
    // automatic one.
    return it != g_.S.end() && it->second.dplan.is_object() && !it->second.dplan.empty();
}

void DefencePlans::set(const std::string& sid, const std::string& u, const std::string& st, double n) {
    Game& g = g_;
    if (!g.S.contains(sid) || !g._acts_on(sid) || !std::isfinite(n)) return;
    Settlement& s = g.S.at(sid);
    const int have = s.gar.get(u);
    // 1.
    if (have <= 0 || st == YARD || !station_ok(u, st)) return;
    // 2.
    const DefPlan cur = plan(sid, nullptr);
    // The first change writes down every unit's present posts as shares, so units the lord did not
    // touch keep their places. Ten of 40 men at the gate are kept as 0.25, and ask for 20 once the
    // garrison is 80.
    if (!stored_units(s.dplan)) {
        Var f = Var::object();
        for (const auto& [k, cnt] : s.gar) {
            if (cnt <= 0) continue;
            Var e = Var::object();
            for (std::string_view at : DEF_STATIONS)
                if (const int c = cur.at(std::string(at)).get(k); c > 0)
                    e[std::string(at)] = static_cast<double>(c) / cnt;
            f[k] = e;
        }
        s.dplan = Var{{"f", f}};
    }
    // 3.
    Var& f = s.dplan["f"];
    if (!f.contains(u) || !f[u].is_object()) f[u] = Var::object();
    int others = 0, taken = 0;
    for (std::string_view at : DEF_STATIONS)
        if (at != st) others += cur.at(std::string(at)).get(u);
    for (const auto& [k, c] : cur.at(st))
        if (k != u) taken += c;
    const int room = caps(sid).at(st) - taken;
    // If 25 of 40 men stand elsewhere and other units leave 8 places here, most is min(15, 8) = 8,
    // and a wish for 12 becomes 8. The max with 0 keeps the bounds of std::clamp in order.
    const double most = std::max(0, std::min(have - others, room));
    n = std::clamp(std::floor(n), 0.0, most);
    // 4.
    f[u][st] = n / have;
    g.region_changed.emit(sid);
}

void DefencePlans::reset(const std::string& sid) {
    Game& g = g_;
    if (!g.S.contains(sid) || !g._acts_on(sid)) return;
    // With an empty object is_custom() turns false and plan() falls back to the automatic plan.
    g.S.at(sid).dplan = Var::object();
    g.region_changed.emit(sid);
}

} // namespace zz
