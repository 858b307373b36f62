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

constexpr double GRUDGE_AGE = 7200.0;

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
            std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
            return "You wrote: " + s;
        }
    return "You wrote to him";
}

bool Letters::_recent_good(const std::string& fid, double within) const {
    for (const TalkEntry& e : memory(fid))
        if (e.p && g_.clock - e.t <= within && e.k.rfind("write:", 0) != 0 && lr::holds(lr::GLAD(), e.k))
            return true;
    return false;
}

bool Letters::_has_grievance(const std::string& fid) const {
    if (!g_.F.contains(fid)) return false;
    for (const Mod& m : _peek(fid).mods)
        if (m.v <= -3.0 && g_.clock - m.t < GRUDGE_AGE && m.r != "Left our letter unanswered") return true;
    return false;
}

void Letters::_soften(const std::string& fid, double frac) {
    if (!g_.F.contains(fid)) return;
    for (Mod& m : g_.lv(fid).mods)
        if (m.v < 0.0 && g_.clock - m.t < GRUDGE_AGE) m.v *= 1.0 - frac;
    g_._op.erase(fid);
}

Var Letters::player_writes(const std::string& fid, const std::string& tone, const std::string& about) {
    // 1.
    if (g_._sent("write_letter", fid, tone, about)) return g_._ans(refused("You cannot write that."));
    // 2.
    auto f = g_.F.find(fid);
    const bool known_tone = tone == "about" || std::any_of(TONE_ROWS.begin(), TONE_ROWS.end(),
                                                           [&](const Tone& t) { return t.id == tone; });
    if (g_.me.empty() || f == g_.F.end() || f->second.kind != "lord" || !f->second.alive || !known_tone)
        return refused("You cannot write that.");
    // 3. Each lord takes one letter every 150 game seconds; the wait is told in real time.
    const LordView& seen = _peek(fid);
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
    v.wrote_t = g_.clock;
    v.met = true;
    // 7.
    const double op = g_.opinion(fid), md = mood(fid);
    const std::string pers(_pers(fid));
    const auto is = [&](std::initializer_list<std::string_view> list) { return among(pers, list); };
    bool warm = op + md * 25.0 * (0.5 + temper(fid)) >= 0.0;
    bool twist = wild(fid) && g_.rng.chance(0.25);
    Var data = Var::object();
    std::string key;
    bool at_once = false;
    const auto cold_or = [&](bool w) { warm = w; };
    // 8.
    if (tone == "greet") {
        _like(fid, "Keeps in touch", 2.0, 2.0);
    } else if (tone == "flatter") {
        if (_recent(fid, "write:flatter", 1200.0) > 0) {
            warm = false;
            _like(fid, "A flatterer", -1.0, 3.0);
            key = "write:flatter:again";
            twist = false;
        } else {
            cold_or((is({"merchant", "aggressive", "cunning"}) || md > 0.2) && op > -40.0);
            _like(fid, "A flatterer", warm ? 4.0 : -2.0, 3.0);
        }
    } else if (tone == "news") {
        twist = false;
        cold_or(op >= -15.0);
        if (warm) {
            const Var told = _news(fid);
            if (told.is_object()) {
                if (auto fact = told.find("fact"); fact != told.end()) data["fact"] = *fact;
                _tell(fid, "news", told);
            }
            at_once = true;
        }
    } else if (tone == "advice") {
        twist = false;
        cold_or(op >= -10.0 || is({"honourable", "pious"}));
        const auto advice = lt::lore("ADVICE");
        if (!advice.empty()) data["advice"] = std::string(advice[g_.rng.index(advice.size())]);
        if (warm) {
            _like(fid, "Asked our counsel", 2.0, 2.0);
            at_once = true;
        }
    } else if (tone == "about") {
        twist = false;
        cold_or(op >= -10.0);
        if (warm) {
            const Var view = _about(fid, about);
            data["about"] = view.value("about", Var(""));
            data["other"] = about;
            _tell(fid, "about", view);
            if (auto un = view.find("unmask"); un != view.end() && un->is_number())
                _expose(about, un->get<std::int64_t>(), "asked", fid);
            at_once = true;
        }
    } else if (tone == "thanks") {
        cold_or(_recent(fid, "gave:", 4000.0) > 0 || _recent_good(fid, 4000.0));
        if (warm) _like(fid, "Thanked us", 3.0, 2.0);
    } else if (tone == "boast") {
        cold_or(pers == "aggressive" || (pers == "merchant" && md > 0.0) || op > 35.0);
        if (warm)
            _like(fid, "Has some swagger", 2.0, 3.0);
        else
            _like(fid, "A boaster", -2.0, 3.0);
    } else if (tone == "joke") {
        cold_or(md >= -0.35 && (g_.rng.chance(0.75) || is({"merchant", "cunning"})));
        if (warm) {
            _like(fid, "Good company", 2.0, 3.0);
            _cheer(fid, 0.1);
        } else {
            _like(fid, "Sends us foolish jests", -1.0, 3.0);
        }
    } else if (tone == "wager") {
        twist = false;
        at_once = true;
        if (op < -25.0 || pers == "pious" || md < -0.5) {
            warm = false;
            key = "write:wager:no";
        } else {
            const std::string result = _wager(fid, stake);
            warm = result != "lost";
            data["amount"] = stake;
            key = "write:wager:" + result;
        }
    } else if (tone == "outlaws") {
        cold_or(op >= 10.0 && !_at_war_with_me(fid));
        if (warm) {
            _sweep(1.0, is({"honourable", "aggressive", "defensive"}));
            _like(fid, "Keeps the roads with us", 1.0, 2.0);
            at_once = true;
        }
    } else if (tone == "favour") {
        twist = false;
        at_once = true;
        cold_or(v.owes > 0);
        if (warm) {
            g_.lv(fid).owes = std::max(0, g_.lv(fid).owes - 1);
            Goods ask;
            ask.gold() = _gold(80, 20);
            ask.set("food", 100.0);
            Goods got = _goods_to_player(fid, ask);
            if (got.empty()) {
                got.gold() = 60.0;
                g_.gain(g_.me, got);
            }
            data["give"] = got.to_var_nonzero();
        } else {
            _like(fid, "Presumed on us", -2.0, 3.0);
        }
    } else if (tone == "sorry") {
        if (!_has_grievance(fid)) {
            key = "write:sorry:none";
            twist = false;
        } else {
            cold_or(is({"honourable", "pious", "defensive"}) || md > 0.0 || g_.rng.chance(0.45));
            _soften(fid, warm ? 0.5 : 0.2);
            _like(fid, "Apologised to us", warm ? 6.0 : 2.0, 2.0);
        }
    } else if (tone == "threat") {
        cold_or(g_.faction_power(g_.me) >= 1.2 * g_.faction_power(fid));
        if (warm) {
            g_.lv(fid).quiet_t = g_.clock + 2400.0;
            _like(fid, "Threatened us", -3.0, 3.0);
        } else {
            _like(fid, "Empty threats", -6.0, 3.0);
            _war_chance(fid, 0.08);
        }
    } else if (tone == "accuse") {
        twist = false;
        at_once = true;
        std::vector<std::int64_t> open;
        for (const Lie& l : _peek(fid).lies)
            if (!l.found) open.push_back(l.id);
        if (!open.empty()) {
            const std::int64_t id = open[g_.rng.index(open.size())];
            const double owns = pers == "honourable" || pers == "pious" ? 0.9
                                : pers == "defensive"                   ? 0.6
                                : pers == "merchant"                    ? 0.5
                                : pers == "cunning"                     ? 0.3
                                : pers == "aggressive"                  ? 0.25
                                                                        : 0.4;
            if (g_.rng.chance(owns)) {
                key = "write:accuse:pay";
                warm = true;
                _expose(fid, id, "asked", fid);
                _take_from(fid, _gold(30, 15));
            } else {
                key = g_.rng.chance(0.6) ? "write:accuse:shrug" : "write:accuse:angry";
                warm = false;
                _like(fid, "Called us a liar", -3.0, 3.0);
            }
        } else if (lied(fid) > 0) {
            key = "write:accuse:shrug";
            warm = false;
            _like(fid, "Called us a liar", -2.0, 3.0);
        } else {
            key = "write:accuse:none";
            warm = false;
            _like(fid, "Called us a liar", -8.0, 3.0);
        }
    } else if (tone == "insult") {
        cold_or(pers == "aggressive" && md > 0.0 && g_.rng.chance(0.6));
        if (warm) {
            _like(fid, "Not easily cowed", 3.0, 2.0);
        } else {
            _like(fid, "Insulted us", -9.0, 3.0);
            _war_chance(fid, 0.1);
        }
    }
    // 9.
    if (twist && key.empty()) {
        warm = !warm;
        _like(fid, "Took it strangely", warm ? 5.0 : -5.0, 4.0);
    }
    // 10.
    if (key.empty()) key = "write:" + tone + (warm ? ":w" : ":c");
    if (lr::reply(key).empty()) key = warm ? "write:greet:w" : "write:greet:c";
    // 11.
    _remember(fid, key, warm);
    g_.changed.emit();
    // 12.
    std::string when = "now";
    if (!at_once && lr::holds(lr::SLOW(), key)) {
        const double r = g_.rng.randf();
        double m = MUTE(pers);
        if (!warm) m *= 1.6;
        when = r < m ? "never" : r < m + 0.3 ? "late" : "now";
        if (force_reply == "now" || force_reply == "late" || force_reply == "never") when = force_reply;
    }
    // 13.
    _maybe_follow(fid, key, warm, 0);
    // 14. A cold reply is still a letter delivered: `done` tells it from a refusal.
    if (when == "now") return Var{{"ok", warm}, {"done", true}, {"text", _reply(fid, key, data, warm)}};
    // 15.
    if (when == "late")
        _due(fid, Var{{"do", "reply"},
                      {"at", g_.clock + g_.rng.randf_range(60.0, 240.0)},
                      {"key", key},
                      {"pleased", warm},
                      {"label", _tone_label(tone)},
                      {"data", _slim(data)}});
    const auto wrote = lr::WROTE();
    const std::string line = wrote.empty() ? std::string() : std::string(wrote[g_.rng.index(wrote.size())]);
    return Var{{"ok", true}, {"done", true}, {"later", true}, {"text", _fill(line, fid, data)}};
}

} // namespace zz
