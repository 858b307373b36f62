// Letters the human writes first: fourteen tones and a question about another house. The lord
// decides at once how it takes the letter; its reply comes at once, later as a note, or never.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/defs.h"
#include "core/game.h"
#include "sim/letter_reply_tables.h"
#include "sim/letter_tables.h"
#include "sim/letters.h"

namespace zz {

namespace lr = LetterReplies;
namespace lt = letter_tables;

namespace {

// An id here is the tone that player_writes accepts, the name its handler has in TAKES and the
// middle of the reply key, as in "write:joke:w". A new tone needs a row in TAKES as well, or the
// letter is answered without any handler being run. "about" is missing because it also needs a
// house, and is allowed separately.
constexpr std::array<Letters::Tone, 14> TONE_ROWS{{
    {"greet", "Send greetings", "A friendly word keeps a friendship warm."},
    {"flatter", "Flatter",
     "Works on the vain and the merry. The proud see through it - and nobody likes it twice."},
    {"news", "Ask the news",
     "He may tell you something about the realm - if he likes you well enough. It may even be true."},
    {"advice", "Ask his advice", "Most lords like to be asked."},
    {"thanks", "Thank him", "For a kindness he has done you. Thanking someone for nothing is odd."},
    {"boast", "Boast of your deeds", "Warmongers like swagger. Most lords do not."},
    {"joke", "Send a joke", "Good company, if he is in the mood for it."},
    {"wager", "Propose a wager", "Stake some gold on a contest. He may pay up at once, later - or never."},
    {"outlaws", "Ask help against outlaws",
     "A friendly lord may sweep the roads, and raiders will leave you alone for a while."},
    {"favour", "Call in a favour", "Only if he owes you one."},
    {"sorry", "Apologise", "Mends a quarrel, if there is one."},
    {"threat", "Threaten him",
     "Works if you are strong enough to be believed. If not, he may laugh - or make war."},
    {"accuse", "Call him a liar",
     "If he has lied to you, he may own it and pay. If he has not, he will be very angry."},
    {"insult", "Insult",
     "It will feel good. He will remember it - and a hot-tempered lord may answer with war."},
}};

// How long a bad mark counts, on the game clock. _has_grievance and _soften share it, so an
// apology eases marks of the same age as those that justify it.
constexpr double GRUDGE_AGE = 7200.0;

// Both flags are false, which tells a letter that was never sent from one that was sent and taken
// coldly.
Var refused(std::string text) {
    return Var{{"ok", false}, {"done", false}, {"text", std::move(text)}};
}

bool among(std::string_view s, std::initializer_list<std::string_view> list) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

} // namespace

std::span<const Letters::Tone> Letters::TONES() {
    return TONE_ROWS;
}

int Letters::wager_stake() const {
    return _gold(30, 20);
}

std::string Letters::_tone_label(std::string_view tone) {
    if (tone == "about") return "You wrote: ask about another house";
    for (const Tone& t : TONE_ROWS)
        if (t.id == tone) {
            std::string s(t.text);
            // Lowers the whole label, so "Send a joke" becomes "You wrote: send a joke". The
            // unsigned char parameter matters because tolower is undefined for negative values.
            std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
            return "You wrote: " + s;
        }
    return "You wrote to him";
}

bool Letters::_recent_good(const std::string& fid, double within) const {
    // Entries that begin with "write:" are the human's own letters as remembered by answer(). They
    // are left out so that a well-received letter is not itself a kindness to give thanks for.
    for (const TalkEntry& e : memory(fid))
        if (e.p && g_.clock - e.t <= within && e.k.rfind("write:", 0) != 0 && lr::holds(lr::GLAD(), e.k))
            return true;
    return false;
}

bool Letters::_has_grievance(const std::string& fid) const {
    if (!g_.F.contains(fid)) return false;
    // Only marks of -3 or worse count, and a letter left unanswered does not, however much it
    // cost. An apology for nothing else is answered as needless.
    for (const Mod& m : _peek(fid).mods)
        if (m.v <= -3.0 && g_.clock - m.t < GRUDGE_AGE && m.r != "Left our letter unanswered") return true;
    return false;
}

void Letters::_soften(const std::string& fid, double frac) {
    if (!g_.F.contains(fid)) return;
    // Eases each bad mark young enough, including small ones and unanswered letters that
    // _has_grievance ignores. A mark of -6 becomes -3 with frac 0.5 and -4.8 with frac 0.2. The
    // marks are changed in place, so the lord's entry in _op is dropped afterwards.
    for (Mod& m : g_.lv(fid).mods)
        if (m.v < 0.0 && g_.clock - m.t < GRUDGE_AGE) m.v *= 1.0 - frac;
    g_._op.erase(fid);
}

// One letter the human writes, being taken: what the tones' rules read, fixed when the letter
// arrives, and how the lord takes it so far.
struct Letters::Writing {
    Writing(Letters& letters, const std::string& fid_, const std::string& tone_, const std::string& about_,
            int stake_, LordView& v_)
        : L(letters), g(letters.g_), fid(fid_), tone(tone_), about(about_), stake(stake_), v(v_),
          op(g.opinion(fid_)), md(L.mood(fid_)), pers(L._pers(fid_)),
          warm(op + md * 25.0 * (0.5 + L.temper(fid_)) >= 0.0), twist(L.wild(fid_) && g.rng.chance(0.25)) {}

