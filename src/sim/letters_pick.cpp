// What a lord writes when the lords' clock asks it to: every kind of letter that fits its nature,
// its opinion of the human, the balance of power, their relation and the human's latest deeds,
// weighed and drawn at random.
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "core/defs.h"
#include "core/game.h"
#include "sim/ai.h"
#include "sim/letters.h"

namespace zz {

namespace {

// The kinds a lord may still send while the human is away: pick_and_send erases each candidate
// that is not named here. A new kind that should reach an absent human has to be added to this
// list and its size raised with it.
constexpr std::array<std::string_view, 19> WHILE_AWAY{
    "greeting", "praise", "rank", "news",    "gift",     "trade",      "request", "feast", "advice", "sorry",
    "truce",    "peace",  "plea", "apology", "grateful", "condolence", "beg",     "gloat", "silence"};

bool in(std::string_view v, std::initializer_list<std::string_view> list) {
    return std::find(list.begin(), list.end(), v) != list.end();
}

// A missing key and a value that is not a string both give the empty string, so callers test for
// empty and need no type check of their own.
std::string str_of(const Var& o, const char* key) {
    auto it = o.find(key);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Rounds down to a multiple of ten: 137 becomes 130. Callers clamp first and round afterwards; the
// result stays inside their limits because those limits are multiples of ten themselves.
double floor10(double x) {
    return std::floor(x / 10.0) * 10.0;
}

} // namespace

// The newest of the human's last events of the given kinds that is fresh, not yet used by this lord
// and not about this lord as the foe; -1 for none.
int Letters::_event(const std::string& fid, std::initializer_list<std::string_view> kinds) const {
    const auto& events = g_.P().events;
    // The size is compared before subtracting because both values are unsigned; with fewer events
    // than EVENTS_KEPT a bare subtraction would wrap to a huge start and the loop would never run.
    const std::size_t from = events.size() > EVENTS_KEPT ? events.size() - EVENTS_KEPT : 0;
    // Testing before decrementing lets the body see the last index first and `from` last, without
    // an unsigned index ever going below zero. An empty list skips the loop.
    for (std::size_t i = events.size(); i-- > from;) {
        const Var& e = events[i];
        if (!e.is_object() || !in(str_of(e, "k"), kinds)) continue;
        auto t = e.find("t");
        // Fresh means less than 1500 on the game clock. An event without a numeric time cannot be
        // aged and is passed over.
        if (t == e.end() || !t->is_number() || g_.clock - t->get<double>() >= 1500.0) continue;
        if (str_of(e, "foe_id") == fid) continue;
        auto used = e.find("used");
        // "used" holds the ids of the lords who have already written about the event, so one deed
        // can still be told once by each of several lords. The mark is made in pick_and_send,
        // after the draw, and a candidate that loses the draw leaves its event free.
        if (used != e.end() && used->is_array() &&
            std::any_of(used->begin(), used->end(), [&](const Var& u) { return u.is_string() && u == fid; }))
            continue;
        // The index counts from the start of the full event list, not from `from`, so it can be
        // used on g.P().events directly.
        return static_cast<int>(i);
    }
    return -1;
}

// One lord choosing what to write: the terms every row reads, fixed first, and the letters that
// fit them, each with its weight.
struct Letters::Picking {
    struct Candidate {
        std::string kind;
        double w = 0.0;
        Var data = Var::object();
        // Stays -1 for letters about no event; pick_and_send marks an event as used only when this
        // is zero or more.
        int ev = -1; // index of the event the letter tells of, in the profile's events
    };

