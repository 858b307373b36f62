// The letters' heartbeat: the lords' temper and mood, the beat in single play and online, and the
// memory of what happened to the human.
#include "sim/letters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "core/defs.h"
#include "core/game.h"
#include "core/hash.h"

namespace zz {

namespace {

// Time enters through `tick`, which drifts the moods on a stored timer and collects elapsed time
// until a beat is due. Temper is rolled once from a hash and sets how widely a lord's mood swings
// at each drift. Offline one beat serves the one player; online the drift runs in the world's
// perspective, then each connected human with records gets a beat in their own. A beat clears dead
// letters before it expires, carries out deferred deeds and starts small talk. Events are stored
// separately, on the current profile.
constexpr std::array<Letters::Nature, 7> NATURES{{
    {"honourable", 0.15, 0.012, 0.4, 0.06},
    {"pious", 0.2, 0.012, 0.4, 0.06},
    {"defensive", 0.25, 0.05, 0.3, 0.14},
    {"merchant", 0.35, 0.14, 0.5, 0.05},
    {"cunning", 0.55, 0.4, 0.45, 0.1},
    {"aggressive", 0.6, 0.16, 0.34, 0.16},
    {"", 0.3, 0.05, 0.35, 0.08},
}};

} // namespace

Letters::Letters(Game& g) : g_(g) {}

const Letters::Nature& Letters::nature(std::string_view pers) {
    for (const auto& n : NATURES)
        if (n.pers == pers) return n;
    // Reached for an unlisted personality; the row's empty key also makes `nature("")` a direct
    // request for these defaults.
    return NATURES.back();
}

// --- temper and mood ------------------------------------------------------------------------------

double Letters::temper(const std::string& fid) {
    auto it = g_.F.find(fid);
    if (it == g_.F.end()) return nature("").temper_base;
    Faction& f = it.value();
    // A finite stored temper is returned as it stands, without clamping; a non-finite one is
    // rolled again.
    if (f.temper && std::isfinite(*f.temper)) return *f.temper;
    const double base = nature(f.pers).temper_base;
    // The same lord under the same player (or world) name gets the same temper in every game.
    const std::string& seed_name = g_.multi ? g_.world.name : g_.P().name;
    const double roll = static_cast<double>(text_hash(fid + seed_name + "0") & 0xFFFFu) / 65535.0;
    // A quarter of the rolls give a hot lord. For a merchant, base 0.35, a roll of 0.1 gives 0.8,
    // which is wild; rolls from 0.25 up give only 0.30 to 0.45.
    const double t = roll < 0.25 ? base + 0.45 : base + 0.2 * roll - 0.1;
    f.temper = std::clamp(t, 0.05, 1.0);
    return *f.temper;
}

bool Letters::wild(const std::string& fid) {
    return temper(fid) >= 0.7;
}

double Letters::mood(const std::string& fid) const {
    auto it = g_.F.find(fid);
    if (it == g_.F.end() || !std::isfinite(it->second.mood)) return 0.0;
    return std::clamp(it->second.mood, -1.0, 1.0);
}

// Both limits are strict, so exactly -0.35 or 0.35 still counts as the middle band.
int Letters::band_of(double m) {
    if (m < -0.35) return 0;
    if (m > 0.35) return 2;
    return 1;
}

std::string_view Letters::mood_words(double m) {
    // The extremes are tested first, since -0.8 would also pass the -0.35 test below.
    if (m < -0.7) return "in a black rage";
    if (m < -0.35) return "in a foul temper";
    if (m > 0.7) return "in the best of spirits";
    if (m > 0.35) return "in good humour";
    return "in an even temper";
}

int Letters::mood_band(const std::string& fid) const {
    return band_of(mood(fid));
}

std::string Letters::mood_name(const std::string& fid) const {
    return std::string(mood_words(mood(fid)));
}

double Letters::_normal(double sd) {
    // Box-Muller on the game's own generator, so a seed gives the same moods everywhere.
    const double u1 = 1.0 - g_.rng.randf(); // (0, 1]
    const double u2 = g_.rng.randf();
    return sd * std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * 3.14159265358979323846 * u2);
}

void Letters::_drift(double dt, double& mood_t) {
    const double t = (std::isfinite(mood_t) ? mood_t : 0.0) - dt;
    if (t > 0.0) {
        mood_t = t;
        return;
    }
    // The overshoot is not carried over, so one very long step causes a single drift.
    mood_t = DRIFT;
    for (const auto id : Defs::LORD_IDS) {
        auto it = g_.F.find(std::string(id));
        if (it == g_.F.end() || !it->second.alive) continue;
        const double sd = 0.07 + 0.3 * temper(it->first);
        const double m = std::isfinite(it->second.mood) ? it->second.mood : 0.0;
        // Each drift pulls the mood a tenth of the way to zero before adding chance: 0.5 becomes
        // 0.45 plus noise, with a deviation of 0.16 at temper 0.3.
        it.value().mood = std::clamp(0.9 * m + _normal(sd), -1.0, 1.0);
    }
}

// --- the beat -------------------------------------------------------------------------------------

