// The administration port: one JSON request line and one JSON answer line per connection on the
// loopback, each request carrying the shared secret. The keeper reads the status, saves, stops,
// announces, kicks, retires and silences lords, and reads and changes the world's rule settings.
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <cmath>
#include <fstream>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <numeric>

#include "core/defs.h"
#include "core/game.h"
#include "core/safe_parse.h"
#include "net/accounts.h"
#include "net/server.h"
#include "net/stand_ins.h"
#include "sim/ai.h"
#include "sim/letters.h"

namespace zz {

namespace {

Var bad(std::string_view err) {
    return Var{{"ok", false}, {"err", err}};
}

// An empty list gives 0 and no division by zero, as before the first frame is measured.
double mean_of(const std::deque<double>& d) {
    return d.empty() ? 0.0 : std::accumulate(d.begin(), d.end(), 0.0) / double(d.size());
}

// A text of blanks only comes back empty, which makes "announce" refuse it.
std::string trimmed(const std::string& s) {
    const auto a = s.find_first_not_of(" \t\r\n\f\v");
    if (a == std::string::npos) return "";
    const auto b = s.find_last_not_of(" \t\r\n\f\v");
    return s.substr(a, b - a + 1);
}

// Characters of UTF-8 text, for the limits given in characters.
std::size_t chars_of(const std::string& s) {
    // Counts the bytes that do not continue a character, that is, those not of the form 10xxxxxx.
    // "é" is the two bytes C3 A9: C3 is counted, A9 is not, giving 1.
    return std::size_t(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Infinities and NaN are no numbers here, so the range checks and casts built on this never meet
// them.
bool is_number(const Var& v) {
    return v.is_number() && std::isfinite(v.get<double>());
}

// A real without fraction counts as whole: 5.0 passes, 5.5 does not.
bool is_whole(const Var& v) {
    if (v.is_number_integer()) return true;
    if (!is_number(v)) return false;
    const double d = v.get<double>();
    return d == std::floor(d);
}

} // namespace

bool Server::secret_matches(const std::string& given, const std::string& kept) {
    // Every byte pair of the shorter length is compared, and the lengths count too, so the time
    // taken tells nothing of where the texts differ.
    const std::size_t n = std::min(given.size(), kept.size());
    // Starts at 1 when the lengths differ, and the loop can only add bits, so a text that merely
    // begins like the secret still fails.
    unsigned char diff = given.size() == kept.size() ? 0 : 1;
    for (std::size_t i = 0; i < n; ++i)
        diff |= static_cast<unsigned char>(given[i] ^ kept[i]);
    // An empty kept secret matches nothing, not even an empty one given, so without a configured
    // secret every request is turned away.
    return diff == 0 && !kept.empty();
}

long long Server::resident_mb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atoll(line.c_str() + 6) / 1024;
    return static_mb();
}

long long Server::heap_mb() {
    // The bytes the allocator has handed out and not had back: the rest of the resident memory is
    // the program, the libraries, the stacks and the allocator's free space.
#if defined(__GLIBC__)
    const struct mallinfo2 m = mallinfo2();
    // uordblks is what is in use in the allocator's arenas, hblkhd what it has mapped separately
    // for large blocks. Both are needed, or large blocks would be missing from the sum.
    return (long long)((m.uordblks + m.hblkhd) / (1024 * 1024));
#else
    return 0;
#endif
}

long long Server::static_mb() {
    std::ifstream in("/proc/self/statm");
    long long pages = 0, rss = 0, shared = 0, text = 0, lib = 0, data = 0;
    in >> pages >> rss >> shared >> text >> lib >> data;
    // The fields of statm are counts of pages, taken as 4096 bytes each. 2560 pages of text and
    // 23040 of data make 100 MB. If the file cannot be read, the result is 0.
    return (text + data) * 4096 / (1024 * 1024);
}

// Only programs on the same machine can reach the port. False means that listening failed, for
// instance because the port is in use; admin_ is set even then, and poll_admin simply finds no
// connections.
bool Server::listen_admin() {
    admin_ = new QTcpServer(this);
    admin_->setMaxPendingConnections(LISTEN_BACKLOG);
    return admin_->listen(QHostAddress::LocalHost, quint16(cfg_.admin_port));
}

// Moves the port on by one step without waiting for anyone: takes new connections, reads what has
// come, and answers complete lines. A request is carried out within this call, so a save asked for
// here is finished before the next connection is looked at.
void Server::poll_admin() {
    if (!admin_) return;
    const std::int64_t now = now_ms();
    // 1. Those over the most held wait in the listener.
    while (admin_q_.size() < ADMIN_HELD && admin_->hasPendingConnections()) {
        QTcpSocket* s = admin_->nextPendingConnection();
        if (!s) break;
        // The time of arrival is kept with the request, because the limit for sending the line
        // runs from here.
        admin_q_.push_back(AdminReq{s, {}, now});
    }
    // 2.
    for (auto it = admin_q_.begin(); it != admin_q_.end();) {
        AdminReq& r = *it;
        bool done = false;
        // A caller who hung up before finishing the line is cleared away without an answer.
        if (!r.s || r.s->state() != QAbstractSocket::ConnectedState) {
            done = true;
        } else {
            // A line may come in pieces over several polls, so the bytes are gathered in the
            // request until a line end shows up.
            r.got += r.s->read(ADMIN_LINE_MAX);
            const auto nl = r.got.indexOf('\n');
            if (nl >= 0 || r.got.size() > ADMIN_LINE_MAX) {
                // A line that outgrew the limit without an end is handed on as an empty text,
                // which fails to parse and gets the answer "bad". Whatever follows the first line
                // end is ignored.
                const std::string line = nl >= 0 ? r.got.left(nl).toStdString() : std::string();
                // The totals count the players' traffic only, not the keeper's own requests.
                const std::string out =
                    admin_answer(line).dump(-1, ' ', false, Var::error_handler_t::replace) + "\n";
                r.s->write(out.data(), qint64(out.size()));
                r.s->flush();
                // Closes only after the written answer has gone out, whereas the abort below
                // throws the connection away at once.
                r.s->disconnectFromHost();
                done = true;
            } else if (now - r.born > ADMIN_READ_MS) {
                r.s->abort();
                done = true;
            }
        }
        if (done) {
            if (r.s) let_go(r.s);
            // erase returns the next element, so the iterator moves forward by hand only in the
            // other branch.
            it = admin_q_.erase(it);
        } else {
            ++it;
        }
    }
}

// Checks in a fixed order: form, secret, command. Until the secret matches, the caller learns
// nothing about whether the command exists.
Var Server::admin_answer(const std::string& line) {
    // 1.
    ParseLimits lim;
    // Depth and total are bounded because the line is parsed before the secret is known to be
    // right.
    lim.max_depth = 16;
    lim.max_total = 1u << 16;
    const auto req = parse_json(line, lim);
    if (!req || !req->is_object()) return bad("bad");
    // 2.
    const auto sec = req->find("secret");
    // A missing secret, or one that is not a text, becomes the empty text, which secret_matches
    // never accepts.
    const std::string given = sec != req->end() && sec->is_string() ? sec->get<std::string>() : std::string();
    if (!secret_matches(given, cfg_.internal)) {
        log_.line("REFUSED", "admin: wrong secret");
        ++refusals_;
        return bad("secret");
    }
    // 3.
    const auto c = req->find("cmd");
    if (c == req->end() || !c->is_string()) return bad("bad");
    const std::string cmd = c->get<std::string>();
    // 4.
    if (cmd != "status" && cmd != "silence" && cmd != "unsilence")
        log_.line("ADMIN", ServerLog::outside(cmd.substr(0, 40)));
    // 5.
    Var a = admin_cmd(cmd, *req);
    // Some commands may have looked through a lord's eyes; the view is reset before the game goes
    // on.
    g_->see_as("");
    return a;
}

// Carries out one command whose secret has been checked. A command that needs a lord treats a
// missing or non-text "human" as empty, and an empty id is never in the world.
Var Server::admin_cmd(const std::string& cmd, const Var& req) {
    Game& g = *g_;
    const auto human_arg = [&]() -> std::string {
        const auto h = req.find("human");
        return h != req.end() && h->is_string() ? h->get<std::string>() : std::string();
    };
    const auto in_world = [&](const std::string& h) { return !h.empty() && g.PX.find(h) != g.PX.end(); };

    if (cmd == "status") return status();
    if (cmd == "save") {
        // A failed save is still a regular answer, with ok false, the time of the last good save
        // as the server has it, and a text for the keeper.
        const bool ok = save("admin");
        Var a{{"ok", ok}, {"ms", save_ms_}, {"saved_unix", last_save_unix_}};
        if (!ok) a["msg"] = std::string("The world could NOT be saved: ") + SAVE_FAILED + ".";
        return a;
    }
    if (cmd == "shutdown") {
        const bool ok = shutdown("admin");
        Var a{{"ok", ok}, {"saved_unix", last_save_unix_}};
        if (!ok)
            a["msg"] = std::string("The world could NOT be saved before it stopped: ") + SAVE_FAILED + ".";
        return a;
    }
    if (cmd == "announce") {
        const auto t = req.find("text");
        if (t == req.end() || !t->is_string()) return bad("bad");
        const std::string text = trimmed(t->get<std::string>());
        // The limit is measured on the text as sent, blanks at the ends included, while the news
        // gets the trimmed one.
        if (text.empty() || chars_of(t->get<std::string>()) > ANNOUNCE_MAX) return bad("bad");
        g.add_news(text, "announce");
        return Var{{"ok", true}, {"told", g.humans_online().size()}};
    }
    if (cmd == "kick") {
        const std::string h = human_arg();
        int n = 0;
        for (auto& c : conns_)
            if (!h.empty() && c->human == h && c->state == msg::LOGGED_IN && !c->closing) {
                drop(*c, msg::KICK_ADMIN);
                ++n;
            }
        // ok is true only if at least one connection was dropped, so kicking a lord who is not
        // connected answers false with a count of 0.
        return Var{{"ok", n > 0}, {"kicked", n}};
    }
    if (cmd == "retire") {
        const std::string h = human_arg();
        // A lord the world does not hold and one that retire declines get the same answer.
        if (!in_world(h) || !retire(h, "admin")) return bad("no_such_human");
        return Var{{"ok", true}};
    }
    if (cmd == "silence" || cmd == "unsilence") {
        const std::string h = human_arg();
        if (!in_world(h)) {
            // Only a short id is repeated in the message; an empty one or one over 12 bytes is
            // replaced by a general phrase.
            const std::string who = h.size() <= 12 && !h.empty() ? h : std::string("of that id");
            log_.line("ADMIN", cmd + " (no such lord)");
            return Var{{"ok", false}, {"err", "no_such_human"}, {"msg", "there is no lord " + who}};
        }
        const bool on = cmd == "silence";
        // The index operator of PX is used only after in_world, so it finds an existing lord.
        g.PX[h]->P.silenced = on;
        log_.line("ADMIN", cmd + " " + h);
        return Var{{"ok", true}, {"human", h}, {"silenced", on}};
    }
    if (cmd == "set") return admin_set(req);
    if (cmd == "world") {
        const auto& w = g.world;
        // Any mode other than "allies" and "off" is shown as "all". The lowest age is likewise
        // shown within 0 to 21, whatever is stored.
        const std::string chat = w.chat == "allies" || w.chat == "off" ? w.chat : std::string("all");
        Var d = Var::object();
        d["name"] = w.name;
        d["max_humans"] = w.max_humans;
        d["pvp"] = w.pvp;
        d["newcomer_peace"] = w.newcomer_peace;
        d["war_notice"] = w.war_notice;
        d["seat_shield"] = w.seat_shield;
        d["idle_days"] = w.idle_days;
        d["motd"] = w.motd;
        d["lords_cap"] = w.lords_cap;
        d["move_wait"] = w.move_wait;
        d["chat"] = chat;
        d["aid_stay"] = w.aid_stay;
        d["aid_max"] = w.aid_max;
        d["min_age"] = std::clamp(w.min_age, 0, 21);
        return Var{{"ok", true}, {"world", d}};
    }
    if (cmd == "idle_check") {
        // Only starts the question. The answer "ok" says nothing of how many lords were retired;
        // that appears later in the log under IDLE.
        if (accounts_) retire_idle();
        return Var{{"ok", true}};
    }
    if (cmd == "humans") {
        const auto online = g.humans_online();
        Var list = Var::array();
        for (const auto& [h, l] : g.PX) {
            const Profile& p = l->P;
            list.push_back(Var{{"id", h},
                               {"name", p.name},
                               {"house", p.house},
                               {"account", p.account.empty() ? Var() : Var(p.account)},
                               {"who", p.name + " of " + p.house},
                               {"online", std::find(online.begin(), online.end(), h) != online.end()},
                               {"places", g.settlements_of(h).size()},
                               {"retired", p.retired},
                               {"silenced", p.silenced},
                               {"allies", g._allies_of(h).size()}});
        }
        return Var{{"ok", true}, {"humans", list}};
    }
    if (cmd == "test_letter" || cmd == "test_men") {
        // Without the test_hooks argument these two commands answer just like a command that does
        // not exist.
        if (args_.count("test_hooks") == 0) return bad("unknown");
        const std::string h = human_arg();
        if (!in_world(h)) return bad("no_such_human");
        if (cmd == "test_letter") {
            const auto k = req.find("kind");
            const std::string kind = k != req.end() && k->is_string() ? k->get<std::string>() : "feast";
            SeeAs as(g, h);
            std::string writer;
            for (const auto& [fid, f] : g.F)
                if (f.kind == "lord" && f.alive && !g.is_human(fid)) {
                    // The first living lord not played by a human writes the letter; without one
                    // there is nobody to send it.
                    writer = fid;
                    break;
                }
            if (writer.empty() || !g.ai || !g.ai->letters) return bad("unknown");
            const Var rec = g.ai->letters->send(writer, kind, Var::object(), true);
            return Var{{"ok", rec.is_object() && !rec.value("id", std::string()).empty()},
                       {"id", rec.is_object() ? rec.value("id", Var()) : Var()},
                       {"needs_answer", rec.is_object() ? rec.value("needs_answer", false) : false}};
        }
        const auto nv = req.find("n");
        // A count is kept within 1 to 100 and then cut to a whole number: 250 gives 100, 0 gives
        // 1, 7.9 gives 7. Anything but a number gives 10.
        const int n = nv != req.end() && is_number(*nv) ? int(std::clamp(nv->get<double>(), 1.0, 100.0)) : 10;
        const std::string seat = g.PX[h]->P.seat;
        // A retired lord has an empty seat and so no garrison to add men to.
        if (!g.S.contains(seat)) return bad("no_such_human");
        g.S.at(seat).gar.add("spearman", n);
        g.region_changed.emit(seat);
        return Var{{"ok", true}};
    }
    return bad("unknown");
}

// Changes one setting of the running world and answers with the value as stored, which may differ
// from the one sent. Each branch checks before it writes, so a refused value leaves the setting as
// it was. Nothing here asks for a save.
Var Server::admin_set(const Var& req) {
    Game& g = *g_;
    auto& w = g.world;
    const auto k = req.find("key");
    const std::string key = k != req.end() && k->is_string() ? k->get<std::string>() : std::string();
    // This check guards the last branch below, which takes every key not named before it and ends
    // in move_wait. A new key in WORLD_KEYS needs a place of its own there, or setting it would
    // change move_wait.
    if (std::find(WORLD_KEYS.begin(), WORLD_KEYS.end(), key) == WORLD_KEYS.end()) return bad("bad_key");
    const auto vi = req.find("value");
    const Var v = vi != req.end() ? *vi : Var();
    const auto refuse = [](std::string_view msg = {}) {
        Var a = bad("bad_value");
        if (!msg.empty()) a["msg"] = msg;
        return a;
    };
    // Both ends belong to the range, and anything that is not a finite number is outside it.
    const auto in = [&](double lo, double hi) {
        return is_number(v) && v.get<double>() >= lo && v.get<double>() <= hi;
    };
    Var stored;
    if (key == "name" || key == "motd") {
        const std::size_t most = key == "name" ? 40u : 300u;
        if (!v.is_string() || chars_of(v.get<std::string>()) > most)
            return refuse(key + " is a text of at most " + std::to_string(most) + " characters");
        (key == "name" ? w.name : w.motd) = v.get<std::string>();
        stored = v;
    } else if (key == "pvp") {
        if (!v.is_boolean()) return refuse("pvp must be true or false");
        w.pvp = v.get<bool>();
        stored = w.pvp;
    } else if (key == "max_humans" || key == "idle_days") {
        // idle_days as the settings file takes it, 0 for never.
        const bool idle = key == "idle_days";
        const double lo = idle ? 0 : 1, hi = idle ? 36500 : 100000;
        if (!in(lo, hi))
            return refuse(number_range_text(key, lo, hi, false,
                                            idle ? " (a fraction is cut off; 0: lords are never retired for "
                                                   "being away)"
                                                 : " (a fraction is cut off)"));
        // The range is checked before the fraction is cut: a max_humans of 0.9 is refused, 1.9
        // becomes 1. For idle_days 0.5 passes and becomes 0, which means never.
        const int n = int(std::floor(v.get<double>()));
        (idle ? w.idle_days : w.max_humans) = n;
        stored = n;
    } else if (key == "chat") {
        if (!v.is_string() ||
            std::find(CHAT_MODES.begin(), CHAT_MODES.end(), v.get<std::string>()) == CHAT_MODES.end())
            return refuse("chat must be all, allies or off");
        w.chat = v.get<std::string>();
        stored = w.chat;
    } else if (key == "aid_stay") {
        if (!in(600, 2592000))
            return refuse("aid_stay is in seconds, from 600 (ten minutes) to 2592000 (thirty days)");
        w.aid_stay = v.get<double>();
        stored = w.aid_stay;
    } else if (key == "aid_max") {
        // 5.0 is taken as 5, but 5.5 is refused, unlike the keys above that cut the fraction off.
        if (!in(0, 100000) || !is_whole(v)) return refuse("aid_max is a whole number from 0 to 100000");
        w.aid_max = int(v.get<double>());
        stored = w.aid_max;
    } else if (key == "min_age") {
        if (!in(0, 21) || !is_whole(v)) return refuse("min_age is a whole number from 0 (no age line) to 21");
        w.min_age = int(v.get<double>());
        stored = w.min_age;
    } else {
        if (!in(0, 100000000))
            return refuse(number_range_text(key, 0, 100000000, false, " (seconds of game time)"));
        // Binds to the field the key names; the remaining settings are all times in seconds and
        // share one range, so one assignment serves them all.
        double& field = key == "newcomer_peace" ? w.newcomer_peace
                        : key == "war_notice"   ? w.war_notice
                        : key == "seat_shield"  ? w.seat_shield
                        : key == "lords_cap"    ? w.lords_cap
                                                : w.move_wait;
        field = v.get<double>();
        stored = field;
    }
    return Var{{"ok", true}, {"key", key}, {"value", stored}};
}

Var Server::status() const {
    const Game& g = *g_;
    const double gaps = std::accumulate(gaps_ms_.begin(), gaps_ms_.end(), 0.0);
    const double worst = work_ms_.empty() ? 0.0 : *std::max_element(work_ms_.begin(), work_ms_.end());
    // A count of 0 is treated as 1, so an average with nothing measured yet is 0 and not a
    // division by zero.
    const auto avg = [](double total, long long n) { return total / double(std::max<long long>(1, n)); };
    long long logged_in = 0;
    for (const auto& c : conns_)
        logged_in += c->state == msg::LOGGED_IN;
    long long waiting = 0;
    // The queue holds ids, some of which may belong to connections that are gone or already
    // served. Only those that have entered and still lack their first picture are counted as
    // waiting.
    for (long long id : hello_q_)
        if (const auto it =
                std::find_if(conns_.begin(), conns_.end(), [&](const auto& c) { return c->id == id; });
            it != conns_.end() && (*it)->entered && !(*it)->pictured)
            ++waiting;
    // On a pointer, dynamic_cast gives null when the object is of another class, so these two tell
    // which kind of gate and views the server is running with.
    const bool stand_gate = dynamic_cast<const StandInGate*>(gate_.get()) != nullptr;
    const bool stand_views = dynamic_cast<const StandInViews*>(views_.get()) != nullptr;
    // "humans" counts all lords in PX, retired ones included, and so can exceed "online". The rate
    // under "fps" comes from the gaps between frames: 100 gaps adding up to 2500 ms give 40.
    return Var{{"ok", true},
               {"world", g.world.name},
               {"humans", g.PX.size()},
               {"online", g.humans_online().size()},
               {"clock", g.clock},
               {"uptime", now_ms() / 1000},
               {"version", std::string(Defs::VERSION)},
               {"proto", Proto::PROTO},
               {"saved_unix", last_save_unix_},
               {"messages", g.world.msg_n},
               {"accounts", accounts_up_},
               {"accounts_up", accounts_up_},
               {"mail", mail_ok_},
               {"conns", conns_.size()},
               {"logged_in", logged_in},
               {"frame_ms", mean_of(work_ms_)},
               {"frame_max_ms", worst},
               {"frames_10s", Var{{"n", win_n_},
                                  {"frames", win_.frames},
                                  {"mean_ms", win_.mean},
                                  {"p50_ms", win_.p50},
                                  {"p99_ms", win_.p99},
                                  {"max_ms", win_.max},
                                  {"cpu_p50_ms", win_.cpu_p50},
                                  {"cpu_p99_ms", win_.cpu_p99},
                                  {"cpu_max_ms", win_.cpu_max},
                                  {"longest", last_long_.to_var()}}},
               {"frame_longest", longest_.to_var()},
               {"fps", gaps > 0 ? 1000.0 * double(gaps_ms_.size()) / gaps : 0.0},
               {"rss_mb", resident_mb()},
               {"heap_mb", heap_mb()},
               {"static_mb", static_mb()},
               {"bytes_in", bytes_in_},
               {"bytes_out", bytes_out_},
               {"msgs_in", msgs_in_},
               {"msgs_out", msgs_out_},
               {"logins", logins_},
               {"refused", refusals_},
               {"dropped", drops_},
               {"cmds", deeds_},
               {"save_ms", save_ms_},
               {"save_ok", save_ok_},
               {"browser_deeds", dport_ != nullptr},
               {"hello_n", hello_n_},
               {"hello_ms_avg", avg(hello_ms_total_, hello_n_)},
               {"hello_ms_max", hello_ms_worst_},
               {"tick_n", tick_n_},
               {"tick_ms_avg", avg(tick_ms_total_, tick_n_)},
               {"tick_ms_max", tick_ms_worst_},
               {"cmd_ms_avg", avg(deed_ms_total_, deeds_)},
               {"cmd_ms_max", deed_ms_worst_},
               {"refresh_ms", avg_refresh_},
               {"view_gap_ms", avg(view_gap_total_, view_gap_n_)},
               {"hello_queue", waiting},
               {"world_ms", avg_world_},
               {"net_ms", avg_net_},
               {"views_ms", avg_views_},
               {"self_tick", g.self_tick},
               {"driver", "server"},
               {"accounts_waiting", accounts_ ? accounts_->pending() : 0},
               {"stand_in", Var{{"gate", stand_gate}, {"views", stand_views}}}};
}

} // namespace zz
