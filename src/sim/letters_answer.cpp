// Answering the lords' letters: the menu of every letter, the small operations the answers act
// with (prices, payments, wagers, riders, champions), and carrying out the answers to the letters
// of state. The menu is built afresh from the letter each time, and both the letters window and
// `answer` accept only what it marks possible.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/defs.h"
#include "core/game.h"
#include "core/game_rules.h"
#include "core/names.h"
#include "core/site_state.h"
#include "sim/ai.h"
#include "sim/letter_tables.h"
#include "sim/letters.h"

namespace zz {

namespace lt = letter_tables;

namespace {

// Gives an empty string when the key is missing or holds something other than a string, so callers
// can compare the result with known words and let a malformed letter match none of them.
std::string text_of(const Var& o, const char* key) {
    auto it = o.find(key);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A missing key, a value that is not a number, and an infinite or NaN value are all treated alike
// and give `absent`, so arithmetic further on never starts from a non-finite number.
double num_of(const Var& o, const char* key, double absent = 0.0) {
    auto it = o.find(key);
    if (it == o.end() || !it->is_number()) return absent;
    const double v = it->get<double>();
    return std::isfinite(v) ? v : absent;
}

// A letter's sum as whole gold, never below 0.
double amount_of(const Var& o, const char* key = "amount") {
    // Clamped before rounding down: 12.9 becomes 12, -5 becomes 0 and 2e9 becomes 1e9. The ceiling
    // also keeps the later conversions of an amount to an integer in range.
    return std::floor(std::clamp(num_of(o, key), 0.0, 1e9));
}

// A letter's goods: known goods with finite amounts above 0.
Goods goods_in(const Var& o, const char* key) {
    // Bad entries are skipped one by one and the good ones kept, so the result may be smaller than
    // the letter's list, or empty. An amount above 1e9 is dropped, not cut down to the limit, and
    // fractions are kept as they are.
    Goods out;
    auto it = o.find(key);
    if (it == o.end() || !it->is_object()) return out;
    for (auto g = it->begin(); g != it->end(); ++g) {
        if (Goods::index_of(g.key()) < 0 || !g->is_number()) continue;
        const double v = g->get<double>();
        if (std::isfinite(v) && v > 0.0 && v <= 1e9) out.set(g.key(), v);
    }
    return out;
}

// An empty object counts as no claim. choices() uses this to leave out the "check" rows, since a
// rider would have nothing to look into.
bool has_claim(const Var& o) {
    auto c = o.find("c");
    return c != o.end() && c->is_object() && !c->empty();
}

// Only the first "%d" is replaced, by hand and not through printf, and a label without one comes
// back unchanged. The number is rounded down, so 62.8 is shown as 62.
std::string with_num(std::string_view label, double n) {
    std::string s(label);
    const auto at = s.find("%d");
    if (at != std::string::npos) s.replace(at, 2, std::to_string(static_cast<long long>(std::floor(n))));
    return s;
}

// How a menu row's label number and cost are found.
enum class Num {
    none,
    amount,
    amount2,
    twice,
    half,
    quarter,
    goods_price,
    vein_price,
    peace_take,
    peace_more
};
// The menu only tests and shows a cost; nothing is taken here. For letters of state the gold or
// goods move in the branch of _answer_state that carries out the answer, so a cost changed in one
// place must be changed in the other. gold_num charges the same number that the label shows.
enum class Cost { free, gold_num, gold_fixed, goods_get, goods_asked, food60 };

// Trailing fields may be left out: such a row has no number in its label and costs nothing.
// `fixed` is read only together with Cost::gold_fixed.
struct Row {
    std::string_view kind, id, label, tip;
    Num num = Num::none;
    Cost cost = Cost::free;
    double fixed = 0.0; // the gold of a fixed cost
};

// `kind` is matched with the letter's "type", and `id` is the word that comes back as the choice,
// so renaming either also means changing the comparisons in the answering code. Rows of one kind
// appear in the menu in the order they have here. A label with "%d" needs a Num other than none,
// or the mark is shown as it stands.
constexpr std::array ROWS{
    Row{"trade", "yes", "Trade", "", Num::none, Cost::goods_get},
    Row{"trade", "no", "Refuse", ""},
    Row{"alliance", "yes", "Swear the alliance", "Allies never attack you, and help in your wars."},
    Row{"alliance", "no", "Refuse", ""},
    Row{"truce", "yes", "Sign the truce", ""},
    Row{"truce", "no", "Refuse", ""},
    Row{"tribute", "yes", "Pay %d gold", "", Num::amount, Cost::gold_num},
    Row{"tribute", "no", "Refuse", "They will like you less - and may make war."},
    Row{"help", "yes", "Join the war", "You declare war on their enemy."},
    Row{"help", "no", "Refuse", ""},
    Row{"greeting", "warm", "Send a warm answer", "A good beginning."},
    Row{"greeting", "gift", "Answer with a gift of 50 gold", "An even better one.", Num::none,
        Cost::gold_fixed, 50},
    Row{"greeting", "cold", "Send a cold answer", "You owe them nothing."},
    Row{"praise", "thanks", "Thank them", ""},
    Row{"praise", "boast", "Boast of it", "Some lords like swagger. Most do not."},
    Row{"taunt", "ignore", "Say nothing", "Let it pass."},
    Row{"taunt", "insult", "Answer in kind", "It will feel good."},
    Row{"taunt", "threat", "Warn them off", "Works if you are strong enough to be believed."},
    Row{"warning", "thanks", "Thank them for the warning", ""},
    Row{"warning", "doubt", "Say you doubt it", ""},
    Row{"warning", "check", "Send a rider to see for yourself (15 gold)",
        "In a while you will know whether the warning was true.", Num::none, Cost::gold_fixed, 15},
    Row{"request", "give", "Send it as a gift", "They will be grateful.", Num::none, Cost::goods_asked},
    Row{"request", "sell", "Offer it for %d gold", "A fair price. They may not like being charged.",
        Num::goods_price, Cost::goods_asked},
    Row{"request", "no", "Refuse", ""},
    Row{"border", "sorry", "Give your assurance", "Costs nothing but a little pride."},
    Row{"border", "pay", "Send %d gold to soothe them", "", Num::amount, Cost::gold_num},
    Row{"border", "firm", "Tell them your soldiers stand where you please", ""},
    Row{"vein", "share", "Pay %d gold", "They leave your vein alone.", Num::amount, Cost::gold_num},
    Row{"vein", "sell", "Sell them the vein for %d gold", "The vein, and everything at it, becomes theirs.",
        Num::vein_price},
    Row{"vein", "no", "Refuse", "It is your gold. They may come for it."},
    Row{"feast", "attend", "Go to the feast (40 gold in gifts)", "Good for friendship and for your honour.",
        Num::none, Cost::gold_fixed, 40},
    Row{"feast", "gift", "Send your regrets and 20 gold", "", Num::none, Cost::gold_fixed, 20},
    Row{"feast", "no", "Decline", ""},
    Row{"tournament", "enter", "Send a champion (30 gold)",
        "Knights in your seat's garrison and a higher rank improve the odds.", Num::none, Cost::gold_fixed,
        30},
    Row{"tournament", "no", "Decline", ""},
    Row{"threat", "yield", "Promise to keep the peace", "Costs a little honour."},
    Row{"threat", "defy", "Defy them", "They may make war."},
    Row{"peace", "yes", "Take %d gold and make peace", "", Num::peace_take},
    Row{"peace", "more", "Demand %d gold", "They may pay - or walk away.", Num::peace_more},
    Row{"peace", "no", "Refuse peace", ""},
    Row{"sorry", "help", "Accept their help", "They send food and gold."},
    Row{"sorry", "proud", "Thank them, but decline", ""},
    Row{"gossip", "thanks", "Thank them for the news", ""},
    Row{"gossip", "scold", "Say you do not care for gossip",
        "Honest lords respect that. The rest will sulk."},
    Row{"gossip", "check", "Send a rider to find out (15 gold)",
        "In a while you will know whether it is true.", Num::none, Cost::gold_fixed, 15},
    Row{"harvest", "well", "Say your barns are full", ""},
    Row{"harvest", "poor", "Say your harvest was thin", "A kind neighbour may send food."},
    Row{"harvest", "share", "Send 60 food as a gift", "They will be grateful.", Num::none, Cost::food60},
    Row{"wedding", "attend", "Go to the wedding (%d gold in gifts)",
        "Good for friendship and for your honour.", Num::amount, Cost::gold_num},
    Row{"wedding", "gift", "Send a wedding gift of %d gold", "", Num::amount2, Cost::gold_num},
    Row{"wedding", "wishes", "Send your good wishes", ""},
    Row{"wedding", "no", "Send nothing", ""},
    Row{"birth", "gift", "Send a christening gift of %d gold", "", Num::amount, Cost::gold_num},
    Row{"birth", "wishes", "Send your good wishes", ""},
    Row{"birth", "no", "Send nothing", ""},
    Row{"wager", "yes", "Take the wager (%d gold)", "Win and they pay you; lose and you pay them.",
        Num::amount, Cost::gold_num},
    Row{"wager", "double", "Double the stakes (%d gold)", "Bolder: twice the gold to win, or to lose.",
        Num::twice, Cost::gold_num},
    Row{"wager", "no", "Decline", ""},
    Row{"joke", "laugh", "Say you laughed", ""},
    Row{"joke", "groan", "Say it was dreadful", "Some lords can take it."},
    Row{"joke", "back", "Send a joke of your own", "They may like it. They may have heard it."},
    // The riddle's three answers come from the riddle itself; see riddle_rows().
    Row{"riddle", "pass", "Give it up", ""},
    Row{"boast", "admire", "Admire it", ""},
    Row{"boast", "tease", "Tease them about it", "Some lords can laugh at themselves."},
    Row{"boast", "outdo", "Boast of something better", "Warmongers like swagger. Most lords do not."},
    Row{"outlaws", "join", "Send %d gold for the hunt", "Raiders will leave your lands alone for a while.",
        Num::amount, Cost::gold_num},
    Row{"outlaws", "patrol", "Promise patrols on your side", ""},
    Row{"outlaws", "shrug", "Say their roads are their own affair", ""},
    Row{"passage", "grant", "Grant it freely", ""},
    Row{"passage", "toll", "Ask a toll of %d gold", "Merchants pay without a murmur. Proud lords may refuse.",
        Num::amount},
    Row{"passage", "refuse", "Refuse", ""},
    Row{"present", "accept", "Accept it with thanks", ""},
    Row{"present", "return", "Send a present back (%d gold)", "", Num::amount, Cost::gold_num},
    Row{"present", "refuse", "Send it back", "It will give offence."},
    Row{"opinion", "praise", "Speak well of them", ""},
    Row{"opinion", "blame", "Speak ill of them", "Word may get back to the house you speak of."},
    Row{"opinion", "mum", "Keep your opinion to yourself", ""},
    Row{"hunt", "go", "Ride to the hunt (%d gold)",
        "Good for friendship and honour - and you bring home game.", Num::amount, Cost::gold_num},
    Row{"hunt", "send", "Send your huntsman with your regrets", ""},
    Row{"hunt", "no", "Decline", ""},
    Row{"dare", "accept", "Take the dare",
        "Knights in your seat's garrison and a higher rank improve the odds."},
    Row{"dare", "decline", "Decline politely", ""},
    Row{"dare", "mock", "Say dares are for squires", "It will sting."},
    Row{"alms", "give", "Give %d gold", "Good for your honour.", Num::amount, Cost::gold_num},
    Row{"alms", "small", "Send a few coins (%d gold)", "", Num::quarter, Cost::gold_num},
    Row{"alms", "no", "Give nothing", ""},
    Row{"fair", "send", "Send your merchants (30 gold in stall fees)",
        "They bring home goods worth more than the fee.", Num::none, Cost::gold_fixed, 30},
    Row{"fair", "prize", "Give a prize for the games (%d gold)", "", Num::amount, Cost::gold_num},
    Row{"fair", "no", "Decline", ""},
    Row{"rumour", "deny", "Deny it", ""},
    Row{"rumour", "laugh", "Laugh at it", ""},
    Row{"rumour", "own", "Say it is true - and what of it?", "They will not like it."},
    Row{"lost", "search", "Send people to search (10 gold)", "If it is found, they will be grateful.",
        Num::none, Cost::gold_fixed, 10},
    Row{"lost", "keep", "Joke that it is happier with you", ""},
    Row{"lost", "no", "Say you have seen nothing", ""},
    Row{"omen", "good", "Say it is a good sign", ""},
    Row{"omen", "ill", "Say it bodes ill", ""},
    Row{"omen", "non", "Say it means nothing", ""},
    Row{"question", "mercy", "Advise mercy", "They will tell you how it turned out."},
    Row{"question", "stern", "Advise a firm hand", "They will tell you how it turned out."},
    Row{"question", "coin", "Advise them to let gold settle it", "They will tell you how it turned out."},
    Row{"apology", "forgive", "Forgive them", "Good for your honour."},
    Row{"apology", "amends", "Ask %d gold in amends", "An honest lord pays. A proud one takes offence.",
        Num::amount},
    Row{"apology", "cold", "Do not forgive", ""},
    Row{"condolence", "thanks", "Thank them", ""},
    Row{"condolence", "stiff", "Say you need no pity", "Some lords respect pride."},
    Row{"condolence", "ask", "Ask whether they can spare some food", "A friend may send some."},
    Row{"treasure", "dig", "Send %d gold for a half share", "It may be true. It may not.", Num::amount,
        Cost::gold_num},
    Row{"treasure", "alone", "Wish them luck and keep your gold", ""},
    Row{"treasure", "scoff", "Say you do not chase fairy gold", ""},
    Row{"secret", "buy", "Pay %d gold for it", "", Num::amount, Cost::gold_num},
    Row{"secret", "haggle", "Offer %d gold", "They may take it - or take offence.", Num::half,
        Cost::gold_num},
    Row{"secret", "no", "Refuse", ""},
    Row{"beg", "give", "Give %d gold as a gift", "They will be very grateful.", Num::amount, Cost::gold_num},
    Row{"beg", "lend", "Lend %d gold",
        "They promise to repay it with a tenth more. A promise is only as good as the lord who makes it.",
        Num::amount, Cost::gold_num},
    Row{"beg", "no", "Refuse", ""},
    Row{"gloat", "cheer", "Congratulate them", "The beaten house may hear of it."},
    Row{"gloat", "shrug", "Say the war is not won yet", ""},
    Row{"gloat", "warn", "Warn them that pride comes before a fall", ""},
    Row{"plea", "mercy", "Grant a truce", "Good for your honour."},
    Row{"plea", "terms", "Demand their stores as the price of peace",
        "You take food and wood from their barns."},
    Row{"plea", "no", "Fight on", ""},
    Row{"grateful", "modest", "Say it was nothing", ""},
    Row{"grateful", "favour", "Say they owe you a favour",
        "You can call it in later, from their page under Lords of the Realm."},
    Row{"grateful", "pay", "Ask %d gold as a reward", "Some will pay. Some will think the less of you.",
        Num::amount},
    Row{"silence", "sorry", "Write a long and friendly letter", ""},
    Row{"silence", "gift", "Send %d gold with your apologies", "", Num::amount, Cost::gold_num},
    Row{"silence", "busy", "Say you have been busy", ""},
    Row{"assurance", "thanks", "Take them at their word", ""},
    Row{"assurance", "wary", "Say you will keep your guard all the same", ""},
    Row{"assurance", "swear", "Ask them to put it in a truce", "A lord who means it will sign."},
    Row{"poach", "pay", "Pay %d gold in amends", "", Num::amount, Cost::gold_num},
    Row{"poach", "sorry", "Apologise and promise it will stop", ""},
    Row{"poach", "deny", "Deny it", ""},
    Row{"caught", "forgive", "Forgive them", ""},
    Row{"caught", "amends", "Demand %d gold in amends", "Some will pay. A proud lord will not.", Num::amount},
    Row{"caught", "shame", "Tell every lord in the realm",
        "The other lords will trust that house less. It will not thank you."},
    Row{"back", "mend", "Write to set it right", ""},
    Row{"back", "gift", "Send %d gold with a kind word", "", Num::amount, Cost::gold_num},
    Row{"back", "stand", "Stand by what you said", "Some lords respect that."},
};

constexpr std::string_view NO_GOLD = "You don't have enough gold.";

} // namespace

// --- prices and sums ------------------------------------------------------------------------------

int Letters::_goods_price(const Goods& goods) {
    // Sums each good at its table value, counting a good with no positive value as 1 apiece. The
    // menu label and the "sell" answer to a request both call this, so the price shown is the
    // price charged.
    double value = 0.0;
    for (std::size_t i = 0; i < Goods::N; ++i) {
        const double worth = GameRules::RES_VALUE[i];
        value += goods[i] * (worth > 0.0 ? worth : 1.0);
    }
    // Adds a tenth, then rounds up to a multiple of 5: goods worth 100 cost 110, and goods worth
    // 92 come to 101.2 and cost 105.
    value *= 1.1;
    // A hair of slack so that a value that is a multiple of 5 on paper is not pushed up by rounding.
    return static_cast<int>(std::ceil(value / 5.0 - 1e-9)) * 5;
}

int Letters::_vein_price(const Var& o) const {
    const std::string oid = text_of(o, "oid");
    if (oid.empty() || !g_.is_vein(oid)) return 0;
    return static_cast<int>(std::floor(std::max(0.0, g_.vein_left(oid)) * 0.55 / 10.0)) * 10;
}

// Half the sum, rounded down to a multiple of 10 but never under 10: 130 gives 60, and 15 gives
// 10.
int Letters::_half(double a) {
    return std::max(10, static_cast<int>(std::floor(a / 20.0)) * 10);
}

// A quarter of the sum, rounded down to a multiple of 5 but never under 5: 130 gives 30, and 12
// gives 5.
int Letters::_quarter(double a) {
    return std::max(5, static_cast<int>(std::floor(a / 20.0)) * 5);
}

// Gives the letter's place in the list, or -1 when the id is empty, unknown, or the list is not an
// array. The index holds only until the list next changes, so look it up again after anything that
// may add or remove letters.
int Letters::_find(const std::string& oid) const {
    const Var& list = std::as_const(g_).offers();
    if (!list.is_array() || oid.empty()) return -1;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].is_object() && text_of(list[i], "id") == oid) return static_cast<int>(i);
    return -1;
}

