// The order queues of every settlement: the first entry of the building, training and research
// queues counts down in game time and completes, and the owner is told.
#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

#include "core/defs_buildings.h"
#include "core/defs_formulas.h"
#include "core/defs_research.h"
#include "core/defs_units.h"
#include "core/game.h"

namespace zz {

namespace {

// Men one tick adds to a garrison at most, so that a long step cannot stall a frame.
constexpr int kMenPerTick = 500;

int* fixed_field(Settlement& s, std::string_view key) {
    if (key == "keep") return &s.keep;
    if (key == "walls") return &s.walls;
    if (key == "towers") return &s.towers;
    if (key == "moat") return &s.moat;
    if (key == "pits") return &s.pits;
    if (key == "oil") return &s.oil;
    return nullptr;
}

bool has_work(const Settlement& s) {
    return !s.bq.empty() || !s.tq.empty() || !s.rq.empty() || !s.wounded.empty();
}

// A count of the catch-up's report grows by n.
void bump_report(Var& report, const char* key, int n) {
    if (n <= 0 || !report.is_object()) return;
    const Var& v = report.contains(key) ? report[key] : Var();
    const std::int64_t was = v.is_number() ? v.get<std::int64_t>() : 0;
    report[key] = was + n;
}

// The perspective is already on the owner when the owner is a human lord.
void research_done(Game& g, const std::string& sid, const ResearchOrder& job) {
    const std::string owner = g.owner_of(sid);
    if (g.is_human(owner)) {
        Profile& p = g.P();
        if (job.k == "tier") {
            auto it = p.tiers.find(job.id);
            const int was = it == p.tiers.end() ? 1 : it->second;
            p.tiers.insert_or_assign(job.id, std::max(was, job.l));
            g.add_log("Your " + Defs::units_name(job.id, 2) + " are now Tier " + Defs::roman(job.l) + "!",
                      "good", sid);
        } else {
            auto it = p.tech.find(job.id);
            const int was = it == p.tech.end() ? 0 : it->second;
            p.tech.insert_or_assign(job.id, std::max(was, job.l));
            // Research raises the output of every settlement of the lord.
            for (const auto& own : g.settlements_of(owner))
                g._dirty(own);
            const Defs::TechDef* t = Defs::tech(job.id);
            g.add_log(std::string(t ? t->name : job.id) + " researched to level " + std::to_string(job.l) +
                          ".",
                      "good", sid);
        }
        g.add_honour(5.0 + 2.0 * job.l);
        if (!g.offline_mode) {
            g.play("built");
            g.toast.emit("Research complete at " + g.sname(sid), "good");
        }
    }
    g.region_changed.emit(sid);
}

// Works one settlement's queues by dt. Signals go out as the steps finish, and what they call
// may change the world, so the record is looked up afresh after each.
void work_one(Game& g, const std::string& sid, double dt, const std::string& entry) {
    auto find = [&]() -> Settlement* {
        auto it = g.S.find(sid);
        return it == g.S.end() || it->second.ruin ? nullptr : &it.value();
    };
    Settlement* s = find();
    if (!s || !has_work(*s)) return;
    const std::string owner = s->owner;
    const bool human = g.is_human(owner);
    std::optional<SeeAs> as;
    if (g.multi) {
        as.emplace(g, human ? owner : entry);
        s = find();
        if (!s) return;
    }

    // Building: at most one job a tick; what is left of dt is not carried to the next job.
    if (!s->bq.empty()) {
        s->bq.front().t -= dt;
        if (s->bq.front().t <= 0.0) {
            const BuildOrder job = s->bq.front();
            s->bq.erase(s->bq.begin());
            bool done = false;
            if (job.k == "slot") {
                if (job.i >= 0 && static_cast<std::size_t>(job.i) < s->slots.size()) {
                    Plot& plot = s->slots[static_cast<std::size_t>(job.i)];
                    plot = Plot{job.b, plot.b == job.b ? std::max(plot.l, job.l) : job.l};
                }
                done = true;
            } else if (int* f = fixed_field(*s, job.k)) {
                *f = std::max(*f, job.l);
                if (job.k == "keep") g._ensure_slots(sid);
                done = true;
            }
            if (done) {
                g._dirty(sid);
                g._on_built(sid, job.b, job.l);
                if (!(s = find())) return;
            }
        }
    }

    // Training: men join one at a time, each `each` after the last.
    if (!s->tq.empty()) {
        TrainOrder& e = s->tq.front();
        e.t -= dt;
        int made = 0;
        while (e.t <= 0.0 && e.n > 0 && made < kMenPerTick) {
            --e.n;
            s->gar.add(e.u, 1);
            e.t += e.each;
            ++made;
        }
        const std::string kind = e.u;
        const bool finished = e.n <= 0;
        if (finished) s->tq.erase(s->tq.begin());
        if (made > 0 && human) {
            g.P().stats.trained += made;
            if (g.offline_mode) bump_report(g.offline_report, "trained", made);
            const Defs::UnitDef* d = Defs::unit(kind);
            g.add_honour((d ? d->power : 0.0) * 0.12 * made);
        }
        if (made > 0) g._dirty_stock(sid); // each man who joins is fed and paid from here
        if (finished) {
            if (human && !g.offline_mode) g.toast.emit("Training complete at " + g.sname(sid), "good");
            g.region_changed.emit(sid);
        }
        if (!(s = find())) return;
    }

    // Wounded mend only in a human lord's care; anyone else's are let go.
    if (!s->wounded.empty()) {
        if (human) {
            g._heal_tick(sid, dt);
            if (!(s = find())) return;
        } else {
            s->wounded.clear();
        }
    }

    if (!s->rq.empty()) {
        s->rq.front().t -= dt;
        if (s->rq.front().t <= 0.0) {
            const ResearchOrder job = s->rq.front();
            s->rq.erase(s->rq.begin());
            research_done(g, sid, job);
        }
    }
}

// Whether a step of dt leaves a settlement's queues with nothing to finish, tell or mend: no job
// ends, no man joins, no wounded wait. Such a step only counts down the first job of each queue,
// which the caller does itself, as work_one would, with the same subtraction.
bool quiet_step(const Settlement& s, double dt) {
    if (!s.wounded.empty()) return false;
    if (!s.bq.empty() && !(s.bq.front().t - dt > 0.0)) return false;
    if (!s.tq.empty() && !(s.tq.front().n > 0 && s.tq.front().t - dt > 0.0)) return false;
    if (!s.rq.empty() && !(s.rq.front().t - dt > 0.0)) return false;
    return true;
}

// The single-player walk of the busy settlements, in the order of a walk over every faction's
// settlements (faction order, then each faction's own list), so completions come in the same order.
// The walk is kept from frame to frame with each settlement's place in the world's table, and made
// again only when it may have changed: a settlement newly busy, a full look asked for, a settlement
// or faction added, the lords' lists rebuilt, or a busy settlement changing hands. A settlement
// leaving its lord's list keeps the order of the others, and one moving to another lord's list
// changes hands, so between those the order stands. A frame then costs a countdown per busy
// settlement; only a settlement whose step finishes something goes through work_one.
struct QueueWalk {
    struct Job {
        std::ptrdiff_t faction = -1, at = 0;
        std::size_t idx = 0; // the settlement's place in S
        bool skip = false;   // busy, but outside every walk: a free place, or one missing from its list
        std::string sid, owner;
        // The record, found again each frame from idx: settlements added meanwhile leave it in
        // place, and the walk goes by id once any is added.
        Settlement* st = nullptr;
    };
    const Game* game = nullptr;
    std::uint64_t builds = 0;
    std::size_t s_size = 0, f_size = 0, busy_size = 0;
    std::vector<Job> jobs;
    std::size_t n = 0; // jobs in use; the rest keep their storage
};

// Places busy settlements in the walk: each is given its lord's place in faction order and its
// own place in its lord's list, or is found idle and let go. Settlements of one lord mostly come
// together, so the lord's list is found once for a run of them and searched on from the last found.
struct Placer {
    Game& g;
    QueueWalk& w;
    std::vector<std::string>& idle;
    const std::string* owner = nullptr;
    std::ptrdiff_t faction = -1;
    const std::vector<std::string>* list = nullptr;
    std::size_t hint = 0;

