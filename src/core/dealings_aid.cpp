// Alliances between human lords and the soldiers they send to stand guard with each other.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/armies.h"
#include "core/dealings.h"
#include "core/game.h"
#include "core/names.h"
#include "core/text_fmt.h"

namespace zz {

namespace {

// Two lords with no entry in the relation table are at peace. A lord compared with himself gives
// "self", which matches none of the states tested for here, so nobody counts as his own ally.
std::string rel_state(const Game& g, const std::string& a, const std::string& b) {
    if (a == b) return "self";
    auto it = g.rel.find(Game::rel_key(a, b));
    return it == g.rel.end() ? "peace" : it->second.s;
}

// A ruined place counts as owned by nobody, even while its owner field still names a lord. Homes
// for returning soldiers and the places to clear when an alliance ends both rest on this test.
bool owns(const Game& g, const std::string& h, const std::string& sid) {
    auto it = g.S.find(sid);
    return it != g.S.end() && it->second.owner == h && !it->second.ruin;
}

// Erases every copy of the id, so a list that somehow held it twice is still left without it.
void drop_one(std::vector<std::string>& list, const std::string& id) {
    list.erase(std::remove(list.begin(), list.end(), id), list.end());
}

} // namespace

// --- alliances ------------------------------------------------------------------------------------------

std::vector<std::string> Dealings::allies_of(const std::string& h) const {
    const Game& g = g_;
    std::vector<std::string> out;
    if (!g.multi || !has_profile(h)) return out;
    // The stored list only names candidates: the relation table must say "alliance" as well and
    // the lord must still be active. A name left in the list after the relation changed is
    // therefore harmless. Duplicates are skipped, so the size of the result can be used to count
    // allies against MAX_ALLIES.
    for (const auto& a : g._pf(h).allies) {
        if (a == h || !g._active(a) || rel_state(g, h, a) != "alliance") continue;
        if (std::find(out.begin(), out.end(), a) == out.end()) out.push_back(a);
    }
    return out;
}

// Nothing is changed here, so the same rules serve both the query and the order itself. An empty
// string means the offer may be sent; otherwise the text is the reason for refusing.
std::string Dealings::alliance_check(const std::string& h2) const {
    const Game& g = g_;
    if (std::string why = human_ok(h2); !why.empty()) return why;
    const std::string s = rel_with(h2);
    if (s == "alliance") return fmt("%s is your ally already.", Names::in_text(g.who(h2), true));
    // A war that is still in its notice period blocks an alliance just as an open war does.
    if (s == "war" || s == "notice")
        return fmt("You are at war with %s. Make peace first.", Names::in_text(g.who(h2)));
    // The count comes from allies_of, not from the raw list, so an ally who is no longer active
    // does not use up one of the twelve places. Both lords need room, since accepting would add
    // one ally to each.
    if (allies_of(g.me).size() >= MAX_ALLIES)
        return fmt("You have as many allies as a lord may have (%d).", static_cast<int>(MAX_ALLIES));
    if (allies_of(h2).size() >= MAX_ALLIES)
        return fmt("%s has as many allies as a lord may have.", Names::in_text(g.who(h2), true));
    // open_mail gives the index of a waiting letter, or a negative number for none. Looking in
    // both directions keeps two lords from having crossing offers open at once; the second lord is
    // told to answer the first offer instead.
    if (open_mail(g.me, h2, "ally_offer") >= 0)
        return fmt("Your offer of alliance already waits for an answer from %s.", Names::in_text(g.who(h2)));
    if (open_mail(h2, g.me, "ally_offer") >= 0)
        return fmt("%s has offered you an alliance already: answer that.", Names::in_text(g.who(h2), true));
    return "";
}

// Sending an offer leaves the relation and the ally lists as they are. It only puts an open
// "ally_offer" letter in the other lord's mail; answer_alliance does the rest.
std::string Dealings::offer_alliance_to(const std::string& h2) {
    Game& g = g_;
    if (std::string why = alliance_check(h2); !why.empty()) return why;
    HumanMail extra;
    // answer_alliance_check accepts only a letter that is still open, so an offer sent without
    // this flag could never be answered.
    extra.open = true;
    hmail(h2, "ally_offer", extra);
    g.add_log(fmt("You have offered an alliance to %s.", Names::in_text(g.who(h2))), "diplo");
    g._log_for(h2, fmt("%s offers you an alliance.", Names::in_text(g.who(g.me), true)), "diplo");
    return "";
}

// What stands in the way of accepting h1's alliance now.
std::string Dealings::answer_alliance_block(const std::string& h1) const {
    // The tests of alliance_check are made again because wars, alliances and the number of allies
    // may have changed while the letter waited. The test for a waiting offer is left out on
    // purpose of the rule: the letter being answered is itself open and would block its own
    // acceptance.
    const Game& g = g_;
    const std::string s = rel_with(h1);
    if (s == "alliance") return fmt("%s is your ally already.", Names::in_text(g.who(h1), true));
    if (s == "war" || s == "notice")
        return fmt("You are at war with %s. Make peace first.", Names::in_text(g.who(h1)));
    if (allies_of(g.me).size() >= MAX_ALLIES)
        return fmt("You have as many allies as a lord may have (%d).", static_cast<int>(MAX_ALLIES));
    if (allies_of(h1).size() >= MAX_ALLIES)
        return fmt("%s has as many allies as a lord may have.", Names::in_text(g.who(h1), true));
    return "";
}

std::string Dealings::answer_alliance_check(double mail_id, bool accept) const {
    const Game& g = g_;
    if (!g.multi || g.me.empty()) return "There is no such letter.";
    const int i = find_mail(mail_id);
    if (i < 0) return "There is no such letter.";
    const HumanMail& m = g.P().hmail[static_cast<std::size_t>(i)];
    if (m.k != "ally_offer" || !m.open) return "That has been answered already.";
    // The sender must still be active for either answer, a refusal included. Past this point a
    // refusal needs nothing more, so a lord at war or with a full list of allies can still say no.
    if (!g._active(m.from)) return fmt("%s has left the realm.", Names::in_text(g.who(m.from), true));
    if (!accept) return "";
    return answer_alliance_block(m.from);
}

std::string Dealings::answer_alliance(double mail_id, bool accept) {
    Game& g = g_;
    // The index is found before the check because the refusal branch needs it too. The check is
    // const and moves no letters, so the index still holds afterwards.
    const int i = find_mail(mail_id);
    // The one reason that also closes the letter is recognised by its text, so the wording here
    // and in answer_alliance_check must stay the same.
    if (std::string why = answer_alliance_check(mail_id, accept); !why.empty()) {
        // An offer that cannot be accepted yet stays open to be answered later.
        if (why == "That has been answered already." && i >= 0)
            g.P().hmail[static_cast<std::size_t>(i)].open = false;
        return why;
    }
    // An empty answer from the check guarantees that the index is not negative. The sender's name
    // is copied out of the letter below, so nothing after that depends on this reference while
    // further letters are being sent.
    HumanMail& m = g.P().hmail[static_cast<std::size_t>(i)];
    m.open = false;
    const std::string h1 = m.from, me = g.me;
    if (accept) {
        // An alliance is kept in three places: the relation and the list of each lord. allies_of
        // needs the relation and the entry in the list it reads, so leaving out one list would
        // make the alliance visible from one side only.
        g.set_rel(me, h1, "alliance");
        auto add = [](std::vector<std::string>& list, const std::string& id) {
            if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
        };
        add(g.P().allies, h1);
        add(g._pf(h1).allies, me);
        g.add_log(fmt("You and %s are allies now.", Names::in_text(g.who(h1))), "good");
        hmail(h1, "ally_made", HumanMail{});
        g._log_for(h1, fmt("%s has accepted: you are allies now.", Names::in_text(g.who(me), true)), "good");
    } else {
        g.add_log(fmt("You refused the alliance offered by %s.", Names::in_text(g.who(h1))), "diplo");
        hmail(h1, "ally_refused", HumanMail{});
        g._log_for(h1, fmt("%s has refused your offer of alliance.", Names::in_text(g.who(me), true)),
                   "diplo");
    }
    g.hmail_changed.emit();
    g.changed.emit();
    return "";
}

std::string Dealings::end_alliance_check(const std::string& h2) const {
    const Game& g = g_;
    // A lord who has retired may still be left.
    const bool retired = g.multi && !g.me.empty() && h2 != g.me && has_profile(h2) && g._pf(h2).retired;
    if (std::string why = human_ok(h2); !why.empty() && !retired) return why;
    if (rel_with(h2) != "alliance") return fmt("%s is not your ally.", Names::in_text(g.who(h2), true));
    return "";
}

std::string Dealings::end_alliance(const std::string& h2) {
    Game& g = g_;
    if (std::string why = end_alliance_check(h2); !why.empty()) return why;
    const std::string me = g.me;
    // The hold is a moment on the game clock, not a length of time: ended at clock 1000, the peace
    // holds until 87400.
    g.set_rel(me, h2, "peace", Var{{"hold", g.clock + PEACE_HOLDS}});
    // The loop runs twice with the roles swapped, so each lord drops the other from his list and
    // the soldiers of both march home.
    for (const auto& [lord, other] : {std::pair{me, h2}, std::pair{h2, me}}) {
        drop_one(g._pf(lord).allies, other);
        // The places are gathered first because allies_home calls aid_note, which erases entries
        // from the very aid_out map being walked. Only places the other lord owns now are cleared.
        std::vector<std::string> places;
        for (const auto& [t, aid] : g._pf(lord).aid_out)
            if (owns(g, other, t)) places.push_back(t);
        for (const auto& t : places)
            allies_home(t, lord);
    }
    g.add_log(fmt("Your alliance with %s is ended.", Names::in_text(g.who(h2))), "diplo");
    hmail(h2, "ally_ended", HumanMail{});
    g._log_for(h2, fmt("%s has ended the alliance with you.", Names::in_text(g.who(me), true)), "diplo");
    g.hmail_changed.emit();
    g.changed.emit();
    return "";
}

// --- soldiers standing guard ------------------------------------------------------------------------------

double Dealings::aid_stay() const {
    // A value that is not finite falls back to the minimum, since std::max alone would hand back a
    // NaN or an infinite stay. A world set to 300 gives 600, and one set to 7200 gives 7200.
    const double v = g_.world.aid_stay;
    return std::isfinite(v) ? std::max(v, AID_STAY_MIN) : AID_STAY_MIN;
}

int Dealings::aid_max() const {
    // A negative setting becomes 0. With 0, aid_check refuses every place, because even an empty
    // one already holds "as many as it can".
    return std::max(0, g_.world.aid_max);
}

int Dealings::aid_men(const std::string& sid) const {
    auto it = g_.S.find(sid);
    if (it == g_.S.end()) return 0;
    // Only the soldiers of human lords count towards the limit. Other lords' soldiers share the
    // same allies table but take up no room in it.
    int n = 0;
    for (const auto& [fid, u] : it->second.allies)
        if (g_.is_human(fid)) n += u.total();
    return n;
}

std::string Dealings::aid_check(const std::string& src, const std::string& tgt) const {
    const Game& g = g_;
    if (!g.multi || g.me.empty()) return "That is for an online world.";
    // Sites are ruled out by name before the lookup, so guards can be sent only between
    // settlements.
    auto settlement = [&](const std::string& id) { return !g.is_site(id) && g.S.contains(id); };
    if (!settlement(src) || !settlement(tgt)) return "There is no such place.";
    if (!owns(g, g.me, src)) return "Soldiers march only from a place of your own.";
    const std::string o = g.S.at(tgt).owner;
    if (o == g.me) return "That is your own place.";
    if (!g.is_human(o) || rel_with(o) != "alliance")
        return "You may send soldiers to stand guard only in an ally's place.";
    if (g.can_move(g.me, src, tgt) == "no") return "Your soldiers can find no way there.";
    // Only the men standing there now are counted, not the size of the army about to march. With a
    // limit of 100 and 95 men present, an army of 20 passes this test; an excess of that kind is
    // what aid_trim cuts off.
    if (aid_men(tgt) >= aid_max())
        return fmt("%s holds as many allied soldiers as it can (%d).", g.sname(tgt), aid_max());
    return "";
}

std::string Dealings::recall_aid(const std::string& sid) {
    Game& g = g_;
    if (!g.multi || g.me.empty() || g.is_site(sid) || !g.S.contains(sid) || !g.P().aid_out.contains(sid))
        return "You have no soldiers there.";
    const std::string me = g.me;
    // allies_home also clears the note through aid_note, but only if it finds a group of this lord
    // in the place. Without such a group it does nothing, which is why the note is looked at once
    // more below.
    allies_home(sid, me);
    // A note left without men behind it goes as well.
    if (g.P().aid_out.contains(sid)) aid_note(me, sid);
    return "";
}

// Takes the men above the limit out of one lord's group and hands them back, leaving it to the
// caller to decide where they go. With a limit of 100, 110 men present and a group of 8 of one
// kind and 5 of the next, it takes 8 and then 2, and 3 stay. The lord's aid_out note is not
// updated here; aid_note does that.
Units Dealings::aid_trim(const std::string& t, const std::string& fid) {
    Game& g = g_;
    auto it = g.S.find(t);
    if (it == g.S.end()) return {};
    int excess = aid_men(t) - aid_max();
    auto mine = it.value().allies.find(fid);
    if (excess <= 0 || mine == it.value().allies.end()) return {};
    Units taken;
    Units& u = mine.value();
    // The loop walks a copy because the group itself is changed on each pass.
    const Units was = u;
    for (const auto& [kind, n] : was) {
        if (excess <= 0) break;
        const int k = std::min(excess, n);
        u.add(kind, -k);
        taken.add(kind, k);
        excess -= k;
    }
    // A group with nobody left is removed, so the allies table does not keep an empty entry for
    // this lord.
    if (u.empty()) it.value().allies.erase(mine);
    g._dirty(t);
    return taken;
}

std::string Dealings::aid_home(const std::string& h, const std::string& t) const {
    const Game& g = g_;
    // The home recorded with the soldiers comes first, but only if the lord still owns it and it
    // is no ruin. Next comes his seat under the same test, then the first of his settlements. A
    // lord who holds nothing gets an empty string, which callers must expect.
    if (auto it = g.S.find(t); it != g.S.end())
        if (auto home = it->second.ally_home.find(h);
            home != it->second.ally_home.end() && owns(g, h, home->second))
            return home->second;
    if (const std::string& seat = g._pf(h).seat; owns(g, h, seat)) return seat;
    // The first in the map's order: S keeps the map's settlements in that order.
    std::string best;
    std::ptrdiff_t best_at = 0;
    for (const auto& sid : g.settlements_of(h)) {
        const std::ptrdiff_t at = g.S.find(sid) - g.S.begin();
        if (best.empty() || at < best_at) {
            best = sid;
            best_at = at;
        }
    }
    return best;
}

// Rewrites the lord's own note of his soldiers in this place from what the settlement holds now.
// It must therefore run after the settlement's tables have changed: if no men are found there, the
// note is erased.
void Dealings::aid_note(const std::string& h, const std::string& t) {
    Game& g = g_;
    if (!has_profile(h)) return;
    Profile& p = g._pf(h);
    // The old home is marked before the note is replaced, because the new note may name another
    // home and the old one would then be forgotten.
    if (auto old = p.aid_out.find(t); old != p.aid_out.end() && !old->second.home.empty())
        g._dirty(old->second.home);
    const Units* mine = nullptr;
    const Settlement* s = nullptr;
    if (auto it = g.S.find(t); it != g.S.end()) {
        s = &it->second;
        if (auto a = s->allies.find(h); a != s->allies.end() && a->second.total() > 0) mine = &a->second;
    }
    if (mine) {
        AidOut e;
        e.u = *mine;
        auto until = s->ally_until.find(h);
        // A group without a recorded end of stay is noted as ending now.
        e.until = until == s->ally_until.end() ? g.clock : until->second;
        e.home = aid_home(h, t);
        if (!e.home.empty()) g._dirty(e.home);
        p.aid_out.insert_or_assign(t, std::move(e));
    } else {
        p.aid_out.erase(t);
    }
    // The object lives until the function returns, so the signal below goes out while the lord's
    // own view is in force.
    SeeAs as(g, h);
    g.changed.emit();
}

void Dealings::allies_tick(const std::string& sid) {
    Game& g = g_;
    auto it = g.S.find(sid);
    if (it == g.S.end()) return;
    // Names are collected first because allies_home erases from the table this loop walks.
    std::vector<std::string> due;
    for (const auto& [fid, u] : it->second.allies) {
        if (!has_profile(fid)) continue;
        auto until = it->second.ally_until.find(fid);
        // A missing end of stay counts as 0, so such a group is due as soon as the clock is past
        // 0. The comparison is strict: soldiers whose stay ends exactly now remain until a later
        // tick.
        if ((until == it->second.ally_until.end() ? 0.0 : until->second) < g.clock) due.push_back(fid);
    }
    for (const auto& h : due)
        allies_home(sid, h);
    // The settlement is looked up afresh, since allies_home has run in between. From here on the
    // soldiers of lords who are not human are handled; they share one end of stay for the whole
    // place, allies_t.
    Settlement& s = g.S.at(sid);
    if (g.clock <= s.allies_t) return;
    std::vector<std::string> lords;
    for (const auto& [fid, u] : s.allies)
        if (!g.is_human(fid)) lords.push_back(fid);
    if (lords.empty()) return;
    for (const auto& fid : lords) {
        // These soldiers are simply removed: no army is made for the way back. The owner is told
        // only if he is human and the lord they served still exists.
        s.allies.erase(fid);
        auto f = g.F.find(fid);
        if (g.is_human(s.owner) && f != g.F.end())
            g._log_for(s.owner, fmt("The soldiers of %s leave %s and go home.", f->second.name, g.sname(sid)),
                       "diplo", sid);
    }
    g._dirty(sid);
}

void Dealings::allies_home(const std::string& sid, const std::string& only) {
    Game& g = g_;
    auto it = g.S.find(sid);
    if (it == g.S.end()) return;
    // An empty "only" sends every lord's group home; otherwise just the named one goes. Groups of
    // lords without a profile stay, as allies_tick deals with those.
    std::vector<std::string> lords;
    for (const auto& [fid, u] : it->second.allies)
        if (has_profile(fid) && (only.empty() || fid == only)) lords.push_back(fid);
    for (const auto& lord : lords) {
        Settlement& s = g.S.at(sid);
        // Units and home are copied before the entries are erased, as both are still needed for
        // the march. The entries in allies, ally_home and ally_until belong together and are
        // removed together.
        const Units units = s.allies.at(lord);
        s.allies.erase(lord);
        std::string home;
        if (auto h = s.ally_home.find(lord); h != s.ally_home.end()) home = h->second;
        s.ally_home.erase(lord);
        s.ally_until.erase(lord);
        // Soldiers of a retired lord are taken out of the place without a march or a message, but
        // his note is still cleared below.
        if (units.total() > 0 && !g._pf(lord).retired) {
            // This army is never put on the map here. It only carries the owner, the starting
            // point and the home that _send_home is given.
            Army stub;
            stub.owner = lord;
            stub.pos = g.place_pos(sid);
            stub.from = home;
            g._send_home(stub, units, Goods{});
            g._log_for(lord, fmt("Your soldiers leave %s and march home.", g.sname(sid)), "info", sid);
        }
        aid_note(lord, sid);
    }
    if (!lords.empty()) {
        g._dirty(sid);
        g.army_changed.emit();
    }
}

void Dealings::allies_fell(const std::string& sid) {
    Game& g = g_;
    if (!g.multi) return;
    auto it = g.S.find(sid);
    if (it == g.S.end()) return;
    // The numbers are saved before the groups are erased, because the messages need them
    // afterwards. Unlike in allies_home, nobody marches back: the men are lost with the place.
    std::vector<std::pair<std::string, int>> lost;
    for (const auto& [fid, u] : it->second.allies)
        if (has_profile(fid)) lost.emplace_back(fid, u.total());
    const std::string name = g.sname(sid);
    for (const auto& [lord, n] : lost) {
        Settlement& s = g.S.at(sid);
        s.allies.erase(lord);
        s.ally_home.erase(lord);
        s.ally_until.erase(lord);
        aid_note(lord, sid);
        if (n > 0) {
            g._log_for(lord,
                       fmt("%s has fallen, and the %s you sent to help there %s lost.", name,
                           counted(n, "soldier", "soldiers"), n == 1 ? "is" : "are"),
                       "bad", sid);
            g._toast_for(lord, fmt("%s has fallen - your soldiers there are lost.", name), "bad");
        }
    }
}

void Dealings::allies_share(const std::string& sid, const Units& before, const Units& left,
                            const std::string& foe) {
    // Divides the survivors of a won defence among the lords who had sent soldiers, kind by kind,
    // in proportion to what each had there.
    Game& g = g_;
    auto it = g.S.find(sid);
    if (it == g.S.end()) return;
    Settlement& s = it.value();
    // 1.
    std::vector<std::string> lords;
    std::vector<Units> had, got;
    for (const auto& [fid, u] : s.allies) {
        lords.push_back(fid);
        had.push_back(u);
    }
    got.resize(lords.size());
    // 2.
    for (const auto& [kind, survivors] : left) {
        int rest = survivors;
        // The floor of 1 avoids dividing by zero when "before" has none of this kind.
        const int tot = std::max(1, before.get(kind));
        // Each lord but the last gets a rounded share, never more than remains; the last gets the
        // remainder, up to what he had. With 5, 3 and 2 men and 4 survivors of 10, the shares are
        // 2, 1 and 1. With 1 man each and 2 survivors of 3, rounding gives 1 and 1, and nothing is
        // left for the last.
        for (std::size_t i = 0; i < lords.size() && rest > 0; ++i) {
            const int own = had[i].get(kind);
            const int share =
                i + 1 < lords.size()
                    ? std::min(rest,
                               static_cast<int>(std::lround(static_cast<double>(survivors) * own / tot)))
                    : std::min(rest, own);
            if (share > 0) {
                got[i].add(kind, share);
                rest -= share;
            }
        }
    }
    // 3.
    s.allies.clear();
    // The table is rebuilt from the shares. A lord with survivors keeps his recorded home and end
    // of stay, so a battle does not lengthen the stay; one without survivors loses both entries.
    for (std::size_t i = 0; i < lords.size(); ++i) {
        if (got[i].total() > 0) {
            s.allies.insert_or_assign(lords[i], got[i]);
        } else {
            s.ally_home.erase(lords[i]);
            s.ally_until.erase(lords[i]);
        }
    }
    g._dirty(sid);
    // 4.
    const std::string name = g.sname(sid), foe_name = Names::in_text(g.who(foe));
    for (std::size_t i = 0; i < lords.size(); ++i) {
        const std::string& lord = lords[i];
        if (!has_profile(lord)) continue;
        // The note is written only after the table has been rebuilt, so it copies the new numbers.
        aid_note(lord, sid);
        g._log_for(lord,
                   fmt("Your soldiers helped to beat back %s at %s: %d of %d still %s there.", foe_name, name,
                       got[i].total(), had[i].total(), got[i].total() == 1 ? "stands" : "stand"),
                   "good", sid);
        g._toast_for(lord, fmt("Your soldiers helped to beat back %s at %s!", foe_name, name), "good");
    }
}

void Dealings::tell_allies(const std::string& aid) {
    Game& g = g_;
    auto it = g.A.find(aid);
    if (it == g.A.end()) return;
    const Army a = it->second;
    const std::string h = g.place_owner(a.target);
    if (!has_profile(h)) return;
    const std::vector<std::string> allies = allies_of(h);
    if (allies.empty()) return;
    const std::string& by = a.owner;
    std::string whence;
    if (!a.from.empty() && (g.is_site(a.from) || g.S.contains(a.from)))
        whence = " from " + g.place_name(a.from);
    else if (a.sea)
        whence = " from the sea";
    // Time to arrival is the current leg and all later ones, less the time already spent on the
    // current leg. With legs of 100, 200 and 300, on the second leg for 50, that is -50 + 200 +
    // 300 = 450. A result below zero is raised to 0 when the letter is written.
    double left = -a.t;
    for (std::size_t i = static_cast<std::size_t>(std::max(a.seg, 0)); i < a.legs.size(); ++i)
        left += a.legs[i];
    const int men = a.units.total();
    const std::string text =
        fmt("Your ally %s is under attack! %s %s on %s%s with %s.", Names::in_text(g.who(h)),
            Names::in_text(g.who(by), true), Names::verb(g.who(by), "marches", "march"),
            g.place_name(a.target), whence, counted(men, "man", "men"));
    SeeAs as(g, h);
    for (const auto& ally : allies) {
        // An attacker who is himself an ally of the attacked lord gets no warning about his own
        // army.
        if (ally == by) continue;
        HumanMail m;
        m.by = by;
        m.place = a.target;
        m.src = a.from;
        m.at = g.clock + std::max(0.0, left);
        m.men = men;
        m.mode = a.mode;
        // called_off finds the letters to mark by this id.
        m.army = aid;
        hmail(ally, "ally_attacked", m);
        g._log_for(ally, text, "war", a.target);
    }
}

void Dealings::called_off(const std::string& aid, const std::string& attacked) {
    Game& g = g_;
    for (const auto& ally : allies_of(attacked)) {
        bool any = false;
        // The flag is optional, and an unset one reads as "not turned back". Letters already
        // marked are passed over, so a second call for the same army raises no signal.
        for (auto& m : g._pf(ally).hmail)
            if (m.k == "ally_attacked" && m.army == aid && !m.back.value_or(false)) {
                m.back = true;
                any = true;
            }
        if (any) {
            SeeAs as(g, ally);
            g.hmail_changed.emit();
        }
    }
}

// --- Game's orders and queries of this area ---------------------------------------------------------

std::string Game::alliance_check(const std::string& h2) const {
    return dealings->alliance_check(h2);
}
std::string Game::offer_alliance_to_check(const std::string& h2) const {
    return dealings->alliance_check(h2);
}
// When _sent returns true the order is not carried out here, and _ans supplies the reply. The
// other orders follow the same pattern, while checks and queries go straight to the dealings
// object.
std::string Game::offer_alliance_to(const std::string& h2) {
    if (_sent("offer_alliance_to", h2)) return _ans(std::string());
    return dealings->offer_alliance_to(h2);
}
std::string Game::answer_alliance_check(double mail_id, bool accept) const {
    return dealings->answer_alliance_check(mail_id, accept);
}
std::string Game::answer_alliance(double mail_id, bool accept) {
    if (_sent("answer_alliance", mail_id, accept)) return _ans(std::string());
    return dealings->answer_alliance(mail_id, accept);
}
std::string Game::end_alliance_check(const std::string& h2) const {
    return dealings->end_alliance_check(h2);
}
std::string Game::end_alliance(const std::string& h2) {
    if (_sent("end_alliance", h2)) return _ans(std::string());
    return dealings->end_alliance(h2);
}
std::string Game::aid_check(const std::string& src, const std::string& tgt) const {
    return dealings->aid_check(src, tgt);
}
std::string Game::recall_aid(const std::string& sid) {
    if (_sent("recall_aid", sid)) return _ans(std::string());
    return dealings->recall_aid(sid);
}
double Game::aid_stay() const {
    return dealings->aid_stay();
}
int Game::aid_max() const {
    return dealings->aid_max();
}
int Game::aid_men(const std::string& sid) const {
    return dealings->aid_men(sid);
}
std::vector<std::string> Game::allies_of_me() const {
    return dealings->allies_of(me);
}
std::vector<std::string> Game::_allies_of(const std::string& h) const {
    return dealings->allies_of(h);
}
Units Game::_aid_trim(const std::string& t, const std::string& fid) {
    return dealings->aid_trim(t, fid);
}
void Game::_aid_note(const std::string& h, const std::string& t) {
    dealings->aid_note(h, t);
}
std::string Game::_aid_home(const std::string& h, const std::string& t) const {
    return dealings->aid_home(h, t);
}
void Game::_allies_tick(const std::string& sid) {
    dealings->allies_tick(sid);
}
void Game::_allies_home(const std::string& sid, const std::string& only) {
    dealings->allies_home(sid, only);
}
void Game::_allies_fell(const std::string& sid) {
    dealings->allies_fell(sid);
}
void Game::_allies_share(const std::string& sid, const Units& before, const Units& left,
                         const std::string& foe) {
    dealings->allies_share(sid, before, left, foe);
}
void Game::_tell_allies(const std::string& aid) {
    dealings->tell_allies(aid);
}

} // namespace zz
