// The lords' lies to the human: how likely a lord is to lie, the record of every lie told, the ways
// a lie is found out and what follows, the false assurance before a betrayal, and the lords'
// memory of their exchanges with the human.
#include <algorithm>
#include <cmath>

#include "core/defs.h"
#include "core/game.h"
#include "sim/letters.h"

namespace zz {

namespace {

// Gives empty text for a missing or non-text field. A lie recorded without a claim therefore never
// matches a kind or a place in _on_intel.
std::string text_in(const Var& c, const char* key) {
    if (!c.is_object()) return {};
    auto it = c.find(key);
    return it != c.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// How likely a lord caught in a lie is to own up to it.
double owning_up(std::string_view pers) {
    // The result is a probability for a single roll in _expose. A temper not listed here falls to
    // the even chance at the end.
    if (pers == "honourable" || pers == "pious") return 0.9;
    if (pers == "cunning") return 0.7;
    if (pers == "merchant") return 0.65;
    if (pers == "defensive") return 0.6;
    if (pers == "aggressive") return 0.35;
    return 0.5;
}

std::string times_text(int n) {
    if (n == 1) return "once";
    if (n == 2) return "twice";
    return std::to_string(n) + " times";
}

} // namespace

// --- the chance of a lie ---------------------------------------------------------------------------

double Letters::lie_chance(const std::string& fid) {
    // Starts from the temper's base rate and scales it by the bond with the human, of which only
    // the first matching case applies, and then by wildness. A base of 0.5 with opinion -30 in a
    // wild lord gives 0.5 * 1.4 * 1.2 = 0.84, cut to 0.7.
    auto it = g_.F.find(fid);
    if (it == g_.F.end()) return 0.0;
    double p = LIAR(it->second.pers);
    // Without a human house the relation is taken as peace, so that only the opinion can shift the
    // chance.
    const std::string rel = g_.me.empty() ? std::string("peace") : std::as_const(g_).get_rel(g_.me, fid);
    const double op = g_.opinion(fid);
    if (rel == "alliance" || rel == "vassal")
        p *= 0.3;
    else if (op > 30.0)
        p *= 0.5;
    else if (op < -20.0)
        p *= 1.4;
    if (wild(fid)) p *= 1.2;
    return std::clamp(p, 0.0, 0.7);
}

bool Letters::_lies_now(const std::string& fid, double weight) {
    // A set force_lie decides the matter without drawing a random number: 1 means a lie, 0 or
    // anything above 1 the truth.
    if (force_lie >= 0) return force_lie == 1;
    if (!std::isfinite(weight) || weight <= 0.0) return false;
    // The weight is applied after the cap of 0.7. A weight of 0.8 thus lowers the ceiling to 0.56,
    // and one above 1 can lift it.
    return g_.rng.randf() < lie_chance(fid) * weight;
}

int Letters::lied(const std::string& fid) const {
    // Counts lies found out, not lies told; the latter are in "fibs". Being a separate counter, it
    // does not shrink when old lies drop out of the record.
    return g_.F.contains(fid) ? _peek(fid).lied : 0;
}

std::string Letters::lied_text(const std::string& fid) const {
    const int n = lied(fid);
    return n <= 0 ? std::string() : "Has lied to you " + times_text(n) + ".";
}

// --- the record -------------------------------------------------------------------------------------

Lie& Letters::_lie(const std::string& fid, const std::string& kind, const std::string& that, const Var& c) {
    // Files a new lie and returns a reference into the house's list. The reference lasts only
    // until that list changes, so the callers here take the id from it at once.
    LordView& v = g_.lv(fid);
    ++g_.next_id;
    Lie lie;
    lie.id = g_.next_id;
    lie.t = g_.clock;
    lie.k = kind;
    lie.that = that;
    // Anything but an object is stored as an empty one. An empty claim marks a lie that cannot be
    // tested against the realm.
    lie.c = c.is_object() ? c : Var::object();
    v.lies.push_back(std::move(lie));
    ++v.fibs;
    while (v.lies.size() > LIES_KEPT) {
        // Lies already found out go first, because an unfound one can still be exposed. Only when
        // there are none does the oldest unfound lie go, and with it the chance of catching it.
        auto gone = std::find_if(v.lies.begin(), v.lies.end(), [](const Lie& l) { return l.found; });
        v.lies.erase(gone != v.lies.end() ? gone : v.lies.begin());
    }
    return v.lies.back();
}

const Lie* Letters::_lie_by_id(const std::string& fid, std::int64_t id) const {
    // Null means the house is unknown or the lie has dropped out of the record. The pointer leads
    // into the stored list, so it must not be kept across a change to it.
    if (!g_.F.contains(fid)) return nullptr;
    for (const Lie& l : _peek(fid).lies)
        if (l.id == id) return &l;
    return nullptr;
}

std::optional<std::int64_t> Letters::_tell(const std::string& fid, const std::string& kind, const Var& info) {
    // Carries out what a spoken message implies: records the teller's own lie and exposes the
    // other lord's lie it mentions. The result is the id of the newly recorded lie, or nothing
    // when the message was honest.
    if (!info.is_object()) return std::nullopt;
    std::optional<std::int64_t> id;
    // 1.
    auto lie = info.find("lie");
    // The flag alone is not enough. Without the wording in "that" nothing is recorded, since an
    // exposure later has to say what was told.
    if (lie != info.end() && lie->is_boolean() && lie->get<bool>() && info.contains("that") &&
        info["that"].is_string()) {
        const Var c = info.contains("c") && info["c"].is_object() ? info["c"] : Var::object();
        id = _lie(fid, kind, info["that"].get<std::string>(), c).id;
    }
    // 2.
    if (auto contra = info.find("contra"); contra != info.end() && contra->is_array() &&
                                           contra->size() == 2 && (*contra)[0].is_string() &&
                                           (*contra)[1].is_number_integer()) {
        const std::string liar = (*contra)[0].get<std::string>();
        const std::int64_t lie_id = (*contra)[1].get<std::int64_t>();
        // The lie may have left the record since the message was composed. One already exposed is
        // harmless, as _expose ignores it.
        if (_lie_by_id(liar, lie_id)) _expose(liar, lie_id, "told", fid);
    }
    return id;
}

Var Letters::_contradiction(const std::string& teller) const {
    // Looks for the first unfound lie the realm now disproves, in the fixed order of the lords. It
    // returns the liar and the lie's id, or an empty object when there is none.
    for (const auto idv : Defs::LORD_IDS) {
        const std::string id(idv);
        if (id == teller || !g_.F.contains(id)) continue;
        // Allies do not give each other away, so their lies are skipped.
        if (std::as_const(g_).get_rel(teller, id) == "alliance") continue;
        for (const Lie& l : _peek(id).lies) {
            // Lies without a claim are skipped because no state of the realm can contradict them.
            if (l.found || l.c.empty() || _holds(l.c)) continue;
            return Var{{"liar", id}, {"lie", l.id}};
        }
    }
    return Var::object();
}

// --- exposure -----------------------------------------------------------------------------------------

void Letters::_expose(const std::string& fid, std::int64_t lie_id, const std::string& how,
                      const std::string& by) {
    // 1.
    auto fit = g_.F.find(fid);
    if (fit == g_.F.end()) return;
    LordView& v = g_.lv(fid);
    auto it = std::find_if(v.lies.begin(), v.lies.end(), [&](const Lie& l) { return l.id == lie_id; });
    // A lie is exposed once at most. A second discovery stops here, before the counter, the log
    // and the signals.
    if (it == v.lies.end() || it->found) return;
    // 2.
    it->found = true;
    it->how = how;
    ++v.lied;
    v.caught_t = g_.clock;
    const int count = v.lied;
    // Wording and kind are copied out, so the text below no longer depends on the entry in the
    // list.
    const std::string kind = it->k;
    const std::string that = it->that.empty() ? std::string("something that was not so") : it->that;
    // 3.
    const Faction& f = fit->second;
    const std::string who = f.ruler + " of " + _name(fid);
    // The meaning of "by" follows "how": for "told" and "asked" it is the id of the house that
    // spoke, for "deed" it is ready text describing what was done.
    const std::string did = by.empty() ? std::string() : ": " + by;
    std::string line;
    if (how == "told")
        line = _cap(_name(by)) + " has given the lie to " + who + ": you were told " + that +
               ", and it is not so.";
    else if (how == "asked")
        line = "You asked " + _name(by) + ", and learned that " + who + " lied to you: you were told " +
               that + ", and it is not so.";
    else if (how == "rider")
        line = "Your rider has found that " + who + " lied to you: you were told " + that +
               ", and it is not so.";
    else if (how == "scout")
        line = "Your scout's report shows that " + who + " lied to you: you were told " + that +
               ", and it is not so.";
    else if (how == "deed" && kind == "assurance")
        line = who + " swore " + that + " - and has broken faith with you" + did + ".";
    else if (how == "deed")
        line = who + " has broken faith with you" + did + ".";
    else if (how == "time" && kind == "promise")
        line = who + " has not kept faith: you were promised " + that + ", and nothing has come of it.";
    else if (how == "time" && kind == "assurance")
        line = who + " lied to you: you were told " + that + ", and now that house makes war on you.";
    else if (how == "time" && kind == "treasure")
        line = who + " lied to you: you were told " + that +
               ", and there was never anything there. Your gold is gone.";
    else
        line = who + " lied to you: you were told " + that + ", and it is not so.";
    line += count == 1 ? " That is the first lie you have caught from that house."
                       : " That makes " + std::to_string(count) + " lies from that house.";
    // The log entry is written in every case, while the toast below is shown only when the player
    // is not away.
    g_.add_log(line, "bad");
    // 4.
    if (!g_.away()) g_.toast.emit("You have caught " + f.ruler + " in a lie!", "bad");
    // 5.
    if (f.alive && how != "deed" && !_at_war_with_me(fid) && g_.rng.chance(owning_up(f.pers)))
        _due(fid, Var{{"do", "caught"}, {"at", g_.clock + g_.rng.randf_range(60.0, 200.0)}, {"that", that}});
    // 6.
    g_.offers_changed.emit();
    g_.changed.emit();
}

// Sends a false promise of peace. It carries no claim, so _holds cannot test it; betrayed and
// _watch_lies find such a lie by its kind instead.
Var Letters::assure(const std::string& fid) {
    auto it = g_.F.find(fid);
    if (it == g_.F.end() || it->second.kind != "lord") return Var::object();
    return send(fid, "assurance", Var{{"lie", true}, {"that", std::string(ASSURED)}}, true);
}

void Letters::betrayed(const std::string& fid, const std::string& what) {
    auto it = g_.F.find(fid);
    if (it == g_.F.end() || it->second.kind != "lord" || (g_.multi && g_.me.empty())) return;
    // Lie ids come from a counter raised before each use, so -1 serves as the mark for "none
    // found".
    std::int64_t id = -1;
    for (const Lie& l : g_.lv(fid).lies)
        if (!l.found && (l.k == "assurance" || l.k == "promise")) {
            id = l.id;
            break;
        }
    // A betrayal with no broken word behind it still has to be counted. A fresh lie of kind "deed"
    // is filed so that it can go through _expose like the others.
    if (id < 0) id = _lie(fid, "deed", "").id;
    _expose(fid, id, "deed", what);
}

bool Letters::_player_began_war(const std::string& fid, double since) const {
    if (!g_.F.contains(fid)) return false;
    // Reads the reasons behind the house's opinion of the human. The two texts must match, letter
    // for letter, the ones stored when the war began, or the player's own attack would pass for
    // the lord's betrayal.
    for (const Mod& m : _peek(fid).mods)
        if ((m.r == "Declared war on us" || m.r == "Joined our enemies") && m.t >= since - 1.0) return true;
    return false;
}

void Letters::_watch_lies() {
    // Exposes assurances of peace from houses that are now at war with the human, provided the
    // player did not begin that war after being assured.
    if (g_.me.empty()) return;
    for (const auto idv : Defs::LORD_IDS) {
        const std::string id(idv);
        if (!g_.F.contains(id)) continue;
        const LordView& v = _peek(id);
        if (v.lies.empty() || !_at_war_with_me(id)) continue;
        for (const Lie& l : v.lies) {
            // The test is written as a negated "less than", so an age that is not a number also
            // counts as too old. Lies of other kinds are left alone, since war does not disprove
            // them.
            if (l.found || l.k != "assurance" || !(g_.clock - l.t < ASSURANCE_WATCH)) continue;
            const std::int64_t lie_id = l.id;
            if (!_player_began_war(id, l.t)) _expose(id, lie_id, "time");
            // Ends the search whether or not the lie was exposed, so each house is judged on its
            // first fitting assurance alone. It also means the list is not walked further after
            // _expose has changed it.
            break;
        }
    }
}

void Letters::_on_intel(const std::string& place) {
    if (g_.multi && g_.me.empty()) return;
    for (const auto idv : Defs::LORD_IDS) {
        const std::string id(idv);
        if (!g_.F.contains(id)) continue;
        // The ids are collected first and exposed afterwards, because _expose alters the entries
        // and sends signals while the list would still be being walked.
        std::vector<std::int64_t> caught;
        for (const Lie& l : _peek(id).lies)
            if (!l.found && text_in(l.c, "k") == "garrison" && text_in(l.c, "sid") == place && !_holds(l.c))
                caught.push_back(l.id);
        for (const std::int64_t lie_id : caught)
            _expose(id, lie_id, "scout");
    }
}

// --- memory ---------------------------------------------------------------------------------------------

void Letters::_remember(const std::string& fid, const std::string& key, bool pleased) {
    if (!g_.F.contains(fid)) return;
    LordView& v = g_.lv(fid);
    // Appends the exchange and then cuts the oldest entries, so the list stays in order of time
    // and never exceeds TALK_KEPT.
    v.talk.push_back(TalkEntry{key, g_.clock, pleased});
    if (v.talk.size() > TALK_KEPT)
        v.talk.erase(v.talk.begin(), v.talk.end() - static_cast<std::ptrdiff_t>(TALK_KEPT));
    v.talk_t = g_.clock;
}

int Letters::_recent(const std::string& fid, std::string_view prefix, double within) const {
    int n = 0;
    for (const TalkEntry& e : memory(fid))
        if (e.k.rfind(prefix, 0) == 0 && g_.clock - e.t <= within) ++n;
    return n;
}

const std::vector<TalkEntry>& Letters::memory(const std::string& fid) const {
    // The shared empty list lets the method return a reference even for an unknown house.
    static const std::vector<TalkEntry> none;
    return g_.F.contains(fid) ? _peek(fid).talk : none;
}

void Letters::_due(const std::string& fid, const Var& deed) {
    // Queues something the lord is to do later. When the queue is over its limit the oldest deeds
    // are dropped, whether or not their time has come.
    if (!g_.F.contains(fid) || !deed.is_object()) return;
    LordView& v = g_.lv(fid);
    v.due.push_back(deed);
    if (v.due.size() > DUE_KEPT)
        v.due.erase(v.due.begin(), v.due.end() - static_cast<std::ptrdiff_t>(DUE_KEPT));
}

} // namespace zz