// A player with no house on record has 0 gold, which makes every answer that costs gold impossible
// without a special case.
double Letters::_player_gold() const {
    auto it = g_.F.find(g_.me);
    return it == g_.F.end() ? 0.0 : it->second.res.gold();
}

// --- the menu -------------------------------------------------------------------------------------

Var Letters::choices(const Var& o) const {
    // An empty menu means that the letter cannot be answered. It is the result for a letter that
    // is not an object or whose kind has no rows, and `answer` then refuses any choice.
    Var menu = Var::array();
    if (!o.is_object()) return menu;
    const std::string kind = text_of(o, "type"), fid = text_of(o, "from");
    // This kind can be answered only when "p" is present and is exactly false. If it is missing,
    // true or not a boolean, the menu stays empty.
    if (kind == "back") {
        auto p = o.find("p");
        if (p == o.end() || !p->is_boolean() || p->get<bool>()) return menu;
    }
    const double amount = amount_of(o);
    const double gold = _player_gold();
    const std::string town = g_.trade_town();
    // Tests one good at a time so that the reason can name the one that is short; the first
    // shortage found is the one reported. It starts at index 1 because gold has been tested and
    // set to zero by the caller.
    auto goods_ok = [&](const Goods& cost, std::string& why) {
        if (town.empty()) {
            why = "You have no town to send goods from.";
            return false;
        }
        for (std::size_t i = 1; i < Goods::N; ++i) {
            if (cost[i] <= 0.0) continue;
            Goods one;
            one[i] = cost[i];
            if (!g_.can_pay(town, one)) {
                why = "You don't have enough " + std::string(Goods::name_at(i)) + " at " +
                      g_.place_name(town) + ".";
                return false;
            }
        }
        return true;
    };
    // Adds one entry to the menu. The tests run in order, the caller's own condition, then gold,
    // then goods, and each is skipped once an earlier one has failed, so `why` keeps the first
    // reason and a lost vein is not reported as a lack of gold.
    auto push = [&](std::string id, std::string text, std::string_view tip, bool cond, std::string why,
                    const Goods& cost) {
        bool ok = cond;
        // The small allowance keeps a rounding error in the treasury from blocking a payment:
        // 49.9995 gold is enough for a cost of 50.
        if (ok && cost.gold() > 0.0 && gold + 0.001 < cost.gold()) {
            ok = false;
            why = std::string(NO_GOLD);
        }
        // Gold is tested against the whole house but goods against one town, so the gold is taken
        // out before the rest goes to goods_ok. A cost of gold alone therefore needs no town.
        Goods rest = cost;
        rest.gold() = 0.0;
        if (ok && !rest.empty() && !goods_ok(rest, why)) ok = false;
        Var c{{"id", std::move(id)},
              {"text", std::move(text)},
              {"tip", std::string(tip)},
              {"ok", ok},
              {"cost", cost.to_var_nonzero()}};
        // "why" is present only on entries that are not possible. A caller that gives no reason
        // gets the general one.
        if (!ok) c["why"] = why.empty() ? std::string("You cannot do that now.") : why;
        menu.push_back(std::move(c));
    };
    // The three answers are read from the riddle table. The code then goes on to the loop over
    // ROWS, which adds the "pass" row after them.
    if (kind == "riddle") {
        const auto rows = lt::riddles();
        if (rows.empty()) return menu;
        // The riddle number is held within the table, so a letter with a number out of range shows
        // the first or last riddle and never reads outside it. A fraction is cut off.
        const auto r =
            static_cast<std::size_t>(std::clamp(num_of(o, "rid"), 0.0, static_cast<double>(rows.size() - 1)));
        // The order used when the letter has no usable one of its own.
        std::array<int, 3> order{1, 2, 3};
        // "opts" must hold 1, 2 and 3 once each. [3, 1, 2] is shown in that order, while [1, 1, 2]
        // or a list of the wrong length is ignored as a whole, so no answer can be shown twice or
        // lost.
        if (auto opts = o.find("opts"); opts != o.end() && opts->is_array() && opts->size() == 3) {
            std::array<int, 3> got{};
            bool good = true;
            for (std::size_t i = 0; i < 3; ++i) {
                const Var& n = (*opts)[i];
                got[i] = n.is_number() ? static_cast<int>(n.get<double>()) : 0;
                if (got[i] < 1 || got[i] > 3) good = false;
            }
            if (good && got[0] != got[1] && got[1] != got[2] && got[0] != got[2]) order = got;
        }
        // The id carries the answer's number in the table and not its place on the screen: "a2"
        // means the same answer however the letter shuffles them.
        for (const int i : order)
            push("a" + std::to_string(i), std::string(rows[r][static_cast<std::size_t>(i)]), "", true, "",
                 Goods{});
    }
    for (const Row& row : ROWS) {
        if (row.kind != kind) continue;
        // Without a claim the row is left out altogether instead of being shown as impossible.
        if (row.id == "check" && !has_claim(o)) continue;
        double n = 0.0;
        // For a letter of 130 gold, twice gives 260, half 60, quarter 30 and peace_more 208. The
        // number is settled before the cost, because gold_num charges it.
        switch (row.num) {
        case Num::none:
            break;
        case Num::amount:
            n = amount;
            break;
        case Num::amount2:
            n = amount_of(o, "amount2");
            break;
        case Num::twice:
            n = 2.0 * amount;
            break;
        case Num::half:
            n = _half(amount);
            break;
        case Num::quarter:
            n = _quarter(amount);
            break;
        case Num::goods_price:
            n = _goods_price(goods_in(o, "goods"));
            break;
        case Num::vein_price:
            n = _vein_price(o);
            break;
        case Num::peace_take:
            // Never promises more than the house holds: an offer of 300 from a house with 120.7
            // gold reads 120. _make_peace applies the same limit, so label and payment agree.
            n = std::min(amount, std::floor(std::max(0.0, _gold_of(fid))));
            break;
        case Num::peace_more:
            // The demand is shown in full, whatever the house holds; if it agrees, _make_peace
            // takes no more than is in its treasury.
            n = std::floor(1.6 * amount);
            break;
        }
        Goods cost;
        switch (row.cost) {
        case Cost::free:
            break;
        case Cost::gold_num:
            cost.gold() = n;
            break;
        case Cost::gold_fixed:
            cost.gold() = row.fixed;
            break;
        case Cost::goods_get:
            // In a trade "get" is what the player hands over, so it is the cost here.
            cost = goods_in(o, "get");
            break;
        case Cost::goods_asked:
            cost = goods_in(o, "goods");
            break;
        case Cost::food60:
            cost.set("food", 60.0);
            break;
        }
        bool cond = true;
        std::string why;
        // Selling costs the player nothing, so push() has nothing to test and the conditions are
        // checked here. Ownership comes first because the vein may have changed hands since the
        // letter came; the buyer's purse matters only if there is still something to sell.
        if (kind == "vein" && row.id == "sell") {
            const std::string oid = text_of(o, "oid");
            const auto site = g_.O.find(oid);
            Goods price;
            price.gold() = n;
            if (oid.empty() || !g_.is_vein(oid) || site == g_.O.end() || site->second.owner != g_.me) {
                cond = false;
                why = "The vein is no longer yours to sell.";
            } else if (!g_.can_afford(fid, price)) {
                cond = false;
                why = "They cannot pay that price.";
            }
        }
        push(std::string(row.id), row.num == Num::none ? std::string(row.label) : with_num(row.label, n),
             row.tip, cond, why, cost);
    }
    return menu;
}