    void place(const std::string& sid) {
        const auto it = g.S.find(sid);
        if (it == g.S.end() || it->second.ruin || !has_work(it->second)) {
            idle.push_back(sid);
            return;
        }
        const Settlement& st = it->second;
        if (!owner || !IdEq{}(st.owner, *owner)) {
            owner = &st.owner;
            const auto f = g.F.find(st.owner);
            const bool skip = f == g.F.end() || f->second.kind == "free";
            faction = skip ? -1 : f - g.F.begin();
            list = skip ? nullptr : &g.settlements_of(st.owner);
            hint = 0;
        }
        std::size_t at = 0;
        bool skip = !list;
        if (list) {
            const auto& l = *list;
            at = l.size();
            for (std::size_t i = hint; i < l.size() && at == l.size(); ++i)
                if (l[i] == sid) at = i;
            for (std::size_t i = 0; i < hint && i < l.size() && at == l.size(); ++i)
                if (l[i] == sid) at = i;
            if (at == l.size())
                skip = true;
            else
                hint = at + 1;
        }
        if (w.n == w.jobs.size()) w.jobs.emplace_back();
        QueueWalk::Job& j = w.jobs[w.n++];
        j.faction = skip ? -1 : faction;
        j.at = std::ptrdiff_t(at);
        j.idx = std::size_t(it - g.S.begin());
        j.skip = skip;
        j.sid = sid;
        j.owner = st.owner;
        j.st = &(g.S.begin() + std::ptrdiff_t(j.idx)).value();
    }
};

// Each settlement has one place in its lord's list, so the sort gives the order of the walk
// whatever order they were placed in; those outside the walk go last.
void sort_walk(QueueWalk& w) {
    const auto by_walk = [](const QueueWalk::Job& a, const QueueWalk::Job& b) {
        return std::tie(a.skip, a.faction, a.at) < std::tie(b.skip, b.faction, b.at);
    };
    const auto end = w.jobs.begin() + std::ptrdiff_t(w.n);
    if (!std::is_sorted(w.jobs.begin(), end, by_walk)) std::sort(w.jobs.begin(), end, by_walk);
}

void build_walk(Game& g, QueueWalk& w) {
    // The settlements that may have work: every one given work since the last full look, which
    // a load or any change of the settlements asks for again. Those found without work leave it.
    if (g._busy_scan) {
        g._busy_scan = false;
        for (const auto& [sid, st] : g.S)
            if (has_work(st)) g._busy.insert_or_assign(sid, true);
    }
    w.n = 0;
    static thread_local std::vector<std::string> idle;
    idle.clear();
    Placer placer{g, w, idle};
    for (const auto& [sid, on] : g._busy)
        placer.place(sid);
    for (const auto& sid : idle)
        g._busy.erase(sid);
    sort_walk(w);
    w.game = &g;
    w.builds = g._owned_builds;
    w.s_size = g.S.size();
    w.f_size = g.F.size();
    w.busy_size = g._busy.size();
}

// Whether the kept walk still holds: the same world, none added, no faction added and the lords'
// lists not rebuilt. Those that have gone idle leave it here, and a busy settlement that has
// changed hands has it made again. Settlements newly busy join it as a walk made again would place
// them: each busy settlement has been in the walk since the walk was made, or was marked busy
// since and stands after all of those in the busy table, which only grows at its end.
bool walk_holds(Game& g, QueueWalk& w) {
    if (w.game != &g || g._busy_scan || g._busy.size() < w.busy_size || g.S.size() != w.s_size ||
        g.F.size() != w.f_size)
        return false;
    const std::size_t fresh = g._busy.size() - w.busy_size;
    // Those gone idle leave here; a walk made again would let them go all the same.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < w.n; ++i) {
        QueueWalk::Job& j = w.jobs[i];
        j.st = &(g.S.begin() + std::ptrdiff_t(j.idx)).value();
        const Settlement& st = *j.st;
        if (!IdEq{}(st.owner, j.owner)) return false;
        if (st.ruin || !has_work(st)) {
            g._busy.erase(j.sid);
            continue;
        }
        if (kept != i) std::swap(w.jobs[kept], j);
        ++kept;
    }
    w.n = kept;
    // The lists are read as the walk would read them, which builds them again if they were dropped;
    // a read of lists that stand changes nothing.
    if (w.n > 0 && !w.jobs[0].skip && g._owned_due()) (void)g.settlements_of(w.jobs[0].owner);
    if (fresh > 0 && g._owned_builds == w.builds) {
        static thread_local std::vector<std::string> idle;
        idle.clear();
        Placer placer{g, w, idle};
        for (auto it = g._busy.end() - std::ptrdiff_t(fresh); it != g._busy.end(); ++it)
            placer.place(it->first);
        for (const auto& sid : idle)
            g._busy.erase(sid);
        sort_walk(w);
    }
    w.busy_size = g._busy.size();
    return g._owned_builds == w.builds;
}

// The walk kept from frame to frame of a single-player world.
QueueWalk& kept_walk() {
    static thread_local QueueWalk kept;
    return kept;
}

void walk_queues(Game& g, double dt, const std::string& entry) {
    QueueWalk& kept = kept_walk();
    static thread_local int depth = 0;
    static thread_local bool nested = false;
    // A signal's handler running the queues walks on its own, and the walk it interrupted is not
    // kept, since what the inner walk let go of it still holds.
    nested = nested || depth > 0;
    ++depth;
    QueueWalk w = std::move(kept);
    kept.game = nullptr; // what is left behind is made again if an inner walk reads it
    kept.n = 0;
    if (!walk_holds(g, w)) build_walk(g, w);
    // What a finished step sets off may add settlements; then each is found by its id. Only a
    // step worked in full can, so the table is measured again after those alone.
    bool grown = g.S.size() != w.s_size;
    // Until a step is worked in full, the records are as walk_holds found them: busy and standing.
    bool worked = false;
    for (std::size_t i = 0; i < w.n; ++i) {
        const QueueWalk::Job& j = w.jobs[i];
        if (j.skip) break; // those outside the walk come last
        if (grown) {
            work_one(g, j.sid, dt, entry);
            grown = g.S.size() != w.s_size;
            continue;
        }
        Settlement& st = *j.st;
        if (worked && (st.ruin || !has_work(st))) continue;
        if (!quiet_step(st, dt)) {
            work_one(g, j.sid, dt, entry);
            worked = true;
            grown = g.S.size() != w.s_size;
            continue;
        }
        if (!st.bq.empty()) st.bq.front().t -= dt;
        if (!st.tq.empty()) st.tq.front().t -= dt;
        if (!st.rq.empty()) st.rq.front().t -= dt;
    }
    if (--depth == 0 && nested) {
        nested = false;
        w.game = nullptr;
    }
    kept = std::move(w);
}

} // namespace

