/*
 * Plays one scripted player against a world server through a Client and measures how it is served.
 * start hooks the client's signals and connects; from then on poll drives everything: it polls the
 * client, whose messages run on_message inside that call, and then sends the deed or ping that is
 * due. The state string leads from "hello" through "auth" and, for an account without a lord,
 * "lord" to "play"; "gone" rests the bot until restart. Each sent deed is timed under its request
 * number in two maps, one emptied by "res", the other by "sync".
 */
#include "net/bot.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/defs.h"
#include "core/defs_houses.h"
#include "core/world_map.h"

namespace zz {

namespace {

// A missing key or a value of another type reads as empty, so an odd message falls through the
// branches of on_message instead of throwing.
std::string text_of(const Var& m, const char* k) {
    const auto it = m.find(k);
    return it != m.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool ok_of(const Var& m) {
    const auto it = m.find("ok");
    return it != m.end() && *it == true;
}

} // namespace

Bot::Bot(const WorldMap& map, std::uint64_t seed) : map_(map), rng_(seed) {}

Bot::~Bot() = default;

// Delays are measured on this steady clock, which a change of the system time does not move. The
// timers of poll run on the driver's clock in seconds instead, so the two must not be mixed.
std::int64_t Bot::mono_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Bot::start(const std::string& address, int index, const std::string& tag, std::int64_t in_buf) {
    idx = index;
    tag_ = tag;
    // At most 20 characters are kept, cut from the end: tag "t1" and index 7 give "bt17". The same
    // tag and index give the same name again, which is how a later run finds its old account.
    account_name = ("b" + tag + std::to_string(index)).substr(0, 20);
    password = "Rkw.quil." + std::to_string(index) + ".z";
    if (!cl) cl = std::make_unique<Client>();
    cl->game_version = "bot";
    cl->os_name = "Bot";
    // Both handlers are in place before connect_to, so nothing the client reports is missed.
    cl->message.connect([this](const Var& m) { on_message(m); });
    cl->closed.connect([this](const std::string& why) { on_closed(why); });
    t_start = mono_ms();
    state = "hello";
    ++sessions;
    cl->connect_to(address, in_buf);
}

// The old client's bytes are added to bytes_before before it is dropped, since bytes_in() sums the
// two. Its unanswered deeds are forgotten, as their answers can no longer come. What the bot
// learned of the world (seat, near, own, owner) and its figures stay.
void Bot::restart(const std::string& address, std::int64_t in_buf) {
    if (cl) bytes_before += cl->bytes_in;
    cl.reset();
    played_ = false;
    waiting_.clear();
    unsynced_.clear();
    auth_again_at_ = -1.0;
    pictured_ = false;
    last_view_ms_ = -1;
    start(address, idx, tag_, in_buf);
}

void Bot::stop() {
    // Set before the close, so that on_closed counts the bot's own leaving neither as a drop nor
    // as being turned away.
    state = "gone";
    last_view_ms_ = -1;
    if (cl) cl->close();
}

void Bot::poll(double now) {
    // Kept before the client is polled, because on_message runs inside that call and sets
    // auth_again_at_ from it.
    now_ = now;
    if (!cl || state == "gone") return;
    cl->poll();
    if (state == "auth" && auth_again_at_ >= 0 && now >= auth_again_at_) {
        auth_again_at_ = -1.0;
        if (signing_up_)
            cl->signup(account_name, password);
        else
            cl->login(account_name, password);
    }
    // Read after cl->poll(), whose messages may just have brought the bot into play or ended its
    // connection.
    if (state != "play") return;
    if (!timers_set_) {
        // The first deed and ping of play come after a random wait from the first poll's clock.
        timers_set_ = true;
        next_deed_ = now + rng_.randf_range(0.5, every);
        next_ping_ = now + rng_.randf_range(1.0, ping_every);
    }
    if (now >= next_deed_) {
        // Counted from now and not from the time that was due, so a late poll sends one deed and
        // no burst to catch up. With every = 5 the wait is 4 to 6 seconds, which keeps many bots
        // from falling into step.
        next_deed_ = now + every * rng_.randf_range(0.8, 1.2);
        const auto [f, args] = pick_deed();
        // An empty name is no deed: with a place in the arguments it is a look, which is not timed
        // or counted in sent; with a null Var nothing is sent this turn.
        if (f.empty()) {
            if (args.is_array() && !args.empty()) cl->look(args[0].get<std::string>());
        } else {
            send_deed(f, args);
        }
    }
    if (now >= next_ping_) {
        next_ping_ = now + ping_every;
        cl->ping();
    }
}

// Derives a lord from the bot's index and the tries so far, without the random generator, so the
// same bot asks for the same lord. Each retry moves k by 7919: index 3 gives k = 3 at first and
// 7922 on the first retry. Dividing k by the sizes already used lets names run out before the
// house changes, and colours before the division does.
Var Bot::lord_opts() const {
    const auto t = std::uint64_t(lord_tries_);
    const std::uint64_t k = std::uint64_t(idx) + t * 7919;
    const std::uint64_t C = Defs::ARMS_COLOURS.size(), D = Defs::ARMS_DIVISIONS.size(),
                        E = Defs::ARMS_CHARGES.size();
    const std::uint64_t N = Defs::ONLINE_NAMES_M.size(), H = Defs::ONLINE_HOUSES.size();
    const std::uint64_t c0 = k % C;
    const std::uint64_t div = (k / C) % D;
    // The step from c0 is 1 to C - 1, so the second colour never equals the first. With 10
    // colours, c0 = 9 and a step of 1 give colour 0.
    const std::uint64_t c2 = (c0 + 1 + ((k / (C * D)) % (C - 1))) % C;
    const std::uint64_t em = ((k / (C * D * (C - 1))) + t) % E;
    const std::string second(Defs::ARMS_COLOURS[c2]);
    return Var{
        {"name", std::string(Defs::ONLINE_NAMES_M[k % N])},
        {"house", std::string(Defs::ONLINE_HOUSES[(k / N) % H])},
        {"female", false},
        {"arms", Var::array({std::string(Defs::ARMS_COLOURS[c0]), std::string(Defs::ARMS_DIVISIONS[div]),
                             second, std::string(Defs::ARMS_CHARGES[em]), second})}};
}

void Bot::on_message(const Var& m) {
    const std::string t = text_of(m, "t");
    if (t == "hello") {
        state = "auth";
        signing_up_ = true;
        cl->signup(account_name, password);
    } else if (t == "auth") {
        if (ok_of(m)) {
            human = text_of(m, "human");
            if (human.empty()) {
                state = "lord";
                const Var o = lord_opts();
                cl->make_lord(o["name"].get<std::string>(), o["house"].get<std::string>(), false, o["arms"],
                              "");
            } else {
                // take_seat is not called here: seat keeps what an earlier "lord" answer set, and
                // while it is empty pick_deed sends only taxes.
                begin_play();
            }
        } else if (const std::string err = text_of(m, "err");
                   signing_up_ && (err == "name_taken" || err == "full")) {
            // The name is the bot's own from an earlier stay, or the world takes no new lords
            // (so no new accounts) but the bot may have one: it logs in, once.
            signing_up_ = false;
            cl->login(account_name, password);
        } else if (err == "rate" || err == "server") {
            // A busy gate: the player tries again in a moment.
            ++auth_again;
            // poll asks again 1 to 3 seconds later, and signing_up_ tells it whether to repeat the
            // sign-up or the log-in.
            auth_again_at_ = now_ + rng_.randf_range(1.0, 3.0);
        } else {
            ++res_errs["auth:" + err];
        }
    } else if (t == "lord") {
        if (ok_of(m)) {
            human = text_of(m, "human");
            take_seat(text_of(m, "seat"));
            begin_play();
        } else if (lord_tries_ < LORD_RETRIES) {
            // Raised before lord_opts, which reads it to make a different lord. The count is not
            // reset by restart, so the retries are for the bot's whole life.
            ++lord_tries_;
            const Var o = lord_opts();
            cl->make_lord(o["name"].get<std::string>(), o["house"].get<std::string>(), false, o["arms"], "");
        } else {
            res_errs["lord:" + text_of(m, "err")] = 1;
        }
    } else if (t == "res") {
        const auto iv = m.find("i");
        // An answer without a number gets -1, which matches no deed, as send_deed keeps only
        // numbers from 0 up. It still counts in res_ok or res_bad.
        const long long i = iv != m.end() && iv->is_number_integer() ? iv->get<long long>() : -1;
        std::string name;
        if (const auto w = waiting_.find(i); w != waiting_.end()) {
            const double lag = double(mono_ms() - w->second.first);
            lag_sum += lag;
            lag_max = std::max(lag_max, lag);
            lags.push_back(lag);
            name = w->second.second;
            waiting_.erase(w);
        }
        if (ok_of(m)) {
            ++res_ok;
            if (!name.empty()) ++by_deed[name][1];
        } else {
            ++res_bad;
            ++res_errs[text_of(m, "err")];
        }
        // Deeds refused before the gate bring no view and no "sync".
        if (const std::string code = text_of(m, "code"); code == "rate" || code == "bad" || code == "no_lord")
            unsynced_.erase(i);
    } else if (t == "sync") {
        const auto iv = m.find("i");
        const long long i = iv != m.end() && iv->is_number_integer() ? iv->get<long long>() : -1;
        const std::int64_t now = mono_ms();
        // One "sync" settles every deed up to its number, which works because the map is ordered.
        // With deeds 4, 5 and 7 open, a sync of 5 records delays for 4 and 5 and leaves 7 waiting.
        for (auto it = unsynced_.begin(); it != unsynced_.end() && it->first <= i;) {
            (it->second.second ? view_delays : view_delays_unpictured)
                .push_back(double(now - it->second.first));
            it = unsynced_.erase(it);
        }
    } else if (t == "v") {
        ++views;
        const std::string k = text_of(m, "k");
        // Every view opens with the clock.
        if (k == "clock") {
            const std::int64_t now = mono_ms();
            // After "begin" or a new connection the last time is -1, so the pause before the first
            // view is not taken for a gap.
            if (last_view_ms_ >= 0) view_gap_max = std::max(view_gap_max, double(now - last_view_ms_));
            last_view_ms_ = now;
        } else if (k == "begin") {
            last_view_ms_ = -1;
            pictured_ = false;
        } else if (k == "ready") {
            pictured_ = true;
        }
        if (k == "own") {
            if (const auto s = m.find("s"); s != m.end() && s->is_object())
                for (const auto& [id, rec] : s->items())
                    own[id] = rec;
        } else if (k == "pub") {
            // Only the neighbours' records are read, under "s:" and the place's id. A place
            // missing from the message keeps its known owner; a record that does not open with a
            // string sets it to empty.
            if (const auto p = m.find("p"); p != m.end() && p->is_object())
                for (const auto& n : near)
                    if (const auto r = p->find("s:" + n); r != p->end())
                        owner[n] = r->is_array() && !r->empty() && (*r)[0].is_string()
                                       ? (*r)[0].get<std::string>()
                                       : std::string();
        } else if (k == "news") {
            ++news;
        }
    } else if (t == "news") {
        ++news;
    } else if (t == "kick") {
        drop_why = text_of(m, "why");
    }
}

// A kick has already put its reason in drop_why, since the client hands out waiting messages
// before it reports the close. That reason is kept over the closing text, and a kick during
// "hello" counts as a drop.
void Bot::on_closed(const std::string& why) {
    if (state == "hello" && drop_why.empty()) {
        ++turned_away;
    } else if (state != "gone") {
        dropped = true;
        if (drop_why.empty()) drop_why = why;
    }
    state = "gone";
}

// Remembers the seat and lists the places within NEAR of it, leaving out the seat itself. An empty
// or unknown id leaves no neighbours, so pick_deed then neither scouts, looks nor attacks.
void Bot::take_seat(const std::string& sid) {
    seat = sid;
    near.clear();
    const auto it = map_.SET.find(sid);
    if (sid.empty() || it == map_.SET.end()) return;
    for (const auto& id : map_.places_near(it->second.pos, NEAR))
        if (id != sid && map_.SET.find(id) != map_.SET.end()) near.push_back(id);
}

void Bot::begin_play() {
    if (played_) return;
    played_ = true;
    state = "play";
    login_ms = mono_ms() - t_start;
    // The timers are left to the next pass through poll, which has the driver's clock to set them
    // from.
    timers_set_ = false;
}

void Bot::send_deed(const std::string& f, const Var& args) {
    const long long i = cl->cmd(f, args);
    // The client could not send it, so no answer will come: it is neither counted nor timed.
    if (i < 0) return;
    ++sent;
    ++by_deed[f][0];
    waiting_[i] = {mono_ms(), f};
    unsynced_[i] = {mono_ms(), pictured_};
}

// Draws one number r for the kind of deed: below 0.15 a tax, to 0.30 a policy, to 0.55 a building,
// to 0.75 training, to 0.85 a scout, to 0.93 a look, and above that an attack. Without neighbours,
// r from 0.75 up goes on to the last steps. Any mix but "real" sends taxes only.
std::pair<std::string, Var> Bot::pick_deed() {
    const auto tax = [&] {
        return std::pair<std::string, Var>{"set_tax", Var::array({rng_.randi_range(0, 3)})};
    };
    if (mix != "real" || seat.empty()) return tax();
    const double r = rng_.randf();
    const auto pick = [&](const auto& list) {
        return list[std::size_t(rng_.randi_range(0, std::int64_t(list.size()) - 1))];
    };
    if (r < 0.15) return tax();
    if (r < 0.30) {
        if (rng_.chance(0.5)) return {"set_policy", Var::array({seat, "rations", rng_.randi_range(0, 3)})};
        return {"set_policy", Var::array({seat, "work", rng_.randi_range(0, 2)})};
    }
    const auto rec = own.find(seat);
    if (r < 0.55) {
        const Var* slots = nullptr;
        if (rec != own.end() && rec->second.is_object())
            if (const auto s = rec->second.find("slots"); s != rec->second.end() && s->is_array())
                slots = &*s;
        if (!slots || slots->empty()) return {"", Var()};
        // A slot holding an empty object is free to build on; the indices are kept, as the deed
        // names its slot by number.
        std::vector<std::int64_t> empty;
        for (std::size_t i = 0; i < slots->size(); ++i)
            if ((*slots)[i].is_object() && (*slots)[i].empty()) empty.push_back(std::int64_t(i));
        if (!empty.empty())
            return {"start_build", Var::array({seat, "slot", pick(empty), std::string(pick(BUILD))})};
        // With no free slot, a random one is asked for again with the building it already holds,
        // or "farm" if it names none.
        const auto at = rng_.randi_range(0, std::int64_t(slots->size()) - 1);
        const Var& p = (*slots)[std::size_t(at)];
        const std::string b =
            p.is_object() && p.contains("b") && p["b"].is_string() ? p["b"].get<std::string>() : "";
        return {"start_build", Var::array({seat, "slot", at, b.empty() ? std::string("farm") : b})};
    }
    if (r < 0.75)
        return {"train",
                Var::array({seat, rng_.chance(0.6) ? "spearman" : "archer", rng_.randi_range(1, 4)})};
    if (!near.empty() && r < 0.85) return {"send_scout", Var::array({seat, pick(near)})};
    if (!near.empty() && r < 0.93) return {"", Var::array({pick(near)})};
    std::vector<std::string> free;
    for (const auto& n : near)
        if (const auto o = owner.find(n); o != owner.end() && o->second == "free") free.push_back(n);
    long long spears = 0;
    if (rec != own.end() && rec->second.is_object())
        if (const auto g = rec->second.find("gar"); g != rec->second.end() && g->is_object())
            if (const auto s = g->find("spearman"); s != g->end() && s->is_number())
                spears = s->get<long long>();
    // Four spearmen stay at home: of 12, the fewest that allow an attack, 8 march.
    if (!free.empty() && spears >= 12)
        return {"send_army", Var::array({seat, pick(free), Var{{"spearman", spears - 4}}, false, "attack"})};
    // Reached when no neighbour is known to be free or the spearmen are too few; training more
    // makes a later attack possible.
    return {"train", Var::array({seat, "spearman", 2})};
}

} // namespace zz