// --- gold, goods, opinion and mood ----------------------------------------------------------------

bool Letters::_war_chance(const std::string& fid, double base) {
    // Rolls for war after an answer that gave offence, and returns true if the roll came up. The
    // base chance grows with the stage of the game and by 30% for an aggressive house: a base of
    // 0.3 at stage 0.5 gives 0.27, or 0.351 if aggressive.
    auto it = g_.F.find(fid);
    if (it == g_.F.end()) return false;
    const double chance = base * (0.4 + g_.stage()) * (it->second.pers == "aggressive" ? 1.3 : 1.0);
    // No war comes of a letter while the player is away, during the grace period, or when the two
    // are at war already. These tests stand before the roll, so no random number is used up in
    // those cases.
    if (g_.away() || g_.age() <= Game::PLAYER_GRACE || g_.get_rel(g_.me, fid) == "war") return false;
    // The factors can carry the chance past 1, so it is clamped before the roll.
    if (!g_.rng.chance(std::clamp(chance, 0.0, 1.0))) return false;
    if (g_.ai) g_.ai->declare_war_on_player(fid);
    return true;
}

void Letters::_like(const std::string& fid, const std::string& why, double v, double decay) {
    g_.add_mod(fid, why, v, decay);
}

// Starts from mood() and stores the result within -1 to 1: a mood of 0.9 cheered by 0.3 ends at 1.
// Unlike _like, this leaves no named reason behind.
void Letters::_cheer(const std::string& fid, double dv) {
    auto it = g_.F.find(fid);
    if (it == g_.F.end()) return;
    it.value().mood = std::clamp(mood(fid) + dv, -1.0, 1.0);
}

