// The post: the letter record, the refusal of letters, the kind lists that route letters and the
// gold sums of the kinds.
#include <algorithm>
#include <array>
#include <cmath>

#include "core/game.h"
#include "core/log.h"
#include "sim/letter_tables.h"
#include "sim/letters.h"

namespace zz {

namespace lt = letter_tables;

namespace {

// Kinds that still reach a human who has turned letters off. Each other kind is met by the refusal
// branch in send.
constexpr std::array<std::string_view, 7> THROUGH_KINDS{"peace",   "truce",   "war",   "threat",
                                                        "tribute", "warning", "border"};
constexpr std::array<std::string_view, 25> OLD{
    "trade",      "alliance", "truce",  "tribute", "war",   "gift",    "help",   "greeting", "praise",
    "rank",       "taunt",    "jeer",   "warning", "news",  "request", "border", "vein",     "feast",
    "tournament", "threat",   "advice", "thanks",  "peace", "sorry",   "note"};
constexpr std::array<std::string_view, 23> TWISTY_KINDS{
    "greeting", "praise", "taunt",      "warning", "border", "feast",   "request", "gossip",
    "joke",     "boast",  "opinion",    "omen",    "rumour", "harvest", "wedding", "birth",
    "present",  "hunt",   "condolence", "silence", "lost",   "gloat",   "poach"};

struct SumRow {
    std::string_view kind;
    Letters::Sum sum;
};
// Some of these numbers are written out elsewhere too: Picking::words uses 40 + 20 * rank for
// border and 120 + 40 * rank for tournament, and wager_stake passes 30 and 20. A change to those
// rows has to be made in both places. The array size must match the rows, since a spare row would
// have an empty kind.
constexpr std::array<SumRow, 25> SUM_ROWS{{
    {"tribute", {60, 40}},  {"vein", {60, 30}},    {"tournament", {120, 40}}, {"peace", {100, 50}},
    {"border", {40, 20}},   {"wager", {30, 20}},   {"outlaws", {30, 15}},     {"treasure", {40, 20}},
    {"secret", {30, 15}},   {"beg", {60, 30}},     {"alms", {30, 15}},        {"poach", {20, 10}},
    {"back", {20, 10}},     {"caught", {50, 25}},  {"wedding", {40, 10}},     {"birth", {20, 10}},
    {"present", {30, 15}},  {"hunt", {30, 10}},    {"apology", {40, 20}},     {"passage", {20, 10}},
    {"grateful", {40, 20}}, {"silence", {20, 10}}, {"fair", {20, 10}},        {"dug", {80, 40}},
    {"repay", {60, 30}},
}};

// A kind is real when the letter tables hold a body for it; send turns other kinds into plain
// news.
bool is_body_kind(std::string_view kind) {
    return !lt::body(kind).empty();
}

// A missing key and a value that is not a boolean both give `absent`, so each caller decides what
// silence means.
bool flag(const Var& o, const char* key, bool absent) {
    auto it = o.find(key);
    if (it == o.end()) return absent;
    return it->is_boolean() ? it->get<bool>() : absent;
}

} // namespace

std::span<const std::string_view> Letters::THROUGH() {
    return THROUGH_KINDS;
}
std::span<const std::string_view> Letters::OLD_KINDS() {
    return OLD;
}
std::span<const std::string_view> Letters::TWISTY() {
    return TWISTY_KINDS;
}

std::optional<Letters::Sum> Letters::SUMS(std::string_view kind) {
    for (const auto& r : SUM_ROWS)
        if (r.kind == kind) return r.sum;
    return std::nullopt;
}

bool Letters::listed(std::span<const std::string_view> list, std::string_view kind) {
    return std::find(list.begin(), list.end(), kind) != list.end();
}

bool Letters::_has_menu(std::string_view kind, const Var& data) {
    if (!is_body_kind(kind) || listed(lt::no_answer(), kind)) return false;
    // A follow-up asks for an answer only when the lord was displeased.
    if (kind == "back") return data.is_object() && !flag(data, "p", true);
    return true;
}

// Three results are possible: an empty object when no letter can be made, a stub with an empty id
// and "ignored" set when the human refuses letters, or the record as posted.
Var Letters::send(const std::string& fid, const std::string& kind_in, const Var& data_in, bool needs_answer) {
    if (g_.multi && g_.me.empty()) return Var::object();
    auto writer = g_.F.find(fid);
    if (writer == g_.F.end() || writer->second.kind != "lord") {
        log_line("letters", "no letter from " + fid + ": not a computer lord");
        return Var::object();
    }
    Profile& p = g_.P();
    const double now = g_.clock;
    if (p.no_letters && !listed(THROUGH(), kind_in)) {
        // A refused letter costs opinion only if it would have asked for an answer. The points
        // come from the tables, or are -1.5 where the tables have none. _has_grievance compares
        // this reason text word for word, so the two must stay alike.
        if (is_body_kind(kind_in) && needs_answer && !listed(lt::no_answer(), kind_in)) {
            const std::optional<int> points = lt::unanswered(kind_in);
            g_.add_mod(fid, "Left our letter unanswered", points ? static_cast<double>(*points) : -1.5, 3.0);
        }
        p.letter_t = now;
        // The stub is returned but not added to the offers, and the lord's view keeps its met and
        // last_kind.
        return Var{{"id", ""},   {"from", fid}, {"type", kind_in}, {"t", now}, {"needs_answer", false},
                   {"text", ""}, {"exp", now},  {"ignored", true}};
    }

    std::string kind = kind_in;
    Var data = data_in.is_object() ? data_in : Var::object();
    // An unknown kind becomes news without data or answer. The refusal test above has already used
    // the kind as it was given.
    if (!is_body_kind(kind)) {
        kind = "news";
        data = Var::object();
        needs_answer = false;
    }
    if (!_make_room()) {
        log_line("letters", "no letter from " + fid + ": the letter list is full");
        return Var::object();
    }
    LordView& view = g_.lv(fid);
    data = _prep(fid, kind, data);

    Var o = Var::object();
    o["id"] = g_._new_id("o");
    o["from"] = fid;
    o["type"] = kind;
    o["t"] = now;
    o["needs_answer"] = needs_answer;
    o["mood"] = mood_band(fid);
    // The letter's own fields are set first and win: a data key such as "id", "type" or
    // "needs_answer" is dropped instead of overwriting them. That is why needs_answer is stored
    // early, though its final value comes later.
    for (auto it = data.begin(); it != data.end(); ++it)
        if (!o.contains(it.key())) o[it.key()] = it.value();

    std::string text = write(fid, kind, data);
    if (unfilled_) {
        // Only a caller's faulty data can leave a brace; such a letter is not posted.
        log_line("letters", "no " + kind + " letter from " + fid + ": a placeholder was left unfilled");
        return Var::object();
    }
    o["text"] = std::move(text);
    // Settled before the expiry time is worked out, because letters that await an answer and plain
    // notes have different lifetimes.
    if (needs_answer && !_has_menu(kind, data)) needs_answer = false;
    o["needs_answer"] = needs_answer;
    o["exp"] = now + (needs_answer ? ANSWER_LIFE : NOTE_LIFE);

    // These marks come after the last way out without posting, so an abandoned letter changes
    // neither met nor last_kind. The draw in letters_pick.cpp reads last_kind, and its apology row
    // reads wronged_t.
    view.met = true;
    view.last_kind = kind;
    if (listed(lt::wrongs(), kind)) view.wronged_t = now;
    p.letter_t = now;
    // The lie's id has to be in the record before push_back, since the list receives a copy.
    if (auto lie = _tell(fid, kind, data)) o["lie_id"] = *lie;

    Var& list = g_.offers();
    if (!list.is_array()) list = Var::array();
    list.push_back(o);
    g_.offers_changed.emit();
    _announce(fid);
    return o;
}

// Removes at most one letter: the first in the list that does not await an answer. Returns false
// when each one does, and send then gives up.
bool Letters::_make_room() {
    Var& list = g_.offers();
    if (!list.is_array() || list.size() < LETTERS_MAX) return true;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Var& o = list[i];
        // A letter without the flag counts as awaiting an answer and is kept; an entry that is not
        // an object can be dropped.
        if (o.is_object() && flag(o, "needs_answer", true)) continue;
        list.erase(i);
        g_.offers_changed.emit();
        return true;
    }
    return false;
}

