// Dealings between human lords: the attack permission, war with notice, peace, and the lords' mail.
#include "core/dealings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/game.h"
#include "core/names.h"
#include "core/text_fmt.h"

namespace zz {

namespace {

// How two human lords stand by their own record: no entry is peace.
const Relation* rel_rec(const Game& g, const std::string& a, const std::string& b) {
    auto it = g.rel.find(Game::rel_key(a, b));
    return it == g.rel.end() ? nullptr : &it->second;
}
std::string rel_state(const Game& g, const std::string& a, const std::string& b) {
    // This comes before the lookup, so that a lord is never reported as at peace with himself.
    if (a == b) return "self";
    const Relation* r = rel_rec(g, a, b);
    return r ? r->s : "peace";
}

} // namespace

// Tests the empty id first, so it is never passed on to is_human.
bool Dealings::has_profile(const std::string& h) const {
    return !h.empty() && g_.is_human(h);
}

std::string Dealings::rel_with(const std::string& h2) const {
    return rel_state(g_, g_.me, h2);
}

// --- attack permission ------------------------------------------------------------------------------

std::string Dealings::human_ok(const std::string& h2) const {
    // This is the first gate of war_check and peace_check. An empty answer means that h2 is
    // another human lord still in the realm, so the callers may read his profile and name after
    // it.
    const Game& g = g_;
    if (!g.multi) return "There are no other players here.";
    if (g.me.empty() || h2 == g.me || !has_profile(h2)) return "There is no such lord.";
    if (g._pf(h2).retired) return fmt("%s has left the realm.", Names::in_text(g.who(h2), true));
    return "";
}

// Gives the first reason why a may not attack b, or an empty string when he may. The world's rule
// comes first, then the newcomer's peace of either lord, then their relation. The texts speak to a
// as "you", so the order of the arguments matters.
std::string Dealings::pvp_block(const std::string& a, const std::string& b) const {
    const Game& g = g_;
    if (!g.world.pvp) return "In this world no lord may make war on another player.";
    // The test is strict: with peace_until 500 the peace still holds at clock 499 and is over at
    // 500.
    if (const double until = g._pf(a).peace_until; until > g.clock)
        return fmt("You are still under the newcomer's peace for another %s: until then you may not attack "
                   "another player.",
                   Game::fmt_time(until - g.clock));
    if (const double until = g._pf(b).peace_until; until > g.clock)
        return fmt("%s is new to the realm and under the newcomer's peace for another %s.",
                   Names::in_text(g.who(b), true), Game::fmt_time(until - g.clock));
    const Relation* r = rel_rec(g, a, b);
    const std::string s = r ? r->s : "peace";
    // A notice without a start time counts as beginning now, so the time left is 0 and not a
    // negative number.
    if (s == "notice")
        return fmt("The war with %s begins in %s.", Names::in_text(g.who(b)),
                   Game::fmt_time(r->begin.value_or(g.clock) - g.clock));
    if (s == "alliance") return fmt("%s is your ally.", Names::in_text(g.who(b), true));
    // Any state but war ends here or above, so a missing record, which reads as peace, also
    // forbids the attack.
    if (s != "war")
        return fmt("You are at peace with %s. Declare war first: the war begins %s after it is declared.",
                   Names::in_text(g.who(b)), Game::fmt_time(g.world.war_notice));
    return "";
}

// Judges an attack on a place by fid, who need not be human. Places with no owner, of fid himself
// or of a lord who is not human are left open by this rule.
std::string Dealings::attack_block(const std::string& fid, const std::string& tgt) const {
    const Game& g = g_;
    if (!g.multi) return "";
    const std::string o = g.place_owner(tgt);
    if (o.empty() || o == fid || !g.is_human(o)) return "";
    if (!g.is_site(tgt) && g.S.contains(tgt)) {
        // The shield covers only the owner's seat, not his other settlements. It is tested before
        // is_human(fid) below, because it also holds against attackers who are not human.
        const Profile& p = g._pf(o);
        if (p.seat == tgt && p.shield_t > g.clock)
            return fmt("%s was sacked lately and is shielded from every attack for another %s.",
                       g.place_name(tgt), Game::fmt_time(p.shield_t - g.clock));
    }
    if (!g.is_human(fid)) return "";
    return pvp_block(fid, o);
}

// A target found in A or C is judged by its owner alone. A place goes through attack_block, which
// adds the shield of a sacked seat. In a single-player game the answer is always empty, even for
// an unknown id.
std::string Dealings::can_attack(const std::string& target_id) const {
    const Game& g = g_;
    if (!g.multi) return "";
    std::string owner;
    bool moving = false;
    if (auto a = g.A.find(target_id); a != g.A.end()) {
        owner = a->second.owner;
        moving = true;
    } else if (auto c = g.C.find(target_id); c != g.C.end()) {
        owner = c->second.owner;
        moving = true;
    }
    if (moving) {
        if (owner == g.me) return "Those are your own men.";
        return g.is_human(owner) ? pvp_block(g.me, owner) : "";
    }
    // An unknown id is refused here, because attack_block answers with an empty string for a place
    // without an owner, and that would read as leave to attack.
    if (!g.is_site(target_id) && !g.S.contains(target_id)) return "There is no such place.";
    return attack_block(g.me, target_id);
}

Var Dealings::human_rel(const std::string& h2) const {
    const Game& g = g_;
    Var out = Var::object();
    out["s"] = rel_with(h2);
    if (const Relation* r = rel_rec(g, g.me, h2)) {
        // The times are added only when they are set, so a reader must expect either key to be
        // absent.
        if (r->begin) out["begin"] = *r->begin;
        if (r->hold) out["hold"] = *r->hold;
    }
    // Both directions count: the flag says that an offer waits between the two, not who made it.
    out["offer"] = open_offer(g.me, h2) >= 0 || open_offer(h2, g.me) >= 0;
    out["ally_offer"] = open_mail(g.me, h2, "ally_offer") >= 0 || open_mail(h2, g.me, "ally_offer") >= 0;
    return out;
}

// --- war and peace ------------------------------------------------------------------------------------

std::string Dealings::war_check(const std::string& h2) const {
    const Game& g = g_;
    if (std::string why = human_ok(h2); !why.empty()) return why;
    if (!g.world.pvp) return "In this world no lord may make war on another player.";
    const Relation* r = rel_rec(g, g.me, h2);
    const std::string s = r ? r->s : "peace";
    if (s == "war") return fmt("You are already at war with %s.", Names::in_text(g.who(h2)));
    if (s == "notice")
        return fmt("War is declared already: it begins in %s.",
                   Game::fmt_time(r->begin.value_or(g.clock) - g.clock));
    if (s == "alliance")
        return fmt("%s is your ally. End the alliance first.", Names::in_text(g.who(h2), true));
    if (const double until = g.P().peace_until; until > g.clock)
        return fmt("You are under the newcomer's peace for another %s.", Game::fmt_time(until - g.clock));
    if (const double until = g._pf(h2).peace_until; until > g.clock)
        return fmt("%s is new to the realm and under the newcomer's peace for another %s.",
                   Names::in_text(g.who(h2), true), Game::fmt_time(until - g.clock));
    // The hold is written when an offer of peace is accepted in answer_peace. A pair without a
    // record, or with no hold in it, can go to war at once.
    if (r && r->hold && *r->hold > g.clock)
        return fmt("The peace you made with %s holds for another %s.", Names::in_text(g.who(h2)),
                   Game::fmt_time(*r->hold - g.clock));
    return "";
}

std::string Dealings::declare_war_on(const std::string& h2) {
    Game& g = g_;
    if (std::string why = war_check(h2); !why.empty()) return why;
    const std::string me = g.me;
    // Declared at clock 1000 with a notice of 600, the war begins at 1600. The relation, the
    // notice and the letter all carry this one value and so agree.
    const double begin = g.clock + g.world.war_notice;
    g.set_rel(me, h2, "notice", Var{{"begin", begin}});
    g.world.notices.push_back(WarNotice{me, h2, begin});
    const std::string left = Game::fmt_time(g.world.war_notice);
    g.add_log(fmt("You have declared war on %s. The war begins in %s.", Names::in_text(g.who(h2)), left),
              "war");
    // The letter carries the start time but is not marked open, since a declaration asks for no
    // answer.
    HumanMail extra;
    extra.at = begin;
    hmail(h2, "war", extra);
    g._log_for(h2,
               fmt("%s has declared war on you! The war begins in %s: look to your walls.",
                   Names::in_text(g.who(me), true), left),
               "war");
    return "";
}

// An offer in either direction blocks a new one, so two lords never get crossing offers through
// this check. A war still under notice can be ended as well as one that has begun.
std::string Dealings::peace_check(const std::string& h2) const {
    const Game& g = g_;
    if (std::string why = human_ok(h2); !why.empty()) return why;
    const std::string s = rel_with(h2);
    if (s != "war" && s != "notice") return fmt("You are not at war with %s.", Names::in_text(g.who(h2)));
    if (open_offer(g.me, h2) >= 0)
        return fmt("Your offer of peace already waits for an answer from %s.", Names::in_text(g.who(h2)));
    if (open_offer(h2, g.me) >= 0)
        return fmt("%s has offered you peace already: answer that.", Names::in_text(g.who(h2), true));
    return "";
}

std::string Dealings::offer_peace_to(const std::string& h2) {
    Game& g = g_;
    if (std::string why = peace_check(h2); !why.empty()) return why;
    HumanMail extra;
    // The open mark makes the letter count as waiting: open_mail finds it, and drop_mail keeps it
    // until it is answered.
    extra.open = true;
    hmail(h2, "peace_offer", extra);
    g.add_log(fmt("You have offered peace to %s.", Names::in_text(g.who(h2))), "diplo");
    g._log_for(h2, fmt("%s offers you peace.", Names::in_text(g.who(g.me), true)), "diplo");
    return "";
}

std::string Dealings::answer_peace_check(double mail_id) const {
    const Game& g = g_;
    if (!g.multi || g.me.empty()) return "There is no such letter.";
    const int i = find_mail(mail_id);
    if (i < 0) return "There is no such letter.";
    const HumanMail& m = g.P().hmail[static_cast<std::size_t>(i)];
    if (m.k != "peace_offer" || !m.open) return "That has been answered already.";
    // The letter may be older than the present state, so the war is tested again at the time of
    // the answer.
    const std::string s = rel_with(m.from);
    if (s != "war" && s != "notice") return "There is no war between you any more.";
    return "";
}

std::string Dealings::answer_peace(double mail_id, bool accept) {
    Game& g = g_;
    // The index is taken before the check so that a letter that fails it can still be closed. An
    // offer whose war is already over then no longer counts as waiting.
    const int i = find_mail(mail_id);
    if (std::string why = answer_peace_check(mail_id); !why.empty()) {
        if (i >= 0) g.P().hmail[static_cast<std::size_t>(i)].open = false;
        return why;
    }
    HumanMail& m = g.P().hmail[static_cast<std::size_t>(i)];
    // The letter is closed on acceptance and refusal alike; after a refusal a new offer can pass
    // peace_check.
    m.open = false;
    const std::string h1 = m.from, me = g.me;
    if (accept) {
        // Accepted at clock 5000, the peace holds until 5000 + PEACE_HOLDS, and war_check refuses
        // a new declaration before then.
        g.set_rel(me, h1, "peace", Var{{"hold", g.clock + PEACE_HOLDS}});
        auto& n = g.world.notices;
        // Either lord may have declared the war, so pending notices are removed in both
        // directions. Notices that involve a third lord stay.
        n.erase(std::remove_if(n.begin(), n.end(),
                               [&](const WarNotice& w) {
                                   return (w.by == me && w.on == h1) || (w.by == h1 && w.on == me);
                               }),
                n.end());
        g.add_log(fmt("You have made peace with %s.", Names::in_text(g.who(h1))), "diplo");
        hmail(h1, "peace_made", HumanMail{});
        g._log_for(
            h1,
            fmt("%s has accepted your offer: there is peace between you.", Names::in_text(g.who(me), true)),
            "diplo");
    } else {
        g.add_log(fmt("You refused the peace offered by %s.", Names::in_text(g.who(h1))), "diplo");
        hmail(h1, "peace_refused", HumanMail{});
        g._log_for(h1, fmt("%s has refused your offer of peace.", Names::in_text(g.who(me), true)), "war");
    }
    // This tells the answering lord's own view that his letter changed; hmail has already
    // signalled for the other lord.
    g.hmail_changed.emit();
    return "";
}

// --- the mail -----------------------------------------------------------------------------------------

std::int64_t Dealings::next_mail() {
    // Numbers start at 1 even if the stored counter is lower, so no letter is ever called 0 or -1.
    // drop_mail relies on this, as -1 means all letters there.
    std::int64_t& n = g_.world.next_mail;
    if (n < 1) n = 1;
    return n++;
}

// The caller fills in only what is special to the letter, such as open or at. The id, kind, sender
// and time are set here and replace whatever extra held. A recipient without a profile gets
// nothing, and no number is used up.
void Dealings::hmail(const std::string& to, const std::string& k, const HumanMail& extra) {
    Game& g = g_;
    if (!has_profile(to)) return;
    HumanMail m = extra;
    m.id = next_mail();
    m.k = k;
    m.from = g.me;
    m.t = g.clock;
    auto& box = g._pf(to).hmail;
    box.push_back(std::move(m));
    // New letters go to the end, so the cut at the front drops the oldest: one letter over the
    // limit removes one.
    if (box.size() > HMAIL_KEEP) box.erase(box.begin(), box.end() - static_cast<std::ptrdiff_t>(HMAIL_KEEP));
    // The signal must be sent from the recipient's perspective, since the box that changed is his
    // and not the sender's.
    SeeAs as(g, to);
    g.hmail_changed.emit();
}

// Looks in b's box for a letter from a and gives its index, or -1. Swapping the two lords asks
// about the opposite direction.
int Dealings::open_mail(const std::string& a, const std::string& b, const std::string& k) const {
    if (!has_profile(b)) return -1;
    const auto& box = g_._pf(b).hmail;
    // It runs from the newest letter to the oldest. The test comes before the decrement, so the
    // unsigned index stops at 0: a box of 3 is read as 2, 1, 0.
    for (std::size_t i = box.size(); i-- > 0;)
        if (box[i].open && box[i].k == k && box[i].from == a) return static_cast<int>(i);
    return -1;
}

int Dealings::open_offer(const std::string& a, const std::string& b) const {
    return open_mail(a, b, "peace_offer");
}

// Gives a position in the current lord's box, not an id, so it holds only until the box changes.
int Dealings::find_mail(double mail_id) const {
    const Game& g = g_;
    // NaN, infinity and huge values are refused before the cast, because a double that does not
    // fit makes the conversion undefined.
    if (!g.multi || g.me.empty() || !std::isfinite(mail_id) || std::abs(mail_id) > 9.0e15) return -1;
    // Fractions are cut off, so 7.9 looks for letter 7.
    const auto id = static_cast<std::int64_t>(std::trunc(mail_id));
    const auto& box = g.P().hmail;
    for (std::size_t i = 0; i < box.size(); ++i)
        if (box[i].id == id) return static_cast<int>(i);
    return -1;
}

std::string Dealings::drop_mail(double mail_id) {
    Game& g = g_;
    if (!g.multi || g.me.empty() || !std::isfinite(mail_id)) return "There is no such letter.";
    const bool all = mail_id == -1.0;
    // An id out of range becomes -1, which matches no letter, and all was already settled from the
    // number as given.
    const auto id = std::abs(mail_id) > 9.0e15 ? -1 : static_cast<std::int64_t>(std::trunc(mail_id));
    auto& box = g.P().hmail;
    bool waits = false;
    std::vector<HumanMail> kept;
    kept.reserve(box.size());
    for (auto& m : box) {
        const bool hit = all || m.id == id;
        // Open offers of peace or alliance survive even a request to drop all letters. The flag
        // only serves to choose the right refusal below.
        if (hit && m.open && (m.k == "peace_offer" || m.k == "ally_offer")) waits = true;
        if (!hit || (m.open && (m.k == "peace_offer" || m.k == "ally_offer"))) kept.push_back(std::move(m));
    }
    // Equal sizes mean that nothing was dropped. The letters have been moved out of box by now, so
    // they must be moved back here too, or the box would be left with emptied letters.
    if (kept.size() == box.size()) {
        box = std::move(kept);
        // Clearing a box that is empty or holds only waiting offers is no error, but naming a
        // single letter that stays is.
        if (all) return "";
        return waits ? "That letter waits for your answer." : "There is no such letter.";
    }
    box = std::move(kept);
    g.hmail_changed.emit();
    return "";
}

// --- Game's orders and queries of this area ---------------------------------------------------------

std::string Game::_human_ok(const std::string& h2) const {
    return dealings->human_ok(h2);
}
std::string Game::_pvp_block(const std::string& a, const std::string& b) const {
    return dealings->pvp_block(a, b);
}
std::string Game::_attack_block(const std::string& fid, const std::string& tgt) const {
    return dealings->attack_block(fid, tgt);
}
std::string Game::can_attack(const std::string& target_id) const {
    return dealings->can_attack(target_id);
}
Var Game::human_rel(const std::string& h2) const {
    return dealings->human_rel(h2);
}
std::string Game::war_check(const std::string& h2) const {
    return dealings->war_check(h2);
}
std::string Game::declare_war_on_check(const std::string& h2) const {
    return dealings->war_check(h2);
}
std::string Game::declare_war_on(const std::string& h2) {
    // When _sent takes the order, the rules are not run here and _ans supplies the answer. The
    // other orders below follow the same pattern, while the queries go straight to dealings.
    if (_sent("declare_war_on", h2)) return _ans(std::string());
    return dealings->declare_war_on(h2);
}
std::string Game::peace_check(const std::string& h2) const {
    return dealings->peace_check(h2);
}
std::string Game::offer_peace_to_check(const std::string& h2) const {
    return dealings->peace_check(h2);
}
std::string Game::offer_peace_to(const std::string& h2) {
    if (_sent("offer_peace_to", h2)) return _ans(std::string());
    return dealings->offer_peace_to(h2);
}
// The second argument is unused, because the same conditions apply to accepting and refusing.
std::string Game::answer_peace_check(double mail_id, bool) const {
    return dealings->answer_peace_check(mail_id);
}
std::string Game::answer_peace(double mail_id, bool accept) {
    if (_sent("answer_peace", mail_id, accept)) return _ans(std::string());
    return dealings->answer_peace(mail_id, accept);
}
std::string Game::drop_mail(double mail_id) {
    if (_sent("drop_mail", mail_id)) return _ans(std::string());
    return dealings->drop_mail(mail_id);
}
void Game::_hmail(const std::string& to, const std::string& k, const HumanMail& extra) {
    dealings->hmail(to, k, extra);
}
int Game::_open_offer(const std::string& a, const std::string& b) const {
    return dealings->open_offer(a, b);
}
int Game::_open_mail(const std::string& a, const std::string& b, const std::string& k) const {
    return dealings->open_mail(a, b, k);
}
int Game::_find_mail(double mail_id) const {
    return dealings->find_mail(mail_id);
}

} // namespace zz
