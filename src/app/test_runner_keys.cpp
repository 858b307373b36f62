// The scripted run mode's keys that steer a battle, a town, a local online world and the probes
// run every frame: the battle set-up of mode "battle" and its fast-forward, the battle log, the
// town camera, the folk and castle probes, the click scripts, and the check of every argument's
// range before anything is built.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include "app/main_scene.h"
#include "app/test_runner.h"
#include "battle/battle.h"
#include "battle/battle_record.h"
#include "battle/castle_grid.h"
#include "core/defs.h"
#include "core/game.h"
#include "core/site_state.h"
#include "media/res.h"
#include "sim/ai.h"
#include "sim/wilds.h"
#include "ui/battle_screen.h"
#include "ui/castle_view.h"
#include "ui/game_screen.h"
#include "ui/title_screen.h"
#include "ui/town_view.h"

namespace zz {

namespace {

// Shared ending of the refusals, put after the name of the key or part at fault, as in "walls:
// That cannot be done."
constexpr const char* CANNOT = "That cannot be done.";

// A number read whole from the text, or nothing when it is no number at all.
std::optional<double> number(const std::string& s) {
    // Empty text is refused here, so an empty item between two commas, as in "1,,2", fails in the
    // list readers that call this.
    if (s.empty()) return std::nullopt;
    const char* b = s.c_str();
    char* e = nullptr;
    const double v = std::strtod(b, &e);
    // Three ways to fail: nothing was converted, something is left over after the number ("12x"),
    // or strtod accepted "inf" or "nan", which no range comparison should have to deal with.
    if (e == b || *e != '\0' || !std::isfinite(v)) return std::nullopt;
    return v;
}

// The keys that take a number: the least and the most they may be, and whether the number must
// be whole.
struct Range {
    // The name of the argument as it is looked up in UserArgs.
    const char* key;
    // Both bounds are inclusive, so with 0 and 10 the values 0 and 10 pass and 11 is refused.
    double lo, hi;
    // When set, a value with a fraction is refused even inside the bounds: 2.5 fails for "walls"
    // but 0.5 passes for "sdmg".
    bool whole;
};

// Upper bound for amounts with no natural limit. It is still finite, so the range check has
// something to compare with.
constexpr double BIG = 1e9;

// bad_arg walks this table in order and reports the first key that fails. The code that later
// reads these keys converts them without checking again, so a new numeric key needs its row here.
const Range RANGES[] = {
    {"frames", -1, 1e7, true},
    {"sim", 0, 100000, true},
    {"pace", 0.1, 100, false},
    {"rank", 0, Profile::RANK_MAX, true},
    {"ptier", 1, Defs::MAX_TIER, true},
    {"honour", 0, BIG, false},
    {"showcase", 0, 20, true},
    {"keep", 0, 10, true},
    {"med", 0, 10, true},
    {"medslot", 0, 24, true},
    {"wounded", 0, 1e6, true},
    {"gold", 0, BIG, false},
    {"walls", 0, 10, true},
    {"towers", 0, 10, true},
    {"moat", 0, 10, true},
    {"pits", 0, 10, true},
    {"oil", 0, 10, true},
    {"sdmg", 0, 1, false},
    {"own", 0, 10000, true},
    {"marchsec", 0, 1e6, true},
    {"zoom", 0.01, 1000, false},
    {"band", 0, 10000, true},
    {"mins", 1, 1e6, true},
    {"hours", 0, 24 * 365, false},
    {"twalls", 0, 5, true},
    {"ttowers", 0, 8, true},
    {"tkeep", 0, 10, true},
    {"tmoat", 0, 10, true},
    {"tpits", 0, 10, true},
    {"toil", 0, 10, true},
    {"tdmg", 0, 1, false},
    {"atier", 1, Defs::MAX_TIER, true},
    {"dtier", 1, Defs::MAX_TIER, true},
    {"bspeed", 0.05, 64, false},
    {"bend", 0, 1e6, false},
    {"bdist", 1, 10000, false},
    {"bpitch", -3.2, 3.2, false},
    {"byaw", -1e4, 1e4, false},
    {"others", 0, 200, true},
    {"peace", 0, BIG, false},
    {"notice", 0, BIG, false},
    {"shield", 0, BIG, false},
    {"yaw", -1e4, 1e4, false},
    {"dist", 0.1, 10000, false},
    {"pitch", -3.2, 3.2, false},
    {"tx", -1e5, 1e5, false},
    {"tz", -1e5, 1e5, false},
    {"tfront", -1e4, 1e4, false},
    {"replay", 0, 1e6, true},
    {"toasts", 0, 8, true},
};

// The keys whose value is a list of men (the seat's `gar` leaves unknown kinds out instead).
constexpr const char* UNIT_KEYS[] = {"au", "du"};

int men_of(const Units& u) {
    return Game::men(u);
}

// The counts the battle log prints per side: alive, fleeing, dead.
struct SideCount {
    // The fleeing are a part of the living: a routing soldier adds one to both counts.
    int alive = 0, fleeing = 0, dead = 0;
    // Holds the running sum while the soldiers are walked and becomes the mean at the end of
    // count_sides.
    double x = 0; // mean x of the living
};

// One pass over the soldiers fills both sides. Index 0 is printed first, as the attackers, and
// index 1 second, as the defenders.
std::array<SideCount, 2> count_sides(const Battle& bt) {
    std::array<SideCount, 2> c{};
    for (const Soldier& s : bt.soldiers) {
        // The side is used as an array index below, so a soldier outside 0 and 1 must be left out
        // before that.
        if (s.side < 0 || s.side > 1) continue;
        SideCount& k = c[std::size_t(s.side)];
        if (s.state == ST_DEAD) {
            ++k.dead;
        } else if (s.state != ST_GONE) {
            // Soldiers in ST_GONE reach neither branch, so the living and the dead together can be
            // fewer than the men who began the fight.
            ++k.alive;
            k.x += s.pos.x;
            if (s.state == ST_ROUTING) ++k.fleeing;
        }
    }
    // Turns the sums into means: three living men at x 2, 4 and 9 give 15 / 3 = 5. A side with no
    // living men gets 0 instead of a division by zero.
    for (SideCount& k : c)
        k.x = k.alive ? k.x / k.alive : 0.0;
    return c;
}

// Joins the kills as "kind:count" with commas between them, for example "archer:4,levy:12". With
// no kills the text is empty.
std::string kill_list(const Battle& bt) {
    std::string out;
    for (const auto& [u, n] : bt.kills)
        out += (out.empty() ? "" : ",") + u + ":" + std::to_string(n);
    return out;
}

} // namespace

// Reads a comma-separated list of times and returns it sorted, so "9,2.5" gives 2.5 and 9. One bad
// item empties the whole result, and bad_arg takes an empty result as a refusal. An empty text
// also gives an empty list.
std::vector<double> TestRunner::shot_times(const std::string& text) {
    std::vector<double> times;
    std::stringstream ss(text);
    for (std::string item; std::getline(ss, item, ',');) {
        const auto t = number(item);
        if (!t || *t < 0 || *t > 1e6) return {};
        times.push_back(*t);
    }
    // A list ending in a comma holds an empty time.
    if (!text.empty() && text.back() == ',') return {};
    // probes takes the front of the list as the earliest time, which holds because of this sort.
    std::sort(times.begin(), times.end());
    return times;
}

// Reads an army written like "levy:30,archer:20". The result is cleared first, so the text
// replaces what was there and is not added to it. On false, out may hold the items read before the
// bad one. An empty text is accepted as an army of no men.
bool TestRunner::read_units(const std::string& text, Units& out) {
    out = Units{};
    std::stringstream ss(text);
    for (std::string item; std::getline(ss, item, ',');) {
        const std::size_t colon = item.find(':');
        // The colon is tested first because the kind is cut out up to it. A kind that Defs does
        // not know fails the whole list.
        if (colon == std::string::npos || !Defs::unit(item.substr(0, colon))) return false;
        const auto n = number(item.substr(colon + 1));
        // A count must be whole and from 1 to a million, so the conversion to int below loses
        // nothing.
        if (!n || *n < 1 || *n > 1e6 || *n != std::floor(*n)) return false;
        out.add(item.substr(0, colon), int(*n));
    }
    return true;
}

// Checks the given arguments and returns a complaint about the first bad one, or an empty text
// when all checks pass. Keys that were not given are skipped, which leaves their defaults to the
// code that uses them.
std::string TestRunner::bad_arg(const UserArgs& a) {
    for (const Range& r : RANGES) {
        if (!a.has(r.key)) continue;
        // A key given without a value reads "1", which every range holds but "frames"' meaning.
        const auto v = number(a.get(r.key));
        // The test for no number comes first, since the later comparisons read the value. The
        // floor comparison catches fractions: 3 equals its floor, while 3.5 differs from 3.
        if (!v || *v < r.lo || *v > r.hi || (r.whole && *v != std::floor(*v)))
            return std::string(r.key) + ": " + CANNOT;
    }
    // The army read here is thrown away; battle_setup reads the text again and relies on this
    // check, ignoring the result of read_units.
    for (const char* k : UNIT_KEYS) {
        Units u;
        if (a.has(k) && !read_units(a.get(k), u)) return std::string(k) + ": " + CANNOT;
    }
    // Takes either the word "end" or a time up to 99999, the same time fast_forward uses as its
    // limit for "end".
    if (a.has("bskip") && a.get("bskip") != "end") {
        const auto v = number(a.get("bskip"));
        if (!v || *v < 0 || *v > 99999) return std::string("bskip: ") + CANNOT;
    }
    if (a.has("bshot") && shot_times(a.get("bshot")).empty()) return std::string("bshot: ") + CANNOT;
    if (a.has("side") && a.get("side") != "att" && a.get("side") != "def")
        return std::string("side: ") + CANNOT;
    if (a.has("btarget")) {
        double x = 0, z = 0;
        char tail = 0;
        // The extra %c catches anything after the second number: "3,4" fills two fields and
        // passes, "3,4x" fills three and is refused, and "3" fills one and is refused.
        if (std::sscanf(a.get("btarget").c_str(), "%lf,%lf%c", &x, &z, &tail) != 2 || !std::isfinite(x) ||
            !std::isfinite(z))
            return std::string("btarget: ") + CANNOT;
    }
    if (a.has("tplan")) {
        std::stringstream ss(a.get("tplan"));
        for (std::string item; std::getline(ss, item, ',');) {
            // Without a first colon the second is set to npos as well, so one test below covers
            // both missing colons.
            const std::size_t c1 = item.find(':'), c2 = c1 == std::string::npos ? c1 : item.find(':', c1 + 1);
            // Each item must have two non-empty names and then a number. "wall:2:0.5" passes,
            // while ":2:0.5", "wall::0.5" and "wall:2:" are refused. battle_setup cuts the items
            // at the colons without testing again.
            if (c2 == std::string::npos || c1 == 0 || c2 == c1 + 1 || !number(item.substr(c2 + 1)))
                return std::string("tplan: ") + CANNOT;
        }
    }
    if (a.has("script")) {
        // Only a file inside the packaged data: no way out of it.
        const std::filesystem::path p(a.get("script"));
        // The path is compared part by part, so "tests/../x" is refused while a name that merely
        // contains two dots, such as "a..b", is not.
        if (p.empty() || p.is_absolute() || std::find(p.begin(), p.end(), "..") != p.end())
            return std::string("script: ") + CANNOT;
    }
    return "";
}

// --- the local online world -------------------------------------------------------------------

bool TestRunner::local_world() {
    Game& g = main_->game();
    Var opts = Var::object();
    opts["name"] = args_.has("wname") ? args_.get("wname") : "Albion";
    // Only the keys that were given are put into the options, so a missing one is absent rather
    // than zero.
    for (auto [key, field] :
         {std::pair{"peace", "newcomer_peace"}, {"notice", "war_notice"}, {"shield", "seat_shield"}})
        if (args_.has(key)) opts[field] = real(key, 0);
    if (const std::string why = g.world_new(opts); !why.empty()) {
        std::printf("world: %s\n", why.c_str());
        return false;
    }
    if (args_.has("quietai") && g.ai) g.ai->quiet = true;
    const std::string start = args_.has("start") ? args_.get("start") : "cornwall";
    const Var arms = Var::array({std::string(Defs::ARMS_COLOURS[0]), std::string(Defs::ARMS_DIVISIONS[0]),
                                 std::string(Defs::ARMS_COLOURS[3]), std::string(Defs::ARMS_CHARGES[0]),
                                 std::string(Defs::ARMS_COLOURS[3])});
    // Joins human number i and marks him online, returning his id or an empty text on failure. The
    // names wrap round by the remainder: with a list of 20 names, human 20 would get name 0 again.
    const auto join = [&](std::size_t i, bool with_arms) {
        Var o = Var::object();
        o["name"] = std::string(Defs::ONLINE_NAMES_M[i % Defs::ONLINE_NAMES_M.size()]);
        o["house"] = std::string(Defs::ONLINE_HOUSES[i % Defs::ONLINE_HOUSES.size()]);
        if (with_arms) o["arms"] = arms;
        o["region"] = start;
        const std::string h = g.join_human(o);
        if (!h.empty()) g.human_online(h);
        return h;
    };
    wh = join(0, true);
    if (wh.empty()) {
        std::printf("world: the first lord could not join\n");
        return false;
    }
    // Starts at 1 because human 0 is the viewed lord. A newcomer who fails to join is passed over
    // and the world still counts as made.
    for (int i = 1, n = num("others", 0); i <= n; ++i) {
        const std::string h = join(std::size_t(i), false);
        if (h.empty() || i != 1) continue;
        // The first newcomer beside the viewed lord: both peaces end and the two are at war.
        g._pf(wh).peace_until = 0;
        g._pf(h).peace_until = 0;
        // Set after both peaces are cleared. If the first newcomer could not join, no war is set
        // up at all, since later ones are skipped by the test on i.
        g.set_rel(wh, h, "war");
    }
    g.see_as(wh);
    const std::string seat = g._pf(wh).seat;
    // The seat may not be found in SET, in which case the region is printed as empty rather than
    // read through the end iterator.
    const auto set = g.SET.find(seat);
    std::printf("a world of %d humans; in view %s (%s), seat %s in %s\n", int(g.humans.size()), wh.c_str(),
                g.who(wh).c_str(), seat.c_str(), set == g.SET.end() ? "" : set->second.region.c_str());
    return true;
}

// --- the battle -------------------------------------------------------------------------------

void TestRunner::battle_setup() {
    Game& g = main_->game();
    const std::string seat = g.P().seat;
    // 1. The target.
    std::string target = args_.get("target");
    // "camp" stands for the first live camp in the order the camps are held. With no live camp the
    // target stays empty and falls back to second_of_region below.
    if (target == "camp") {
        target.clear();
        if (g.wilds)
            for (const auto& [oid, c] : g.wilds->camps)
                if (g.wilds->camp_live(oid)) {
                    target = oid;
                    break;
                }
    }
    // A target must be a settlement in S or a site in O, because the later steps look it up there
    // with at().
    if (!target.empty() && !g.S.contains(target) && !g.O.contains(target)) {
        refuse(std::string("target: ") + CANNOT);
        return;
    }
    if (target.empty()) target = second_of_region();
    if (target.empty() || target == seat) {
        refuse("battle: no target near " + seat);
        return;
    }
    // 2. The two armies.
    Units au{{"spearman", 40}, {"archer", 30}, {"man_at_arms", 20}, {"knight", 8}};
    Units du{{"levy", 30}, {"spearman", 30}, {"archer", 20}};
    if (args_.has("au")) read_units(args_.get("au"), au);
    if (args_.has("du")) read_units(args_.get("du"), du);
    const bool town = g.S.contains(target);
    // 3. The target's defences.
    if (town && args_.has("twalls")) {
        Settlement& s = g.S.at(target);
        s.walls = num("twalls", 0);
        // With "twalls" given, towers and keep default to 2 while moat, pits and oil default to 0,
        // so the target's former levels are overwritten even when their keys are missing.
        s.towers = num("ttowers", 2);
        s.keep = num("tkeep", 2);
        s.moat = num("tmoat", 0);
        s.pits = num("tpits", 0);
        s.oil = num("toil", 0);
        if (args_.has("tdmg")) g._set_damage(target, real("tdmg", 0));
        if (args_.has("tplan")) {
            Var plan = Var::object();
            std::stringstream ss(args_.get("tplan"));
            for (std::string item; std::getline(ss, item, ',');) {
                const std::size_t c1 = item.find(':'), c2 = item.find(':', c1 + 1);
                // For "wall:2:0.5" the colons are at 4 and 6, so a is "wall", b is the one
                // character from 5, "2", and the number is read from position 7.
                const std::string a = item.substr(0, c1), b = item.substr(c1 + 1, c2 - c1 - 1);
                // The inner object is made once per first name, so "x:1:5,x:2:6" ends as one
                // object x with two entries.
                if (!plan.contains(a)) plan[a] = Var::object();
                plan[a][b] = std::strtod(item.c_str() + c2 + 1, nullptr);
            }
            s.dplan = plan;
        }
        g._dirty(target);
    }
    // 4. The sides.
    const bool defend = args_.get("side") == "def";
    // By default the player attacks whoever holds the target. With "side" set to "def" the roles
    // are replaced below.
    std::string att = g.me, def = g.place_owner(target);
    if (defend) {
        att = "danes";
        def = g.me;
        // A settlement the player is to defend is handed to him first, so that its owner agrees
        // with the defender in the record.
        if (town) g.S.at(target).owner = g.me;
    }
    // 5. A site nobody holds is the outlaws', with the defenders as its garrison.
    if (!town && g.O.contains(target) && g.O.at(target).owner.empty()) {
        g.O.at(target).owner = "outlaws";
        // The garrison is the same army as the defenders in the record, so the site and the battle
        // agree on who stands there.
        g.O.at(target).gar = du;
        if (!defend) def = "outlaws";
    }
    // Runs after the direct edits to settlements and sites above and before the record is used.
    g._invalidate();
    // 6. The record.
    Var b = Var::object();
    b["id"] = "tb";
    b["region"] = target;
    b["att"] = att;
    b["def"] = def;
    b["aunits"] = save_value(au);
    b["dunits"] = save_value(du);
    b["from"] = seat;
    b["kind"] = "army";
    b["mode"] = "attack";
    b["sea"] = args_.has("sea");
    if (args_.has("field")) {
        // An open-field fight where the target stands: a made-up column of the defender caught by
        // a made-up column of the player's.
        const Point at = g.place_pos(target);
        const auto column = [&](const std::string& id, const std::string& owner, const Units& u) {
            Army a;
            a.id = id;
            a.owner = owner;
            a.units = u;
            // Both points are the target's position and the single leg has length 0, so each
            // made-up column stands still where the target is.
            a.pts = {at, at};
            a.legs = {0.0};
            a.mode = "move";
            a.kind = "army";
            a.target = target;
            a.from = seat;
            return save_value(a);
        };
        b["field"] = true;
        b["mode"] = "field";
        b["pos"] = Var::array({at[0], at[1]});
        // The "army" is the defender's column and "inter" the attacker's, so the caught side comes
        // first and the catcher second.
        b["army"] = column("tb_col", def, du);
        b["inter"] = column("tb", att, au);
    }
    // Either key writes tiers for both sides and for all kinds in UNIT_ORDER. With "atier" 3
    // alone, the attackers are at 3 throughout and the defenders at 1.
    if (args_.has("atier") || args_.has("dtier")) {
        Var a = Var::object(), d = Var::object();
        for (std::string_view u : Defs::UNIT_ORDER) {
            a[std::string(u)] = num("atier", 1);
            d[std::string(u)] = num("dtier", 1);
        }
        b["tiers"] = Var{{"a", a}, {"d", d}};
    }
    // 7. Waiting, then fought in the battle scene.
    if (!g.pending_battles.is_array()) g.pending_battles = Var::array();
    g.pending_battles.push_back(b);
    main_->_start_battle(b);
    BattleScreen* scene = main_->battle();
    if (!scene || !scene->model()) {
        refuse("battle: the battle scene did not start");
        return;
    }
    // Tells battle_log that a battle did open. Without it, a missing scene later would read as not
    // yet begun rather than over.
    fought_ = true;
    Battle& bt = *scene->model();
    // Must come before fast_forward, which divides by the speed to pace the effects.
    bt.speed = real("bspeed", 1);
    // These keys depend on the battle's clock or its end, so the limits are raised before the
    // first frame runs.
    if (args_.has("bshot") || args_.has("bend") || args_.has("blog")) no_skipping();
    if (args_.has("bdist")) scene->cam_dist = real("bdist", scene->cam_dist);
    if (args_.has("bpitch")) scene->cam_pitch = real("bpitch", scene->cam_pitch);
    if (args_.has("byaw")) scene->cam_yaw = real("byaw", scene->cam_yaw);
    if (args_.has("btarget")) {
        double x = 0, z = 0;
        std::sscanf(args_.get("btarget").c_str(), "%lf,%lf", &x, &z);
        scene->cam_target = QVector3D(float(x), 0, float(z));
    }
    bt.follow = args_.has("bfollow");
    // The camera fields are plain values, so the view is applied once, after all of them have been
    // set.
    if (args_.has("bdist") || args_.has("bpitch") || args_.has("byaw") || args_.has("btarget"))
        scene->_apply_cam();
    if (args_.has("bguide")) {
        // The handbook at its battles page, as the player's H opens it.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_H, Qt::NoModifier);
        // sendEvent delivers the key before it returns, so the handbook's handling of it is done
        // before the fast-forward starts.
        QCoreApplication::sendEvent(scene, &press);
    }
    std::printf("battle: %s on %s, %d against %d men\n", att.c_str(), target.c_str(), men_of(au), men_of(du));
    // 8.
    fast_forward();
}

// Raises the model's limits on steps and on catching up. It does nothing without a scene and
// model, so it can be called at any time. When "bend" starts its wait, probes puts the catch-up
// limit down to 0.05 again.
void TestRunner::no_skipping() {
    if (BattleScreen* scene = main_ ? main_->battle() : nullptr; scene && scene->model()) {
        scene->model()->step_budget = 100000000;
        scene->model()->max_catch_up = 5.0;
    }
}

// Runs the fight inside this call up to the "bskip" time and leaves a summary in skipped. Both
// battle_setup and replay_storm end with it, and it returns at once when the key or the battle is
// missing.
void TestRunner::fast_forward() {
    BattleScreen* scene = main_ ? main_->battle() : nullptr;
    if (!args_.has("bskip") || !scene || !scene->model()) return;
    no_skipping();
    Battle& bt = *scene->model();
    const double until = args_.get("bskip") == "end" ? 99999.0 : real("bskip", 0);
    // Time for one effects draw: at speed 1 it is 0.5 / 3, about 0.167, and at speed 2 about
    // 0.083. The lower bound of 0.05 keeps the division away from zero.
    const double fx = 0.5 / std::max(0.05, bt.speed) / 3.0;
    int steps = 0;
    // Fixed steps of the fight alone, so that one seed always ends the same way.
    while (bt.time < until && !bt.ended && steps < 40000) {
        bt._run_frame(Battle::STEP);
        // Walls and effects are brought up to date once per fifteen steps, not at each one. The
        // three draws together give the effects 0.5 seconds at speed 1.
        if (++steps % 15 == 0) {
            scene->_walls();
            for (int k = 0; k < 3; ++k)
                scene->_draw_fx(fx);
        }
    }
    // Six more draws of 0.1 move the effects on by 0.6 seconds after the last step, while the
    // fight itself stands still.
    for (int k = 0; k < 6; ++k)
        scene->_draw_fx(0.1);
    const auto c = count_sides(bt);
    char line[200];
    std::snprintf(line, sizeof line, "bskip: t=%.3f after %d steps%s, winner %d, alive %d/%d, dead %d/%d",
                  bt.time, steps, bt.ended ? ", ended" : "", bt.winner, c[0].alive, c[1].alive, c[0].dead,
                  c[1].dead);
    skipped = line;
    std::printf("%s\n", line);
}

// Prints the state of the battle at set frames and returns false while it goes on. Once a battle
// that was opened has gone, it prints the outcome, quits and returns true, on which probes stops
// for that frame.
bool TestRunner::battle_log() {
    BattleScreen* scene = main_ ? main_->battle() : nullptr;
    if (!scene || !scene->model()) {
        // No scene can mean not yet opened as well as over. It counts as over only after frame 30
        // and when fought_ says that a battle did open.
        if (frames <= 30 || !fought_) return false;
        Game& g = main_->game();
        std::printf("battle over\n");
        if (!g.reports().empty()) {
            const BattleReport& r = g.reports().back();
            Units au, du;
            // A record without its armies leaves the units empty, so the totals print as 0 rather
            // than failing.
            if (r.b.is_object() && r.b.contains("aunits")) load_value(au, r.b["aunits"]);
            if (r.b.is_object() && r.b.contains("dunits")) load_value(du, r.b["dunits"]);
            std::printf("   attackers won: %s  attackers left %d of %d  defenders left %d of %d\n",
                        r.att_won ? "true" : "false", men_of(r.aleft), men_of(au), men_of(r.dleft),
                        men_of(du));
        }
        for (const auto& [sid, s] : g.S) {
            const double d = g.wall_damage(sid);
            // Settlements with whole walls are left out. For the others a share such as 0.25
            // prints as 25%.
            if (d <= 0) continue;
            std::printf("   walls of %s now %d%% damaged; repair costs %s and takes %ds\n",
                        g.sname(sid).c_str(), int(std::lround(d * 100)),
                        save_value(g.repair_cost(sid)).dump().c_str(), int(std::lround(g.repair_time(sid))));
        }
        quit();
        return true;
    }
    const Battle& bt = *scene->model();
    if (frames % 30 == 0) {
        const auto c = count_sides(bt);
        std::printf("t=%.1f alive %d/%d fleeing %d/%d dead %d/%d rout %s/%s proj %d cx %.0f / %.0f\n",
                    bt.time, c[0].alive, c[1].alive, c[0].fleeing, c[1].fleeing, c[0].dead, c[1].dead,
                    bt.rout[0] ? "true" : "false", bt.rout[1] ? "true" : "false", int(bt.projectiles.size()),
                    c[0].x, c[1].x);
        if (args_.has("bdebug") && bt.siege) {
            int melee = 0, striking = 0, archers = 0, held = 0;
            std::map<std::string, int> posts;
            for (const Soldier& s : bt.soldiers) {
                if (s.state == ST_DEAD || s.state == ST_GONE) continue;
                // Side 1 men on the wall split in two: those with a range count as archers whether
                // or not they have a target, the rest count as melee only while they have one.
                if (s.side == 1 && s.on_wall) {
                    if (s.rng > 0)
                        ++archers;
                    else if (s.target >= 0) {
                        ++melee;
                        // Strikers are a part of the melee count, so "melee 7 (striking 3)" means
                        // seven in all.
                        if (s.atk >= 0) ++striking;
                    }
                }
                // Attackers whose climbing time has run out but who are still in the climbing
                // state, so they have reached the top and not yet stepped off.
                if (s.side == 0 && s.state == ST_CLIMBING && s.climb_t >= s.climb_max) ++held;
                if (s.side == 1) ++posts[s.on_wall ? "wall" : "court"];
            }
            std::printf("   wall melee %d (striking %d) wall archers %d held at the top %d posts", melee,
                        striking, archers, held);
            for (const auto& [k, n] : posts)
                std::printf(" %s:%d", k.c_str(), n);
            std::printf("\n");
        }
    }
    if (frames % 120 == 0) {
        int climbing = 0;
        for (const Soldier& s : bt.soldiers)
            if (s.state == ST_CLIMBING) ++climbing;
        double hp = 0;
        bool broken = false;
        // The hit points are summed over all gates, and one broken gate is enough for "true". A
        // battle without a castle prints 0 and false.
        if (bt.castle)
            for (const auto& gt : bt.castle->gates) {
                hp += gt.hp;
                broken = broken || gt.broken;
            }
        std::printf("   climbing %d gate %.0f broken %s\n", climbing, hp, broken ? "true" : "false");
    }
    if (frames % 60 == 0) std::printf("   kills %s\n", kill_list(bt).c_str());
    return false;
}

// --- replays ------------------------------------------------------------------------------------

void TestRunner::replay_storm() {
    Game& g = main_->game();
    const std::string seat = g.P().seat, other = second_of_region();
    if (other.empty()) return;
    Settlement& s = g.S.at(other);
    // The target gets low, fixed levels, so the replay does not depend on what the loaded game had
    // built there.
    s.walls = 1;
    s.towers = 1;
    s.keep = 2;
    g._dirty(other);
    g._invalidate();
    // Read before the record is made, because the same name is needed for the "def" field and for
    // the text.
    const std::string owner = g.place_owner(other);
    Var rec = Var::object();
    rec["id"] = "replaypal";
    rec["region"] = other;
    rec["att"] = g.me;
    rec["def"] = owner;
    rec["aunits"] = save_value(Units{{"levy", 16}, {"spearman", 15}, {"archer", 10}});
    rec["dunits"] = save_value(Units{{"levy", 10}, {"spearman", 8}, {"archer", 6}});
    rec["from"] = seat;
    rec["kind"] = "army";
    rec["mode"] = "attack";
    rec["side"] = "att";
    rec["att_won"] = true;
    rec["aleft"] = save_value(Units{{"levy", 3}, {"spearman", 6}, {"archer", 4}});
    rec["dleft"] = save_value(Units{});
    char text[256];
    // snprintf cuts the sentence at 255 characters, so long names shorten the text rather than
    // overrun the buffer.
    std::snprintf(text, sizeof text, "%s stormed %s and took it from %s!", g.who(g.me).c_str(),
                  g.sname(other).c_str(), g.who(owner).c_str());
    rec["text"] = std::string(text);
    main_->_start_replay(rec);
    // Set only if the replay really opened a battle, since battle_log uses it to tell an ended
    // battle from one that never began.
    fought_ = main_->battle() != nullptr;
    fast_forward();
}

// --- the town -------------------------------------------------------------------------------------

void TestRunner::town_camera() {
    auto* tv = main_ && main_->gs() ? qobject_cast<TownView*>(main_->gs()->town_view) : nullptr;
    if (!tv) return;
    // The shown yaw and the wanted yaw get the same value, so the two do not start out apart.
    if (args_.has("yaw")) tv->cam_yaw = tv->_want_yaw = real("yaw", 0);
    if (args_.has("dist")) tv->cam_dist = real("dist", tv->cam_dist);
    if (args_.has("pitch")) tv->cam_pitch = real("pitch", tv->cam_pitch);
    const float tx = float(real("tx", 0));
    // "tz" is what moves the target. "tx" alone has no effect here, though the gate focus below
    // uses it too.
    if (args_.has("tz")) tv->cam_target = QVector3D(tx, 0, float(real("tz", 0)));
    if (!args_.has("tfocus")) return;
    const std::string focus = args_.get("tfocus");
    if (focus == "gate") {
        // Sideways across the gate: along x, the gate facing down the z axis.
        tv->cam_target = tv->town.gate_pos + QVector3D(tx, 0, 0);
        return;
    }
    for (const auto& p : tv->town.plots)
        if (p.b == focus) {
            // A point 2 units out from the plot in the direction it faces: yaw 0 gives (0, 0, 2),
            // and a quarter turn gives about (2, 0, 0).
            const QVector3D front(2.0f * std::sin(p.yaw), 0, 2.0f * std::cos(p.yaw));
            tv->cam_target = p.pos + front;
            // The yaw is measured from the plot's own, so "tfront" 0 uses the same angle as the
            // building whichever way it stands. Without the key the camera keeps its yaw.
            if (args_.has("tfront")) tv->cam_yaw = tv->_want_yaw = p.yaw + real("tfront", 0);
            return;
        }
    refuse("tfocus: no " + focus + " in the town", false);
}

// --- the probes run every frame -------------------------------------------------------------------

double TestRunner::frame_dt() {
    const long long now = QDateTime::currentMSecsSinceEpoch();
    // The mark is negative until the first call, which therefore gives 0 instead of the time since
    // the epoch.
    const double dt = last_frame_ms_ < 0 ? 0.0 : (now - last_frame_ms_) / 1000.0;
    last_frame_ms_ = now;
    // A clock set back gives 0 and a stall of 3 seconds gives 1, so the timers in probes never run
    // backwards or leap.
    return std::clamp(dt, 0.0, 1.0);
}

// Runs the probes asked for and returns true when the moment for the battle's picture has come.
// The time since the last frame is taken once at the top and shared by the parts below.
bool TestRunner::probes() {
    if (!main_) return false;
    const double dt = frame_dt();
    Game& g = main_->game();
    // The local online world: the view stays the viewed lord's and the screen refreshes as a
    // connected player's would.
    if (!wh.empty() && g.multi && g.humans.end() != std::find(g.humans.begin(), g.humans.end(), wh)) {
        if (g.me != wh) g.see_as(wh);
        _wt += dt;
        // The signal goes out about four times a second rather than on each frame. The rest of the
        // time is dropped, not carried over.
        if (_wt >= 0.25) {
            _wt = 0;
            g.changed.emit();
        }
    }
    if (args_.has("folkcheck")) folk_probe();
    // The castle probe runs whole within one frame, and the exact frame number keeps it from
    // running again.
    if (args_.has("castletest") && frames == 12 && main_->gs() && main_->gs()->in_castle()) castle_probe();
    // When the log has ended the run, no picture is asked for.
    if (args_.has("blog") && battle_log()) return false;
    BattleScreen* scene = main_->battle();
    const Battle* bt = scene ? scene->model() : nullptr;
    // The battle mode's one picture: at the first time of the list.
    if (args_.has("bshot") && bt) {
        const std::vector<double> times = shot_times(args_.get("bshot"));
        if (!times.empty() && bt->time >= times.front()) return true;
    }
    // The second half of the test keeps the count going once it has begun, whatever the model then
    // says about having ended.
    if (args_.has("bend") && bt && (bt->ended || _bend_t >= 0)) {
        if (_bend_t < 0) {
            _bend_t = 0;
            // Done once, on the first frame after the end: the model's end time is pushed far out
            // so that the scene is still there when the picture is due.
            scene->model()->end_t = 9999;
            scene->model()->max_catch_up = 0.05;
        }
        // Each frame adds at most 0.05, so a slow frame cannot use up the wait at once. With
        // "bend" 10 the wait is 10 * 0.2 = 2 seconds, which takes at least about 40 frames.
        _bend_t += std::min(dt, 0.05);
        if (_bend_t >= real("bend", 0) * 0.2) return true;
    }
    return false;
}

// A timetable by frame number: at 40 it notes where the folk are and starts a house, at 100 it
// compares and raises the population, at 1200 it lowers it, and at 2400 it quits. It has to be
// called on each frame, or an exact frame would be missed.
void TestRunner::folk_probe() {
    auto* tv = main_->gs() ? qobject_cast<TownView*>(main_->gs()->town_view) : nullptr;
    if (!tv) return;
    Game& g = main_->game();
    const std::string seat = g.P().seat;
    const auto working = [tv] {
        int n = 0;
        for (const auto& w : tv->folk)
            if (!w.job.empty()) ++n;
        return n;
    };
    if (frames == 40) {
        _snap.clear();
        // Positions are kept by id on the ground plane, with the z coordinate stored as the
        // point's y.
        for (const auto& w : tv->folk)
            _snap[w.id] = QPointF(w.p.x(), w.p.z());
        _snap_t = QDateTime::currentMSecsSinceEpoch();
        std::printf("folk before: %d (working %d) jobs %d target %d\n", int(tv->folk.size()), working(),
                    int(tv->jobs.size()), tv->_folk_target);
        // Stays as it is when the seat is missing or has no free slot. Otherwise it becomes the
        // answer of start_build, where an empty text stands for success.
        std::string why = "no empty plot";
        if (g.S.contains(seat)) {
            const auto& slots = g.S.at(seat).slots;
            for (std::size_t i = 0; i < slots.size(); ++i)
                if (slots[i].b.empty()) {
                    why = g.start_build(seat, "slot", double(i), "house");
                    break;
                }
        }
        std::printf("build: '%s'\n", why.c_str());
    } else if (frames == 100) {
        int kept = 0;
        double most = 0;
        // Only folk present in both snapshots are compared, so newcomers do not count as moved.
        // The distance is a straight line: from (1, 2) to (4, 6) is 5, however long the walk was.
        for (const auto& w : tv->folk)
            if (const auto it = _snap.find(w.id); it != _snap.end()) {
                ++kept;
                most = std::max(most, std::hypot(w.p.x() - it->second.x(), w.p.z() - it->second.y()));
            }
        std::printf("folk after build: %d kept %d max move %.1f m in %.1f s\n", int(tv->folk.size()), kept,
                    most, (QDateTime::currentMSecsSinceEpoch() - _snap_t) / 1000.0);
        // Raised after the comparison is printed, so the growth shows in the later lines and not
        // in this one.
        if (g.S.contains(seat)) g.S.at(seat).pop = 300;
    } else if (frames > 100 && frames % 100 == 0) {
        int leaving = 0;
        for (const auto& w : tv->folk)
            if (w.leave) ++leaving;
        std::printf("t=%.0fs folk %d (working %d, leaving %d) target %d\n",
                    (QDateTime::currentMSecsSinceEpoch() - _snap_t) / 1000.0, int(tv->folk.size()), working(),
                    leaving, tv->_folk_target);
    }
    // Comes after this frame's line is printed, so the line at 1200 still shows the folk under the
    // larger population.
    if (frames == 1200 && g.S.contains(seat)) g.S.at(seat).pop = 40;
    if (frames >= 2400) quit();
}

// Drives the castle editor with made-up mouse input, from the wall to the closing of the view, and
// prints the state after each stage. The later presses aim at squares the earlier ones have built
// on, so the order matters.
void TestRunner::castle_probe() {
    auto* cv = qobject_cast<CastleView*>(main_->gs()->castle_view);
    if (!cv) return;
    Game& g = main_->game();
    const std::string sid = cv->sid;
    // A layout taken before any edit. It serves to choose the row; the printed counts fetch a
    // fresh one.
    const CastleLayout lay = g.castle_layout(sid);
    const int wl = g.castle_levels(sid).walls;
    // The presses land on squares of the building zone, wherever the editor's camera shows them
    // at this window's size: on the ground, or on a wall's walk.
    const auto on = [&](int c, int r, bool walk = false) {
        return cv->screen_of(
            CastleView::cell_centre(Zizuze::idx(c, r), walk ? TownBuilder::stand_h(wl, Zizuze::WALL) : 0.0f));
    };
    // The wall goes along the row in front of the keep with the most open ground (and open ground
    // before it, for the pit), from a quarter to three quarters of the way across the zone.
    const int c0 = Zizuze::ZONE_C0 + (Zizuze::ZONE_C1 - Zizuze::ZONE_C0) / 4,
              c1 = Zizuze::ZONE_C1 - (Zizuze::ZONE_C1 - Zizuze::ZONE_C0) / 4;
    int row = Zizuze::ZONE_R1 - 2, best = -1;
    // The loop stops one short of the zone's last row because each row is judged together with the
    // next, where the pit goes.
    for (int r = Zizuze::KEEP_R1 + 3; r < Zizuze::ZONE_R1; ++r) {
        int open = 0;
        for (int c = c0; c <= c1; ++c)
            open += lay.kind(Zizuze::idx(c, r)) == Zizuze::FREE &&
                    lay.kind(Zizuze::idx(c, r + 1)) == Zizuze::FREE;
        // best starts at -1, so the first row wins even with no open ground. The strict comparison
        // keeps the first of equal rows, the one nearest the keep.
        if (open > best) best = open, row = r;
    }
    const int mid = (c0 + c1) / 2;
    // Asks the game for the layout each time, so the text shows what the editor has actually
    // stored by then.
    const auto used = [&] {
        const CastlePieces u = Zizuze::used(g.castle_layout(sid));
        return save_value(u).dump();
    };
    const auto own_men = [&] {
        int n = 0;
        for (const auto& [cell, men] : cv->own)
            n += men;
        return n;
    };
    // Presses, moves in eight equal parts, releases and steps the view once. A drag of 80 pixels
    // passes 10, 20 and so on to 80.
    const auto drag = [&](QPointF a, QPointF b, Qt::MouseButton btn) {
        cv->press(a, btn);
        for (int i = 1; i <= 8; ++i)
            cv->move_to(a + (b - a) * (i / 8.0));
        cv->release(b, btn);
        cv->step(0.016);
    };
    // A click is a drag of no length: the eight moves all stay on the pressed point.
    const auto click = [&](QPointF p, Qt::MouseButton btn = Qt::LeftButton) { drag(p, p, btn); };
    const QPointF centre(cv->width() / 2.0, cv->height() / 2.0);
    std::printf("cell under screen centre: %d  used %s\n", cv->_cell_at(centre), used().c_str());
    cv->set_tool("wall");
    // One square at a time, so that every square of the row is passed over however fast.
    cv->press(on(c0, row), Qt::LeftButton);
    for (int c = c0 + 1; c <= c1; ++c)
        cv->move_to(on(c, row));
    cv->release(on(c1, row), Qt::LeftButton);
    cv->step(0.016);
    std::printf("after wall drag: %s custom %s\n", used().c_str(),
                g.castle_is_custom(sid) ? "true" : "false");
    // The castle laid out for its levels uses every tower, pit and oil pot they give: one level
    // more of each, now that the layout is the lord's own, leaves room for the pieces below.
    if (auto it = g.S.find(sid); it != g.S.end()) {
        Settlement& st = it.value();
        // The caps hold the levels at 8 towers, 3 pits and 3 oil pots, so a castle already at the
        // top does not go beyond them.
        st.towers = std::min(st.towers + 1, 8);
        st.pits = std::min(st.pits + 1, 3);
        st.oil = std::min(st.oil + 1, 3);
    }
    cv->set_tool("tower");
    click(on(c0, row));
    cv->set_tool("pit");
    click(on(mid, row + 1));
    cv->set_tool("oil");
    // Oil and archers are placed on the walk of the new wall, while the pit goes one row out and
    // the spearmen two rows in.
    click(on(mid + 4, row, true));
    cv->set_tool("u:archer");
    click(on(c1, row, true));
    cv->set_tool("u:spearman");
    cv->set_amount(8);
    click(on(mid, row - 2));
    std::printf("after pieces and postings: %s own men %d hint: %s\n", used().c_str(), own_men(),
                cv->hint_text.left(60).toStdString().c_str());
    // A right click on the square where the spearmen were posted; the count of men printed after
    // the clearing shows its effect.
    click(on(mid, row - 2), Qt::RightButton);
    cv->set_tool("erase");
    // The erasing drag starts and ends two squares in, so the tower at one end and the archers at
    // the other are outside it.
    drag(on(c0 + 2, row), on(c1 - 2, row), Qt::LeftButton);
    std::printf("after clearing: %s own men %d\n", used().c_str(), own_men());
    drag(centre, centre + QPointF(cv->width() * 0.1, 0), Qt::RightButton);
    // An angle of 120 is one notch of an ordinary wheel, as Qt counts in eighths of a degree.
    QWheelEvent wheel(centre, cv->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(cv, &wheel);
    cv->set_tool("look");
    drag(centre, centre + QPointF(-cv->width() * 0.05, cv->height() * 0.05), Qt::LeftButton);
    std::printf("camera yaw %.2f dist %.0f target %.1f,%.1f,%.1f\n", cv->cam_yaw, cv->cam_dist,
                cv->cam_target.x(), cv->cam_target.y(), cv->cam_target.z());
    main_->gs()->close_castle();
    std::printf("closed: in_castle %s\n", main_->gs()->in_castle() ? "true" : "false");
}

// --- the click scripts ----------------------------------------------------------------------------

void TestRunner::run_clicks() {
    // A click script is a text file in the packaged data, one step a line: "press NAME" clicks the
    // visible button of that name, text or tip, "type NAME TEXT" fills the text field of that name,
    // "size WxH" resizes the window, "wait MS" waits, "shot FILE" saves the window's picture,
    // "quit" ends the run; "#" starts a remark.
    const std::string name = args_.has("script") ? args_.get("script") : "tests/click_test";
    std::filesystem::path file = std::filesystem::path(Res::root()) / name;
    std::error_code ec;
    // The name is tried as given and then with ".txt" added. The error code keeps a failed lookup
    // from throwing.
    if (!std::filesystem::is_regular_file(file, ec)) file += ".txt";
    std::ifstream in(file);
    if (!in) {
        refuse("clicks: no script " + name);
        return;
    }
    click_steps_.clear();
    for (std::string line; std::getline(in, line);) {
        // Blanks are trimmed at both ends, and a carriage return at the end, so a script with
        // Windows line ends reads the same: "  wait 50 " becomes "wait 50".
        const std::size_t a = line.find_first_not_of(" \t"), b = line.find_last_not_of(" \t\r");
        if (a != std::string::npos && line[a] != '#') click_steps_.push_back(line.substr(a, b - a + 1));
    }
    if (args_.has("world")) {
        // A script that needs the online world cannot go on without it, so the run ends with 2;
        // the reason has been printed by local_world.
        if (!local_world()) {
            quit(2);
            return;
        }
        main_->game()._invalidate();
        main_->show_game();
    } else {
        main_->show_title();
    }
    // Back to the first step before the timer is set, since click_step goes on from this index.
    click_at_ = 0;
    QPointer<TestRunner> self(this);
    // The first step waits 50 ms, so the event loop gets to run and the screen can come up before
    // anything is pressed.
    QTimer::singleShot(50, this, [self] {
        if (self) self->click_step();
    });
}

// Runs steps one after another until a "wait", which sets a timer that calls this again and
// returns. The place in the script lives in click_at_ between calls. The end of the list and
// "quit" both lead to the quit at the bottom.
void TestRunner::click_step() {
    if (!main_) return;
    while (click_at_ < click_steps_.size()) {
        // The index moves on before the step is run, so the call after a "wait" starts with the
        // following step and does not wait again.
        const std::string step = click_steps_[click_at_++];
        const std::size_t sp = step.find(' ');
        // A step without a blank is all verb, since substr up to npos takes the whole text.
        // Otherwise everything after the first blank belongs to what, so button names may contain
        // blanks.
        const std::string verb = step.substr(0, sp),
                          what = sp == std::string::npos ? "" : step.substr(sp + 1);
        std::printf("clicks: %s\n", step.c_str());
        if (verb == "press") {
            QAbstractButton* hit = nullptr;
            // The first visible button that matches by any of the four texts is taken. Hidden ones
            // are passed over, as a player could not press them.
            for (QAbstractButton* b : main_->findChildren<QAbstractButton*>())
                if (b->isVisible() &&
                    (b->objectName().toStdString() == what || b->text().toStdString() == what ||
                     b->property("plain").toString().toStdString() == what ||
                     b->toolTip().toStdString() == what)) {
                    hit = b;
                    break;
                }
            if (hit)
                hit->click();
            else
                refuse("clicks: no button " + what, false);
        } else if (verb == "type") {
            // "type NAME TEXT" writes TEXT into the visible text field of that name, as typed.
            const std::size_t sp2 = what.find(' ');
            const QString field = QString::fromStdString(what.substr(0, sp2));
            QLineEdit* hit = nullptr;
            // There is no break, so with several visible fields of one name the last one found
            // gets the text.
            for (QLineEdit* e : main_->findChildren<QLineEdit*>(field))
                if (e->isVisible()) hit = e;
            if (hit)
                hit->setText(QString::fromStdString(sp2 == std::string::npos ? "" : what.substr(sp2 + 1)));
            else
                refuse("clicks: no field " + field.toStdString(), false);
        } else if (verb == "size") {
            // "size WxH" resizes the window, as a player dragging its corner would.
            int w = 0, h = 0;
            if (std::sscanf(what.c_str(), "%dx%d", &w, &h) == 2 && w >= 320 && h >= 240 && w <= 8192 &&
                h <= 8192)
                main_->resize(w, h);
            else
                refuse(std::string("clicks: ") + CANNOT, false);
        } else if (verb == "wait") {
            // Text that is no number counts as 0 and longer waits are cut to a minute, so 90000
            // waits 60000. Even a wait of 0 returns to the event loop before the next step.
            const int ms = int(std::clamp(number(what).value_or(0), 0.0, 60000.0));
            QPointer<TestRunner> self(this);
            QTimer::singleShot(ms, this, [self] {
                if (self) self->click_step();
            });
            return;
        } else if (verb == "shot") {
            // The name stays set, so a later "shot" without one uses the same file name again.
            if (!what.empty()) out = what;
            shoot();
        } else if (verb == "quit") {
            // Leaves the loop, not just this step, so what remains of the script is not run.
            break;
        } else {
            refuse(std::string("clicks: ") + CANNOT, false);
        }
    }
    quit();
}

} // namespace zz
