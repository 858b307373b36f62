// When the lords turn on a human lord: war on a weaker neighbour they dislike (an honourable lord
// gives fair warning), truce letters from a weary lord, betrayals planned behind a false assurance
// and struck when due, leagues against a human grown too strong, and vassals that rebel.
#include <algorithm>
#include <cmath>

#include "core/defs.h"
#include "core/game.h"
#include "core/names.h"
#include "sim/ai.h"
#include "sim/lord_regard.h"

namespace zz {

namespace {

// Yields an empty string when the key is absent or holds something other than a string, so a
// malformed offer simply fails the comparisons in _offers_peace.
std::string text_of(const Var& o, const char* key) {
    auto it = o.find(key);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

} // namespace

// --- the step towards one human ---------------------------------------------------------------------

bool AI::_war_and_peace_human(const std::string& fid, const std::vector<std::string>& mine) {
    const std::string h = w().me;
    if (h.empty() || !w().F.contains(h) || !alive_lord(fid)) return false;
    const Defs::PersonalityDef& p = _pers(fid);
    const std::string pers = lord(fid)->pers;
    std::string s = g_.get_rel(h, fid);
    const double op = w().opinion(fid);
    const double my_p = w().faction_power(fid);
    // The floor of 1.0 keeps a human without any power from making every ratio below trivially
    // true.
    const double pl_p = std::max(w().faction_power(h), 1.0);
    const double st = w().stage();
    const bool gone = w().away();
    const bool borders = _borders_player(fid, mine);
    // 1.
    if (s == "peace" && st >= 0.6 && !gone && my_p < pl_p && borders) {
        _grand_league(fid, pl_p);
        // The league may just have turned this peace into war, so the relation is read again. The
        // steps below then treat the lord as a belligerent.
        s = g_.get_rel(h, fid);
    }
    // 2.
    if (!(w().age() > Game::PLAYER_GRACE) || !borders) return false;
    // 3.
    if (s == "peace") {
        // Aggression loosens both tests. With aggr 0.5 the opinion must be below -18 - 15 = -33
        // and the lord's power above 1.3 - 0.225 = 1.075 times the human's; with aggr 1.0 the
        // limits are -18 and 0.85, so such a lord attacks even when somewhat weaker.
        const double thresh = -18.0 - 30.0 * (1.0 - p.aggr);
        if (gone || !(op < thresh) || !(st > 0.12 || op < -45.0) || !(my_p > pl_p * (1.3 - 0.45 * p.aggr)))
            return false;
        // A pious lord spares a human with less than half his power unless his opinion has sunk to
        // -60 or lower.
        if (pers == "pious" && pl_p < 0.5 * my_p && op > -60.0) return false;
        // From stage 0.2 and era 1 a cunning lord finds his target first and stays at peace if
        // there is none. Otherwise the declaration and the march happen in the same step, with the
        // declaration first so that the army leaves when the relation is already war.
        if (pers == "cunning" && st >= 0.2 && era() >= 1) {
            const Plan plan = _plan(fid, mine, h, Point{0.0, 0.0}, 0.0, {}, true);
            if (!plan.best.valid) return false;
            declare_war_on_player(fid);
            g_.lv(fid).intel_t = w().clock;
            _launch(fid, plan.best.src, plan.best.t, plan.best.units, plan.best.sea, "attack");
            return true;
        }
        declare_war_on_player(fid);
        return true;
    }
    // 4.
    if (s == "truce" || s == "alliance") return _consider_betrayal(fid, h, mine);
    // 5.
    if (s == "war") {
        // Weariness grows by one for each step spent at war, and _war_on_player sets it back to
        // zero.
        g_.lv(fid).weary += 1.0;
        bool sent = false;
        if (pers == "merchant" && g_.lv(fid).weary > 3.0 && roll(0.5)) sent = _offers_peace(fid);
        // A truce letter is considered only if no peace offer went out just now. Being under 0.6
        // of the human's power is enough on its own; otherwise weariness has to pass 25.
        if (!sent && (my_p < 0.6 * pl_p || g_.lv(fid).weary > 25.0) && roll(0.35))
            _make_offer(fid, "truce", Var::object());
    }
    // 6.
    return false;
}

// Picks the wording and, for an honourable lord, the delay, then leaves the state change to
// _war_on_player. Without a known lord or a human in view it does nothing.
void AI::declare_war_on_player(const std::string& fid) {
    Faction* f = lord(fid);
    if (!f || w().me.empty()) return;
    const std::string name = Names::in_text(f->name, true);
    if (f->pers == "honourable") {
        LordView& v = g_.lv(fid);
        // The 300 units of clock are the five minutes promised in the message. Taking the maximum
        // means a later deadline already set is not shortened.
        v.warn_t = std::max(v.warn_t, w().clock + 300.0);
        _war_on_player(fid,
                       name +
                           " has declared war on you - and, as an honourable lord, gives you five minutes' "
                           "fair warning before his armies march.",
                       Var::object());
    } else {
        _war_on_player(fid, name + " has declared war on you!", Var::object());
    }
}

// The shared way into war with the human in view, used both for open declarations and for
// betrayals. The relation is set first because _hrel_put reads it back, and because the allies and
// the league react to a war that already stands.
void AI::_war_on_player(const std::string& fid, const std::string& line, const Var& data) {
    const std::string h = w().me;
    // 1.
    g_.set_rel(h, fid, "war");
    _hrel_put(h, fid);
    g_.lv(fid).weary = 0.0;
    // 2.
    _make_offer(fid, "war", data);
    // 3.
    g_.add_log(line, "war");
    // 4.
    for (const std::string& id : lord_ids()) {
        if (id == fid || !alive_lord(id) || w().get_rel(h, id) != "alliance") continue;
        // An ally follows only if his opinion of the human is above 40, and one already fighting
        // the aggressor is skipped so the news is not repeated.
        if (!(w().opinion(id) > 40.0) || w().get_rel(id, fid) == "war") continue;
        g_.set_rel(id, fid, "war");
        g_.add_log("Your ally " + Names::in_text(lord(id)->name) + " joins the war against " +
                       Names::in_text(lord(fid)->name) + "!",
                   "good");
    }
    // 5.
    _league(fid);
}

// --- leagues ----------------------------------------------------------------------------------------

void AI::_league(const std::string& fid) {
    const std::string h = w().me;
    // 1.
    const double st = w().stage();
    if (h.empty() || st < 0.55 || !lord(fid)) return;
    // 2-3.
    int joined = 0;
    for (const std::string& id : lord_ids()) {
        if (id == fid || !alive_lord(id)) continue;
        const std::string s = w().get_rel(h, id);
        if (s == "war") {
            if (w().get_rel(id, fid) != "war") continue;
            g_.set_rel(id, fid, "truce", Var{{"until", w().clock + 3600.0}});
            g_.add_log(Names::in_text(lord(id)->name, true) + " and " + Names::in_text(lord(fid)->name) +
                           " have put aside their quarrel to stand against you.",
                       "war");
        } else if (s == "peace") {
            // At most two lords join per call. The roll comes after the opinion and border tests,
            // so random numbers are drawn for eligible lords alone.
            if (joined >= 2 || !(w().opinion(id) < -8.0) || !_borders_player(id, w().settlements_of(id)))
                continue;
            // The chance rises with the human's stage: at 0.55 it is 0.2, at 0.75 it is 0.2 + 0.5
            // * 0.2 = 0.3.
            if (!roll(0.2 + 0.5 * (st - 0.55))) continue;
            ++joined;
            // The war is set directly rather than through _war_on_player, which would call _league
            // again for every lord who joins.
            g_.set_rel(h, id, "war");
            _hrel_put(h, id);
            g_.lv(id).weary = 0.0;
            _make_offer(id, "war", Var::object());
            g_.add_log(Names::in_text(lord(id)->name, true) + " has joined the league against you!", "war");
        }
    }
}

// Tries to raise several neighbours against the human at once. The caller has already checked that
// fid is at peace with the human, borders him and is weaker than he is; pl_p is the human's power
// as measured there.
void AI::_grand_league(const std::string& fid, double pl_p) {
    const std::string h = w().me;
    Profile& prof = g_.P();
    // 1.
    if (h.empty() || prof.league_t > w().clock) return;
    if (g_.rng.randf() > 0.25) return;
    if (w().opinion(fid) >= 15.0) return;
    // 2.
    std::vector<std::string> members{fid};
    double sum = w().faction_power(fid);
    for (const std::string& id : lord_ids()) {
        // Four members at most, fid included, taken in the order of lord_ids().
        if (members.size() >= 4) break;
        if (id == fid || !alive_lord(id) || w().get_rel(h, id) != "peace") continue;
        if (!(w().opinion(id) < 15.0) || !_borders_player(id, w().settlements_of(id))) continue;
        members.push_back(id);
        sum += w().faction_power(id);
    }
    // 3.
    if (members.size() < 2 || sum < 1.15 * pl_p) return;
    // 4.
    prof.league_t = w().clock + 3000.0;
    for (const auto& m : members) {
        g_.set_rel(h, m, "war");
        _hrel_put(h, m);
        g_.lv(m).weary = 0.0;
    }
    // Compares each pair of members once and stops the wars among them for 3600 units of clock, so
    // that they do not fight each other while leagued.
    for (std::size_t i = 0; i < members.size(); ++i)
        for (std::size_t j = i + 1; j < members.size(); ++j)
            if (w().get_rel(members[i], members[j]) == "war")
                g_.set_rel(members[i], members[j], "truce", Var{{"until", w().clock + 3600.0}});
    // 5.
    _make_offer(fid, "war", Var::object());
    std::string names;
    for (const auto& m : members)
        names += (names.empty() ? "" : ", ") + Names::in_text(lord(m)->name);
    g_.add_log("A league of lords has risen against your growing power: " + names + "!", "war");
}

// --- betrayal ---------------------------------------------------------------------------------------

double AI::betrayal_chance(std::string_view pers, int era) {
    return FALSE_HEART(pers) * (0.35 + 0.25 * era) * 0.6;
}

// Decides whether fid plots against v, human or lord, while the bond still holds. True means that
// a plot was stored; the relation stays as it is until _plot_due strikes.
bool AI::_consider_betrayal(const std::string& fid, const std::string& v,
                            const std::vector<std::string>& mine) {
    Faction* f = lord(fid);
    if (!f) return false;
    // 1.
    const double weight = FALSE_HEART(f->pers);
    // One plot at a time: a lord with a pending plot does not replace it.
    if (weight <= 0.0 || era() == 0 || f->plot) return false;
    // 2.
    const bool human = w().is_human(v);
    if (human) {
        if (w().away() || !(w().age() > Game::PLAYER_GRACE) || w().stage() < 0.2) return false;
        // A cunning lord will betray a human he likes fairly well, up to an opinion of 40; others
        // stop at 20.
        if (w().opinion(fid) >= (f->pers == "cunning" ? 40.0 : 20.0)) return false;
    } else if (aop_of(*f, v) >= 25.0) {
        return false;
    }
    // 3.
    if (!roll(betrayal_chance(f->pers, era()))) return false;
    // 4.
    if (w().faction_power(fid) < 1.25 * std::max(w().faction_power(v), 1.0)) return false;
    // 5.
    const Plan plan = _plan(fid, mine, v, Point{0.0, 0.0}, 0.0, {}, true);
    // The margin is a quarter above what the plan itself requires: with a need of 1.2 the ratio
    // must reach 1.5.
    if (!plan.best.valid || plan.best.ratio < 1.25 * plan.best.need) return false;
    // 6.
    const std::string& t = plan.best.t;
    if (auto s = w().S.find(t); s != w().S.end()) {
        auto set = w().SET.find(t);
        const bool main = set != w().SET.end() && set->second.main;
        const int tier = set != w().SET.end() ? Game::TIER_IDX(set->second.tier) : 0;
        // Not worth a broken oath: a settlement that is neither a main one nor above the lowest
        // tier and holds fewer than 80 people. Without a SET entry the population alone decides.
        if (!main && tier <= 0 && s->second.pop < 80.0) return false;
    } else if (_value(fid, t) < 4.0) {
        return false;
    }
    // 7.
    f = lord(fid);
    // The plot keeps the victim, the target, the source and a time 60 to 140 units ahead, but no
    // units. The force is rated afresh when the blow falls.
    f->plot = BetrayalPlot{v, t, plan.best.src, w().clock + draw(60.0, 140.0)};
    if (human) _false_letter(fid);
    return true;
}

void AI::_false_letter(const std::string& fid) {
    letters->assure(fid);
}

// Returns true once a due plot has been used up, even if _plot_strike then calls the attack off.
bool AI::_plot_due(const std::string& fid) {
    Faction* f = lord(fid);
    if (!f || !f->plot || w().clock < f->plot->at) return false;
    // The plot is copied and cleared before the strike, so it is tried once and a failed strike is
    // not repeated at the next check.
    const BetrayalPlot plot = *f->plot;
    f->plot.reset();
    if (w().is_human(plot.vs)) {
        // _plot_strike refuses a human victim who is not w().me, so the view must change before
        // the call.
        SeeAs as(g_, plot.vs);
        _plot_strike(fid, plot.vs, plot.src, plot.t);
    } else {
        _plot_strike(fid, plot.vs, plot.src, plot.t);
    }
    return true;
}

// Checks the plot against the world as it is now, since the bond, the owners or the source may
// have changed during the wait. Any mismatch drops the attack without a word to the victim.
void AI::_plot_strike(const std::string& fid, const std::string& v, const std::string& src,
                      const std::string& t) {
    if (v.empty()) return;
    auto vf = w().F.find(v);
    if (vf == w().F.end() || !vf->second.alive || era() < 1) return;
    // Kept from before the war is set, so that _betray can still say which bond was broken.
    const std::string was = w().get_rel(fid, v);
    if (was != "truce" && was != "alliance") return;
    if (w().is_human(v) && (w().me != v || w().away() || w().stage() < 0.2)) return;
    if (!w().S.contains(src) || w().place_owner(src) != fid || w().is_ruin(src)) return;
    if (w().place_owner(t) != v) return;
    const Rating r = _rate(fid, _src_ctx(fid, src), t, true);
    if (!r.valid || !r.ok) return;
    _betray(fid, v, r, was);
}

// Carries out the betrayal: the oath-breaking is recorded, war is opened, the other lords react,
// and the army leaves last, when the relation is already war.
void AI::_betray(const std::string& fid, const std::string& v, const Rating& r, const std::string& was) {
    const std::string bond = was == "truce" ? "its truce" : "its alliance";
    const std::string tname = w().place_name(r.t);
    // 1.
    Faction* f = lord(fid);
    f->broken += 1;
    f->broken_t = w().clock;
    const std::string name = f->name;
    if (w().is_human(v)) {
        // 2.
        const Var data = w().S.contains(r.t) ? Var{{"region", r.t}} : Var::object();
        _war_on_player(fid,
                       name + " has broken " + bond + " with you and marches on " + tname +
                           "! Every lord in the realm will hear of it.",
                       data);
        if (!w().offline_mode) g_.toast.emit(name + " has broken faith with you!", "bad");
        letters->betrayed(fid, "broke " + bond + " with you and marched on " + tname);
    } else {
        // 3.
        g_.set_rel(fid, v, "war");
        lord(fid)->weary = 0.0;
        g_.add_news(name + " has broken " + bond + " with " + lord(v)->name + " and fallen upon " + tname +
                        ". Who will trust that house now?",
                    "war", r.t);
        add_aop(*lord(fid), v, -20.0);
        Faction* victim = lord(v);
        victim->foe = fid;
        victim->foe_t = w().clock;
        _allies_join(v, fid);
    }
    // 4.
    _shamed(fid, v);
    // 5.
    _launch(fid, r.src, r.t, r.units, r.sea, "attack");
}

// Spreads the disgrace to every other living lord. A lord who is himself the victim loses 62
// points of regard; the rest lose 32 times their trust, so a trust of 0.5 costs 16.
void AI::_shamed(const std::string& fid, const std::string& v) {
    const bool human = w().is_human(v);
    for (const std::string& id : lord_ids()) {
        if (id == fid || !alive_lord(id)) continue;
        const double trust = _pers(id).trust;
        add_aop(*lord(id), fid, id == v ? -62.0 : -32.0 * trust);
        // Allies with a trust of 0.7 or more drop the alliance to plain peace; less scrupulous
        // ones keep it.
        if (id != v && trust >= 0.7 && w().get_rel(id, fid) == "alliance") {
            g_.set_rel(id, fid, "peace");
            g_.add_news(lord(id)->name + " will no longer call " + lord(fid)->name + " an ally.", "diplo");
        }
        if (human) g_.add_mod(id, "You were wronged by an oath-breaker", 5.0 * trust, 3.0);
    }
}

// --- vassals and peace ------------------------------------------------------------------------------

void AI::_vassal_check(const std::string& fid) {
    // _humans_with hands back its own list, so _hrel_put may change the relations cache while this
    // loop runs.
    for (const auto& h : _humans_with(fid, "vassal")) {
        SeeAs as(g_, h);
        // The opinion is read for the human in view, hence the switch above. A vassal below -30
        // rebels with a chance of one in ten per check.
        if (!(w().opinion(fid) < -30.0) || !roll(0.1)) continue;
        g_.set_rel(h, fid, "war");
        _hrel_put(h, fid);
        g_.add_log("Your vassal " + Names::in_text(lord(fid)->name) + " has rebelled against you!", "bad");
    }
}

// Sends a paid peace offer unless the lord has under 200 gold or a peace or truce letter of his is
// still waiting. False leaves _war_and_peace_human free to consider a truce letter instead.
bool AI::_offers_peace(const std::string& fid) {
    const Faction* f = lord(fid);
    if (!f || f->res.gold() < 200.0) return false;
    const Var& list = std::as_const(g_).offers();
    if (list.is_array())
        for (const Var& o : list)
            if (o.is_object() && text_of(o, "from") == fid &&
                (text_of(o, "type") == "peace" || text_of(o, "type") == "truce"))
                return false;
    _make_offer(fid, "peace", Var{{"amount", peace_offer_amount(f->res.gold())}});
    return true;
}

} // namespace zz