    // Members are initialised in the order they are declared, so pers must stand before pd, pd
    // before trade and greed, and stage, away and view before bold. The human's power is raised to
    // at least 1, which lets a lord with no power at all still count as the weaker side.
    Picking(Letters& letters, const std::string& fid_, const Faction& f_)
        : L(letters), g(letters.g_), fid(fid_), f(f_), h(g.me), op(g.opinion(fid_)),
          rel(std::as_const(g).get_rel(h, fid_)), lp(g.faction_power(fid_)),
          pp(std::max(g.faction_power(h), 1.0)), purse(f_.res.gold()), pers(f_.pers),
          pd(Defs::personality(pers)), trade(pd ? pd->trade : 0.0), greed(pd ? pd->greed : 0.0),
          rank(g.P().rank), stage(g.stage()), away(g.away()), view(L._peek(fid_)),
          bold(g.age() > Game::PLAYER_GRACE && stage > 0.1 && !away && g.clock >= view.quiet_t) {
        // Finds a foe of the human and a house this lord is beating. A later match overwrites an
        // earlier one, so the last fitting id in LORD_IDS stands.
        for (const std::string_view idv : Defs::LORD_IDS) {
            const std::string id(idv);
            auto o = g.F.find(id);
            if (id == fid || o == g.F.end() || !o->second.alive) continue;
            const double oop = g.opinion(id);
            const double opw = g.faction_power(id);
            // Open war with the human is enough; otherwise the house must both dislike the human
            // (below -30) and be stronger.
            if (std::as_const(g).get_rel(h, id) == "war" || (oop < -30.0 && opw > pp)) foe = id;
            // Being at war is not enough to gloat: this lord needs more than 1.25 times the
            // other's power, so against 80 it must have over 100.
            if (std::as_const(g).get_rel(fid, id) == "war" && opw * 1.25 < lp) beaten = id;
        }
        // A second pass, because it leaves out the foe and that is settled only when the first
        // pass has ended.
        for (const std::string_view idv : Defs::LORD_IDS) {
            const std::string id(idv);
            auto o = g.F.find(id);
            if (id == fid || id == foe || o == g.F.end() || !o->second.alive) continue;
            if (g.opinion(id) < 5.0) continue;
            // The first fitting house is taken without a random draw and each later one replaces
            // it with chance 0.3. With three that fit, the chances are 0.49, 0.21 and 0.3.
            if (friend_.empty() || g.rng.chance(0.3)) friend_ = id;
        }
        town = g.trade_town();
    }

    Letters& L;
    Game& g;
    // Held by reference, like f and view, so a Picking must not outlive the call that made it.
    const std::string& fid;
    const Faction& f;
    const std::string h;
    const double op;
    const std::string rel;
    const double lp, pp;
    const double purse;
    const std::string pers;
    const Defs::PersonalityDef* pd;
    const double trade, greed;
    const int rank;
    const double stage;
    const bool away;
    const LordView& view;
    // Gates the hostile kinds. It needs the human past the grace age, a stage above 0.1, the human
    // present and quiet_t reached; a threat the lord believes pushes quiet_t 2400 ahead and so
    // silences these kinds for that long.
    const bool bold;
    // Each of the three is empty when no house fits, and the rows test for that.
    std::string foe, friend_, beaten;
    std::string town;
    std::vector<Candidate> cs;

