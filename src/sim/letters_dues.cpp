// What follows an answer: the lord's reply note (at once, late or never), its follow-up letters,
// the deeds a lord has promised or set in motion and carries out later, and the lapsing of the
// letters the human left unanswered.
#include <algorithm>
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

// Gives an empty string when the key is missing or holds another type, so callers test for empty
// instead of handling a type error.
std::string text_of(const Var& o, const char* key) {
    auto it = o.find(key);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A missing, non-numeric, infinite or NaN value gives `absent`, so arithmetic on saved data does
// not have to guard against those.
double num_of(const Var& o, const char* key, double absent = 0.0) {
    auto it = o.find(key);
    if (it == o.end() || !it->is_number()) return absent;
    const double v = it->get<double>();
    return std::isfinite(v) ? v : absent;
}

bool flag_of(const Var& o, const char* key, bool absent) {
    auto it = o.find(key);
    return it != o.end() && it->is_boolean() ? it->get<bool>() : absent;
}

// Returns -1 for "no lie attached", which callers test with `lie >= 0`. The upper bound keeps the
// value below 2^53, where a double still holds whole numbers exactly.
std::int64_t lie_of(const Var& d) {
    const double v = num_of(d, "lie", -1.0);
    return v >= 0.0 && v < 9e15 ? static_cast<std::int64_t>(v) : -1;
}

// The deed kinds a lord carries out; a saved deed of any other kind is dropped unread.
constexpr std::array<std::string_view, 8> DEEDS{"reply",   "follow", "caught", "pay",
                                                "present", "check",  "result", "dig"};

} // namespace

// Cuts an offer down to what a queued deed needs: plain values, plus the nested objects under
// "give", "get" and "goods". Arrays, nulls and other objects are dropped, and input that is no
// object gives an empty one.
Var Letters::_slim(const Var& d) {
    Var out = Var::object();
    if (!d.is_object()) return out;
    for (auto it = d.begin(); it != d.end(); ++it) {
        const Var& v = *it;
        if (v.is_string() || v.is_number() || v.is_boolean())
            out[it.key()] = v;
        else if (v.is_object() && (it.key() == "give" || it.key() == "get" || it.key() == "goods"))
            out[it.key()] = v;
    }
    return out;
}

// Appends the note to the offers and returns a separate copy. A caller that wants to alter the
// stored note must look it up again by id, as `_note` does for "sent".
Var Letters::_put_note(const std::string& fid, const std::string& text, const std::string& label,
                       bool pleased) {
    const double now = g_.clock;
    Var o{{"id", g_._new_id("o")}, {"from", fid},  {"type", "note"}, {"t", now},
          {"needs_answer", false}, {"you", label}, {"text", text},   {"exp", now + NOTE_LIFE},
          {"pleased", pleased}};
    _make_room();
    Var& list = g_.offers();
    if (!list.is_array()) list = Var::array();
    list.push_back(o);
    return o;
}

