// Composing: the data of a letter made complete, the letter and the reply put together from the
// content tables, the placeholders filled and the sentences tidied, and the counts of both.
#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include "core/defs.h"
#include "core/game.h"
#include "sim/letter_reply_tables.h"
#include "sim/letter_tables.h"
#include "sim/letters.h"

namespace zz {

namespace lt = letter_tables;
namespace lr = LetterReplies;

namespace {

// Marks for braces inside names and other literal values, so a value is never read as a
// placeholder; turned back into braces at the end.
constexpr char OPEN_MARK = '\x01';
constexpr char CLOSE_MARK = '\x02';

// _fill goes over its text up to three times, so a brace left in a name by the first pass would be
// taken for a placeholder by the second. Values that are meant to be expanded further must not go
// through here.
std::string literal(std::string_view v) {
    std::string s(v);
    for (char& c : s) {
        if (c == '{')
            c = OPEN_MARK;
        else if (c == '}')
            c = CLOSE_MARK;
    }
    return s;
}

bool is_text(const Var& d, const char* key) {
    auto it = d.find(key);
    return it != d.end() && it->is_string();
}
bool is_dict(const Var& d, const char* key) {
    auto it = d.find(key);
    return it != d.end() && it->is_object();
}
// An infinite or undefined number counts as missing, so callers fall back on their defaults
// instead of casting it to an integer.
bool is_num(const Var& d, const char* key) {
    auto it = d.find(key);
    return it != d.end() && it->is_number() && std::isfinite(it->get<double>());
}
std::string text_of(const Var& d, std::string_view key) {
    auto it = d.find(std::string(key));
    return it != d.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Small words that any two sentences may share without echoing each other.
constexpr std::string_view COMMON_WORDS[] = {
    "that",  "this",   "with",     "your",   "yours",   "have",   "will",  "would",  "shall", "from",
    "they",  "them",   "their",    "there",  "what",    "when",   "were",  "been",   "than",  "into",
    "upon",  "such",   "some",     "very",   "much",    "well",   "also",  "only",   "just",  "even",
    "then",  "here",   "more",     "most",   "make",    "made",   "like",  "know",   "take",  "come",
    "came",  "give",   "gave",     "send",   "sent",    "tell",   "told",  "each",   "both",  "once",
    "ever",  "over",   "back",     "down",   "away",    "last",   "long",  "many",   "must",  "same",
    "soon",  "mine",   "ours",     "which",  "about",   "these",  "those", "every",  "other", "never",
    "under", "after",  "again",    "could",  "might",   "still",  "where", "while",  "until", "since",
    "first", "before", "should",   "always", "nothing", "little", "great", "things", "thing", "wish",
    "would", "myself", "yourself", "shall",  "does",    "done",   "keep",  "kept",   "know",  "said",
    "says",  "want",   "wrote"};

// The words of weight in a text, lower-cased, placeholders left out: two parts of one letter or
// reply that share one read as saying a thing twice.
std::set<std::string> weighty_words(std::string_view text) {
    std::set<std::string> out;
    std::string w;
    bool in_placeholder = false;
    auto flush = [&] {
        // The common words are compared before any ending is cut, which is why the table holds
        // both "thing" and "things". Words under four letters are dropped, and an apostrophe
        // splits a word, so "don't" leaves nothing.
        if (w.size() >= 4 &&
            std::find(std::begin(COMMON_WORDS), std::end(COMMON_WORDS), w) == std::end(COMMON_WORDS)) {
            // "candles" and "candle", "plainly", "plainness" and "plain" are one word.
            if (w.size() > 6 && w.ends_with("ly")) w.resize(w.size() - 2);
            if (w.size() > 7 && w.ends_with("ness")) w.resize(w.size() - 4);
            if (w.size() > 4 && w.back() == 's' && w[w.size() - 2] != 's') w.pop_back();
            out.insert(w);
        }
        w.clear();
    };
    for (const char c : text) {
        // The flag goes up before the letter test and comes down after it, so the name between the
        // braces never gathers into a word. An opening brace with no closing one silences the rest
        // of the text.
        if (c == '{') in_placeholder = true;
        if (!in_placeholder && std::isalpha(static_cast<unsigned char>(c)) != 0)
            w += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        else
            flush();
        if (c == '}') in_placeholder = false;
    }
    flush();
    return out;
}

// Replies on another's loss or hunger: no exclamation of the lord's humour stands before them, for
// "Good. No dithering." or "Splendid business!" would cheer at a grief.
constexpr std::array<std::string_view, 5> GRIEF{
    "condolence:thanks", "condolence:ask", "condolence:askno", "harvest:poor", "harvest:gift",
};

// Whether a and b share an element.
bool meet(const std::set<std::string>& a, const std::set<std::string>& b) {
    return std::any_of(a.begin(), a.end(), [&](const std::string& x) { return b.contains(x); });
}

// The lore list that fills a kind's own placeholder, and that placeholder.
struct LoreOf {
    // The field is the key in the letter's data that _prep fills from the list. Two kinds may
    // share a field and still draw on different lists, as "wedding" and "birth" do with "kin".
    std::string_view kind, field, list;
};
constexpr std::array<LoreOf, 14> LORE_FIELDS{{
    {"weather", "weather", "WEATHER"},
    {"wager", "wager", "WAGERS"},
    {"joke", "joke", "JOKES"},
    {"boast", "boast", "BOASTS"},
    {"dare", "dare", "DARES"},
    {"rumour", "rumour", "RUMOURS"},
    {"tale", "tale", "TALES"},
    {"omen", "omen", "OMENS"},
    {"alms", "cause", "CAUSES"},
    {"present", "thing", "PRESENTS"},
    {"lost", "thing", "LOST"},
    {"question", "q", "QUESTIONS"},
    {"wedding", "kin", "WED"},
    {"birth", "kin", "BORN"},
}};

// The lore list whose size multiplies the bodies of a kind when counting.
std::size_t lore_factor(std::string_view kind) {
    // Lists that exclude one another are added, not multiplied: a harvest letter is either good or
    // poor and draws on one of the two lists, and a "dug" letter has one outcome of three. A kind
    // without lore counts as 1, so the product in _wordings is unchanged.
    if (kind == "riddle") return lt::riddles().size();
    if (kind == "harvest") return lt::harvest(0).size() + lt::harvest(1).size();
    if (kind == "dug") return lt::dug(0).size() + lt::dug(1).size() + lt::dug(2).size();
    if (kind == "gossip") return lt::lore("SILLY").size();
    for (const auto& l : LORE_FIELDS)
        if (l.kind == kind) return lt::lore(l.list).size();
    return 1;
}

// Data fields that never stand for a placeholder of their own name.
bool hidden_field(std::string_view k) {
    // These carry the letter's bookkeeping. In _fill such a name is left in its braces as unknown,
    // so an id or key never reaches the reader and unfilled_ is raised.
    return k == "id" || k == "from" || k == "type" || k == "text" || k == "oid" || k == "key" || k == "you";
}

struct Pools {
    std::vector<std::string_view> exclaim, lines, humour, voice, sign;
};

// Gathers the entries open to one personality and reply key, for reply_pools and reply_variants.
// Here the key alone settles whether the answer is cold, through SOUR, whereas _reply is told by
// its caller. The two REACT lists joined are those _tone can choose between: 0 and 1 when cold, 2
// and 3 otherwise. PLAIN keys get no exclamation.
Pools pools_of(std::string_view pers, std::string_view key) {
    Pools p;
    const bool cold = lr::holds(lr::SOUR(), key);
    auto add = [](std::vector<std::string_view>& to, lr::Lines from) {
        to.insert(to.end(), from.begin(), from.end());
    };
    if (!lr::holds(lr::PLAIN(), key)) {
        add(p.exclaim, lr::REACT(pers, cold ? 0 : 2));
        add(p.exclaim, lr::REACT(pers, cold ? 1 : 3));
    }
    add(p.lines, lr::reply(key));
    add(p.humour, lr::HUMOUR(0));
    add(p.humour, lr::HUMOUR(1));
    add(p.voice, lr::VOICE(pers, cold ? 1 : 0));
    add(p.sign, lr::SIGN(pers, cold ? 1 : 0));
    return p;
}

} // namespace

// --- naming -------------------------------------------------------------------------------------

std::string_view Letters::_pers(const std::string& fid) const {
    // The view returned comes from the constant table and not from the faction's own string, so it
    // does not hang on the faction's life. An unknown faction or personality takes the first
    // entry, which gives the content tables a key they can look up.
    auto it = g_.F.find(fid);
    if (it != g_.F.end())
        for (const auto p : lt::PERSONALITIES)
            if (p == it->second.pers) return p;
    return lt::PERSONALITIES.front();
}

// Written for the middle of a sentence, hence the small "the"; _tidy restores the capital where
// the name opens one. Another human's house in a multi game is hidden as "a rival house", and this
// is tested before the name is read. An unknown id comes back as it is.
std::string Letters::_name(const std::string& fid) const {
    auto it = g_.F.find(fid);
    if (it == g_.F.end()) return fid;
    if (g_.multi && fid != g_.me && g_.is_human(fid)) return "a rival house";
    const std::string& n = it->second.name;
    if (n.rfind("The ", 0) == 0) return "the " + n.substr(4);
    for (const std::string_view pre :
         {"Kingdom of", "Lordship of", "Mormaerdom of", "Jarldom of", "Ostmen of", "Ui Neill"})
        if (n.rfind(pre, 0) == 0) return "the " + n;
    return n;
}

// The capital counts only while the faction still owns it; after its loss the first settlement
// held is tried, and then "my hall" serves, so the result is never empty.
std::string Letters::_seat(const std::string& fid) const {
    auto f = g_.F.find(fid);
    if (f != g_.F.end() && !f->second.capital.empty())
        if (auto s = g_.S.find(f->second.capital);
            s != g_.S.end() && s->second.owner == fid && !s->second.seat.empty())
            return s->second.seat;
    const auto& held = g_.settlements_of(fid);
    if (!held.empty())
        if (auto s = g_.S.find(held.front()); s != g_.S.end() && !s->second.seat.empty())
            return s->second.seat;
    return "my hall";
}

std::string Letters::_cap(std::string_view text) {
    std::string s(text);
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
}

// Goes by the title at the very start of the ruler's name. The blank in each entry makes it a
// whole word, so a name that merely begins with the same letters does not match.
bool Letters::she(const std::string& fid) const {
    auto it = g_.F.find(fid);
    if (it == g_.F.end()) return false;
    for (const std::string_view t :
         {"Lady ", "Queen ", "Dame ", "Countess ", "Princess ", "Duchess ", "Abbess "})
        if (it->second.ruler.rfind(t, 0) == 0) return true;
    return false;
}

// Rounds down to tens and never below 10: base 25 with 10 a rank gives 45 at rank 2, written as
// 40. The product is taken in the wider type so that it cannot overflow int.
int Letters::_gold(int base, int per_rank) const {
    const long long raw = static_cast<long long>(base) + static_cast<long long>(per_rank) * g_.P().rank;
    return static_cast<int>(std::max(10LL, raw / 10 * 10));
}

std::vector<std::string> Letters::_lords_but(const std::string& fid) const {
    std::vector<std::string> out;
    for (const auto id : Defs::LORD_IDS) {
        if (id == fid) continue;
        auto it = g_.F.find(std::string(id));
        if (it != g_.F.end() && it->second.alive) out.emplace_back(id);
    }
    return out;
}

// With no other lord alive the writer's own id comes back, so callers that need two houses must
// ask _lords_but first, as _chat_ok does for gossip and opinion.
std::string Letters::_other_lord(const std::string& fid) {
    const auto others = _lords_but(fid);
    return others.empty() ? fid : g_.rng.pick(others);
}

// Three times in four a neighbour of the region where the player sits, otherwise that region
// itself. When the seat or its region is not found, any region of the map will do, and with none
// at all a general phrase does.
std::string Letters::_shire_near_player() {
    auto set = g_.SET.find(g_.P().seat);
    if (set != g_.SET.end()) {
        std::string rid = set->second.region;
        if (auto r = g_.MAP.find(rid); r != g_.MAP.end()) {
            if (!r->second.neighbors.empty() && g_.rng.chance(0.75)) rid = g_.rng.pick(r->second.neighbors);
            if (auto n = g_.MAP.find(rid); n != g_.MAP.end()) return n->second.name;
        }
    }
    if (g_.region_ids.empty()) return "the next shire";
    const std::string& rid = g_.rng.pick(g_.region_ids);
    auto r = g_.MAP.find(rid);
    return r != g_.MAP.end() ? r->second.name : "the next shire";
}

// True when the faction owns a region in which the player holds a settlement, or one bordering on
// it. Only direct neighbours are looked at.
bool Letters::_near_player(const std::string& fid) const {
    for (const auto& sid : g_.settlements_of(g_.me)) {
        auto set = g_.SET.find(sid);
        if (set == g_.SET.end()) continue;
        const std::string& rid = set->second.region;
        if (g_.region_owner(rid) == fid) return true;
        if (auto r = g_.MAP.find(rid); r != g_.MAP.end())
            for (const auto& n : r->second.neighbors)
                if (g_.region_owner(n) == fid) return true;
    }
    return false;
}

// --- preparing the data ---------------------------------------------------------------------------

Var Letters::_prep(const std::string& fid, const std::string& kind, const Var& data_in) {
    // Works on a copy. A field the caller gave in the right type is kept; one that is missing or
    // of the wrong type is filled in, so that _fill finds what the body asks for. Many branches
    // draw from the generator, and only for what is lacking, so passing more data changes the
    // later draws.
    Var d = data_in.is_object() ? data_in : Var::object();
    auto pick = [&](lt::Texts list) {
        return list.empty() ? std::string() : std::string(list[g_.rng.index(list.size())]);
    };
    auto is_lord = [&](const char* key) {
        const std::string id = text_of(d, key);
        return !id.empty() && g_.F.contains(id);
    };

    if (auto sum = SUMS(kind); sum && !is_num(d, "amount")) d["amount"] = _gold(sum->base, sum->per_rank);
    // The other lord is settled before the branches below, because _gossip is told whom the tale
    // is about.
    if ((kind == "gossip" || kind == "opinion" || kind == "secret" || kind == "gloat") && !is_lord("other"))
        d["other"] = _other_lord(fid);
    if ((kind == "help" || kind == "warning") && !is_lord("enemy")) d["enemy"] = _other_lord(fid);

    if (kind == "trade") {
        if (!is_dict(d, "give")) d["give"] = Var{{"wood", 80}};
        if (!is_dict(d, "get")) d["get"] = Var{{"food", 60}};
    } else if (kind == "gift") {
        if (!is_dict(d, "give")) d["give"] = Var{{"gold", 60}};
    } else if (kind == "request") {
        if (!is_dict(d, "goods") || d["goods"].empty()) d["goods"] = Var{{"food", 60}};
    } else if (kind == "praise" || kind == "taunt" || kind == "sorry" || kind == "condolence") {
        if (!is_text(d, "place")) d["place"] = "the field";
        if (!is_text(d, "foe")) d["foe"] = "your enemy";
    } else if (kind == "news") {
        if (!is_text(d, "fact")) d["fact"] = fact(fid);
    } else if (kind == "vein") {
        if (!is_text(d, "vein")) d["vein"] = "the new vein";
    } else if (kind == "advice") {
        if (!is_text(d, "advice")) d["advice"] = pick(lt::lore("ADVICE"));
    } else if (kind == "gossip") {
        if (!is_text(d, "gossip")) {
            const Var told = _gossip(fid, text_of(d, "other"));
            for (auto it = told.begin(); it != told.end(); ++it)
                if (!d.contains(it.key())) d[it.key()] = it.value();
            // Set outright, since the loop above skips keys already present and would keep a
            // "gossip" that is not text. The caller's other fields stand.
            d["gossip"] = told["gossip"];
        }
    } else if (kind == "harvest") {
        // Six letters in ten tell the truth of the writer's stores, the rest toss a coin. With 400
        // food or more the harvest is good with a chance of 0.6 + 0.4 * 0.5 = 0.8, with less only
        // 0.2.
        if (!d.contains("good") || !d["good"].is_boolean())
            d["good"] = g_.rng.chance(0.6) ? g_.total_res(fid, "food") >= 400.0 : g_.rng.chance(0.5);
        if (!is_text(d, "harvest")) d["harvest"] = pick(lt::harvest(d["good"].get<bool>() ? 0 : 1));
    } else if (kind == "riddle") {
        const auto rs = lt::riddles();
        if (!is_text(d, "riddle") && !rs.empty()) {
            const std::size_t rid = g_.rng.index(rs.size());
            // The choices are column numbers in the riddle's row, and 1 is the column the right
            // answer is read from, so whoever shows them must go through this order. The shuffle
            // swaps each place with one at or before it, which makes all six orders equally
            // likely.
            std::array<int, 3> opts{1, 2, 3};
            for (std::size_t i = opts.size() - 1; i > 0; --i)
                std::swap(opts[i], opts[g_.rng.index(i + 1)]);
            std::string answer(rs[rid][1]);
            // The answer is quoted inside a sentence, so its capital is taken off.
            if (!answer.empty() && answer[0] >= 'A' && answer[0] <= 'Z')
                answer[0] = static_cast<char>(answer[0] - 'A' + 'a');
            d["rid"] = static_cast<int>(rid);
            d["opts"] = Var::array({opts[0], opts[1], opts[2]});
            d["riddle"] = std::string(rs[rid][0]);
            d["answer"] = answer;
        }
    } else if (kind == "treasure") {
        if (!is_text(d, "shire")) d["shire"] = _shire_near_player();
        if (!d.contains("real") || !d["real"].is_boolean()) {
            const bool lie =
                (d.contains("lie") && d["lie"].is_boolean() && d["lie"].get<bool>()) || _lies_now(fid, 1.2);
            // A lie is never real, while an honest letter still errs 45 times in 100. When the
            // caller already gave "real" this whole step is skipped and no lie is decided here.
            d["real"] = !lie && g_.rng.chance(0.55);
            if (lie) {
                d["lie"] = true;
                // What was claimed is kept in words. It quotes the shire, which is why the shire
                // is filled in first.
                if (!is_text(d, "that"))
                    d["that"] = "that treasure lay buried in " + d["shire"].get<std::string>();
            }
        }
    } else if (kind == "grateful") {
        if (!is_text(d, "deed")) d["deed"] = "your kindness to my house";
    } else if (kind == "assurance") {
        if (d.contains("lie") && d["lie"].is_boolean() && d["lie"].get<bool>())
            d["that"] = std::string(ASSURED);
    } else if (kind == "caught") {
        if (!is_text(d, "that")) d["that"] = "something that was not so";
    } else if (kind == "dug") {
        if (!is_text(d, "shire")) d["shire"] = _shire_near_player();
        // The outcome is held within 0 to 2 because it chooses one of three lists; without a
        // number the middle one is used.
        const int out = is_num(d, "out") ? std::clamp(static_cast<int>(d["out"].get<double>()), 0, 2) : 1;
        if (!is_text(d, "dug")) d["dug"] = pick(lt::dug(out));
    } else if (kind == "back") {
        // A missing "p" counts as a warm answer. A key for which no phrase exists falls back to
        // "greeting:warm", as it does in _recall.
        const bool warm = !d.contains("p") || !d["p"].is_boolean() || d["p"].get<bool>();
        std::string key = text_of(d, "key");
        if (lr::did(key).empty()) key = "greeting:warm";
        if (!is_text(d, "recall")) d["recall"] = _recall(key, warm);
        if (!is_text(d, "after")) d["after"] = pick(lr::TURN(_pers(fid), warm ? 0 : 1));
    } else {
        // The remaining kinds with lore each need one line from their list, found through
        // LORE_FIELDS; a kind that is not in the table passes through unchanged.
        for (const auto& l : LORE_FIELDS)
            if (l.kind == kind) {
                const std::string field(l.field);
                if (!is_text(d, field.c_str())) d[field] = pick(lt::lore(l.list));
            }
        // A wedding carries a second sum beside "amount", which is 50 at rank 3: 20 + 3 * 10.
        if (kind == "wedding" && !is_num(d, "amount2")) d["amount2"] = _gold(20, 10);
    }
    return d;
}

// --- the letter -----------------------------------------------------------------------------------

std::string Letters::_matter(std::string_view kind) {
    // Every whole body and every pairing of a first and second half has the same chance. With 2
    // whole bodies and halves of 3 and 4 there are 14; a draw of 9 is pairing 7, which is first
    // half 1 and second half 3. If either list of halves is empty there are no pairings, so the
    // division below is never reached.
    const lt::Texts whole = lt::body(kind);
    const lt::Halves h = lt::body2(kind);
    const std::size_t pairs = h.first.size() * h.second.size();
    const std::size_t n = whole.size() + pairs;
    if (n == 0) return {};
    const std::size_t r = g_.rng.index(n);
    if (r < whole.size()) return std::string(whole[r]);
    const std::size_t k = r - whole.size();
    std::string s(h.first[k / h.second.size()]);
    s += ' ';
    s += h.second[k % h.second.size()];
    return s;
}

// Completes the data, makes all the draws, takes names and words from the body, then chooses the
// frame around it and fills the whole at the end. The order matters: the name and word checks read
// the completed data, and the body must be known before any part of the frame is chosen.
std::string Letters::write(const std::string& fid, const std::string& kind, const Var& data_in) {
    const Var data = _prep(fid, kind, data_in);
    const std::string_view pers = _pers(fid);
    const int band = mood_band(fid);
    const std::string_view tone = lt::tone(kind);

    // A letter names each place, its writer's house and (but for the signature) its writer once,
    // and says each thing once: the frame's parts are drawn among the entries that name nothing the
    // letter has named and repeat no word of weight it already holds (the body's own, lore put into
    // it included); when none is left, among those that name nothing again; from the whole list only
    // when every entry does.
    std::set<std::string_view> named;
    // The names kept are views of the literals in the loop, never of the text scanned, because
    // that text is a passing temporary when a data field is looked into.
    auto names_of = [&](std::string_view text) {
        std::set<std::string_view> found;
        auto scan = [&](std::string_view t, bool deep, auto& self) -> void {
            for (std::size_t open = t.find('{'); open != std::string_view::npos;
                 open = t.find('{', open + 1)) {
                const std::size_t close = t.find('}', open + 1);
                if (close == std::string_view::npos) return;
                const std::string_view name = t.substr(open + 1, close - open - 1);
                for (const std::string_view place : {"seat", "pseat", "house", "me"})
                    if (name == place) found.insert(place);
                // The settlement a body names is one of the player's and may be the seat itself.
                if (name == "region") found.insert("pseat");
                // Looks one level down, into the text a placeholder will bring with it, so a seat
                // named inside a line of lore counts as named by the letter.
                if (deep) self(text_of(data, name), false, self);
            }
        };
        scan(text, true, scan);
        return found;
    };
    std::set<std::string> said;
    auto words_of = [&](std::string_view text) {
        std::set<std::string> w = weighty_words(text);
        for (std::size_t open = text.find('{'); open != std::string_view::npos;
             open = text.find('{', open + 1)) {
            const std::size_t close = text.find('}', open + 1);
            if (close == std::string_view::npos) break;
            const std::string_view name = text.substr(open + 1, close - open - 1);
            // Goods are held as dictionaries; their words are those of the goods as written.
            const bool goods = name == "give" || name == "get" || name == "goods";
            // Only the goods need filling here. That call also sets unfilled_, which the last
            // _fill of the letter then sets anew.
            const auto held =
                weighty_words(goods ? _fill("{" + std::string(name) + "}", fid, data) : text_of(data, name));
            w.insert(held.begin(), held.end());
        }
        return w;
    };
    // The generator is drawn as it always was, one index into each whole list in the order the parts
    // stand; once the body is known, that index picks among the entries that fit.
    struct Slot {
        // The raw index is kept apart from the list because the entries that fit are not known
        // when it is drawn.
        lt::Texts list;
        std::size_t draw = 0;
    };
    auto draw = [&](lt::Texts list) { return Slot{list, g_.rng.index(list.size())}; };
    // Besides choosing, this records the names and words of its choice, so each call narrows the
    // next and the calls must follow the order of importance. The stored draw is folded onto the
    // entries that fit: a draw of 7 with 5 left takes number 2. A part that was not drawn gives an
    // empty view, which add() skips.
    auto fresh = [&](const std::optional<Slot>& slot) -> std::string_view {
        if (!slot || slot->list.empty()) return {};
        std::vector<std::string_view> free, placed;
        for (const auto entry : slot->list) {
            const auto in = names_of(entry);
            if (std::any_of(in.begin(), in.end(), [&](std::string_view n) { return named.contains(n); }))
                continue;
            placed.push_back(entry);
            if (!meet(words_of(entry), said)) free.push_back(entry);
        }
        const auto& from = !free.empty() ? free : placed;
        const std::string_view chosen =
            from.empty() ? slot->list[slot->draw] : from[slot->draw % from.size()];
        for (const auto n : names_of(chosen))
            named.insert(n);
        const auto w = words_of(chosen);
        said.insert(w.begin(), w.end());
        return chosen;
    };

    const std::optional<Slot> salute = draw(lt::salute(pers));
    const std::string recall = text_of(data, "recall");
    // The data of a "back" letter gets its "recall" from _prep, so for that kind it does not take
    // the opening's place. In other kinds it stands where the opening would, and none is drawn.
    const bool recalled = !recall.empty() && kind != "back";
    std::optional<Slot> opening;
    if (!recalled && tone != "sad" && tone != "plain" && g_.rng.chance(0.7)) {
        // The mood picks the list, within what the tone allows: a grave letter uses list 0 or 1,
        // never 2, and a glad one never uses 0. variants() counts by these same limits, so the two
        // must change together.
        int list = band;
        if (tone == "grave")
            list = band == 0 ? 0 : band == 2 ? 1 : (g_.rng.chance(0.5) ? 0 : 1);
        else if (tone == "glad" && band == 0)
            list = 1;
        opening = draw(lt::opening(list));
    }
    const std::string body = _matter(kind);
    std::optional<Slot> aside;
    // Sad letters carry neither aside nor postscript, and a grave one has no postscript and fewer
    // asides.
    if (tone != "sad" && g_.rng.chance(tone == "grave" ? 0.3 : 0.55)) aside = draw(lt::aside(pers));
    const std::optional<Slot> closing = draw(lt::closing(pers));
    std::optional<Slot> postscript;
    if (tone != "sad" && tone != "grave" && g_.rng.chance(0.12)) postscript = draw(lt::postscript(pers));

    // The body is entered before anything is chosen, though the salutation stands ahead of it in
    // the letter: the frame gives way to the body, not the body to the frame.
    for (const auto n : names_of(body))
        named.insert(n);
    said = words_of(body);
    std::string out;
    auto add = [&](std::string_view part) {
        if (part.empty()) return;
        if (!out.empty()) out += ' ';
        out += part;
    };
    const std::string_view salutation = fresh(salute);
    const std::string_view lead = recalled ? std::string_view(recall) : fresh(opening);
    const std::string_view remark = fresh(aside);
    const std::string_view farewell = fresh(closing);
    const std::string_view after = fresh(postscript);
    for (const auto part : {salutation, lead, std::string_view(body), remark, farewell, after})
        add(part);
    // Filled as one text and not part by part, so that _tidy sees every sentence boundary, also
    // those between the parts.
    return _fill(out, fid, data);
}

// --- filling and tidying --------------------------------------------------------------------------

std::string Letters::_fill(const std::string& text, const std::string& fid, const Var& data_in) const {
    // Replaces placeholders in up to three passes, turns the brace marks back and tidies the
    // result. Values read from the data are mostly returned raw so that a later pass can expand
    // what they name. Although const, it sets unfilled_ and may draw from the generator for a
    // region.
    static const Var empty = Var::object();
    const Var& data = data_in.is_object() ? data_in : empty;
    const Profile& p = g_.P();

    // The value of one placeholder, or nothing when neither the table nor the data holds it.
    auto value = [&](std::string_view name) -> std::optional<std::string> {
        if (name == "player") return literal(g_.player_title() + " " + p.name);
        if (name == "pname") return literal(p.name);
        if (name == "ptitle") return literal(g_.player_title());
        if (name == "pself") return std::string(p.female ? "herself" : "himself");
        if (name == "me") {
            auto f = g_.F.find(fid);
            if (f != g_.F.end() && !f->second.ruler.empty()) return literal(f->second.ruler);
            return literal(f != g_.F.end() && !f->second.name.empty() ? f->second.name : "your neighbour");
        }
        if (name == "house") return literal(g_.F.contains(fid) ? _name(fid) : "my house");
        if (name == "seat") return literal(_seat(fid));
        if (name == "pseat") {
            auto s = g_.S.find(p.seat);
            return literal(s != g_.S.end() && !s->second.seat.empty() ? s->second.seat : "your castle");
        }
        // Goods come from a dictionary and not from text. An empty "goods" is written as the bare
        // word, while an empty "give" or "get" is still passed to res_str.
        if (name == "give" || name == "get" || name == "goods") {
            auto it = data.find(std::string(name));
            if (it == data.end() || !it->is_object() || (name == "goods" && it->empty()))
                return std::string("goods");
            // Goods read in lower case inside a sentence: "60 gold, 40 stone".
            std::string goods = Defs::res_str(Goods::from_var(*it));
            for (char& c : goods)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            return literal(goods);
        }
        // Names a single good without its quantity: the first key of the dictionary, provided it
        // is a known good.
        if (name == "goodname") {
            auto it = data.find("goods");
            if (it == data.end() || !it->is_object() || it->empty()) return std::string("goods");
            const std::string good = it->begin().key();
            if (Goods::index_of(good) < 0) return std::string("goods");
            std::string s(Defs::res_name(good));
            for (char& c : s)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            return s;
        }
        if (name == "amount") {
            if (!is_num(data, "amount")) return std::string("some");
            // The fraction is cut off, not rounded: 45.9 is written as 45.
            return std::to_string(static_cast<long long>(data["amount"].get<double>()));
        }
        if (name == "enemy" || name == "other") {
            const std::string id = text_of(data, name);
            return literal(!id.empty() && g_.F.contains(id) ? _name(id) : "another house");
        }
        // The field holds a settlement id. When it names no settlement with a seat, one of the
        // human's own is drawn, afresh each time the placeholder is met.
        if (name == "region") {
            const std::string rid = text_of(data, "region");
            if (auto s = g_.S.find(rid); s != g_.S.end() && !s->second.seat.empty())
                return literal(s->second.seat);
            const auto& held = g_.settlements_of(g_.me);
            if (held.empty()) return std::string("your lands");
            auto s = g_.S.find(held[g_.rng.index(held.size())]);
            return literal(s != g_.S.end() ? s->second.seat : "your lands");
        }
        if (hidden_field(name)) return std::nullopt;
        auto it = data.find(std::string(name));
        // Only text is shown under its own name. Numbers, flags and lists in the data, such as
        // "rid" or "opts", leave the placeholder unfilled.
        if (it == data.end() || !it->is_string()) return std::nullopt;
        // Names of places and foes are shown as they stand; lore may name placeholders in turn.
        if (name == "place" || name == "foe" || name == "vein" || name == "shire")
            return literal(it->get<std::string>());
        return it->get<std::string>();
    };

    std::string s = text;
    // A body may name lore and the lore may name a house, which takes two passes. The limit of
    // three ends the work even if a text names itself.
    for (int pass = 0; pass < 3 && s.find('{') != std::string::npos; ++pass) {
        std::string out;
        out.reserve(s.size() + 64);
        std::size_t i = 0;
        while (i < s.size()) {
            const std::size_t open = s.find('{', i);
            if (open == std::string::npos) {
                out.append(s, i, std::string::npos);
                break;
            }
            out.append(s, i, open - i);
            const std::size_t close = s.find('}', open + 1);
            std::optional<std::string> v;
            // Without a closing brace there is no value, so the opening one is copied as plain
            // text.
            if (close != std::string::npos) v = value(std::string_view(s).substr(open + 1, close - open - 1));
            if (v) {
                out += *v;
                i = close + 1;
            } else {
                out += '{';
                // Goes on just behind the brace and not behind the whole unknown placeholder, so
                // the search misses no placeholder that opens later.
                i = open + 1;
            }
        }
        s = std::move(out);
    }
    // Has to be read before the marks become braces again, or a brace in somebody's name would
    // count as an unfilled placeholder.
    unfilled_ = s.find('{') != std::string::npos;
    for (char& c : s) {
        if (c == OPEN_MARK)
            c = '{';
        else if (c == CLOSE_MARK)
            c = '}';
    }
    return _tidy(s);
}

std::set<std::string> Letters::_weighty(std::string_view text) {
    return weighty_words(text);
}

// Blanks, tabs and line breaks run together into one blank, and none is left at either end. This
// also closes the gap where a placeholder was filled with nothing.
std::string Letters::_tidy(std::string_view text) {
    std::string s;
    s.reserve(text.size());
    for (char c : text) {
        const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        if (space) {
            if (!s.empty() && s.back() != ' ') s += ' ';
        } else {
            s += c;
        }
    }
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    if (s.empty()) return s;
    auto upper = [&](std::size_t i) {
        if (i < s.size() && s[i] >= 'a' && s[i] <= 'z') s[i] = static_cast<char>(s[i] - 'a' + 'A');
    };
    upper(0);
    // A stop, a blank, then the character that takes the capital; not after an ellipsis.
    for (std::size_t i = 0; i + 2 < s.size(); ++i) {
        // Takes "Well... so be it. go now" to "Well... so be it. Go now": the last stop of the
        // ellipsis has another before it. Only plain small letters are raised, so a quotation mark
        // or digit after the stop is left alone.
        if (s[i + 1] != ' ') continue;
        const char c = s[i];
        if (c == '!' || c == '?' || (c == '.' && (i == 0 || s[i - 1] != '.'))) upper(i + 2);
    }
    return s;
}

// --- the reply ------------------------------------------------------------------------------------

int Letters::_tone(const std::string& fid, std::string_view key, bool pleased) {
    // Gives the index of a REACT list: 0 and 1 for a displeased answer, 2 and 3 for a pleased one.
    // The key sets the usual list; a mood that pulls the other way shifts it to the neighbouring
    // one half the time, but never across from pleased to displeased. The coin is tossed only when
    // the mood calls for it.
    const int band = mood_band(fid);
    if (pleased) {
        if (lr::holds(lr::GLAD(), key)) return band == 0 && g_.rng.chance(0.5) ? 2 : 3;
        return band == 2 && g_.rng.chance(0.5) ? 3 : 2;
    }
    if (lr::holds(lr::HOT(), key)) return band == 2 && g_.rng.chance(0.5) ? 1 : 0;
    return band == 0 && g_.rng.chance(0.5) ? 0 : 1;
}

// Puts the phrase for an earlier deed into a remembering sentence. It is done here because the
// phrase belongs to the key and is not a field _fill could look up.
std::string Letters::_recall(std::string_view key, bool pleased) {
    const auto list = lr::RECALL(pleased ? 0 : 1);
    if (list.empty()) return {};
    std::string s(list[g_.rng.index(list.size())]);
    std::string_view did = lr::did(key);
    if (did.empty()) did = lr::did("greeting:warm");
    // The search resumes behind the phrase just put in, so a phrase that itself held the
    // placeholder could not keep the loop running.
    for (std::size_t at = s.find("{did}"); at != std::string::npos; at = s.find("{did}", at + did.size()))
        s.replace(at, 5, did);
    return s;
}

// Builds the reply around one fixed line: an optional exclamation before it, then humour, a remark
// and a farewell after it. The caller decides whether the lord is pleased, and that governs which
// lists the parts come from; the mood only shades them.
std::string Letters::_reply(const std::string& fid, const std::string& key, const Var& data, bool pleased) {
    const std::string_view pers = _pers(fid);
    const int band = mood_band(fid);
    const bool plain = lr::holds(lr::PLAIN(), key);
    bool exclaim = !plain && g_.rng.chance(0.6);
    const bool voice = g_.rng.chance(0.4);
    bool sign = g_.rng.chance(0.45);
    // When all three chances fail, one part is added so that the line does not stand bare. For a
    // key that is not PLAIN this happens with 0.4 * 0.6 * 0.55, about 13 in 100. reply_variants()
    // leaves out the bare replies on this account.
    if (!exclaim && !voice && !sign) {
        if (plain || g_.rng.chance(0.5))
            sign = true;
        else
            exclaim = true;
    }
    auto pick = [&](lr::Lines list) {
        return list.empty() ? std::string_view() : list[g_.rng.index(list.size())];
    };
    // The generator is drawn as it always was, in the order the parts stand; once the reply line is
    // known, each part's index picks among the entries that repeat none of its words of weight, nor
    // one another's, so that no thought is said twice. A cold answer to a threat from a lord already
    // at war speaks of the war, not of one to come.
    struct Slot {
        lr::Lines list;
        std::size_t draw = 0;
    };
    auto draw = [&](lr::Lines list) { return Slot{list, g_.rng.index(list.size())}; };
    std::optional<Slot> exclamation, humour, remark, farewell;
    if (exclaim) exclamation = draw(lr::REACT(pers, _tone(fid, key, pleased)));
    // Dropped only after it has been drawn, so the draws that follow are the same as for any other
    // key.
    if (std::find(GRIEF.begin(), GRIEF.end(), key) != GRIEF.end()) exclamation.reset();
    const bool war = key == "write:threat:c" && g_.get_rel(fid, g_.me) == "war";
    const std::string_view line = pick(war ? lr::THREAT_AT_WAR() : lr::reply(key));
    // A remark on the lord's humour only where the humour agrees with the reply: a sour temper
    // beside a displeased answer, good cheer beside a pleased one.
    if (band != 1 && g_.rng.chance(0.2)) {
        const Slot h = draw(lr::HUMOUR(band == 0 ? 0 : 1));
        // The draw above is made before this test, for the same steadiness: a remark that does not
        // suit the answer is thrown away, but its place in the sequence is used.
        if ((band == 2) == pleased) humour = h;
    }
    if (voice) remark = draw(lr::VOICE(pers, pleased ? 0 : 1));
    if (sign) farewell = draw(lr::SIGN(pers, pleased ? 0 : 1));

    std::set<std::string> said = weighty_words(line);
    for (const char* field : {"fact", "advice", "about", "answer"}) {
        const auto w = weighty_words(text_of(data, field));
        // A field's words count only if the chosen line really writes that field out; otherwise
        // the reader never sees them and nothing would be repeated.
        if (line.find(std::string("{") + field + "}") != std::string_view::npos)
            said.insert(w.begin(), w.end());
    }
    auto fresh = [&](const std::optional<Slot>& slot) -> std::string_view {
        if (!slot || slot->list.empty()) return {};
        std::vector<std::string_view> free;
        for (const auto entry : slot->list)
            if (!meet(weighty_words(entry), said)) free.push_back(entry);
        // Unlike the letter, a reply checks words alone and not names, so there are just two
        // steps: the entries that share no word, or else the one first drawn.
        const std::string_view chosen =
            free.empty() ? slot->list[slot->draw] : free[slot->draw % free.size()];
        const auto w = weighty_words(chosen);
        said.insert(w.begin(), w.end());
        return chosen;
    };
    // Chosen in the order they are read, after the line. An earlier part may therefore take a word
    // that bars entries from a later one.
    const std::string_view opener = fresh(exclamation);
    const std::string_view mood = fresh(humour);
    const std::string_view regard = fresh(remark);
    const std::string_view end = fresh(farewell);
    std::string out;
    for (const auto part : {opener, line, mood, regard, end}) {
        if (part.empty()) continue;
        if (!out.empty()) out += ' ';
        out += part;
    }
    return _fill(out, fid, data);
}

// --- counting -------------------------------------------------------------------------------------

std::int64_t Letters::_wordings(std::string_view kind, std::string_view pers) {
    // Counts the bodies of a kind as _matter draws them, multiplied by the lore that can fill
    // them; it does not count names, sums or goods.
    const lt::Halves h = lt::body2(kind);
    if (kind == "back") {
        std::set<std::string_view> phrases;
        // Several keys may share a phrase, so the phrases go through a set and each counts once.
        // Only the warm lists, 0, of RECALL and TURN enter the product.
        for (const auto& d : lr::DID())
            phrases.insert(d.phrase);
        return static_cast<std::int64_t>(phrases.size() * lr::RECALL(0).size() * lr::TURN(pers, 0).size());
    }
    auto n = static_cast<std::int64_t>(lt::body(kind).size() + h.first.size() * h.second.size());
    // Here the lore is not multiplied into every body. The sum counts one second half as opening
    // into the whole ADVICE list: 4 first halves, 1 second half and 20 pieces of advice give 4 + 4
    // * 19 = 80, with any whole bodies added once.
    if (kind == "advice")
        return n + static_cast<std::int64_t>(h.first.size() * (lt::lore("ADVICE").size() - 1));
    return n * static_cast<std::int64_t>(lore_factor(kind));
}

// Adds up, for each personality and kind, the product of the choices for every part of a letter. A
// part that may be left out counts one more than its list, for its absence. The sum is kept in
// variants_, where a negative value means not yet counted.
std::int64_t Letters::variants() {
    if (variants_ >= 0) return variants_;
    std::int64_t total = 0;
    for (const auto pers : lt::PERSONALITIES) {
        const auto sal = static_cast<std::int64_t>(lt::salute(pers).size());
        const auto clo = static_cast<std::int64_t>(lt::closing(pers).size());
        const auto asides = static_cast<std::int64_t>(lt::aside(pers).size());
        const auto ps = static_cast<std::int64_t>(lt::postscript(pers).size());
        for (const auto kind : lt::body_kinds()) {
            const std::string_view tone = lt::tone(kind);
            std::int64_t o = 1;
            // Follows the choice of opening in write(): list 2 is shut to grave letters and list 0
            // to glad ones. Sad and plain letters have no opening and keep the 1.
            if (tone.empty())
                o += static_cast<std::int64_t>(lt::opening(0).size() + lt::opening(1).size() +
                                               lt::opening(2).size());
            else if (tone == "grave")
                o += static_cast<std::int64_t>(lt::opening(0).size() + lt::opening(1).size());
            else if (tone == "glad")
                o += static_cast<std::int64_t>(lt::opening(1).size() + lt::opening(2).size());
            // These two must agree with the conditions under which write() draws an aside and a
            // postscript.
            const std::int64_t a = tone == "sad" ? 1 : asides + 1;
            const std::int64_t p = (tone == "sad" || tone == "grave") ? 1 : ps + 1;
            total += sal * o * _wordings(kind, pers) * a * clo * p;
        }
    }
    return variants_ = total;
}

// Hands the pools out as lists of text under fixed names. The strings are copied, so the result
// does not depend on the tables.
Var Letters::reply_pools(std::string_view pers, std::string_view key) {
    const Pools p = pools_of(pers, key);
    auto arr = [](const std::vector<std::string_view>& v) {
        Var a = Var::array();
        for (auto s : v)
            a.push_back(std::string(s));
        return a;
    };
    return Var{{"exclaim", arr(p.exclaim)},
               {"lines", arr(p.lines)},
               {"humour", arr(p.humour)},
               {"voice", arr(p.voice)},
               {"sign", arr(p.sign)}};
}

// Like variants(), counted once and kept, with a negative value for not yet.
std::int64_t Letters::reply_variants() {
    if (reply_variants_ >= 0) return reply_variants_;
    std::int64_t total = 0;
    for (const auto& row : lr::REPLY())
        for (const auto pers : lr::PERSONALITY_KEYS) {
            const Pools p = pools_of(pers, row.key);
            const auto h = static_cast<std::int64_t>(p.humour.size()) + 1;
            const auto e = static_cast<std::int64_t>(p.exclaim.size()) + 1;
            const auto v = static_cast<std::int64_t>(p.voice.size()) + 1;
            const auto s = static_cast<std::int64_t>(p.sign.size()) + 1;
            // Each factor includes the part's absence, and the h combinations without exclamation,
            // remark or farewell are taken off, since _reply adds one of them when none was drawn.
            // With e = 3, h = 5, v = 3 and s = 3 a line has 135 - 5 = 130 forms.
            total += static_cast<std::int64_t>(p.lines.size()) * (e * h * v * s - h);
        }
    return reply_variants_ = total;
}

} // namespace zz