    void add(std::string kind, double w, Var data = Var::object(), int ev = -1) {
        cs.push_back(Candidate{std::move(kind), w, std::move(data), ev});
    }
    // The candidates at war.
    void at_war();
    // The candidates otherwise, in the order they are weighed.
    void deeds();
    void dealings();
    void words();
    void grievances();
    void neighbours();
    // The weights shaken by the lord's temper, and one candidate drawn by them.
    Candidate& draw();
};

void Letters::Picking::at_war() {
    // The limits nest, so a very weak lord has several choices. With the human at 100 and the lord
    // at 40, a purse of 200 gives truce and peace, a purse of 100 truce and plea. Between 0.8 and
    // 1.2 times the human's power nothing is added, and no letter is sent.
    if (lp < 0.8 * pp) add("truce", 4);
    if (lp < 0.6 * pp && purse > 150.0)
        add("peace", 5, Var{{"amount", floor10(std::clamp(purse * 0.3, 80.0, 800.0))}});
    if (lp < 0.45 * pp && purse <= 150.0) add("plea", 5);
    if (bold && lp > 1.2 * pp) {
        // A fresh defeat of the human turns the plain jeer into a taunt that names the place; the
        // two exclude each other.
        const int lost = L._event(fid, {"lost"});
        if (lost >= 0)
            add("taunt", 3, Var{{"place", str_of(g.P().events[static_cast<std::size_t>(lost)], "place")}},
                lost);
        else
            add("jeer", 2);
    }
}

void Letters::Picking::deeds() {
    // The weight of 12 makes a first greeting likely but not certain, since it is drawn along with
    // the rest. Any posted letter, or one the human writes, sets met and ends this row.
    if (!view.met) add("greeting", 12);
    // One victory can give both praise and thanks. Both carry the same event index, so whichever
    // is drawn uses the event up for this lord.
    const int won = L._event(fid, {"won", "took"});
    if (won >= 0) {
        const Var& e = g.P().events[static_cast<std::size_t>(won)];
        if (op >= 5.0) {
            const std::string efoe = str_of(e, "foe");
            add("praise", 4, Var{{"place", str_of(e, "place")}, {"foe", efoe.empty() ? "your enemy" : efoe}},
                won);
        }
        // Thanks need no good opinion, only that the beaten house is a computer one this lord is
        // itself at war with.
        const std::string foe_id = str_of(e, "foe_id");
        if (!foe_id.empty() && g.F.contains(foe_id) && !g.is_human(foe_id) &&
            std::as_const(g).get_rel(fid, foe_id) == "war")
            add("grateful", 4, Var{{"deed", "your victory over " + L._name(foe_id)}}, won);
    }
    const int lost = L._event(fid, {"lost"});
    if (lost >= 0) {
        const Var place{{"place", str_of(g.P().events[static_cast<std::size_t>(lost)], "place")}};
        // The answers to a defeat exclude each other by opinion: 18 and above gives sorry, -5 up
        // to 18 condolence, below -8 a taunt if bold. From -8 up to -5 nothing fits, and an
        // aggressive lord can only taunt.
        if (op >= 18.0 && pers != "aggressive")
            add("sorry", 3.5, place, lost);
        else if (op < -8.0 && bold)
            add("taunt", 3.5, place, lost);
        else if (op >= -5.0 && pers != "aggressive")
            add("condolence", 2.5, place, lost);
    }
    if (const int rk = L._event(fid, {"rank"}); rk >= 0 && op >= -5.0) add("rank", 4, Var::object(), rk);
    if (const int vn = L._event(fid, {"vein"}); vn >= 0) {
        const std::string oid = str_of(g.P().events[static_cast<std::size_t>(vn)], "oid");
        // Ownership is checked again because the event may be old: the place must still be a vein
        // and still belong to the human. The demand is 12 per cent of what is left, so 1000 left
        // gives 120.
        if (bold && rel != "alliance" && rel != "vassal" && g.is_vein(oid) && g.place_owner(oid) == h &&
            greed >= 0.5 && lp > 0.8 * pp)
            add("vein", 5,
                Var{{"vein", g.place_name(oid)},
                    {"oid", oid},
                    {"amount", floor10(std::clamp(g.vein_left(oid) * 0.12, 60.0, 400.0))}},
                vn);
    }
}

void Letters::Picking::dealings() {
    if ((pers == "aggressive" || pers == "cunning") && lp > 1.4 * pp && op < 5.0 && bold) {
        const double gold = g.F.contains(h) ? g.F.at(h).res.gold() : 0.0;
        // Asks 15 to 30 per cent of the human's gold, so 1000 gold gives 150 to 300. The floor of
        // 60 holds even when the human has less than that.
        add("tribute", 4,
            Var{{"amount", std::clamp(std::floor(gold * g.rng.randf_range(0.15, 0.3)), 60.0, 900.0)}});
    }
    if (op >= 35.0 && rel != "alliance" && rel != "vassal" && pers != "aggressive") add("alliance", 2.5);
    if (op >= 28.0 && in(pers, {"honourable", "pious", "merchant", "defensive"})) {
        static constexpr std::array<std::string_view, 4> GIFTS{"gold", "food", "wood", "stone"};
        const std::string good(GIFTS[g.rng.index(GIFTS.size())]);
        add("gift", 3, Var{{"give", Var{{good, std::floor(g.rng.randf_range(60.0, 180.0))}}}});
    }
    if (rel == "peace" && op > -30.0 && op < 10.0) add("truce", 2);
    // Added whatever the opinion, and trade is also in WHILE_AWAY, so outside war the candidate
    // list is never empty.
    add("trade", 1.5 + 4.0 * trade);
    if (!town.empty() && op > -10.0) {
        const Goods have = g.have_at(town);
        // The goods are tried in this order and the loop stops at the first that the town can
        // spare and the lord lacks, so at most one request is added. A stock of 500 gives a
        // request for 100; a stock of 140 gives 28, raised to 40.
        for (const std::string_view good : {"food", "wood", "stone", "iron"}) {
            if (have.get(good) >= 140.0 && f.res.get(good) < 220.0) {
                add("request", 2.5,
                    Var{{"goods",
                         Var{{std::string(good), floor10(std::clamp(have.get(good) * 0.2, 40.0, 200.0))}}}});
                break;
            }
        }
    }
}

void Letters::Picking::words() {
    // A true warning names the foe and needs an opinion of 12. The false one, against a house the
    // human stands well with, is tried only when there is no foe at all. _lies_now stands last so
    // that it is asked only when the other terms hold.
    if (!foe.empty() && op >= 12.0) {
        add("warning", 3, Var{{"enemy", foe}});
    } else if (foe.empty() && !friend_.empty() && in(pers, {"cunning", "aggressive", "merchant"}) &&
               L._lies_now(fid, 0.6)) {
        const Var plot{{"k", "plot"}, {"who", friend_}};
        add("warning", 2, Var{{"enemy", friend_}, {"c", plot}, {"lie", true}, {"that", L._that(plot)}});
    }
    if (op >= -5.0) add("news", 2);
    // The spot is a settlement id, stored under "region", and is empty when no settlement near
    // this lord has more than 14 men.
    const std::string spot = L._weakest_spot_near(fid);
    if (!spot.empty() && op < 18.0 && rel == "peace" &&
        in(pers, {"defensive", "honourable", "aggressive", "pious"}))
        add("border", 2.5, Var{{"region", spot}, {"amount", 40 + 20 * rank}});
    if (op >= 5.0 && pers != "aggressive") add("feast", 1.5);
    // A lord holds a tournament only when it can pay the purse it offers.
    if (const int prize = 120 + 40 * rank; op >= -5.0 && purse >= prize)
        add("tournament", 1.5, Var{{"amount", prize}});
    if (op >= 18.0 && stage < 0.6) add("advice", 2);
    if (op < -25.0 && bold && lp > pp && in(pers, {"aggressive", "cunning", "defensive"})) add("threat", 3);
    if (op < -20.0 && bold && lp > 1.3 * pp && in(pers, {"aggressive", "cunning"})) add("jeer", 1.5);
}

void Letters::Picking::grievances() {
    // wronged_t is stamped by send when a wronging kind is posted. The apology comes neither at
    // once nor very late: more than 240 and less than 3000 afterwards.
    const double since_wronged = g.clock - view.wronged_t;
    if (since_wronged > 240.0 && since_wronged < 3000.0 && pers != "aggressive" &&
        (op >= 0.0 || pers == "honourable" || pers == "pious"))
        add("apology", 2.5);
    if (purse < 120.0 && op >= -5.0 && pers != "aggressive") add("beg", 3);
    if (!beaten.empty()) add("gloat", pers == "aggressive" ? 2.5 : 1.2, Var{{"other", beaten}});
    // Silence since the later of the last remembered exchange and the human's last letter; an
    // unset time reads as 0.
    if (view.met && op >= 5.0 && g.clock - std::max({view.talk_t, view.wrote_t, 0.0}) > 2400.0)
        add("silence", 1.5);
    // The same letter can be honest or a lie. The honest one needs an opinion of 20 or more, the
    // lie one below -12, so both can never be candidates together.
    if (rel == "peace" && op >= 20.0 && in(pers, {"honourable", "pious", "defensive"}))
        add("assurance", 1);
    else if (rel == "peace" && op < -12.0 && bold && in(pers, {"cunning", "aggressive"}) &&
             L._lies_now(fid, 1.5))
        add("assurance", 1.5, Var{{"lie", true}, {"that", std::string(ASSURED)}});
}

void Letters::Picking::neighbours() {
    if (!g.sites_of("outlaws").empty() && op > -15.0) add("outlaws", 1.2);
    // Asked once and kept, since both the passage and the poach rows read it.
    const bool near = L._near_player(fid);
    if (near && op > -20.0) add("passage", 1);
    if (near && op < 20.0 && bold && in(pers, {"defensive", "aggressive", "honourable", "merchant"}))
        add("poach", 1.2);
    if (op > -10.0) add("treasure", pers == "cunning" ? 1.5 : 0.7);
    if (in(pers, {"cunning", "merchant"}) && op > -25.0 && !L._lords_but(fid).empty()) add("secret", 1.5);
}

// Needs at least one candidate, which pick_and_send checks beforehand. It changes the weights in
// place and returns a reference into cs, so cs must not grow or shrink while that reference is in
// use.
Letters::Picking::Candidate& Letters::Picking::draw() {
    // 6.
    const double tp = L.temper(fid);
    double sum = 0.0;
    for (auto& c : cs) {
        // The kind this lord sent last keeps a quarter of its weight: possible again, but
        // unlikely. A greeting of 12 falls to 3.
        if (c.kind == view.last_kind) c.w *= 0.25;
        // A temper of 0 leaves the weights alone; a temper of 0.5 multiplies each by something
        // from 0.6 to 1.4. The sum is built from the shaken weights, as the draw below needs.
        c.w *= g.rng.randf_range(1.0 - 0.8 * tp, 1.0 + 0.8 * tp);
        sum += c.w;
    }
    // 7.
    double r = g.rng.randf_range(0.0, sum);
    std::size_t pick = 0;
    // Each weight is taken off r until it reaches zero. With weights 2, 1 and 3 and r at 2.5, the
    // first leaves 0.5 and the second -0.5, so the second is picked. Should rounding leave r above
    // zero at the end, pick stays at the first.
    for (std::size_t i = 0; i < cs.size(); ++i) {
        r -= cs[i].w;
        if (r <= 0.0) {
            pick = i;
            break;
        }
    }
    return cs[pick];
}

// Returns false when no letter was chosen. True means only that one was drawn and handed on: the
// results of send and of the offer calls are not looked at, so a letter refused there still
// counts.
bool Letters::pick_and_send(const std::string& fid) {
    Game& g = g_;
    // 1.
    if (g.multi && (g.me.empty() || g.away())) return false;
    auto fit = g.F.find(fid);
    if (fit == g.F.end() || fit->second.kind != "lord") return false;
    // 2. The terms, read once.
    Picking p(*this, fid, fit->second);
    // 3. The candidates.
    if (p.rel == "war") {
        p.at_war();
    } else {
        // The rows draw random numbers as they go, so changing their order changes the sequence of
        // draws as well as the order of the candidates.
        p.deeds();
        p.dealings();
        p.words();
        p.grievances();
        p.neighbours();
    }
    auto& cs = p.cs;
    // 4.
    if (p.away) std::erase_if(cs, [](const Picking::Candidate& c) { return !listed(WHILE_AWAY, c.kind); });
    // 5.
    if (cs.empty()) return false;
    Picking::Candidate& c = p.draw();
    // 8.
    if (c.ev >= 0) {
        // The event is marked before the letter goes out, so it counts as told even if send then
        // refuses to post it. A "used" that is not an array is replaced by an empty one first.
        Var& e = g.P().events[static_cast<std::size_t>(c.ev)];
        if (!e.contains("used") || !e["used"].is_array()) e["used"] = Var::array();
        e["used"].push_back(fid);
    }
    // 9.
    if (c.kind == "trade")
        g.ai->_make_trade_offer(fid);
    else if (c.kind == "gift")
        g.ai->_make_offer(fid, "gift", c.data);
    else if (c.kind == "news")
        send(fid, "news", _news(fid), false);
    else if (in(c.kind, {"rank", "advice", "jeer"}))
        send(fid, c.kind, c.data, false);
    else
        send(fid, c.kind, c.data, true);
    return true;
}

} // namespace zz
