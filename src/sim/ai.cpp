// The lords' scheduler: rules tables, the world clock, the per-frame tick that runs each lord's
// five think stages on successive ticks, and the AI's own timers.
#include "sim/ai.h"

#include <algorithm>
#include <cmath>

#include "core/defs.h"
#include "core/game.h"
#include "core/names.h"

namespace zz {

AI::AI(Game& g) : letters(std::make_unique<Letters>(g)), g_(g) {}
AI::~AI() = default;

// --- rules tables ----------------------------------------------------------------------------------

double AI::NEED(std::string_view pers) {
    // The match is exact and case-sensitive. Any other text gets 1.3, the same as "pious", so a
    // misspelt personality passes without an error.
    if (pers == "aggressive") return 1.12;
    if (pers == "honourable") return 1.25;
    if (pers == "pious") return 1.3;
    if (pers == "cunning") return 1.34;
    if (pers == "merchant") return 1.36;
    if (pers == "defensive") return 1.42;
    return 1.3;
}

// Personalities missing from this table, "honourable" among them, get 0.0.
double AI::FALSE_HEART(std::string_view pers) {
    if (pers == "pious") return 0.06;
    if (pers == "defensive") return 0.15;
    if (pers == "merchant") return 0.25;
    if (pers == "aggressive") return 0.5;
    if (pers == "cunning") return 1.0;
    return 0.0;
}

// An unknown tier counts as a village.
double AI::TIER_MEN(std::string_view tier) {
    if (tier == "village") return 16.0;
    if (tier == "town") return 40.0;
    if (tier == "city") return 60.0;
    if (tier == "capital") return 160.0;
    return 16.0;
}

double AI::RAID_BASE(std::string_view rf) {
    if (rf == "danes") return 760.0;
    if (rf == "french") return 1150.0;
    if (rf == "outlaws") return 820.0;
    return 0.0;
}

// --- small helpers ---------------------------------------------------------------------------------

const Game& AI::w() const {
    return g_;
}

// Returns null for an unknown id. The pointer leads into g_.F, so look it up again after any call
// that may add or change factions.
Faction* AI::lord(const std::string& fid) {
    auto it = g_.F.find(fid);
    return it == g_.F.end() ? nullptr : &it.value();
}

Faction* AI::_at_slot(std::size_t slot, const std::string& fid) {
    return find_hinted(g_.F, fid, _slot_hint[slot]);
}

const Faction* AI::lord(const std::string& fid) const {
    auto it = g_.F.find(fid);
    return it == g_.F.end() ? nullptr : &it->second;
}

bool AI::alive_lord(const std::string& fid) const {
    const Faction* f = lord(fid);
    return f && std::string_view(f->kind) == "lord" && f->alive;
}

const std::vector<std::string>& AI::lord_ids() {
    static const std::vector<std::string> ids(Defs::LORD_IDS.begin(), Defs::LORD_IDS.end());
    return ids;
}

double AI::draw(double lo, double hi) {
    return g_.rng.randf_range(lo, hi);
}

bool AI::roll(double p) {
    return g_.rng.randf() < p;
}

double AI::dist(const std::string& a, const std::string& b) const {
    const Point p = w().place_pos(a), q = w().place_pos(b);
    return std::hypot(p[0] - q[0], p[1] - q[1]);
}

// --- the world clock -------------------------------------------------------------------------------

double AI::world_clock() const {
    // Negative ages count as zero. Online with no current player, the clock is simply the age,
    // capped at lords_cap.
    const double age = std::max(0.0, w().age());
    if (w().multi && w().me.empty()) {
        return std::max(0.0, std::min(age, w().world.lords_cap));
    }
    // Age counts in full up to an earned limit and at a quarter speed beyond it. At most 30
    // settlements add to that limit. With rank 2 and 4 settlements, earned is 1500 + 4200 + 600 =
    // 6300, so an age of 10000 reads as 6300 + 3700 * 0.25 = 7225.
    const double held = std::min<double>(30.0, static_cast<double>(w().settlements_of(w().me).size()));
    const double earned = 1500.0 + 2100.0 * w().P().rank + 150.0 * held;
    return age <= earned ? age : earned + (age - earned) * 0.25;
}

int AI::era_level() const {
    // The level rises by one every 2700 on the world clock, from 2 to a ceiling of 5 reached at
    // 8100. A clock of 7225 gives 2 + 2 = 4.
    const int lv = 2 + static_cast<int>(world_clock() / 2700.0);
    return std::clamp(lv, 2, 5);
}

int AI::era() const {
    // Runs from 0 to 3 when derived from the level. A forced value of zero or more is returned as
    // it is, without clamping.
    return era_force >= 0 ? era_force : era_level() - 2;
}

int AI::ai_rank() const {
    return std::clamp(1 + static_cast<int>(world_clock() / 2000.0), 1, 7);
}

bool AI::away() const {
    return w().away();
}

// --- the scheduler ---------------------------------------------------------------------------------

void AI::tick(double dt) {
    // Writing the test as !(dt > 0.0) also turns away NaN, which would otherwise stick in every
    // timer it was subtracted from.
    if (quiet || !(dt > 0.0) || !std::isfinite(dt)) return;
    // 1. Online the whole tick runs from the world's own perspective.
    std::optional<SeeAs> world_view;
    // Held in an optional so that the switch happens only online yet lasts until the function
    // returns.
    if (g_.multi) world_view.emplace(g_, "");
    // 2.
    ++_off_turn;
    // 3. Each living lord's think timer and caravan timer.
    static const std::vector<std::string> kLords(Defs::LORD_IDS.begin(), Defs::LORD_IDS.end());
    long long num = 0;
    std::size_t rows = g_.F.size(); // looked at again after anything that may add a faction
    for (const std::string& id : kLords) {
        Faction* f = find_hinted(g_.F, id, _slot_hint[static_cast<std::size_t>(num)], rows);
        ++num;
        if (!f || !is_text(f->kind, "lord") || !f->alive) continue;
        f->ai_t -= dt;
        if (f->ai_t <= 0.0) {
            // num is already one-based here and fixed for each lord, while _off_turn grows every
            // tick, so lord 1 is served when _off_turn is 3, 7 and so on. A due lord that is
            // passed over keeps its expired timer and gets its turn within four long ticks.
            if (dt > 2.0) {
                // Long steps: a quarter of the due lords think in turn, every stage at once.
                if ((num + _off_turn) % 4 == 0) {
                    // Set before thinking, because f may no longer be valid afterwards.
                    f->ai_t = draw(22.0, 42.0);
                    think(id);
                    rows = g_.F.size();
                    f = _at_slot(static_cast<std::size_t>(num - 1),
                                 id); // thinking may have changed the records
                }
            } else {
                f->ai_t = draw(22.0, 42.0);
                // A lord still thinking is not queued again; its timer has been reset all the same.
                const bool queued = std::any_of(_think_q.begin(), _think_q.end(),
                                                [&](const auto& job) { return job.first == id; });
                if (!queued) _think_q.emplace_back(id, 0);
            }
        }
        // Thinking may have removed or killed this lord, so check again before touching the
        // caravan timer.
        if (!f || !f->alive) continue;
        f->car_t -= dt;
        if (f->car_t <= 0.0) {
            f->car_t = draw(260.0, 560.0);
            _caravan(id);
            rows = g_.F.size();
        }
    }
    // 4. Queued stages, in proportion to the step so a slow frame never lets the queue grow.
    const int runs = std::clamp(static_cast<int>(std::ceil(dt * 4.0)), 1, 12);
    // A step of 0.016 runs one stage, 0.5 runs two, and anything above 2.75 runs the full twelve.
    for (int i = 0; i < runs && !_think_q.empty(); ++i) {
        // Copied out of the queue, so the id stays valid whatever happens to the front entry.
        auto [fid, stage] = _think_q.front();
        bool done = true;
        // A job whose lord has died is dropped without running, though it still uses up one run.
        if (alive_lord(fid)) {
            const bool more = _think_stage(fid, stage);
            done = !more || stage >= 4;
        }
        if (done) {
            _think_q.erase(_think_q.begin());
        } else {
            // The job stays at the front, so one lord finishes all its stages before the next
            // begins.
            _think_q.front().second = stage + 1;
        }
    }
    // 5.
    _raiders(dt);
    // 6.
    if (g_.multi) {
        letters->tick(dt);
        _humans_tick(dt);
    } else {
        _pretenders(dt);
        _diplo_tick(dt);
    }
    // 7. Help.
    _help_t -= dt;
    // This timer and those below are redrawn, not topped up, so a long step fires each job once at
    // most and the overshoot is lost.
    if (_help_t <= 0.0) {
        _help_t = draw(10.0, 18.0);
        if (g_.multi)
            _help_humans();
        else
            _help_player({});
    }
    // 8. Watch.
    _watch_t -= dt;
    if (_watch_t <= 0.0) {
        _watch_t = draw(5.0, 8.0);
        _watch();
    }
    // 9.
    _dt_last = dt;
    // 10. March review.
    _march_t -= dt;
    if (_march_t <= 0.0) {
        _march_t = draw(3.5, 5.5);
        _marches();
    }
    // 11. Waylaying.
    _waylay_t -= dt;
    if (_waylay_t <= 0.0) {
        _waylay_t = draw(6.0, 10.0);
        _waylay();
    }
    // 12. Upstarts.
    _upstart_t -= dt;
    if (_upstart_t <= 0.0) {
        _upstart_t = draw(1500.0, 3000.0);
        _upstarts();
    }
    // 13. world_view switches back as it leaves.
}

void AI::think(const std::string& fid) {
    for (int stage = 0; stage <= 4; ++stage) {
        // Checked before every stage, since an earlier one may have ended the lord.
        if (!alive_lord(fid)) return;
        if (!_think_stage(fid, stage)) return;
    }
}

// Returns false when the lord has nothing left to think with, which makes both callers stop. A
// lord without settlements is declared destroyed here. Stage 4 also returns true, so the callers
// themselves must end the sequence.
bool AI::_think_stage(const std::string& fid, int stage) {
    const std::vector<std::string> mine = w().settlements_of(fid);
    if (mine.empty()) {
        if (alive_lord(fid)) lord_destroyed(fid);
        return false;
    }
    Faction* f = lord(fid);
    if (!f) return false;
    // Stages that touch every settlement's buildings, training and rations work on ten at most.
    std::vector<std::string> some;
    const bool part = (stage == 0 || stage == 1 || stage == 4) && mine.size() > 10;
    // Bound before some is filled. Being a reference, it still sees the picks made below.
    const std::vector<std::string>& work = part ? some : mine;
    if (part) {
        std::vector<std::string> rest;
        for (const auto& sid : mine) {
            if (sid == f->capital)
                some.push_back(sid);
            else
                rest.push_back(sid);
        }
        // Random picks without repeats fill the places left. With 23 settlements that means the
        // capital and nine others, or ten others if the capital has been lost.
        while (some.size() < 10 && !rest.empty()) {
            const std::size_t i = g_.rng.index(rest.size());
            some.push_back(rest[i]);
            rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    switch (stage) {
    case 0: {
        // A lost capital is replaced by the most populous main settlement, the first one winning a
        // tie. If none is main, the first settlement held is used. The work list was drawn
        // earlier, so it may lack the new capital this time.
        if (std::find(mine.begin(), mine.end(), f->capital) == mine.end()) {
            std::string best;
            double best_pop = -1.0;
            for (const auto& sid : mine) {
                auto set = w().SET.find(sid);
                if (set == w().SET.end() || !set->second.main) continue;
                const double pop = w().S.at(sid).pop;
                if (pop > best_pop) {
                    best = sid;
                    best_pop = pop;
                }
            }
            f->capital = best.empty() ? mine.front() : best;
        }
        _vassal_check(fid);
        _mend(fid);
        _build(fid, work);
        break;
    }
    case 1:
        _recruit(fid, work);
        _hire(fid, mine);
        break;
    case 2:
        _defend(fid, mine);
        _balance(fid, mine);
        _site_work(fid, mine);
        break;
    case 3:
        // A lord with any entry under "vassal" here skips attacking but still goes on to stage 4.
        if (_humans_with(fid, "vassal").empty()) _attack(fid, mine);
        break;
    case 4:
        // War and peace come up in about one think out of five or six, policies in every one.
        if (roll(0.18)) _war_and_peace(fid, mine);
        _policies(fid, work);
        break;
    default:
        break;
    }
    return true;
}

// --- the world's identity and the caches that follow it ------------------------------------------

std::string AI::world_identity() const {
    // The "w|" prefix keeps an online world from ever matching a single-player identity, which
    // starts with a number.
    if (w().multi) return "w|" + std::to_string(w().world.made_unix) + "|" + w().world.name;
    return std::to_string(w().P().start_unix) + "|" + w().P().name;
}

// Only these caches are reset. The think queue and the scheduler's timers keep their state.
void AI::reset_world_caches() {
    _dang.clear();
    _inbound.clear();
    _near_watch.clear();
    _threat_clock = -1.0;
    _border_t = -1.0;
}

} // namespace zz
