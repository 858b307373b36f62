// The world server's messages: the dispatcher with its state gates, "hello", the requests of the
// account service, deeds, looks and pings, and the view pass that paces every player's views.
#include <QWebSocket>

#include <algorithm>
#include <array>
#include <chrono>

#include "core/defs.h"
#include "core/game.h"
#include "net/server.h"
#include "net/view_pacing.h"

namespace zz {

void Server::dispatch(Conn& c, const Var& m) {
    const std::string& t = m["t"].get_ref<const std::string&>();
    ++cur_.msgs;
    if (!msg::known_type(t)) {
        drop_log(c, "an unknown message", msg::KICK_RUBBISH);
        return;
    }
    if (c.state == msg::WAIT_HELLO) {
        if (t != "hello") {
            drop_log(c, "no hello first", msg::KICK_RUBBISH);
            return;
        }
        on_hello(c, m);
        return;
    }
    // Known messages in a state that does not take them are passed over without an answer.
    if (t == "hello") return;
    if (t == "ping") {
        const auto i = Proto::int_of(Proto::field(m, "i"), 0, msg::NUM_MAX, 0);
        send(c, Var{{"t", "pong"}, {"i", i}, {"clock", g_->clock}});
        return;
    }
    if (t == "signup" || t == "login" || t == "resume" || t == "reset_ask" || t == "reset_do") {
        if (c.state == msg::HELLO_DONE) on_account_request(c, t, m);
        return;
    }
    if (c.state != msg::LOGGED_IN) return;
    if (t == "cmd") {
        on_cmd(c, m);
    } else if (t == "look") {
        if (c.entered) on_look(c, m);
    } else if (t == "logout") {
        on_logout(c);
    } else if (t == "password" || t == "delete_account" || t == "email_set") {
        on_account_request(c, t, m);
    } else if (t == "lord") {
        on_lord(c, m);
    }
}

void Server::on_hello(Conn& c, const Var& m) {
    // 1.
    const auto proto = Proto::int_of(Proto::field(m, "proto"), 0, msg::PROTO_MAX, -1);
    const std::string os = Proto::str_of(Proto::field(m, "os"), msg::OS_MAX);
    // 2.
    if (proto != Proto::PROTO) {
        std::string game = Proto::str_of(Proto::field(m, "game"), 1 << 20);
        if (game.size() > 24) game.resize(24);
        log_.line("REFUSED", "conn " + std::to_string(c.id) + ": protocol " + std::to_string(proto) +
                                 " (game " + ServerLog::outside(game) + ")");
        ++refusals_;
        drop(c, proto < Proto::PROTO ? msg::KICK_UPDATE_GAME : msg::KICK_UPDATE_WORLD);
        return;
    }
    // 3.
    c.os_name = os;
    c.state = msg::HELLO_DONE;
    c.deadline = now_ms() + LOGIN_MS;
    send(c, hello_answer());
}

Var Server::hello_answer() const {
    const Game& g = *g_;
    int humans = 0;
    for (const auto& [h, l] : g.PX)
        if (!l->P.seat.empty()) ++humans;
    const std::string& chat = g.world.chat;
    return Var{{"t", "hello"},
               {"proto", Proto::PROTO},
               {"game", std::string(Defs::VERSION)},
               {"world", g.world.name},
               {"signup_open", signup_open_},
               {"humans", humans},
               {"max", g.seats_offered()},
               {"motd", g.world.motd},
               {"chat", chat == "allies" || chat == "off" ? chat : std::string("all")},
               {"min_age", std::clamp(g.world.min_age, 0, 21)},
               {"mail", mail_ok_},
               {"sync", true},
               {"deeds", dport_ != nullptr}};
}

void Server::on_account_request(Conn& c, const std::string& t, const Var& m) {
    // Every log-in goes through the account service, in a test run too.
    account_request(c, t, m);
}

void Server::enter(Conn& c) {
    Game& g = *g_;
    if (c.human.empty() || g.PX.find(c.human) == g.PX.end()) return;
    // 1 to 4.
    g.human_online(c.human);
    g.see_as("");
    c.entered = true;
    c.pictured = false;
    c.view_t = now_ms();
    log_.line("ENTER",
              "acct=" + ServerLog::outside(c.akey) + " human=" + c.human + " conn " + std::to_string(c.id));
    hello_q_.push_back(c.id);
}

void Server::on_cmd(Conn& c, const Var& m) {
    send(c, deed_answer(c, m));
    // The answer leaves now rather than when the frame ends, after the views.
    if (c.ws && !c.closing) c.ws->flush();
}

Var Server::deed_answer(Conn& c, const Var& m) {
    // 1.
    const auto i = Proto::int_of(Proto::field(m, "i"), 0, msg::NUM_MAX, -1);
    const std::string f = Proto::str_of(Proto::field(m, "f"), msg::DEED_NAME_MAX);
    const Var& a0 = Proto::field(m, "a");
    const Var a = a0.is_null() ? Var::array() : a0;
    const auto res = [&](long long n, bool ok, const Var& ret, std::string_view err, std::string_view code) {
        return Var{{"t", "res"}, {"i", n}, {"ok", ok}, {"ret", ret}, {"err", err}, {"code", code}};
    };
    // 2.
    if (i < 0 || f.empty() || !a.is_array() || a.size() > MAX_ARGS)
        return res(i < 0 ? 0 : i, false, nullptr, msg::RES_BAD.msg, msg::RES_BAD.code);
    // 3.
    if (c.human.empty() || !c.entered)
        return res(i, false, nullptr, msg::RES_NO_LORD.msg, msg::RES_NO_LORD.code);
    // 4.
    refill(c, now_ms());
    c.cb -= 1.0;
    if (c.cb < 0) {
        c.cb = std::max(c.cb, -1.0);
        return res(i, false, nullptr, msg::RES_RATE.msg, msg::RES_RATE.code);
    }
    // 5.
    ++deeds_;
    const auto t = std::chrono::steady_clock::now();
    Var ans = gate_->run(c.human, f, a);
    g_->see_as("");
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
    deed_ms_total_ += ms;
    deed_ms_worst_ = std::max(deed_ms_worst_, ms);
    // 6.
    if (!ans.is_object())
        ans = Var{{"ok", false}, {"err", msg::RES_ERROR.msg}, {"code", msg::RES_ERROR.code}};
    // 7.
    c.view_soon = true;
    c.sync_i = i;
    // 8.
    const bool ok = ans.value("ok", false) == true;
    const Var ret = ans.contains("ret") ? ans["ret"] : Var();
    const Var err = ans.contains("err") && ans["err"].is_string() ? ans["err"] : Var("");
    std::string code = ans.contains("code") && ans["code"].is_string() ? ans["code"].get<std::string>() : "";
    if (!ans.contains("code") || !ans["code"].is_string()) code = ok ? "" : "refused";
    // What a player's game would show undone after a crash is saved soon.
    static constexpr std::array<std::string_view, 5> KEPT_SOON{"move_home", "declare_war_on", "answer_peace",
                                                               "answer_alliance", "end_alliance"};
    if (ok && std::find(KEPT_SOON.begin(), KEPT_SOON.end(), f) != KEPT_SOON.end()) save_soon(f);
    return res(i, ok, ret, err.get<std::string>(), code);
}

void Server::on_look(Conn& c, const Var& m) {
    // 1 and 2.
    const std::string id = Proto::str_of(Proto::field(m, "id"), msg::ID_MAX);
    refill(c, now_ms());
    c.lb -= 1.0;
    // 3.
    if (id.empty() || c.lb < 0) {
        c.lb = std::max(c.lb, -1.0);
        return;
    }
    // 4.
    Var v = views_->look(c.human, id);
    g_->see_as("");
    if (v.is_object() && !v.empty()) send(c, v);
}

bool Server::first_picture() {
    // In the order they entered, while the frame has room: always one when the frame is young.
    int given = 0;
    while (!hello_q_.empty() && given < HELLOS_PER_FRAME &&
           (given == 0 || frame_spent_ms() < HELLO_ROOM_MS)) {
        Conn* c = conn_of(hello_q_.front());
        hello_q_.pop_front();
        if (!c || !c->entered || c->pictured) continue;
        ++given;
        c->pictured = true;
        c->view_t = now_ms();
        const auto t0 = std::chrono::steady_clock::now();
        const auto frames = views_->hello_frames(c->human);
        g_->see_as("");
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        ++hello_n_;
        ++cur_.hellos;
        cur_.hello += ms;
        hello_ms_total_ += ms;
        hello_ms_worst_ = std::max(hello_ms_worst_, ms);
        for (const auto& f : frames)
            send_frame(*c, QByteArray(reinterpret_cast<const char*>(f.data()), qsizetype(f.size())));
    }
    return given > 0;
}

void Server::send_view(Conn& c) {
    if (!c.pictured) return;
    const std::int64_t now = now_ms();
    view_gap_total_ += double(now - c.view_t);
    ++view_gap_n_;
    c.view_t = now;
    const auto t0 = std::chrono::steady_clock::now();
    auto frames = views_->tick_frames_unpacked(c.human);
    g_->see_as("");
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    ++tick_n_;
    ++cur_.views_n;
    tick_ms_total_ += ms;
    tick_ms_worst_ = std::max(tick_ms_worst_, ms);
    // Packed beside the making of the next views, sent at the end of the pass.
    Outgoing& o = outgoing_.emplace_back();
    o.c = &c;
    o.frames = std::move(frames);
    for (auto& f : o.frames)
        packer_->pack_later(f);
}

void Server::send_outgoing() {
    if (outgoing_.empty()) return;
    packer_->wait();
    for (Outgoing& o : outgoing_) {
        for (const auto& f : o.frames)
            send_frame(*o.c, QByteArray(reinterpret_cast<const char*>(f.data()), qsizetype(f.size())));
        if (o.sync >= 0) send(*o.c, Var{{"t", "sync"}, {"i", o.sync}});
    }
    outgoing_.clear();
}

void Server::views_pass() {
    const auto t0 = std::chrono::steady_clock::now();
    const auto spent = [&] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    };
    // 1 to 3. The first pictures are given in the frames between passes, so that the dearest
    // single views never add up with a pass in one frame.
    if (conns_.empty()) {
        first_picture();
        return;
    }
    if (++view_frames_ % VIEW_FRAMES != 0) {
        first_picture();
        return;
    }
    // 4.
    if (views_->has_refresh()) {
        const double before = spent();
        views_->refresh();
        g_->see_as("");
        cur_.refresh = spent() - before;
        avg_refresh_ = 0.9 * avg_refresh_ + 0.1 * spent();
    }
    // 5 to 7. The views owed after deeds come first, then the players whose last view is late.
    // The pass keeps to what the frame has left of FRAME_AIM_MS, to the budget at most: a frame
    // whose world and connections took long serves fewer views, and the round-robin serves the
    // rest first in the next pass.
    // The owed views have the whole budget to themselves, counted from the first of them, so that
    // a first picture or a dear refresh does not put off a deed's view to a later pass (and never
    // fewer than one is served); the late views may take the pass up to its budget. The regular
    // views keep to a share of it, so that a pass in which everyone's views come on time leaves
    // the frame short. Those left over are served first in the next pass, from where this one
    // stopped, so none waits long.
    if (!packer_) packer_ = std::make_unique<FramePacker>(PACK_THREADS);
    const std::int64_t began = now_ms();
    const std::int64_t spacing = VIEW_EVERY_MS - VIEW_FRAMES * (1000 / FPS) / 2;
    const auto ready = [&](std::size_t i) {
        const Conn& c = *conns_[i];
        return c.pictured && !c.closing;
    };
    const double pass_ms = spent();
    pace_views(
        conns_.size(),
        frame_budget(frame_spent_ms() - pass_ms, pass_ms, FRAME_AIM_MS, VIEW_BUDGET_MS, VIEW_SHARE_MS), rr_,
        owe_rr_, [&](std::size_t i) { return conns_[i]->view_soon && ready(i); },
        [&](std::size_t i) {
            Conn& c = *conns_[i];
            c.view_soon = false;
            send_view(c);
            if (c.sync_i >= 0) {
                outgoing_.push_back({&c, {}, c.sync_i});
                c.sync_i = -1;
            }
        },
        [&](std::size_t i) { return ready(i) && began - conns_[i]->view_t >= spacing; },
        [&](std::size_t i) { return ready(i) && began - conns_[i]->view_t >= VIEW_LATE_MS; },
        [&](std::size_t i) { return conns_[i]->view_t; }, [&](std::size_t i) { send_view(*conns_[i]); },
        spent);
    send_outgoing();
}

} // namespace zz