// Moves gold from the player to a house. It does not test whether the player has the sum; the
// menu's gold test has done so before a paid answer is carried out. Written as "not greater than
// 0" so that NaN is turned away too.
void Letters::_pay_to(const std::string& fid, double gold) {
    if (!(gold > 0.0)) return;
    Goods g;
    g.gold() = gold;
    g_.pay(g_.me, g);
    g_.gain(fid, g);
}

// Takes what the house can spare, in whole gold, and returns the sum really moved: asking 100 of a
// house with 62.8 gives 62. Callers that need the full sum must check the treasury first, as
// _wager does.
double Letters::_take_from(const std::string& fid, double gold) {
    if (!std::isfinite(gold)) return 0.0;
    const double n = std::floor(std::max(0.0, std::min(gold, _gold_of(fid))));
    if (n <= 0.0) return 0.0;
    Goods g;
    g.gold() = n;
    g_.pay(fid, g);
    g_.gain(g_.me, g);
    return n;
}

// Each good is limited on its own to what the house has in store, so the gift may be smaller than
// asked or lack some goods entirely. The return value is what was actually given, and is empty
// when the house is gone or has nothing to spare.
Goods Letters::_goods_to_player(const std::string& fid, const Goods& goods) {
    Goods give;
    auto it = g_.F.find(fid);
    if (it == g_.F.end()) return give;
    for (std::size_t i = 0; i < Goods::N; ++i) {
        // Whole units only: a wish for 50 with 20.9 in store gives 20, and less than one unit
        // gives none.
        const double n = std::floor(std::max(0.0, std::min(goods[i], it->second.res[i])));
        if (n >= 1.0) give[i] = n;
    }
    if (give.empty()) return give;
    g_.pay(fid, give);
    if (g_.ai) g_.ai->_send_gift(fid, give);
    return give;
}