void Letters::_announce(const std::string& fid) {
    if (g_.away()) return;
    if (!g_.multi) g_.play("letter");
    auto it = g_.F.find(fid);
    g_.toast.emit("A letter from " + (it != g_.F.end() ? it->second.name : fid), "diplo");
}

int Letters::_pending(bool answer_only) const {
    const Var& list = g_.offers();
    if (!list.is_array()) return 0;
    int n = 0;
    for (const auto& o : list)
        if (o.is_object() && (!answer_only || flag(o, "needs_answer", true))) ++n;
    return n;
}

// Despite its name this returns the settlement with the most men among the human's settlements
// near this lord. Near means that the lord owns its region or one next to it.
std::string Letters::_weakest_spot_near(const std::string& fid) const {
    std::string best;
    // Starting at 14 means a place needs at least 15 men to count. Garrisons of 10, 30 and 22 give
    // the one with 30; on a tie the first found stays, because the test is strict.
    int most = 14;
    for (const auto& sid : g_.settlements_of(g_.me)) {
        auto set = g_.SET.find(sid);
        if (set == g_.SET.end()) continue;
        const std::string& rid = set->second.region;
        bool near = g_.region_owner(rid) == fid;
        if (!near)
            if (auto r = g_.MAP.find(rid); r != g_.MAP.end())
                near = std::any_of(r->second.neighbors.begin(), r->second.neighbors.end(),
                                   [&](const std::string& n) { return g_.region_owner(n) == fid; });
        if (!near) continue;
        const int men = Game::men(g_.place_gar(sid));
        if (men > most) {
            most = men;
            best = sid;
        }
    }
    return best;
}

} // namespace zz