    Letters& L;
    Game& g;
    const std::string& fid;
    const std::string& tone;
    const std::string& about;
    const int stake;
    LordView& v;
    // Opinion and mood are read on arrival, before a handler adds its marks, so a letter's own
    // effect cannot sway how it is taken.
    const double op;
    const double md;
    const std::string pers;
    // Starts from opinion plus mood, the mood weighing more in a lord of strong temper. With
    // opinion -10 and mood 0.6, a temper of 0.5 adds 15 and the lord is warm; a temper of 0 adds
    // 7.5 and he is cold.
    bool warm;
    // A quarter of the letters to a wild lord start with this set. Handlers whose reply must agree
    // with what they did clear it.
    bool twist;
    Var data = Var::object();
    // Empty means that answer() builds the key from the tone and warm. A handler that sets it
    // picks an exact reply, and that also rules out the twist.
    std::string key;
    // Set when something has already been given, told or settled, so that the reply cannot come
    // late or be lost.
    bool at_once = false;

    bool is(std::initializer_list<std::string_view> list) const { return among(pers, list); }
    // Replaces the starting value outright and does not combine with it.
    void cold_or(bool w) { warm = w; }
    void like(const std::string& why, double val, double decay) { L._like(fid, why, val, decay); }

    // How the lord takes the letter, by its tone.
    void greet();
    void flatter();
    void news();
    void advice();
    void ask_about();
    void thanks();
    void boast();
    void joke();
    void wager();
    void outlaws();
    void favour();
    void sorry();
    void threat();
    void accuse();
    void insult();
    // The lord's answer to the letter as taken: the reply now, later or never.
    Var answer();
};

void Letters::Writing::greet() {
    like("Keeps in touch", 2.0, 2.0);
}

void Letters::Writing::flatter() {
    // This letter is remembered later, in answer(), so the check sees earlier flattery and not
    // itself. A repeat within 1200 is taken coldly whatever the lord's nature.
    if (L._recent(fid, "write:flatter", 1200.0) > 0) {
        warm = false;
        like("A flatterer", -1.0, 3.0);
        key = "write:flatter:again";
        twist = false;
    } else {
        cold_or((is({"merchant", "aggressive", "cunning"}) || md > 0.2) && op > -40.0);
        like("A flatterer", warm ? 4.0 : -2.0, 3.0);
    }
}

void Letters::Writing::news() {
    twist = false;
    cold_or(op >= -15.0);
    if (warm) {
        const Var told = L._news(fid);
        // _news may give something other than an object; the reply then goes out without a fact
        // and nothing is recorded as told.
        if (told.is_object()) {
            if (auto fact = told.find("fact"); fact != told.end()) data["fact"] = *fact;
            L._tell(fid, "news", told);
        }
        at_once = true;
    }
}

void Letters::Writing::advice() {
    twist = false;
    cold_or(op >= -10.0 || is({"honourable", "pious"}));
    const auto advice = lt::lore("ADVICE");
    // Drawn before warm is looked at, so a cold reply has the advice in its data too and uses up
    // the same random number.
    if (!advice.empty()) data["advice"] = std::string(advice[g.rng.index(advice.size())]);
    if (warm) {
        like("Asked our counsel", 2.0, 2.0);
        at_once = true;
    }
}

void Letters::Writing::ask_about() {
    twist = false;
    cold_or(op >= -10.0);
    if (warm) {
        const Var view = L._about(fid, about);
        data["about"] = view.value("about", Var(""));
        data["other"] = about;
        L._tell(fid, "about", view);
        // What the lord says may show up a lie of the other house. The lie is exposed against
        // `about`, with this lord passed along as the one who was asked.
        if (auto un = view.find("unmask"); un != view.end() && un->is_number())
            L._expose(about, un->get<std::int64_t>(), "asked", fid);
        at_once = true;
    }
}

void Letters::Writing::thanks() {
    // Thanks are warm only if there is something to thank for within the last 4000: a gift, or a
    // remembered kindness that was not one of the human's own letters.
    cold_or(L._recent(fid, "gave:", 4000.0) > 0 || L._recent_good(fid, 4000.0));
    if (warm) like("Thanked us", 3.0, 2.0);
}

void Letters::Writing::boast() {
    cold_or(pers == "aggressive" || (pers == "merchant" && md > 0.0) || op > 35.0);
    if (warm)
        like("Has some swagger", 2.0, 3.0);
    else
        like("A boaster", -2.0, 3.0);
}

void Letters::Writing::joke() {
    // A mood below -0.35 spoils any joke. Otherwise merchants and cunning lords enjoy it each time
    // and the others three times in four.
    cold_or(md >= -0.35 && (g.rng.chance(0.75) || is({"merchant", "cunning"})));
    if (warm) {
        like("Good company", 2.0, 3.0);
        L._cheer(fid, 0.1);
    } else {
        like("Sends us foolish jests", -1.0, 3.0);
    }
}

void Letters::Writing::wager() {
    twist = false;
    at_once = true;
    // A lord who declines never reaches _wager, so the stake is left alone. Otherwise the result
    // becomes part of the reply key, and only "lost" counts as cold.
    if (op < -25.0 || pers == "pious" || md < -0.5) {
        warm = false;
        key = "write:wager:no";
    } else {
        const std::string result = L._wager(fid, stake);
        warm = result != "lost";
        data["amount"] = stake;
        key = "write:wager:" + result;
    }
}

void Letters::Writing::outlaws() {
    cold_or(op >= 10.0 && !L._at_war_with_me(fid));
    if (warm) {
        L._sweep(1.0, is({"honourable", "aggressive", "defensive"}));
        like("Keeps the roads with us", 1.0, 2.0);
        at_once = true;
    }
}

void Letters::Writing::favour() {
    twist = false;
    at_once = true;
    cold_or(v.owes > 0);
    if (warm) {
        // The debt is spent before the goods are moved, and is kept from falling below zero.
        g.lv(fid).owes = std::max(0, g.lv(fid).owes - 1);
        Goods ask;
        ask.gold() = L._gold(80, 20);
        ask.set("food", 100.0);
        Goods got = L._goods_to_player(fid, ask);
        // The lord may have nothing to hand over. The favour is already spent, so the human gets
        // 60 gold that is not taken from the lord's purse.
        if (got.empty()) {
            got.gold() = 60.0;
            g.gain(g.me, got);
        }
        data["give"] = got.to_var_nonzero();
    } else {
        like("Presumed on us", -2.0, 3.0);
    }
}

void Letters::Writing::sorry() {
    if (!L._has_grievance(fid)) {
        // Without a grievance the opinion is left alone and only this special reply is given.
        key = "write:sorry:none";
        twist = false;
    } else {
        cold_or(is({"honourable", "pious", "defensive"}) || md > 0.0 || g.rng.chance(0.45));
        L._soften(fid, warm ? 0.5 : 0.2);
        like("Apologised to us", warm ? 6.0 : 2.0, 2.0);
    }
}

void Letters::Writing::threat() {
    // Believed only with at least 1.2 times the lord's power: against 100 the human needs 120. A
    // believed threat keeps the lord's hostile letters back until quiet_t; an empty one costs
    // twice the opinion and risks war.
    cold_or(g.faction_power(g.me) >= 1.2 * g.faction_power(fid));
    if (warm) {
        g.lv(fid).quiet_t = g.clock + 2400.0;
        like("Threatened us", -3.0, 3.0);
    } else {
        like("Empty threats", -6.0, 3.0);
        L._war_chance(fid, 0.08);
    }
}

void Letters::Writing::accuse() {
    twist = false;
    at_once = true;
    // Lies not yet found out. One of them is picked at random, so a lord with several owns up to
    // one at a time.
    std::vector<std::int64_t> open;
    for (const Lie& l : L._peek(fid).lies)
        if (!l.found) open.push_back(l.id);
    if (!open.empty()) {
        const std::int64_t id = open[g.rng.index(open.size())];
        const double owns = pers == "honourable" || pers == "pious" ? 0.9
                            : pers == "defensive"                   ? 0.6
                            : pers == "merchant"                    ? 0.5
                            : pers == "cunning"                     ? 0.3
                            : pers == "aggressive"                  ? 0.25
                                                                    : 0.4;
        // Owning up exposes the lie and takes gold from the lord. If he denies it the lie stays
        // unfound, so a later accusation can try again.
        if (g.rng.chance(owns)) {
            key = "write:accuse:pay";
            warm = true;
            L._expose(fid, id, "asked", fid);
            L._take_from(fid, L._gold(30, 15));
        } else {
            key = g.rng.chance(0.6) ? "write:accuse:shrug" : "write:accuse:angry";
            warm = false;
            like("Called us a liar", -3.0, 3.0);
        }
    } else if (L.lied(fid) > 0) {
        // He has lied, but no lie is still open. This costs 2, less than the 3 for a lie denied
        // and far less than the 8 for accusing a lord who has told none.
        key = "write:accuse:shrug";
        warm = false;
        like("Called us a liar", -2.0, 3.0);
    } else {
        key = "write:accuse:none";
        warm = false;
        like("Called us a liar", -8.0, 3.0);
    }
}

void Letters::Writing::insult() {
    // Only an aggressive lord in a good mood can be amused, and then six times in ten; the others
    // take offence and may go to war.
    cold_or(pers == "aggressive" && md > 0.0 && g.rng.chance(0.6));
    if (warm) {
        like("Not easily cowed", 3.0, 2.0);
    } else {
        like("Insulted us", -9.0, 3.0);
        L._war_chance(fid, 0.1);
    }
}

Var Letters::Writing::answer() {
    // 9.
    if (twist && key.empty()) {
        // The twist comes after the handler, so the marks already given stay. It turns the tone of
        // the reply around and adds 5 or takes 5 for the new one.
        warm = !warm;
        like("Took it strangely", warm ? 5.0 : -5.0, 4.0);
    }
    // 10.
    if (key.empty()) key = "write:" + tone + (warm ? ":w" : ":c");
    // If the tables hold no reply for the key, the greeting's reply stands in. This happens before
    // remembering, so the key that is stored is one that was used.
    if (lr::reply(key).empty()) key = warm ? "write:greet:w" : "write:greet:c";
    // 11.
    L._remember(fid, key, warm);
    g.changed.emit();
    // 12.
    std::string when = "now";
    if (!at_once && lr::holds(lr::SLOW(), key)) {
        // One draw is split into never, late and now. With m at 0.2 a warm letter is ignored below
        // 0.2 and answered late up to 0.5; a cold one has m at 0.32, so ignored below 0.32 and
        // late up to 0.62.
        const double r = g.rng.randf();
        double m = MUTE(pers);
        if (!warm) m *= 1.6;
        when = r < m ? "never" : r < m + 0.3 ? "late" : "now";
        // A forced outcome works only inside this branch: letters answered at once, or whose key
        // is not in SLOW, are still answered now.
        if (L.force_reply == "now" || L.force_reply == "late" || L.force_reply == "never")
            when = L.force_reply;
    }
    // 13.
    L._maybe_follow(fid, key, warm, 0);
    // 14. A cold reply is still a letter delivered: `done` tells it from a refusal.
    if (when == "now") return Var{{"ok", warm}, {"done", true}, {"text", L._reply(fid, key, data, warm)}};
    // 15.
    if (when == "late")
        L._due(fid, Var{{"do", "reply"},
                        {"at", g.clock + g.rng.randf_range(60.0, 240.0)},
                        {"key", key},
                        {"pleased", warm},
                        {"label", L._tone_label(tone)},
                        {"data", L._slim(data)}});
    // Late and never end in the same result, with ok true even for a cold letter, so the human
    // cannot tell from it whether a reply will come.
    const auto wrote = lr::WROTE();
    const std::string line = wrote.empty() ? std::string() : std::string(wrote[g.rng.index(wrote.size())]);
    return Var{{"ok", true}, {"done", true}, {"later", true}, {"text", L._fill(line, fid, data)}};
}

Var Letters::player_writes(const std::string& fid, const std::string& tone, const std::string& about) {
    // 1.
    if (g_._sent("write_letter", fid, tone, about)) return g_._ans(refused("You cannot write that."));
    // 2.
    auto f = g_.F.find(fid);
    const bool known_tone = tone == "about" || std::any_of(TONE_ROWS.begin(), TONE_ROWS.end(),
                                                           [&](const Tone& t) { return t.id == tone; });
    // All refusals stand before the point where wrote_t is set, so a refused letter neither starts
    // the wait nor changes what the lord thinks.
    if (g_.me.empty() || f == g_.F.end() || f->second.kind != "lord" || !f->second.alive || !known_tone)
        return refused("You cannot write that.");
    // 3. Each lord takes one letter every 150 game seconds; the wait is told in real time.
    const LordView& seen = _peek(fid);
    // The wait left is in game seconds and is divided by the pace: 100 left at pace 2 is told as
    // 50. A pace of zero or less is read as 1, which avoids dividing by zero.
    if (const double left = seen.wrote_t + 150.0 - g_.clock; left > 0.0) {
        const double pace = g_.pace > 0.0 ? g_.pace : 1.0;
        return refused("Your last messenger has barely returned. Write again in " +
                       Game::fmt_time(left / pace) + ".");
    }
    // 4.
    const int stake = wager_stake();
    if (tone == "wager" && _player_gold() < stake)
        return refused("You need " + std::to_string(stake) + " gold to stake on a wager.");
    // 5.
    if (tone == "about" && (!g_.F.contains(about) || about == fid || (g_.multi && g_.is_human(about))))
        return refused("Ask about which house?");
    // 6.
    LordView& v = g_.lv(fid);
    // Starts the wait for the next letter, and also puts off the lord's complaint of silence in
    // Picking::grievances.
    v.wrote_t = g_.clock;
    v.met = true;
    // 7.
    Writing w(*this, fid, tone, about, stake, v);
    // 8.
    using Handler = void (Writing::*)();
    // Member function pointers keyed by tone id. "about" appears here though it has no row in
    // TONE_ROWS.
    static constexpr std::pair<std::string_view, Handler> TAKES[] = {
        {"greet", &Writing::greet},     {"flatter", &Writing::flatter}, {"news", &Writing::news},
        {"advice", &Writing::advice},   {"about", &Writing::ask_about}, {"thanks", &Writing::thanks},
        {"boast", &Writing::boast},     {"joke", &Writing::joke},       {"wager", &Writing::wager},
        {"outlaws", &Writing::outlaws}, {"favour", &Writing::favour},   {"sorry", &Writing::sorry},
        {"threat", &Writing::threat},   {"accuse", &Writing::accuse},   {"insult", &Writing::insult},
    };
    // The ids differ from one another, so exactly one handler runs; known_tone has already turned
    // away tones outside the table.
    for (const auto& [id, take] : TAKES)
        if (id == tone) (w.*take)();
    return w.answer();
}

} // namespace zz