// Only the garrison of the player's seat counts, and of that only the four kinds listed below. If
// the seat is not found there are no knights and the chance rests on rank alone.
double Letters::_champion_chance() const {
    int knights = 0;
    const std::string& seat = g_.P().seat;
    if (auto s = g_.S.find(seat); s != g_.S.end())
        for (const auto k : {"knight", "templar", "sergeant", "royal_guard"})
            knights += s->second.gar.get(k);
    // Four knights and rank 3 give 0.25 + 0.12 + 0.12 = 0.49. Knights beyond the tenth add
    // nothing, and the result stays between 0.2 and 0.75, so neither victory nor defeat is ever
    // certain.
    return std::clamp(0.25 + 0.03 * std::min(knights, 10) + 0.04 * g_.P().rank, 0.2, 0.75);
}

// Holds off raids for a time and, when `thin` is set, weakens the outlaw site nearest the player's
// seat. Returns the name of that site, or an empty string if none was thinned; the raids are put
// off either way.
std::string Letters::_sweep(double strength, bool thin) {
    Profile& p = g_.P();
    // Taking the later of the two times means that a weak sweep cannot shorten a longer peace
    // already won. A strength of 1.5 puts raids off until at least 900 from now.
    p.raid_next = std::max(p.raid_next, g_.clock + 600.0 * strength);
    const auto& held = g_.sites_of("outlaws");
    if (!thin || held.empty()) return "";
    // Distances are measured from the origin if the seat has no place on record.
    Point from{0.0, 0.0};
    if (auto s = g_.SET.find(p.seat); s != g_.SET.end()) from = s->second.pos;
    std::string best;
    double best_d = std::numeric_limits<double>::infinity();
    for (const std::string& oid : held) {
        auto site = g_.SITES.find(oid);
        if (site == g_.SITES.end()) continue;
        const double dx = site->second.pos[0] - from[0], dy = site->second.pos[1] - from[1];
        // Squared distances are enough to find the nearest, so no root is taken. Of two sites
        // equally far away, the first in the list is kept.
        if (const double d = dx * dx + dy * dy; d < best_d) {
            best_d = d;
            best = oid;
        }
    }
    auto st = g_.O.find(best);
    if (best.empty() || st == g_.O.end()) return "";
    Units thinned;
    // Leaves 60% of each kind, rounded up and never less than one: 10 become 6, 3 become 2, and a
    // single man stays. The site is weakened but not emptied.
    for (const auto& [k, n] : st->second.gar)
        thinned.set(k, std::max(1, static_cast<int>(std::ceil(0.6 * n))));
    st.value().gar = thinned;
    // The lookup cannot fail, because only sites found in SITES were considered for `best`.
    return g_.SITES.at(best).name;
}