void Letters::tick(double dt) {
    if (!std::isfinite(dt) || dt < 0.0) return;
    if (g_.multi) {
        _tick_world(dt);
        return;
    }
    _drift(dt, g_.P().mood_t);
    acc_ += dt;
    if (acc_ < BEAT) return;
    // The beat receives all the time collected, not BEAT: 2.9 held plus 0.5 passes on 3.4, so
    // nothing is lost by zeroing the counter.
    const double step = acc_;
    acc_ = 0.0;
    _hook();
    _beat(step, g_.away());
}

void Letters::_tick_world(double dt) {
    SeeAs world(g_, "");
    _drift(dt, g_.WP().mood_t);
    acc_ += dt;
    if (acc_ < BEAT) return;
    const double step = acc_;
    acc_ = 0.0;
    _hook();
    for (const auto& h : g_.humans_online()) {
        SeeAs as(g_, h);
        if (g_.me != h) continue; // no records for this id
        // Must precede the beat, so that deeds are postponed before `_dues` looks at them.
        _catch_up(step);
        _beat(step, false);
    }
}

void Letters::_beat(double step, bool away) {
    _drop_orphans();
    _expire(away);
    _dues(step, away);
    _watch_lies();
    if (!away) _chatter(step);
}

void Letters::_catch_up(double step) {
    Profile& p = g_.P();
    const double last = p.lt_beat.value_or(-1.0);
    p.lt_beat = g_.clock;
    if (last < 0.0) return;
    // Time missed beyond the normal step. With the last beat at 100, the clock at 160 and a step
    // of 3, the gap is 57, and a deed set for 110 moves to 167. Gaps up to 1 are ignored.
    const double gap = g_.clock - last - step;
    if (!(gap > 1.0)) return;
    // Deferred deeds wait while the human is away; lords without a view entry are skipped.
    for (auto it = p.lv.begin(); it != p.lv.end(); ++it)
        for (auto& deed : it.value().due)
            if (deed.is_object())
                if (auto at = deed.find("at"); at != deed.end() && at->is_number())
                    *at = at->get<double>() + gap;
}

void Letters::on_join() {
    if (!g_.multi || g_.me.empty()) return;
    Profile& p = g_.P();
    p.lt_beat = g_.clock;
    if (!p.chat_cd) p.chat_cd = 240.0;
}

void Letters::on_retire(const std::string& h) {
    if (!g_.multi || !g_.is_human(h)) return;
    if (h != g_.me && !g_.PX.contains(h)) return;
    Profile& p = g_._pf(h);
    for (auto it = p.lv.begin(); it != p.lv.end(); ++it)
        it.value().due.clear();
    // With no last beat stored, the next `_catch_up` only records the clock and shifts nothing.
    p.lt_beat.reset();
}

const LordView& Letters::_peek(const std::string& fid) const {
    // The const access selects the lookup that adds no entry.
    return std::as_const(g_).lv(fid);
}

void Letters::_hook() {
    if (hooked_) return;
    hooked_ = true;
    // The handler captures `this`, so the object must stay at its address while connected.
    intel_ = Connection(g_.intel_received, [this](const std::string& place) { _on_intel(place); });
}

void Letters::_drop_orphans() {
    Var& list = g_.offers();
    if (!list.is_array()) return;
    bool dropped = false;
    // Walking backwards keeps the indices still to be visited valid after an erase.
    for (std::size_t i = list.size(); i-- > 0;) {
        const Var& o = list[i];
        if (!o.is_object()) continue;
        auto na = o.find("needs_answer");
        if (na == o.end() || !na->is_boolean() || !na->get<bool>()) continue;
        auto from = o.find("from");
        if (from == o.end() || !from->is_string()) continue;
        auto f = g_.F.find(from->get<std::string>());
        if (f != g_.F.end() && f->second.alive) continue;
        list.erase(i);
        dropped = true;
    }
    // One signal covers all removals, sent once the list is final.
    if (dropped) g_.offers_changed.emit();
}

// --- events ---------------------------------------------------------------------------------------

void Letters::note_event(const std::string& kind, const Var& data) {
    if (g_.multi && g_.me.empty()) return;
    Var e = data.is_object() ? data : Var::object();
    // These three fields overwrite any of the same name in the caller's data.
    e["k"] = kind;
    e["t"] = g_.clock;
    e["used"] = Var::array();
    // Online another human lord is never named to a lord in a letter.
    if (g_.multi) {
        // Only the name is replaced; `foe_id` stays in the record.
        if (auto foe = e.find("foe_id");
            foe != e.end() && foe->is_string() && g_.is_human(foe->get<std::string>()))
            e["foe"] = "your enemy";
    }
    auto& events = g_.P().events;
    // Newest goes last, so an eleventh event drops the first and moves the others down one; an
    // index into the list does not survive this call.
    events.push_back(std::move(e));
    if (events.size() > EVENTS_KEPT)
        events.erase(events.begin(), events.end() - static_cast<std::ptrdiff_t>(EVENTS_KEPT));
}

} // namespace zz