// Records the outcome first, so the lord remembers it even when no note is written. A key with
// reply text then gets its note and a chance of a follow-up, whether the reply comes now, late or
// never.
void Letters::_note(const std::string& fid, const Var& o, const std::string& key, const std::string& label,
                    bool pleased) {
    // 1.
    _remember(fid, key, pleased);
    // 2.
    if (lr::reply(key).empty()) {
        g_.offers_changed.emit();
        return;
    }
    // 3.
    Var data = o.is_object() ? o : Var::object();
    // Strips the answered offer's own identity and timing, leaving its terms to fill the reply
    // text and to be stored with a late reply.
    for (const char* k : {"id", "type", "text", "exp", "needs_answer", "t"})
        data.erase(k);
    // 4.
    std::string when = "now";
    if (lr::holds(lr::SLOW(), key)) {
        // One roll decides among three outcomes. With a MUTE of 0.2 a pleased lord stays silent
        // below 0.2, is late from 0.2 to 0.5 and answers at once above that; displeased, the
        // limits become 0.32 and 0.62.
        const double r = g_.rng.randf();
        double m = MUTE(_pers(fid));
        if (!pleased) m *= 1.6;
        when = r < m ? "never" : r < m + 0.3 ? "late" : "now";
    }
    // A forced value overrides the roll, also for keys outside SLOW; any other value leaves the
    // outcome as it is.
    if (force_reply == "now" || force_reply == "late" || force_reply == "never") when = force_reply;
    // 5-6.
    if (when == "now") {
        _put_note(fid, _reply(fid, key, data, pleased), label, pleased);
    } else {
        const auto sent = lr::SENT();
        const std::string line = sent.empty() ? std::string() : std::string(sent[g_.rng.index(sent.size())]);
        Var note = _put_note(fid, _fill(line, fid, data), label, pleased);
        const std::string note_id = text_of(note, "id");
        Var& list = g_.offers();
        if (const int i = _find(note_id); i >= 0) list[static_cast<std::size_t>(i)]["sent"] = true;
        if (when == "late")
            _due(fid, Var{{"do", "reply"},
                          {"at", g_.clock + g_.rng.randf_range(60.0, 220.0)},
                          {"key", key},
                          {"pleased", pleased},
                          {"label", label},
                          {"data", _slim(data)},
                          {"sent", note_id}});
    }
    // 7.
    _maybe_follow(fid, key, pleased, static_cast<int>(num_of(data, "turn", 0.0)));
    // 8.
    g_.offers_changed.emit();
}

// Turns limit how long an exchange can run: each follow-up is queued with turn + 1, and at turn 3
// no more are queued. A key with neither "did" text nor a thread has nothing to follow up with.
void Letters::_maybe_follow(const std::string& fid, const std::string& key, bool pleased, int turn) {
    // 1.
    if (turn >= 3 || (lr::did(key).empty() && lr::thread(key).empty())) return;
    // 2.
    double chance = CHATTY(_pers(fid)) * (1.0 + 0.4 * mood(fid)) * (1.0 - 0.25 * turn);
    // For example, CHATTY 0.5, mood 0.5 and turn 1 give 0.5 * 1.2 * 0.75 = 0.45, or 0.36 when
    // displeased.
    if (!pleased) chance *= 0.8;
    // A negative `force_follow` leaves it to the roll, zero forbids the follow-up and a positive
    // value forces it.
    const bool go = force_follow >= 0 ? force_follow > 0 : g_.rng.randf() < chance;
    if (!go) return;
    // 3.
    if (!g_.F.contains(fid)) return;
    // One follow-up at a time may wait per lord; while one is queued, a new one is dropped rather
    // than added behind it.
    for (const Var& d : g_.lv(fid).due)
        if (text_of(d, "do") == "follow") return;
    _due(fid, Var{{"do", "follow"},
                  {"at", g_.clock + g_.rng.randf_range(120.0, 420.0)},
                  {"key", key},
                  {"p", pleased},
                  {"turn", turn + 1}});
}