// Settles a wager at even odds and returns "lost", "won" or "owes". The house thinks better of the
// player in every case, but more so (3 against 1) when the player loses and pays.
std::string Letters::_wager(const std::string& fid, double stake) {
    if (g_.rng.chance(0.5)) {
        _pay_to(fid, stake);
        _like(fid, "A good sport", 3.0, 2.0);
        return "lost";
    }
    _like(fid, "A good sport", 1.0, 2.0);
    const bool lies = _lies_now(fid, 1.2);
    // A house that means to lie does not pay even with the gold at hand. An honest house that
    // cannot cover the whole stake pays nothing now and comes to owe it, so there are no part
    // payments.
    if (!lies && _gold_of(fid) >= stake) {
        _take_from(fid, stake);
        return "won";
    }
    // -1 stands for no lie. An honest house that is merely short of gold keeps it, which tells a
    // late payment from a false promise.
    std::int64_t lie = -1;
    if (lies)
        lie = _lie(fid, "promise",
                   "that the " + std::to_string(static_cast<long long>(std::floor(stake))) +
                       " gold you won at a wager would be paid")
                  .id;
    // The debt is left as a task due 360 to 600 from now. It carries the stake and the lie's id
    // with it, since nothing else here records them for later.
    _due(fid, Var{{"do", "pay"},
                  {"at", g_.clock + g_.rng.randf_range(360.0, 600.0)},
                  {"amount", stake},
                  {"lie", lie}});
    return "owes";
}

// Charges the 15 gold shown on the "check" rows and leaves a task for the rider's return, 120 to
// 240 from now.
void Letters::_send_rider(const std::string& fid, const Var& o) {
    Goods fee;
    fee.gold() = 15.0;
    g_.pay(g_.me, fee);
    auto c = o.find("c");
    auto lie = o.find("lie_id");
    // The claim and the lie's id are copied into the task because `answer` removes the letter at
    // once, long before the rider is back. A missing claim becomes an empty object and a missing
    // id becomes -1.
    _due(fid, Var{{"do", "check"},
                  {"at", g_.clock + g_.rng.randf_range(120.0, 240.0)},
                  {"c", c != o.end() && c->is_object() ? *c : Var::object()},
                  {"lie", lie != o.end() && lie->is_number() ? *lie : Var(-1)}});
}

// --- answering ------------------------------------------------------------------------------------

std::string Letters::answer(const std::string& oid, const std::string& choice) {
    // 1.
    if (g_._sent("answer_letter", oid, choice)) return g_._ans(std::string());
    // 2.
    const int at = _find(oid);
    // A leading "!" marks a refusal. A letter carried out below gives an empty string, and one
    // handed to the AI gives the AI's own message.
    if (at < 0) return "!That letter has expired.";
    Var& list = g_.offers();
    // A copy and not a reference: the letter is erased from the list before _note reads it, and
    // "fact" may be added to it on the way.
    Var o = list[static_cast<std::size_t>(at)];
    const std::string fid = text_of(o, "from"), kind = text_of(o, "type");
    // Looks the letter up again instead of using `at`, because carrying out the answer may have
    // changed the list. If the letter is already gone, nothing is erased.
    const auto remove = [&] {
        if (const int i = _find(oid); i >= 0) g_.offers().erase(static_cast<std::size_t>(i));
    };
    // 3.
    if (!_living(fid)) {
        // A letter from a fallen house can never be answered, so it is dropped on the spot and the
        // change announced.
        remove();
        g_.offers_changed.emit();
        return "!That house has fallen.";
    }
    // 4.
    const Var menu = choices(o);
    // Points into `menu`, which must therefore stay alive and unchanged while `picked` is used.
    const Var* picked = nullptr;
    for (const Var& c : menu)
        if (text_of(c, "id") == choice) picked = &c;
    // The menu was built just now and not taken from the window, so an answer the player could
    // afford when the window opened is refused here if the gold has since been spent.
    if (!picked) return "!That is not an answer to this letter.";
    // An entry without "ok" counts as impossible.
    if (picked->value("ok", Var(false)) != true) return "!You cannot do that now.";
    const std::string label = text_of(*picked, "text");
    // 5.
    const std::string rel = g_.get_rel(g_.me, fid);
    // Relations may have changed since the letter was written. Peace and plea make sense only
    // during a war, and a truce only where no truce, alliance or vassalage already binds the two.
    // Checked before anything is paid, so an outdated letter costs nothing.
    const bool over = ((kind == "peace" || kind == "plea") && rel != "war") ||
                      (kind == "truce" && (rel == "alliance" || rel == "vassal" || rel == "truce"));
    if (over) {
        remove();
        g_.offers_changed.emit();
        return "!That war is over.";
    }
    // 6.
    const bool strange = wild(fid) && g_.rng.chance(0.22);
    // 7.
    if (listed(OLD_ANSWERED, kind)) {
        if (!g_.ai) return "!That cannot be done.";
        // These kinds know only yes and no, so every choice but "yes" is passed on as a refusal.
        const std::string msg = g_.ai->answer_offer(oid, choice == "yes");
        // Success is judged by the letter: if it is still in the list, the AI did not carry out
        // the answer, and its message is returned as a refusal. The letter then remains, uncounted
        // and unnoted, and can be answered again.
        if (_find(oid) >= 0) return "!" + msg;
        g_.P().stats.add("answered", 1);
        _note(fid, o, kind + ":" + choice, label, choice == "yes");
        return msg;
    }
    // 8.
    secret_fact_.clear();
    // The choice has passed the menu, so both functions may act without testing the cost again.
    // secret_fact_ is emptied first so that a fact set by an earlier letter cannot be attached to
    // this one.
    Reaction r = listed(STATE_KINDS, kind) ? _answer_state(fid, o, choice) : _answer_new(fid, o, choice);
    if (!secret_fact_.empty()) o["fact"] = secret_fact_;
    // 9.
    if (strange && listed(TWISTY(), kind)) {
        // A wild house turns its feeling round: a pleased one becomes displeased and the player
        // loses 6, a displeased one is won over and the player gains 6. Only the feeling changes;
        // gold, goods and relations already moved by the answer stand.
        r.pleased = !r.pleased;
        _like(fid, "Took it strangely", r.pleased ? 6.0 : -6.0, 4.0);
    }
    // 10.
    remove();
    g_.P().stats.add("answered", 1);
    // 11.
    _note(fid, o, r.key, label, r.pleased);
    // Announced last, when the letter is gone, the answer counted and the note written, so
    // listeners see the finished state.
    g_.changed.emit();
    return "";
}

