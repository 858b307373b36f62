// Small talk: between their letters of state the lords the human has met write idle and friendly
// letters on a clock of their own. Which lord writes, and of what, by each kind's weight, the
// writer's nature and what it may say now.
#include <algorithm>
#include <array>
#include <cmath>

#include "core/defs.h"
#include "core/game.h"
#include "sim/ai.h"
#include "sim/letter_tables.h"
#include "sim/letters.h"

namespace zz {

namespace lt = letter_tables;

namespace {

// The weights are relative, not chances: chat() drops the kinds the lord may not write now and
// draws against the sum of what is left. The full list sums to 19.2, so gossip at 2.0 comes up
// about once in ten before nature and temper are reckoned in.
constexpr std::array<Letters::ChatKind, 22> CHAT_KINDS{{
    {"gossip", 2.0}, {"harvest", 1.0},  {"weather", 1.0}, {"wedding", 0.5}, {"birth", 0.5},   {"wager", 1.0},
    {"joke", 1.3},   {"riddle", 1.2},   {"boast", 1.0},   {"present", 0.6}, {"opinion", 1.0}, {"hunt", 1.0},
    {"dare", 0.8},   {"alms", 0.7},     {"fair", 0.8},    {"rumour", 0.7},  {"lost", 0.5},    {"tale", 0.9},
    {"omen", 0.6},   {"question", 0.8}, {"news", 0.8},    {"advice", 0.5},
}};

struct Likes {
    std::string_view pers;
    std::array<std::string_view, 6> likes, dislikes; // empty entries unused
};

constexpr std::array<Likes, 6> CHAT_LIKES_ROWS{{
    {"honourable", {"riddle", "hunt", "tale", "question", "alms"}, {"gossip", "rumour", "wager"}},
    {"aggressive",
     {"boast", "dare", "wager", "hunt"},
     {"alms", "tale", "omen", "weather", "harvest", "joke"}},
    {"merchant", {"fair", "wager", "gossip", "joke", "boast"}, {"omen", "dare"}},
    {"cunning", {"gossip", "opinion", "riddle", "rumour", "present"}, {"alms", "harvest"}},
    {"pious", {"alms", "tale", "omen", "riddle", "harvest"}, {"wager", "boast", "dare", "gossip"}},
    {"defensive", {"omen", "rumour", "weather", "opinion", "question"}, {"boast", "dare", "wager"}},
}};

// The test for an empty kind is needed because unused places in a row are empty strings, and an
// empty kind would match them.
bool among(const std::array<std::string_view, 6>& list, std::string_view kind) {
    return !kind.empty() && std::find(list.begin(), list.end(), kind) != list.end();
}

bool in(std::string_view v, std::initializer_list<std::string_view> list) {
    return std::find(list.begin(), list.end(), v) != list.end();
}

} // namespace

std::span<const Letters::ChatKind> Letters::CHAT_W() {
    return CHAT_KINDS;
}

// Gives a factor on the kind's weight: a joke from an aggressive lord weighs 1.3 * 0.35 = 0.455. A
// personality without a row, or a kind its row does not name, is neutral at 1.0.
double Letters::chat_like(std::string_view pers, std::string_view kind) {
    for (const auto& row : CHAT_LIKES_ROWS) {
        if (row.pers != pers) continue;
        if (among(row.likes, kind)) return 1.6;
        if (among(row.dislikes, kind)) return 0.35;
        return 1.0;
    }
    return 1.0;
}

void Letters::_chatter(double step) {
    Game& g = g_;
    Profile& p = g.P();
    // 1.
    p.chat_cd = p.chat_cd.value_or(240.0) - (std::isfinite(step) ? step : 0.0);
    // 2.
    const double age = g.multi ? g.age() : g.clock;
    // The countdown goes on below zero while the game is younger than 300, so the first attempt
    // comes as soon as that age is reached.
    if (*p.chat_cd > 0.0 || age < 300.0) return;
    // 3.
    if (g.clock - p.letter_t.value_or(-999.0) < 40.0 || _pending(true) >= 3 || _pending(false) >= 7) {
        // A recent letter or a full pile of pending ones only puts the attempt off by 45; the long
        // wait is drawn once the way is clear.
        p.chat_cd = 45.0;
        return;
    }
    // 4.
    p.chat_cd = g.rng.randf_range(200.0, 420.0);
    // 5.
    if (!g.ai) return;
    std::vector<std::string> cands;
    for (const auto idv : Defs::LORD_IDS) {
        const std::string id(idv);
        if (!_living(id) || !_peek(id).met || _at_war_with_me(id) || !g.ai->_knows_player(id)) continue;
        cands.push_back(id);
    }
    // The result is not looked at: the next wait has already been drawn, so a lord who finds
    // nothing to say uses up this turn.
    if (!cands.empty()) chat(cands[g.rng.index(cands.size())]);
}

// True means a kind was chosen and handed to _send_chat, whatever came of the sending; false means
// no such living lord, or no kind left for him to write.
bool Letters::chat(const std::string& fid) {
    Game& g = g_;
    if (auto f = g.F.find(fid); f == g.F.end() || f->second.kind != "lord" || !f->second.alive) return false;
    // 1. The kinds of this lord's letters the human holds now are not written again.
    std::vector<std::string> held;
    if (const Var& list = g.offers(); list.is_array())
        for (const Var& o : list) {
            if (!o.is_object() || o.value("from", Var()) != fid) continue;
            if (auto t = o.find("type"); t != o.end() && t->is_string())
                held.push_back(t->get<std::string>());
        }
    // 2.
    const std::string_view pers = _pers(fid);
    const std::string& last = _peek(fid).last_kind;
    const double tp = temper(fid);
    std::vector<std::pair<std::string_view, double>> kinds;
    double sum = 0.0;
    for (const auto& c : CHAT_KINDS) {
        if (std::find(held.begin(), held.end(), c.kind) != held.end() || !_chat_ok(fid, std::string(c.kind)))
            continue;
        double wt = c.w * chat_like(pers, c.kind);
        if (c.kind == last) wt *= 0.25;
        // A temper of 0 leaves the weight alone; at 0.5 the factor falls between 0.6 and 1.4, so a
        // moodier lord strays further from his usual subjects.
        wt *= g.rng.randf_range(1.0 - 0.8 * tp, 1.0 + 0.8 * tp);
        kinds.emplace_back(c.kind, wt);
        sum += wt;
    }
    // 3.
    if (kinds.empty()) return false;
    // 4.
    double r = g.rng.randf_range(0.0, sum);
    // The first kind stands as the fallback, should rounding leave r a hair above zero after the
    // last weight. With weights 2, 1 and 1 and r drawn as 2.5, the first leaves 0.5 and the second
    // -0.5, so the second is picked.
    std::string_view pick = kinds.front().first;
    for (const auto& [kind, wt] : kinds) {
        r -= wt;
        if (r <= 0.0) {
            pick = kind;
            break;
        }
    }
    // 5.
    _send_chat(fid, std::string(pick));
    return true;
}

// War is tested here as well as in _chatter, because chat() can be called directly. Kinds outside
// CHAT_KINDS, such as "secret" and "feast", have their conditions here too.
bool Letters::_chat_ok(const std::string& fid, const std::string& kind) {
    Game& g = g_;
    if (_at_war_with_me(fid)) return false;
    const double op = g.opinion(fid);
    const std::string_view pers = _pers(fid);
    const auto others = [&] { return !_lords_but(fid).empty(); };
    if (kind == "gossip" || kind == "opinion") return others();
    if (in(kind, {"harvest", "weather", "alms", "fair", "lost", "tale", "omen"})) return op > -30.0;
    // Weddings and births share one clock, fam_t, so either of them holds back both until
    // _send_chat's 5400 have passed.
    if (kind == "wedding" || kind == "birth") return op >= -5.0 && g.clock >= _peek(fid).fam_t;
    if (kind == "wager") return op > -25.0;
    if (kind == "joke") return mood_band(fid) != 0;
    if (kind == "present") return op >= 15.0 || (pers == "cunning" && op >= -10.0);
    if (kind == "hunt") return op >= 0.0;
    if (kind == "dare") return op > -30.0 && in(pers, {"aggressive", "honourable", "cunning", "merchant"});
    if (kind == "rumour") return op < 15.0;
    if (kind == "question") return op >= 8.0;
    if (kind == "news") return op >= -5.0;
    if (kind == "advice") return op >= 18.0 && g.stage() < 0.6;
    if (kind == "secret") return (pers == "cunning" || pers == "merchant") && others();
    if (kind == "feast") return op >= 5.0 && pers != "aggressive";
    return true; // "riddle", "boast" and every kind small talk does not write itself
}

// News fields from _news overwrite those of the same name in extra. The last argument to send is
// true for the kinds that are not in the no_answer list.
Var Letters::_send_chat(const std::string& fid, const std::string& kind, const Var& extra) {
    Game& g = g_;
    // 1.
    Var data = extra.is_object() ? extra : Var::object();
    // 2.
    if (kind == "news")
        if (const Var told = _news(fid); told.is_object())
            for (auto it = told.begin(); it != told.end(); ++it)
                data[it.key()] = *it;
    // 3. The family's news waits, even when the letter is then refused.
    if (kind == "wedding" || kind == "birth") g.lv(fid).fam_t = g.clock + 5400.0;
    // 4.
    return send(fid, kind, data, !listed(lt::no_answer(), kind));
}

} // namespace zz