// Sends either a chat letter on a related subject or a "back" letter about the earlier answer. A
// pleased follow-up is dropped if the lord is at war with the human by now, while a displeased one
// still goes out.
void Letters::_follow(const std::string& fid, const Var& d) {
    const std::string key = text_of(d, "key");
    const bool pleased = flag_of(d, "p", true);
    // The saved turn is clamped before use and passed on in the letter's data, under the same name
    // `_note` reads to decide on a further follow-up.
    const int turn = static_cast<int>(std::clamp(num_of(d, "turn", 1.0), 1.0, 3.0));
    // 4.
    if (pleased && _at_war_with_me(fid)) return;
    // Without "did" text the chat letter is the sole choice, so the 0.55 roll is skipped; with it,
    // the roll splits pleased follow-ups between chat and "back".
    const bool did = !lr::did(key).empty();
    // 5.
    if (const auto kinds = lr::thread(key); pleased && !kinds.empty() && (!did || g_.rng.chance(0.55))) {
        const std::string kind(kinds[g_.rng.index(kinds.size())]);
        // These four kinds skip the `_chat_ok` test. Another kind that fails it falls through to
        // the "back" letter, or to nothing if there is no "did" text.
        const bool always = kind == "feast" || kind == "hunt" || kind == "wager" || kind == "present";
        if (always || _chat_ok(fid, kind)) {
            Var extra{{"turn", turn}};
            if (did) extra["recall"] = _recall(key, pleased);
            _send_chat(fid, kind, extra);
            return;
        }
    }
    // 6.
    if (!did) return;
    Var data{{"key", key}, {"p", pleased}, {"turn", turn}};
    std::string more;
    // 7.
    if (pleased && g_.rng.chance(0.35)) {
        // Of the 35% of pleased letters that bring something extra, half carry a gift if the lord
        // holds at least 60 gold. The rest, and all of them for a poorer lord, carry a promise of
        // a present later.
        if (g_.rng.chance(0.5) && _gold_of(fid) >= 60.0) {
            const int gift = _gold(30, 10);
            _take_from(fid, gift);
            const auto lines = lr::WITH_GIFT();
            if (!lines.empty()) more = std::string(lines[g_.rng.index(lines.size())]);
            data["amount"] = gift;
        } else {
            const auto lines = lr::WITH_PROMISE();
            if (!lines.empty()) more = std::string(lines[g_.rng.index(lines.size())]);
            // Stays -1 for an honest promise. If the lord is lying, the id of the recorded lie
            // goes with the deed, and `_do` later exposes it instead of sending a present.
            std::int64_t lie = -1;
            if (_lies_now(fid)) lie = _lie(fid, "promise", "that a present would come from " + _seat(fid)).id;
            _due(fid,
                 Var{{"do", "present"}, {"at", g_.clock + g_.rng.randf_range(400.0, 800.0)}, {"lie", lie}});
        }
    }
    const Var sent = send(fid, "back", data, !pleased);
    // The extra lines go on after sending because the text is made by `send`; they must be written
    // to the stored letter, found by id, since `sent` is a copy.
    if (!more.empty()) {
        const std::string id = text_of(sent, "id");
        if (const int i = _find(id); i >= 0) {
            Var& o = g_.offers()[static_cast<std::size_t>(i)];
            o["text"] = text_of(o, "text") + "\n\n" + _fill(more, fid, data);
        }
    }
}