// Each kind tests its special answers and lets the last line of its block take the remaining one,
// such as "cold" for a greeting. A new row in the menu therefore falls into that last case until
// it gets a test of its own. The returned key names the outcome, which may differ from the choice,
// as in "taunt:laughed".
Letters::Reaction Letters::_answer_state(const std::string& fid, const Var& o, const std::string& a) {
    const std::string kind = text_of(o, "type");
    const std::string_view pers = _pers(fid);
    const bool aggressive = pers == "aggressive";
    const double amount = amount_of(o);
    const std::string me = g_.me;
    const auto key = [&](std::string_view k) { return kind + ":" + std::string(k); };
    const auto quiet = [&] { g_.lv(fid).quiet_t = g_.clock + 2400.0; };
    if (kind == "greeting") {
        if (a == "warm") {
            return _liked(fid, key(a), "A courteous neighbour", 6.0, 1.0, true);
        }
        if (a == "gift") {
            _like(fid, "A courteous neighbour", 12.0, 1.0);
            _pay_to(fid, 50.0);
            return {key(a), true};
        }
        // An aggressive house hardly minds coldness: it costs 1 with them and 5 with others.
        return _liked(fid, key(a), "Cold to our greeting", aggressive ? -1.0 : -5.0, 2.0, false);
    }
    if (kind == "praise") {
        if (a == "thanks") {
            return _liked(fid, key(a), "Gracious in victory", 4.0, 2.0, true);
        }
        if (aggressive) {
            return _liked(fid, key(a), "Has some swagger", 3.0, 3.0, true);
        }
        return _liked(fid, key(a), "A boaster", -3.0, 3.0, false);
    }
    if (kind == "taunt") {
        if (a == "ignore") return {key(a), false};
        if (a == "insult") {
            // Only an aggressive house can be impressed by an insult, and then half the time. For
            // other houses the roll is not made; they are always offended and may go to war.
            if (aggressive && g_.rng.chance(0.5)) {
                _like(fid, "Not easily cowed", 5.0, 2.0);
            } else {
                _like(fid, "Insulted us", -8.0, 3.0);
                _war_chance(fid, 0.12);
            }
            return {key(a), false};
        }
        // The warning is believed if the player has at least 80% of their power: against 100, a
        // power of 80 will do and 79 is laughed at. Being believed costs a little liking but sets
        // their quiet time.
        if (g_.faction_power(me) >= 0.8 * g_.faction_power(fid)) {
            _like(fid, "Wary of you", -2.0, 2.0);
            quiet();
            return {key(a), true};
        }
        return _liked(fid, key("laughed"), "Empty threats", -5.0, 3.0, false);
    }
    if (kind == "warning") {
        if (a == "thanks") {
            return _liked(fid, key(a), "Heeds our counsel", 5.0, 2.0, true);
        }
        if (a == "check") {
            _send_rider(fid, o);
            return {key(a), true};
        }
        return _liked(fid, key(a), "Scorned our warning", -3.0, 3.0, false);
    }
    if (kind == "request") {
        const Goods goods = goods_in(o, "goods");
        const std::string town = g_.trade_town();
        if (a == "give") {
            // The goods leave the trade town, the same place where the menu tested that they were
            // there.
            g_.pay_at(town, goods);
            g_.gain(fid, goods);
            g_.add_honour(4.0);
            return _liked(fid, key(a), "Helped us in need", 12.0, 1.0, true);
        }
        if (a == "sell") {
            Goods price;
            price.gold() = _goods_price(goods);
            const Defs::PersonalityDef* nat = Defs::personality(pers);
            // A house whose personality is unknown counts as having no taste for trade, so it buys
            // only if its mood is not below 0.
            const double trade = nat ? nat->trade : 0.0;
            // The house must have the full price and also be willing, by nature or by mood.
            // Otherwise no goods or gold move and the outcome is noted as "sellno".
            if (g_.can_afford(fid, price) && (trade >= 0.5 || mood(fid) >= 0.0)) {
                g_.pay_at(town, goods);
                g_.gain(fid, goods);
                g_.pay(fid, price);
                g_.gain(me, price);
                return _liked(fid, key(a), "Trade partner", 2.0, 2.0, true);
            }
            return _liked(fid, key("sellno"), "Would not help us", -2.0, 3.0, false);
        }
        return _liked(fid, key(a), "Would not help us", -4.0, 3.0, false);
    }
    if (kind == "border") {
        if (a == "sorry") {
            return _liked(fid, key(a), "Gave us assurances", 5.0, 2.0, true);
        }
        if (a == "pay") {
            _like(fid, "Gave us assurances", 10.0, 2.0);
            _pay_to(fid, amount);
            return {key(a), true};
        }
        return _liked(fid, key(a), "Soldiers on our border", aggressive ? -2.0 : -6.0, 3.0, false);
    }
    if (kind == "vein") {
        if (a == "share") {
            _like(fid, "Shared the gold", 8.0, 2.0);
            _pay_to(fid, amount);
            return {key(a), true};
        }
        if (a == "sell") {
            _like(fid, "Sold us the gold", 6.0, 2.0);
            _sell_vein(fid, o);
            return {key(a), true};
        }
        _like(fid, "Kept the gold for themselves", -10.0, 3.0);
        // Refusing costs liking at once and also risks war, at a base chance of 0.3 before
        // _war_chance adjusts it.
        _war_chance(fid, 0.3);
        return {key(a), false};
    }
    if (kind == "feast") {
        if (a == "attend") {
            _like(fid, "Feasted at our table", 10.0, 1.0);
            Goods fee;
            // These 40 gold are simply spent; the host does not receive them, unlike the 20 sent
            // with regrets below.
            fee.gold() = 40.0;
            g_.pay(me, fee);
            g_.add_honour(6.0);
            _cheer(fid, 0.3);
            return {key(a), true};
        }
        if (a == "gift") {
            _like(fid, "Feasted at our table", 3.0, 1.0);
            _pay_to(fid, 20.0);
            return {key(a), true};
        }
        return _liked(fid, key(a), "Shunned our feast", -3.0, 3.0, false);
    }
    if (kind == "tournament") {
        if (a == "no") return {key(a), false};
        Goods fee;
        // The fee is paid before the roll and is not returned, so winning a prize of 100 leaves
        // the player 70 better off. The prize comes from no house's treasury.
        fee.gold() = 30.0;
        g_.pay(me, fee);
        if (g_.rng.chance(_champion_chance())) {
            Goods prize;
            prize.gold() = amount;
            g_.gain(me, prize);
            g_.add_honour(10.0);
            return _liked(fid, key("win"), "A fine show in the lists", 4.0, 2.0, true);
        }
        return _liked(fid, key("lose"), "A fine show in the lists", 2.0, 2.0, false);
    }
    if (kind == "threat") {
        if (a == "yield") {
            _like(fid, "Backed down", 6.0, 2.0);
            Profile& p = g_.P();
            // Honour stops at 0: a player with 3 who yields ends at 0, not -2.
            p.honour = std::max(0.0, p.honour - 5.0);
            quiet();
            return {key(a), true};
        }
        _like(fid, "Defied us", -10.0, 3.0);
        // War is risked only if the player is less than a fifth stronger than they are. Against a
        // power of 100, a player with 120 or more can defy them without a roll.
        if (g_.faction_power(me) < 1.2 * g_.faction_power(fid)) _war_chance(fid, 0.35);
        return {key(a), false};
    }
    if (kind == "peace") {
        if (a == "yes") {
            _make_peace(fid, amount);
            return {key(a), true};
        }
        if (a == "more") {
            // Any one of three things makes them pay: less than half the player's power, a mood
            // above 0.2, or a treasury of more than twice the demand. For an offer of 100 the
            // demand is 160, so more than 320 gold is enough. Otherwise the letter is used up and
            // the war goes on, with the first offer lost as well.
            if (g_.faction_power(fid) < 0.5 * g_.faction_power(me) || mood(fid) > 0.2 ||
                _gold_of(fid) > 2.0 * 1.6 * amount) {
                _make_peace(fid, 1.6 * amount);
                return {key(a), true};
            }
            return _liked(fid, key("moreno"), "Refused peace", -6.0, 4.0, false);
        }
        return _liked(fid, key(a), "Refused peace", -6.0, 4.0, false);
    }
    if (kind == "sorry") {
        if (a == "help") {
            _like(fid, "Let us help", 3.0, 2.0);
            Goods help;
            help.set("food", 120.0);
            help.gold() = 80.0;
            if (g_.ai) g_.ai->_send_gift(fid, help);
            _remember(fid, "gave:help", true);
            return {key(a), true};
        }
        // Honourable and aggressive houses respect pride and like the player 2 better. With the
        // others the liking is worth 0, yet the answer still counts as well received.
        return _liked(fid, key(a), "Proud in defeat", (pers == "honourable" || aggressive) ? 2.0 : 0.0, 2.0,
                      true);
    }
    // Reached only by a kind with no block above: nothing changes, and the answer counts as well
    // received.
    return {key(a), true};
}