void Game::_on_built(const std::string& sid, const std::string& b, int l) {
    if (is_human(owner_of(sid))) {
        add_honour(3.0 * l + 2.0);
        if (offline_mode) {
            bump_report(offline_report, "built", 1);
        } else {
            play("built");
            const Defs::BuildingDef* def = Defs::building(b);
            toast.emit(std::string(def ? def->name : b) + " at " + sname(sid) + " is now " +
                           Defs::lvl_name(b, l),
                       "good");
        }
    }
    region_changed.emit(sid);
}

void Game::_queues(double dt, const std::vector<std::string>* only) {
    if (!only && !multi) {
        // The perspective to return to is read only online.
        walk_queues(*this, dt, me);
        return;
    }
    const std::string entry = me;
    if (only) {
        for (const auto& sid : *only)
            work_one(*this, sid, dt, entry);
    } else {
        // The busy table is thinned here in any order, which a kept walk does not follow.
        kept_walk().game = nullptr;
        _slow_q += dt;
        if (_busy_scan) {
            _busy_scan = false;
            for (const auto& [sid, s] : S)
                if (has_work(s)) _busy.insert_or_assign(sid, true);
        }
        std::vector<std::string> now, slow, idle;
        for (const auto& [sid, on] : _busy) {
            auto it = S.find(sid);
            const Settlement* s = it == S.end() ? nullptr : &it->second;
            const auto f = s ? F.find(s->owner) : F.end();
            if (!s || s->ruin || (f != F.end() && f->second.kind == "free") || s->owner == "free" ||
                !has_work(*s))
                idle.push_back(sid);
            else if (is_human(s->owner) && online.contains(s->owner))
                now.push_back(sid);
            else
                slow.push_back(sid);
        }
        for (const auto& sid : idle)
            _busy.erase(sid);
        if (_slow_q >= 1.0) {
            const double gathered = _slow_q;
            _slow_q = 0.0;
            _queues(gathered, &slow);
        }
        for (const auto& sid : now)
            work_one(*this, sid, dt, entry);
    }
}

} // namespace zz