void Letters::_dues(double step, bool away) {
    for (const auto id : Defs::LORD_IDS) {
        const std::string fid(id);
        auto f = g_.F.find(fid);
        if (f == g_.F.end()) continue;
        if (_peek(fid).due.empty()) continue;
        std::vector<Var>& due = g_.lv(fid).due;
        // 2. A fallen lord's riders still come home; the rest of its deeds are dropped.
        if (!f->second.alive) {
            // The queue is copied and emptied before any rider is handled, so the loop does not
            // run over a list that the handling might change. These riders return at once,
            // whatever their "at" says and even while away.
            const std::vector<Var> held = due;
            due.clear();
            for (const Var& d : held)
                if (text_of(d, "do") == "check") _rider_back(fid, d);
            continue;
        }
        // 3.
        if (away) {
            // Being away moves each deed back by the step, so its remaining wait does not shrink:
            // a deed due at 500 becomes due at 560 after a step of 60.
            for (Var& d : due)
                if (d.is_object()) d["at"] = num_of(d, "at") + step;
            continue;
        }
        // 4.
        for (std::size_t i = due.size(); i-- > 0;) {
            // Fetched anew on each pass, because `_do` can queue deeds and so invalidate
            // references or change the size. Going backwards, an erase does not shift the entries
            // still to be visited.
            std::vector<Var>& list = g_.lv(fid).due;
            if (i >= list.size()) continue;
            Var& d = list[i];
            const std::string kind = text_of(d, "do");
            if (!d.is_object() || !listed(DEEDS, kind)) {
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            // A deed without a usable "at" counts as due at time 0 and so is not held back here.
            if (num_of(d, "at") > g_.clock) continue;
            // These two kinds wait while too many letters are pending, and are tried again 60
            // later instead of being lost. The other kinds go ahead regardless.
            if ((kind == "follow" || kind == "caught") && (_pending(true) >= 4 || _pending(false) >= 8)) {
                d["at"] = g_.clock + 60.0;
                continue;
            }
            // Copied and erased before it is carried out: `d` points into the list, and a deed
            // such as "pay" may queue itself again.
            const Var deed = d;
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            _do(fid, deed);
        }
    }
}

// Carries out one deed that `_dues` has already taken off the queue, so returning early drops it
// for good unless the branch queues it again.
void Letters::_do(const std::string& fid, const Var& d) {
    const std::string kind = text_of(d, "do");
    if (kind == "reply") {
        if (const int i = _find(text_of(d, "sent")); i >= 0) g_.offers().erase(static_cast<std::size_t>(i));
        const Var data = d.value("data", Var::object());
        const auto late = lr::LATE();
        const std::string open = late.empty() ? std::string() : std::string(late[g_.rng.index(late.size())]);
        const bool pleased = flag_of(d, "pleased", true);
        const std::string body = _reply(fid, text_of(d, "key"), data, pleased);
        _put_note(fid, _fill(open, fid, data) + "\n\n" + body, text_of(d, "label"), pleased);
        _announce(fid);
        g_.offers_changed.emit();
    } else if (kind == "follow") {
        _follow(fid, d);
    } else if (kind == "caught") {
        if (_at_war_with_me(fid)) return;
        std::string that = text_of(d, "that");
        if (that.empty()) that = "something that was not so";
        send(fid, "caught", Var{{"that", that}}, true);
    } else if (kind == "pay") {
        const std::int64_t lie = lie_of(d);
        // A promise of payment that was a recorded lie comes to light when it falls due, and no
        // gold moves.
        if (lie >= 0 && _lie_by_id(fid, lie)) {
            _expose(fid, lie, "time");
            return;
        }
        const double owed = std::floor(std::max(0.0, num_of(d, "amount")));
        const double paid = _take_from(fid, owed);
        const int tries = static_cast<int>(num_of(d, "tries", 0.0));
        // Retried only if nothing at all could be paid: up to three retries, 300 apart, so four
        // attempts in all. A part payment ends the matter at once.
        if (paid <= 0.0 && tries < 3) {
            Var again = d;
            again["tries"] = tries + 1;
            again["at"] = g_.clock + 300.0;
            _due(fid, again);
            return;
        }
        if (paid > 0.0) {
            send(fid, "repay", Var{{"amount", paid}}, false);
            _like(fid, "Keeps faith with us", 2.0, 2.0);
        }
        // With 120 owed and 50 paid, the log reports the other 70 as lost; less than one whole
        // gold goes unmentioned.
        if (owed - paid >= 1.0)
            g_.add_log(_name(fid) + " could not pay all that was owed to you: " +
                           std::to_string(static_cast<long long>(owed - paid)) +
                           " gold of it will never come.",
                       "bad");
    } else if (kind == "present") {
        const std::int64_t lie = lie_of(d);
        if (lie >= 0 && _lie_by_id(fid, lie)) {
            _expose(fid, lie, "time");
            return;
        }
        const int gift = _gold(30, 10);
        // A lord too poor for the present lets the promise lapse quietly, with no retry and no
        // loss of standing.
        if (_gold_of(fid) < gift) return;
        _take_from(fid, gift);
        send(fid, "gift", Var{{"give", Var{{"gold", gift}}}}, false);
    } else if (kind == "check") {
        _rider_back(fid, d);
    } else if (kind == "result") {
        const bool good = flag_of(d, "good", true);
        if (good)
            _like(fid, "Gave us good counsel", 4.0, 3.0);
        else
            _like(fid, "Gave us poor counsel", -2.0, 3.0);
        // Both tables take 0 for counsel that proved good and 1 for poor, the reverse of the
        // bool's own value.
        const auto res = lr::RESULT(good ? 0 : 1);
        const auto sign = lr::SIGN(_pers(fid), good ? 0 : 1);
        std::string text = res.empty() ? std::string() : std::string(res[g_.rng.index(res.size())]);
        if (!sign.empty()) text += "\n\n" + std::string(sign[g_.rng.index(sign.size())]);
        _put_note(fid, _fill(text, fid, d), "", good);
        _announce(fid);
        g_.offers_changed.emit();
    } else if (kind == "dig") {
        const double stake = std::floor(std::max(0.0, num_of(d, "amount")));
        // Outcome 0 is a find, 1 returns the stake and 2 is a loss; a missing value counts as a
        // loss.
        int out = static_cast<int>(std::clamp(num_of(d, "out", 2.0), 0.0, 2.0));
        double amount = stake;
        if (out == 0) {
            // Two to three times the stake, rounded down to tens: a stake of 105 at 2.5 gives
            // 262.5, so 260.
            amount = std::floor(stake * g_.rng.randf_range(2.0, 3.0) / 10.0) * 10.0;
            Goods g;
            g.gold() = amount;
            g_.gain(g_.me, g);
        } else if (out == 1) {
            // The returned stake comes out of the lord's own gold and may be less than was put in.
            // If he has nothing to give, the outcome turns into a loss before the letter is
            // written.
            amount = _take_from(fid, stake);
            if (amount <= 0.0) out = 2;
        }
        send(fid, "dug", Var{{"out", out}, {"shire", text_of(d, "shire")}, {"amount", amount}}, false);
        const std::int64_t lie = lie_of(d);
        // Only a loss can bring the lie to light, and then with a chance of 0.6; otherwise it
        // stays unexposed here.
        if (out == 2 && lie >= 0 && _lie_by_id(fid, lie) && g_.rng.chance(0.6)) _expose(fid, lie, "time");
    }
}

// Tests the claim against the world as it is on the rider's return, not as it was when told, so a
// lie that has since come true earns credit as truth. `_dues` also calls this for fallen lords.
void Letters::_rider_back(const std::string& fid, const Var& d) {
    // 1.
    auto c = d.find("c");
    if (c == d.end() || !c->is_object() || c->empty()) return;
    // 2-4.
    if (_holds(*c)) {
        _put_note(fid, "Your rider is back. It is true, as you were told: " + _say(*c), "", true);
        _like(fid, "Tells us the truth", 2.0, 2.0);
    } else if (const std::int64_t lie = lie_of(d); lie >= 0 && _lie_by_id(fid, lie)) {
        _expose(fid, lie, "rider");
    } else {
        // The claim fails but no known lie is tied to it, so the lord is not blamed: it may simply
        // have gone out of date.
        _put_note(
            fid,
            "Your rider is back and found no sign of it. Perhaps it was so once, but it is not so now: you "
            "were told " +
                _that(*c) + ".",
            "", true);
    }
    // 5.
    _announce(fid);
    g_.offers_changed.emit();
}

// Nothing lapses while the human is away. Otherwise it walks backwards, so that erasing a letter
// leaves the indexes still to come intact.
void Letters::_expire(bool away) {
    // 1.
    if (away) return;
    Var& list = g_.offers();
    if (!list.is_array()) return;
    // 2-3.
    for (std::size_t i = list.size(); i-- > 0;) {
        // The size is checked again because listeners to `offers_changed` run inside the loop and
        // may shorten the list.
        if (i >= g_.offers().size()) continue;
        const Var& o = g_.offers()[i];
        if (!o.is_object()) continue;
        const std::string kind = text_of(o, "type");
        // Notes and the old kinds are left alone here, whatever their "exp" says.
        if (listed(OLD_KINDS(), kind) || kind == "note") continue;
        auto exp = o.find("exp");
        if (exp == o.end() || !exp->is_number() || exp->get<double>() >= g_.clock) continue;
        // Copied first, since the erase invalidates `o` and the sender and kind are still needed.
        const Var gone = o;
        g_.offers().erase(i);
        const std::string fid = text_of(gone, "from");
        // Standing suffers only if the letter needed an answer, its sender is a known lord and its
        // kind has a penalty; other lapsed letters just disappear.
        if (flag_of(gone, "needs_answer", false) && g_.F.contains(fid))
            if (const std::optional<int> points = lt::unanswered(kind)) {
                g_.add_mod(fid, "Left our letter unanswered", static_cast<double>(*points), 3.0);
                _remember(fid, kind + ":unanswered", false);
            }
        g_.offers_changed.emit();
    }
}

} // namespace zz