// Peace is made even if the house cannot pay the whole sum, or anything at all. With 480 agreed
// and 300.5 in the treasury, 300 is paid, and the log names that sum and not the one agreed.
void Letters::_make_peace(const std::string& fid, double sum) {
    const double paid = std::floor(std::max(0.0, std::min(sum, _gold_of(fid))));
    if (paid > 0.0) {
        Goods g;
        g.gold() = paid;
        g_.pay(fid, g);
        g_.gain(g_.me, g);
    }
    // The truce is given an end, 2400 from now, instead of standing for good.
    g_.set_rel(g_.me, fid, "truce", Var{{"until", g_.clock + 2400.0}});
    g_.lv(fid).weary = 0.0;
    g_.add_log("You made peace with " + _name(fid) + " and took " +
                   std::to_string(static_cast<long long>(paid)) + " gold.",
               "diplo");
}

// Carries out a sale that the menu has already allowed: the vein was the player's and the house
// could pay. The order matters: price and payment first, then the player's people leave, and only
// then does the site change hands.
void Letters::_sell_vein(const std::string& fid, const Var& o) {
    const std::string oid = text_of(o, "oid");
    Goods price;
    // Worked out again from the vein, and equal to the price on the label because the menu was
    // built in the same call of `answer`.
    price.gold() = _vein_price(o);
    g_.pay(fid, price);
    g_.gain(g_.me, price);
    auto st = g_.O.find(oid);
    if (st == g_.O.end()) return;
    // Copied, because the site's record is rewritten below.
    const std::string home = st->second.home;
    // The people are sent back only if their home still belongs to the player. It must happen
    // before _take_site, which puts an empty garrison and no workers in their place.
    if (auto s = g_.S.find(home); s != g_.S.end() && s->second.owner == g_.me) {
        // A copy, so that send_army does not read the troops from the record it may be changing.
        const Units gar = st->second.gar;
        const double workers = std::floor(st->second.workers);
        // An empty site sends no army, but workers alone are enough to set one marching.
        if (!gar.empty() || workers > 0.0) g_.send_army(g_.me, oid, home, gar, false, "move", workers);
    }
    g_._take_site(oid, fid, Units{}, 0.0, "");
    // The home is read afresh, since _take_site has just changed the site and the old value
    // belonged to the player.
    g_._setup_site(oid, fid, g_.O.contains(oid) ? g_.O.at(oid).home : std::string(), 14.0);
    g_.region_changed.emit(oid);
}

} // namespace zz
