// TownLife: townsfolk, garrison squads and the wounded of the town screen.
#include "ui/town_life.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include "core/defs_units.h"
#include "core/game.h"
#include "three/figures.h"
#include "three/geo.h"
#include "three/town.h"
#include "three/town_life_scene.h"
#include "ui/touch.h"
#include "ui/town_state.h"
#include "ui/town_view.h"

namespace zz {

namespace {

constexpr double PI = std::numbers::pi;

// One kind of workplace. `b` is matched against a plot's building, `anim` is copied to each job
// there, and `looks` lists the walkers preferred for it. The list is no strict demand: fill_jobs
// takes another look when no fitting one is near enough.
struct WorkRow {
    const char* b;
    const char* anim;
    std::vector<int> looks;
};
// Looks: 0 townsman, 1 farmer, 2 porter, 3 woodsman, 4 goodwife, 5 maid, 6 monk, 7 merchant,
// 8 child, 9 smith, 10 dairymaid, 11 elder.
const std::vector<WorkRow>& work_table() {
    // Built once and never changed, so the row pointers work_of returns stay valid for the whole
    // run.
    static const std::vector<WorkRow> t = {
        {"farm", "swing", {1, 10}}, {"orchard", "swing", {1, 10}}, {"dairy", "stand", {10}},
        {"hunter", "swing", {3}},   {"woodcutter", "swing", {3}},  {"quarry", "swing", {9, 3}},
        {"mine", "swing", {9}},     {"charcoal", "swing", {3, 9}}, {"smithy", "swing", {9}},
        {"workshop", "swing", {9}}, {"market", "stand", {7, 5}},   {"storehouse", "stand", {2}},
        {"harbour", "stand", {2}},  {"tavern", "stand", {7, 0}},   {"church", "stand", {6}},
        {"stables", "stand", {0}},  {"medtent", "stand", {6, 5}},
    };
    return t;
}

using Scene = TownLifeScene;
using Spot = TownLifeScene::Spot;

// Null means the building has no row, and make_jobs then gives its plot no places to work.
const WorkRow* work_of(const std::string& b) {
    for (const WorkRow& w : work_table())
        if (b == w.b) return &w;
    return nullptr;
}

// Brings an angle into -PI..PI, so that the difference of two headings is the shorter way round:
// 3.5 becomes 3.5 - 6.283 = -2.783, a turn to the other side.
double wrap(double a) {
    while (a > PI)
        a -= 2 * PI;
    while (a < -PI)
        a += 2 * PI;
    return a;
}

// An unknown kind belongs to no class, so callers need not check for it first.
bool is_cls(const std::string& kind, std::initializer_list<std::string_view> cls) {
    const Defs::UnitDef* d = Defs::unit(kind);
    return d && std::find(cls.begin(), cls.end(), d->cls) != cls.end();
}

// The kind of a set with the most men among the wanted classes (the first of equals).
std::string best_unit(const Units& u, std::initializer_list<std::string_view> cls) {
    std::string best;
    // Starting from 0 with a strict comparison means a kind with no men never wins. The result
    // stays empty when no wanted class is present, which callers test for.
    int n = 0;
    for (const auto& [k, c] : u)
        if (c > n && is_cls(k, cls)) {
            best = k;
            n = c;
        }
    return best;
}

std::pair<QColor, QColor> colours(const TownView& v) {
    const auto st = town_state_of(v.game(), v.sid);
    return st ? std::make_pair(st->c1, st->c2) : std::make_pair(QColor(128, 128, 128), QColor(204, 204, 204));
}

// A unit's figure at its owner's drilled tier, in the owner's colours.
gl::MultiPtr add_units(TownView& v, const std::string& name, const std::string& kind, int n) {
    const auto [c1, c2] = colours(v);
    const auto it = v.game().S.find(v.sid);
    // A settlement that is not found counts as tier 1, so there is still a mesh to ask for.
    const int tier = it == v.game().S.end() ? 1 : v.game().tier_of(it->second.owner, kind);
    return Scene::add_batch(v.squad_node(), name, n, Figures::unit_mesh(kind, tier),
                            Figures::unit_material(kind, c1, c2));
}

} // namespace

// --- townsfolk ------------------------------------------------------------------------------

int TownLife::folk_target(const TownView& v) {
    // One walker stands for 2.5 inhabitants, with at least 6 even in an empty town. A population
    // of 100 gives 40. A population of 400 gives 160, which detail level 1 cuts to 120. The
    // highest cap equals FOLK_MAX, beyond which spawn adds nobody.
    const auto it = v.game().S.find(v.sid);
    if (it == v.game().S.end()) return 0;
    static constexpr int caps[3] = {60, 120, 220};
    const int cap = caps[std::clamp(Touch::detail(), 0, 2)];
    return std::clamp(int(std::lround(it->second.pop / 2.5)), 6, cap);
}

void TownLife::make_folk_meshes(TownView& v) {
    // The old pools must leave the node first, or they would stay in the scene beside the new ones
    // while step_folk updates only those in folk_mm.
    v.folk_node().children.clear();
    const auto [c1, c2] = colours(v);
    v.folk_mm = Scene::folk_pools(v.folk_node(), c1, c2);
}

// Adds up to n walkers, each with the look that is rarest at that moment. It may add fewer: it
// stops at FOLK_MAX, or once every look has reached FOLK_CAP, and does nothing without walk points
// to pick from.
void TownLife::spawn(TownView& v, int n, bool at_gate) {
    const auto& walk = v.town.walk;
    if (walk.empty()) return;
    // Walkers on their way out are counted too, since they still need an instance until step_folk
    // removes them.
    std::array<int, LOOKS> count{};
    for (const auto& f : v.folk)
        ++count[std::size_t(std::clamp(f.v, 0, LOOKS - 1))];
    Rng& r = v.rng;
    for (int k = 0; k < n; ++k) {
        if (int(v.folk.size()) >= FOLK_MAX) return;
        int look = -1;
        double best = 1e9;
        for (int l = 0; l < LOOKS; ++l) {
            if (count[std::size_t(l)] >= FOLK_CAP) continue;
            // Looks 6 and 9 weigh four times as much and so stay rare: with one monk (load 4) and
            // three porters (load 3), the next walker is rather a porter. The random part is below
            // 0.5, so it only settles ties between equal loads.
            const double load = count[std::size_t(l)] * ((l == 6 || l == 9) ? 4 : 1) + r.randf_range(0, 0.5);
            if (load < best) {
                best = load;
                look = l;
            }
        }
        if (look < 0) return;
        ++count[std::size_t(look)];
        TownView::Walker w;
        w.id = v._next_id++;
        w.v = look;
        w.ph = r.randf();
        w.spd = r.randf_range(1.1, 1.6);
        w.yaw = r.randf_range(0, 2 * PI);
        w.wait = r.randf_range(0, 3);
        // Newcomers at the gate get a route into town at once. The others are set down beside a
        // walk point with an empty path, and step_folk finds them a goal when their wait is over.
        if (at_gate) {
            w.p = v._gate_out + QVector3D(float(r.randf_range(-1.5, 1.5)), 0, float(r.randf_range(0, 4)));
            w.wait = r.randf_range(0, 2);
            w.path = route(v, w.p, r.pick(walk));
        } else {
            w.p =
                r.pick(walk) + QVector3D(float(r.randf_range(-1.5, 1.5)), 0, float(r.randf_range(-0.6, 0.6)));
            w.p.setY(0);
        }
        v.folk.push_back(std::move(w));
    }
}

// Marks up to n walkers as leaving and routes them out through the gate. Those with a job are
// passed over, so fewer than n may go. They stay in v.folk until step_folk sees that their path is
// finished.
void TownLife::send_off(TownView& v, int n) {
    for (auto& f : v.folk) {
        if (n <= 0) break;
        if (f.leave || !f.job.empty()) continue;
        f.leave = true;
        f.wait = 0;
        f.path = route(v, f.p, v._gate_out + QVector3D(float(v.rng.randf_range(-1.5, 1.5)), 0, 6));
        --n;
    }
}

// Moves the crowd towards its target by at most three walkers a call, so it changes gradually. One
// walker too many is tolerated: with a target of 40, 39 brings one in, 41 changes nothing and 42
// sends two off. Jobs come last, so that newcomers can take them and leavers do not.
void TownLife::balance(TownView& v) {
    const int want = v._folk_target;
    const int have = int(std::count_if(v.folk.begin(), v.folk.end(), [](const auto& f) { return !f.leave; }));
    if (want > have)
        spawn(v, std::min(want - have, 3), true);
    else if (want < have - 1)
        send_off(v, std::min(have - want, 3));
    fill_jobs(v);
}

double TownLife::street_z(const TownView& v, double z) {
    return Scene::street_z({v._first_street, v._last_street, v._alleys}, z);
}

std::vector<QVector3D> TownLife::route(const TownView& v, QVector3D a, QVector3D b) {
    return Scene::route({v._first_street, v._last_street, v._alleys}, a, b);
}

// Rebuilds the workplaces from the plots but keeps workers where they are. The key, plot number
// and place such as "7:1", is the same after a rebuild, so `who` is carried over through it and
// the walkers' own `job` strings still match.
void TownLife::make_jobs(TownView& v) {
    std::map<std::string, int> before;
    for (const auto& j : v.jobs)
        before[j.key] = j.who;
    v.jobs.clear();
    for (const auto& p : v.town.plots) {
        if (p.l <= 0) continue;
        const WorkRow* w = work_of(p.b);
        if (!w) continue;
        // Buildings up to tier 2 have one place, higher ones two.
        const int n = TownBuilder::tier(p.l) <= 2 ? 1 : 2;
        for (int k = 0; k < n; ++k) {
            TownView::Job j;
            j.key = std::to_string(p.i) + ":" + std::to_string(k);
            // Offsets are in the plot's own frame: the places lie 2.3 to either side and 3.3 out
            // from its centre, the door 5.5 out on the middle line. The worker is turned half
            // round from the plot's yaw.
            j.pos = Scene::turned(p.pos, p.yaw, QVector3D(k == 0 ? -2.3f : 2.3f, 0, 3.3f));
            j.yaw = p.yaw + PI;
            j.door = Scene::turned(p.pos, p.yaw, QVector3D(0, 0, 5.5f));
            j.anim = w->anim;
            j.look = w->looks;
            const auto it = before.find(j.key);
            j.who = it == before.end() ? -1 : it->second;
            v.jobs.push_back(std::move(j));
        }
    }
    // Walkers whose place is gone are freed. Their path is cleared because it may still lead
    // there, and with no wait left step_folk gives them a new goal from where they stand.
    for (auto& f : v.folk)
        if (!f.job.empty() &&
            std::none_of(v.jobs.begin(), v.jobs.end(), [&](const auto& j) { return j.key == f.job; })) {
            f.job.clear();
            f.work_t = 0;
            f.wait = 0;
            f.path.clear();
        }
}

// Gives each vacant place to the nearest free walker. A place counts as taken only while its `who`
// is the id of a walker who has a job, so an id left over from someone removed or released does
// not block it.
void TownLife::fill_jobs(TownView& v) {
    std::vector<int> holding;
    for (const auto& f : v.folk)
        if (!f.job.empty()) holding.push_back(f.id);
    for (auto& j : v.jobs) {
        if (std::find(holding.begin(), holding.end(), j.who) != holding.end()) continue;
        j.who = -1;
        TownView::Walker* pick = nullptr;
        double best = 1e18;
        for (auto& f : v.folk) {
            if (!f.job.empty() || f.leave) continue;
            double d = (f.p - j.door).length();
            // The wrong look costs 60 units of distance: a fitting walker 50 away beats an
            // unfitting one 5 away (65), but at 70 he loses.
            if (!j.look.empty() && std::find(j.look.begin(), j.look.end(), f.v) == j.look.end()) d += 60;
            if (d < best) {
                best = d;
                pick = &f;
            }
        }
        // Whoever is free qualifies for any place, if at a penalty, so finding nobody here means
        // later places would find nobody either.
        if (!pick) return;
        pick->job = j.key;
        // This time starts to run only when the walker has arrived, as step_folk counts it down
        // once the path is empty.
        pick->work_t = v.rng.randf_range(30, 80);
        pick->wait = 0;
        pick->path = route(v, pick->p, j.door);
        // The route is asked for only as far as the door; the last leg to the place itself is
        // added by hand.
        pick->path.push_back(j.pos);
        j.who = pick->id;
    }
}

// Moves every walker by one frame, removes those who have left, then writes all the others into
// the instance pools. A walker is in one of four states, tested in this order: working, waiting,
// looking for a goal, walking.
void TownLife::step_folk(TownView& v, double dt) {
    if (v.folk.empty() || v.folk_mm.empty()) return;
    const auto job_of = [&](const std::string& key) -> TownView::Job* {
        for (auto& j : v.jobs)
            if (j.key == key) return &j;
        return nullptr;
    };
    for (auto& f : v.folk) {
        TownView::Job* j = f.job.empty() ? nullptr : job_of(f.job);
        if (j && f.path.empty()) {
            f.work_t -= dt;
            if (f.work_t <= 0) {
                // Both sides of the link are undone together, the job's `who` and the walker's
                // `job`, so that fill_jobs can hand out the place again and the walker is free for
                // another.
                j->who = -1;
                f.job.clear();
                const QVector3D to = v.rng.pick(v.town.walk);
                f.path = route(v, j->door, to);
                // The route starts at the door while the worker stands at his place, so the door
                // goes in front and he leaves the way he came.
                f.path.insert(f.path.begin(), j->door);
            }
            continue;
        }
        if (f.wait > 0) {
            f.wait -= dt;
            continue;
        }
        if (f.path.empty()) {
            if (!f.leave) {
                // The new path is set together with a pause, so the walker lingers before setting
                // off.
                f.wait = v.rng.randf_range(0.5, 4);
                const std::size_t n = v.town.walk.size();
                const std::size_t k = v.rng.index(n);
                QVector3D to = v.town.walk[k];
                // The last two walk points get a narrower scatter, along x only: of ten points,
                // those with index 8 and 9.
                if (k + 2 < n)
                    to += QVector3D(float(v.rng.randf_range(-1.5, 1.5)), 0,
                                    float(v.rng.randf_range(-0.5, 0.5)));
                else
                    to += QVector3D(float(v.rng.randf_range(-0.5, 0.5)), 0, 0);
                f.path = route(v, f.p, to);
            }
            continue;
        }
        QVector3D to = f.path.front();
        to.setY(0);
        const QVector3D d = to - f.p;
        const double stepl = f.spd * dt, len = d.length();
        // A point within reach is landed on exactly, and the rest of the step is dropped. This
        // also catches a distance of zero, which the division below could not take.
        if (len <= stepl) {
            f.p = to;
            f.path.erase(f.path.begin());
        } else {
            f.p += d / float(len) * float(stepl);
            // Turns by a share of the remaining angle, 0.16 of it in a 16 ms frame. The limit of 1
            // keeps a frame longer than 0.1 s from turning past the goal. Yaw 0 looks along +z,
            // hence atan2(x, z).
            f.yaw += wrap(std::atan2(d.x(), d.z()) - f.yaw) * std::min(1.0, 10 * dt);
        }
        // A child is drawn at 0.7 size and steps faster for the same speed: at 1.4 units a second,
        // 1.48 cycles a second against 1.04 for an adult.
        const double size = f.v == 8 ? 0.7 : 1.0;
        f.ph = std::fmod(f.ph + dt * 0.74 * f.spd / size, 1.0);
    }
    // Done after the loop, since removing elements inside it would upset the iteration, and before
    // drawing, so that the departed get no instance.
    std::erase_if(v.folk, [](const auto& f) { return f.leave && f.path.empty() && f.wait <= 0; });

    // Beyond these distances a townsman is fewer than COARSE_PX or FAR_PX pixels high.
    const gl::Camera cam = v.camera();
    const QVector3D eye = cam.xf.map(QVector3D(0, 0, 0));
    const double tan_half = std::tan(cam.fov_deg * PI / 360.0), h = v.height() > 0 ? v.height() : 720;
    // A figure 2 units tall covers h / (tan_half * d) pixels at distance d; solved for d, this
    // gives the distance where it shrinks to the given height. With h = 720 and tan_half = 1, the
    // levels change at about 10.3 and 24 units.
    const float mid_d = float(h / (tan_half * COARSE_PX)), far_d = float(h / (tan_half * FAR_PX));
    std::array<int, LOOKS> per_look{};
    std::array<int, LOOKS * LEVELS> n{};
    for (const auto& f : v.folk) {
        const std::size_t look = std::size_t(std::clamp(f.v, 0, LOOKS - 1));
        // The cap is counted per look over all levels, so no single pool can be overfilled, even
        // with all walkers of a look at the same distance.
        if (per_look[look] >= FOLK_CAP) continue;
        ++per_look[look];
        const float d = (f.p - eye).length();
        const std::size_t pool = look + std::size_t(LOOKS) * (d > far_d ? 2 : d > mid_d ? 1 : 0);
        if (pool >= v.folk_mm.size()) continue;
        // `n` serves first as the next free instance of each pool and in the end as the number of
        // instances to show.
        gl::Instance& in = v.folk_mm[pool]->instances[std::size_t(n[pool]++)];
        const TownView::Job* j = f.job.empty() ? nullptr : job_of(f.job);
        const bool working = j && f.path.empty();
        const double heading = working ? j->yaw : f.yaw;
        in.xf = gl::Xf34::from(Scene::stand_xf(f.p, heading, f.v == 8 ? 0.7 : 1.0));
        // -1 switches a movement off: x is the phase of the walk, y that of the swing.
        QVector4D c(-1, -1, 0, 0);
        if (working && j->anim == "swing") {
            // A swing takes 1 of every 1.3 units and the rest is a pause, about 1.7 s in all. The
            // walker's phase, which stands still while he works, keeps workers out of step with
            // each other.
            const double cyc = std::fmod(v._t * 0.75 + f.ph, 1.3);
            c.setY(cyc < 1 ? float(cyc) : -1.0f);
        } else if (f.wait <= 0 && !f.path.empty()) {
            c.setX(float(f.ph));
        }
        in.custom = c;
    }
    // Pools that got nobody this frame must be set as well, or they would go on showing figures
    // from the last one.
    for (std::size_t k = 0; k < v.folk_mm.size(); ++k) {
        v.folk_mm[k]->visible = n[k];
        v.folk_mm[k]->touch();
    }
}

// --- squads and wounded ---------------------------------------------------------------------

int TownLife::per_figure(int men) {
    // Men divided by 70, rounded up, within 2 to 12: up to 140 men give 2, 141 give 3, and from
    // 771 on it is 12. Never being zero, it can be divided by.
    return std::clamp((men + 69) / 70, 2, 12);
}

// Spreads each kind evenly over the row instead of placing it in blocks. Figure j of k gets the
// position (j + 0.5) / k, and sorting by position mixes the kinds: four of A and two of B come out
// as A B A A B A.
std::vector<TownLife::Post> TownLife::post(const Units& u, int per, int spots) {
    std::vector<std::pair<double, std::string>> figs;
    for (std::string_view kind : Defs::UNIT_ORDER) {
        const int c = u.get(kind);
        if (c <= 0) continue;
        // However few its men, a kind that is present gets one figure.
        const int k = std::max(1, int(std::lround(double(c) / per)));
        for (int j = 0; j < k; ++j)
            figs.emplace_back((j + 0.5) / k, std::string(kind));
    }
    // Stable, so that kinds at equal positions keep the order of UNIT_ORDER and the same garrison
    // always stands the same way.
    std::stable_sort(figs.begin(), figs.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Post> out;
    if (figs.empty() || spots <= 0) return out;
    const int total = int(figs.size());
    const int n = std::min(total, spots);
    // Too many figures are thinned evenly: 10 figures for 4 spots keep numbers 0, 2, 5 and 7. Too
    // few are spread out: 3 figures on 9 spots take spots 1, 4 and 7.
    for (int i = 0; i < n; ++i)
        out.push_back({figs[std::size_t(i * total / n)].second, int((i + 0.5) * spots / n)});
    return out;
}

namespace {

void add_squad(TownView& v, const std::string& kind, const std::string& station,
               const std::vector<Spot>& spots, const std::string& anim) {
    if (spots.empty()) return;
    auto mm = add_units(v, "Squad " + kind, kind, int(spots.size()));
    for (std::size_t i = 0; i < spots.size(); ++i) {
        mm->instances[i].xf = gl::Xf34::from(Scene::stand_xf(spots[i].p, spots[i].yaw));
        v.shown.push_back({kind, station, spots[i].p});
    }
    // Only squads with an animation are listed for step_squads; the others keep the pose they were
    // given here.
    if (!anim.empty()) v._squads.push_back({mm, anim, v.rng.randf_range(0, 3)});
}

void post_station(TownView& v, const Units& u, int per, const std::vector<Spot>& spots,
                  const std::string& station) {
    if (u.empty() || spots.empty()) return;
    std::map<std::string, std::vector<Spot>> by;
    // Remembers the order in which kinds first appear, as the map alone would sort them by name.
    // Grouping by kind lets each kind be a single batch.
    std::vector<std::string> order;
    for (const TownLife::Post& p : TownLife::post(u, per, int(spots.size()))) {
        if (!by.contains(p.kind)) order.push_back(p.kind);
        by[p.kind].push_back(spots[std::size_t(p.spot)]);
    }
    for (const auto& k : order)
        add_squad(v, k, station, by[k], "");
}

} // namespace

void TownLife::make_squads(TownView& v) {
    // Everything from the last layout goes before the settlement is looked up, so a town that no
    // longer exists shows no soldiers. wounded_shown must be zeroed here because lay_wounded adds
    // to it.
    v.squad_node().children.clear();
    v._squads.clear();
    v.shown.clear();
    v.wounded_shown = 0;
    const Game& g = v.game();
    const auto it = g.S.find(v.sid);
    if (it == g.S.end()) return;
    const Settlement& s = it->second;
    const int men = s.gar.total();
    // The wounded lie on their cots whether or not any man of the garrison is standing.
    lay_wounded(v);
    if (men <= 0) return;
    const int per = per_figure(men);
    const DefPlan plan = g.def_plan(v.sid);
    // A station missing from the plan gives an empty set, for which post_station does nothing.
    const auto station = [&](const char* k) {
        const auto p = plan.find(k);
        return p == plan.end() ? Units{} : p->second;
    };
    if (std::clamp(s.walls, 0, 5) >= 1) {
        const Scene::WallSpots at = Scene::wall_spots(v.town, s.walls);
        post_station(v, station("left"), per, at.left, "left");
        post_station(v, station("right"), per, at.right, "right");
        // The gate's men are split: the ranged stand on top of the gatehouse, all others behind
        // it.
        Units rng, rest;
        for (const auto& [k, c] : station("gate"))
            (is_cls(k, {"rng"}) ? rng : rest).add(k, c);
        post_station(v, rng, per, at.gate_top, "gate");
        post_station(v, rest, per, at.gate_behind, "gate");
        if (!at.towers.empty()) post_station(v, station("towers"), per, at.towers, "towers");
    } else {
        // Without walls there are no stations to man, so one squad stands at the open gate: the
        // largest infantry kind, or else the largest ranged one.
        std::string k = best_unit(s.gar, {"inf"});
        if (k.empty()) k = best_unit(s.gar, {"rng"});
        if (!k.empty()) add_squad(v, k, "gate", Scene::open_gate_spots(v.town), "");
    }

    // The yard: drilling before the barracks and the keep.
    const Units yard = station("yard");
    std::string drill = best_unit(yard, {"inf"});
    // With no infantry in the yard, the garrison's largest infantry kind drills instead. The yard
    // then holds none of that kind, so the number passed to drill_spots is 0.
    if (drill.empty()) drill = best_unit(s.gar, {"inf"});
    if (!drill.empty())
        add_squad(v, drill, "yard", Scene::drill_spots(v.town, s.keep, std::min(10, yard.get(drill) / per)),
                  "drill");
    // The range: the archers shooting.
    if (const std::string bow = best_unit(s.gar, {"rng"}); !bow.empty())
        add_squad(v, bow, "range", Scene::range_spots(v.town), "shoot");
}

// Lays the wounded on the cots, one figure per man, until the cots run out, and answers how many
// were laid.
int TownLife::lay_wounded(TownView& v) {
    const Units w = v.game().wounded(v.sid);
    if (w.total() <= 0) return 0;
    const std::vector<Spot> cots = Scene::cot_spots(v.town);
    if (cots.empty()) return 0;
    std::vector<std::pair<std::string, int>> kinds(w.begin(), w.end());
    // The most numerous kind comes first and takes all the cots it needs, so when they are short
    // the smaller kinds go without.
    std::stable_sort(kinds.begin(), kinds.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    std::size_t next = 0;
    for (const auto& [kind0, n] : kinds) {
        if (n <= 0 || next >= cots.size()) continue;
        const Defs::UnitDef* d = Defs::unit(kind0);
        // Mounted kinds are shown as men on foot, since the figure has to lie on a cot.
        const std::string kind = d && d->look.mounted ? "man_at_arms" : kind0;
        const std::size_t take = std::min(cots.size() - next, std::size_t(n));
        // Only the instances the figure shader lays on their backs are used, head to the pillow.
        std::vector<int> idx;
        for (int i = 0; idx.size() < take; ++i)
            if (Figures::falls_backward(i)) idx.push_back(i);
        // The batch must reach up to the highest index used. If indices 1 and 4 were the first two
        // that fall backward, two wounded would need five instances, of which 0, 2 and 3 stay out
        // of sight.
        auto mm = add_units(v, "Wounded " + kind, kind, idx.back() + 1);
        for (gl::Instance& in : mm->instances) {
            QMatrix4x4 m;
            // Unused instances are parked far below the ground; those that are used get their cot
            // afterwards.
            m.translate(0, -80, 0);
            in.xf = gl::Xf34::from(m);
        }
        for (std::size_t i = 0; i < take; ++i) {
            gl::Instance& in = mm->instances[std::size_t(idx[i])];
            in.xf = gl::Xf34::from(Scene::stand_xf(cots[next + i].p, cots[next + i].yaw));
            // The third value at 1 lays the figure down, with walk and swing switched off.
            in.custom = QVector4D(-1, -1, 1, 0);
        }
        next += take;
        v.wounded_shown += int(take);
    }
    return v.wounded_shown;
}

// Writes the pose of every animated squad from the view's clock, so nothing builds up between
// frames. Any animation other than "drill" is treated as shooting.
void TownLife::step_squads(TownView& v) {
    for (auto& sq : v._squads) {
        for (std::size_t i = 0; i < sq.mm->instances.size(); ++i) {
            QVector4D& c = sq.mm->instances[i].custom;
            if (sq.anim == "drill") {
                // A stroke fills 1 of 1.6 units, then comes a pause, 2 s in all. The small shift
                // by i % 3 makes the squad move nearly, but not exactly, together.
                const double cyc = std::fmod(v._t * 0.8 + sq.off + 0.03 * double(i % 3), 1.6);
                c = QVector4D(-1, cyc < 1 ? float(cyc) : -1.0f, 0, 0);
            } else {
                // Each archer is 0.37 of a cycle from the next, so they do not shoot as one. The
                // value climbs to 1 at 0.8 of the cycle, holds until 0.85, then drops to 0 for the
                // rest.
                const double cyc = std::fmod(v._t * 0.45 + sq.off + 0.37 * double(i), 1.0);
                c = QVector4D(-1, -1, 0, cyc < 0.85 ? float(std::min(1.0, 1.25 * cyc)) : 0.0f);
            }
        }
        sq.mm->touch();
    }
}

} // namespace zz
