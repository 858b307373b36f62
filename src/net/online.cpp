/*
 * Runs the client's side of an online game as a state machine that moves between off, connecting,
 * rules, account, lord, entering, world and lost. Player requests go out at once or wait in
 * pending_ until a hello arrives, and the server's messages come back through on_message and
 * handle to one handler for each kind. The closing of a connection is judged in handle_close,
 * which picks the next state from the kick's reason and the state it happened in. Views go to the
 * mirror, which writes them into the shared Game. frame() must be called regularly, since polling,
 * retries, time limits and pings all hang on it.
 */
#include "net/online.h"

#include <algorithm>
#include <chrono>

#include "core/defs.h"
#include "core/game.h"
#include "net/mirror.h"

namespace zz {

namespace {

// A missing key, a value that is not a string and an empty string all give "", so callers that
// must tell them apart look at the message themselves.
std::string text_of(const Var& m, const char* key) {
    const auto it = m.find(key);
    return it != m.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool is_true(const Var& m, const char* key) {
    const auto it = m.find(key);
    return it != m.end() && it->is_boolean() && it->get<bool>();
}

std::string trimmed(const std::string& s) {
    const auto a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    const auto b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// The steady clock is not moved by changes to the system's time, so the difference of two readings
// is a true span.
std::int64_t steady_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

constexpr const char* LOG_IN_FIRST = "Please log in first.";
constexpr const char* CANNOT = "That cannot be done.";

} // namespace

// The client's maker and the clock are held as replaceable functions, and connect_anew() and the
// ping code use them only through these.
Online::Online(Game& g, std::shared_ptr<SavedLogin> saved) : g_(g), saved_(std::move(saved)) {
    make_client = [] { return std::make_unique<Client>(); };
    now_ms = steady_ms;
}

Online::~Online() {
    discard_client();
    // The game's pointer is cleared only if it still points here, so another session's
    // registration is left standing.
    if (g_.net == this) g_.net = nullptr;
}

// --- connections ---------------------------------------------------------------------------------

void Online::set_state(const std::string& s) {
    // Listeners hear only real changes, and state is already set when they run. They may call back
    // into this object, so callers should not rely on other members staying the same across this
    // call.
    if (state == s) return;
    state = s;
    state_changed.emit(state);
}

void Online::discard_client() {
    if (!client) return;
    // The generation rises before close() and poll(), so whatever the old client still emits
    // during them fails the gen test in connect_anew() and is ignored.
    ++gen_;
    client->close();
    client->poll();
    client.reset();
}

void Online::connect_anew() {
    discard_client();
    // discard_client() leaves the generation alone when there is no client, so this step gives
    // each connection a number of its own.
    ++gen_;
    client = make_client();
    client->game_version = std::string(Defs::VERSION);
    // The handlers capture this number by value and compare it with the member, which is how a
    // message of an earlier connection is told from one of the present connection.
    const long long gen = gen_;
    client->message.connect([this, gen](const Var& m) {
        if (gen == gen_) on_message(m);
    });
    client->closed.connect([this, gen](const std::string& why) {
        if (gen == gen_) on_close(why);
    });
    opening_t_ = 0.0;
    ping_t_ = 0.0;
    pings_.clear();
    hello_seen_ = false;
    world_info = Var::object();
    // A kick belongs to the connection it came on. Left standing, it would decide how the closing
    // of the new one is treated.
    kick_why.clear();
    kick_msg.clear();
    // A failure to start takes the same road as a later closing, so the client may already be gone
    // again when this method returns.
    if (client->connect_to(address) != 0) on_close("cannot connect");
}

void Online::plan_retry() {
    // The wait grows through the first four entries of RETRY and then stays at the fourth:
    // retry_n_ of 0, 1, 2, 3, 4 reads entries 0, 1, 2, 3, 3.
    retry_t_ = RETRY[static_cast<std::size_t>(std::min(retry_n_, 3))];
    ++retry_n_;
}

void Online::on_message(const Var& m) {
    if (waiting_) {
        // The awaited answer is taken at once; everything else waits for the next frame.
        if (text_of(m, "t") == "res" && m.contains("i") && m["i"].is_number_integer() &&
            m["i"].get<long long>() == wait_i_) {
            wait_answer_ = m;
            return;
        }
        queue_.push_back(m);
        return;
    }
    // While older messages are still queued a new one goes behind them, otherwise it would be
    // handled before its time.
    if (!queue_.empty()) {
        queue_.push_back(m);
        return;
    }
    handle(m);
}

void Online::on_close(const std::string& reason) {
    // A closing waits for the messages that came before it, since one of them may be the kick that
    // explains it.
    if (waiting_ || !queue_.empty()) {
        held_close_ = reason;
        return;
    }
    handle_close(reason);
}

void Online::flush_queue() {
    // waiting_ is tested on every round, because a handler may itself begin to wait for an answer,
    // and the rest must then stay queued.
    while (!waiting_ && !queue_.empty()) {
        // The message is copied and taken off the queue before it is handled, since a handler can
        // lead to leave(), which empties the queue.
        const Var m = queue_.front();
        queue_.erase(queue_.begin());
        handle(m);
    }
    if (!waiting_ && queue_.empty() && held_close_) {
        // The reason is copied out and the held closing cleared first, so handling it cannot run
        // it a second time.
        const std::string r = *held_close_;
        held_close_.reset();
        handle_close(r);
    }
}

void Online::handle(const Var& m) {
    const std::string t = text_of(m, "t");
    if (t == "hello")
        on_hello(m);
    else if (t == "auth")
        on_auth(m);
    else if (t == "lord")
        on_lord(m);
    else if (t == "v")
        on_view(m);
    else if (t == "pong") {
        if (m.contains("i") && m["i"].is_number_integer()) {
            const auto it = pings_.find(m["i"].get<long long>());
            if (it != pings_.end()) {
                // The lag is the time from sending to answer: a ping noted at 1000 ms and answered
                // at 1045 ms gives 45. A pong whose number is not in pings_ changes nothing.
                lag_ms_ = static_cast<int>(now_ms() - it->second);
                pings_.erase(it);
            }
        }
    } else if (t == "reset") {
        const bool ok = is_true(m, "ok");
        std::string msg = text_of(m, "msg");
        if (!m.contains("msg") || !m["msg"].is_string()) msg = ok ? "" : CANNOT;
        reset_answer.emit(text_of(m, "step") == "ask" ? "ask" : "do", ok, text_of(m, "err"), msg);
    } else if (t == "account")
        on_account(m);
    else if (t == "kick") {
        // The kick is only noted here. It takes effect in handle_close(), once the connection has
        // really closed.
        kick_why = text_of(m, "why");
        kick_msg = text_of(m, "msg");
    } else if (t == "res")
        on_res(m);
    else if (t == "sync")
        on_sync(m);
}

void Online::tell_gate(const std::string& err, const std::string& msg) {
    // Kept for the gate's screen, which is not up yet when the game screen was.
    gate_note = msg;
    refused.emit("connect", err, msg);
}

void Online::count_lords() {
    // Without a complete picture the copy cannot be counted, and the number from the hello stays.
    if (!mirror || !mirror->ready) return;
    int n = 0;
    for (const auto& h : g_.humans)
        if (const auto it = g_.PX.find(h); it != g_.PX.end() && it->second && !it->second->P.seat.empty())
            ++n;
    // Only a hello that already carries a count is corrected; none is added to one that came
    // without it.
    for (Var* hello : {&world_info, &world_seen})
        if (hello->contains("humans")) (*hello)["humans"] = n;
}

void Online::handle_close(const std::string& reason) {
    // The hello of this connection may be hours old: the gate that follows counts the lords of
    // the world as its copy knows them now.
    count_lords();
    // 1 and 2.
    if (client && !client->kick_why.empty()) {
        // The client's own reason and text must be read before discard_client() below destroys it.
        // A reason replaces both fields, while a text alone leaves the noted reason as it is.
        kick_why = client->kick_why;
        kick_msg = client->kick_msg;
    } else if (client && !client->kick_msg.empty()) {
        kick_msg = client->kick_msg;
    }
    const bool had_hello = hello_seen_;
    discard_client();
    local_.clear();
    pings_.clear();
    (void)reason;
    // 3.
    if (leaving_) return;
    // Copies are taken because connect_anew() clears both members, and a listener of state_changed
    // may bring that about before the text is shown.
    const std::string why = kick_why, text = kick_msg;
    // 4.
    if (why == "update") {
        cancel_retry();
        set_state("off");
        tell_gate("update",
                  text.empty() ? "Please update St Corvellan's Zizuze to the newest version." : text);
        return;
    }
    if (why == "takeover" || why == "admin" || why == "gone") {
        // None of these three closings is followed by a retry. Only "gone" also throws away the
        // saved log-in, and after a removal asked for here the gate stays silent, because
        // on_account() has already told the player.
        cancel_retry();
        if (why == "gone") {
            forget_token();
            if (removed_here_) {
                removed_here_ = false;
                pending_ = Var();
                set_state("account");
                return;
            }
        }
        pending_ = Var();
        set_state("account");
        tell_gate(why, text);
        return;
    }
    if (why == "logout") {
        cancel_retry();
        set_state("account");
        // A request made between the log-out and this closing was put in pending_ and goes out
        // after the next connection's hello.
        if (!pending_.is_null()) connect_anew();
        return;
    }
    // 5.
    if ((state == "world" || state == "entering" || state == "lost") && !token_.empty()) {
        // The world's own word on why it closed the road (it is resting, the game fell behind) is
        // what the player reads while it stays closed; without one, the world is not answering.
        if (state != "lost" || !text.empty()) lost_note = text;
        // The token is kept, so the hello of the retried connection leads straight to a resume in
        // on_hello().
        set_state("lost");
        plan_retry();
        return;
    }
    // 6.
    if (state == "connecting") {
        // A connection that gave a hello and had no request waiting only drops to the account
        // step. Without a hello, or with a request unanswered, the address counts as unreachable.
        if (!pending_.is_null() || !had_hello) {
            pending_ = Var();
            set_state("off");
            tell_gate("unreachable",
                      text.empty() ? "The world could not be reached. Please look at the address, or try "
                                     "again later."
                                   : text);
        } else {
            set_state("account");
        }
    } else if (state == "account" || state == "lord") {
        // A connection that closes while the player is still filling in a form goes unmentioned,
        // as request() opens a new one when it is needed.
        if (!pending_.is_null()) {
            pending_ = Var();
            set_state("off");
            tell_gate("unreachable",
                      text.empty() ? "The world could not be reached. Please try again later." : text);
        }
    } else if (state == "world" || state == "entering" || state == "lost") {
        // These states get here only without a token, when there is nothing to resume with and the
        // player has to log in again.
        set_state("account");
        tell_gate(why.empty() ? "closed" : why,
                  text.empty() ? "The connection to the world was lost. Please log in again." : text);
    }
    // 7.
    world_info = Var::object();
}

void Online::ping() {
    if (!client || !client->is_open()) return;
    const long long i = client->ping();
    if (i < 0) return;
    // The sending time is kept under the ping's number for the pong to find. Pings that get no
    // answer would pile up, so the loop below keeps at most PINGS_MAX of them.
    pings_[i] = now_ms();
    while (pings_.size() > PINGS_MAX)
        pings_.erase(pings_.begin());
}

void Online::frame(double dt) {
    // 1 and 2.
    flush_queue();
    // Polling stops while an answer is awaited. The flush before it keeps old messages ahead of
    // new ones, and the one after it takes what was queued during the poll, with any closing held
    // back behind it.
    if (client && !waiting_) client->poll();
    flush_queue();
    // 3.
    if (state == "world" && mirror) mirror->step(dt);
    // 4.
    sync_step();
    // 5.
    if (retry_t_ >= 0.0) {
        // A negative retry_t_ means that no retry is planned, so a planned one fires in the frame
        // that takes it below zero.
        retry_t_ -= dt;
        if (retry_t_ < 0.0) {
            cancel_retry();
            connect_anew();
        }
    }
    // 6.
    if (!client) return;
    // 7.
    if (!client->is_open() && !hello_seen_) {
        // The time limit counts only while the connection is not open and no hello has come. In
        // the account step with no request waiting, passing it has no effect.
        opening_t_ += dt;
        if (opening_t_ > CONNECT_S && (state == "connecting" || state == "lost" || !pending_.is_null()))
            on_close("no answer");
        return;
    }
    // 8.
    if (client->is_open()) {
        ping_t_ += dt;
        if (ping_t_ >= PING_EVERY) {
            ping_t_ = 0.0;
            ping();
        }
    }
}

// --- starting and ending ------------------------------------------------------------------------

void Online::start(const std::string& addr) {
    leaving_ = false;
    const std::string a = trimmed(addr);
    // The last hello seen is kept when the same address is started again, so that server_code()
    // can answer before the new one arrives.
    if (a != address) world_seen = Var::object();
    address = a;
    world_info = Var::object();
    kick_why.clear();
    kick_msg.clear();
    pending_ = Var();
    retry_n_ = 0;
    cancel_retry();
    // The saved token is looked up by address, so the address must be set first.
    token_ = saved_token();
    if (!token_.empty() && saved_) account_name = saved_->load().name;
    set_state("connecting");
    connect_anew();
}

void Online::leave() {
    // 1.
    leaving_ = true;
    resume_held_ = false;
    pending_ = Var();
    cancel_retry();
    // Queued messages and a held closing are dropped too, or the next frame() would handle them
    // after the game was left.
    queue_.clear();
    held_close_.reset();
    local_.clear();
    discard_client();
    // 2.
    if (views_applied_ || g_.net == this) {
        // The mirror must still exist to give the world its own settings back, so it is destroyed
        // only after this.
        if (g_.net == this) g_.net = nullptr;
        if (mirror) mirror->give_back();
    }
    // 3.
    views_applied_ = false;
    mirror.reset();
    human.clear();
    world_info = Var::object();
    world_seen = Var::object();
    set_state("off");
}

void Online::logout() {
    forget_token();
    pending_ = Var();
    cancel_retry();
    if (client && client->is_open()) {
        client->logout();
        // The emptied hello marks the connection as finished although it is still open, and
        // request() then holds a new log-in back instead of sending it.
        world_info = Var::object();
    } else {
        discard_client();
    }
    set_state("account");
}

void Online::rules_done() {
    if (!resume_held_) return;
    resume_held_ = false;
    // The connection may have closed while the rules were being read. A new one is then opened in
    // the connecting state, where on_hello() asks rules_check again before it resumes.
    if (client && client->is_open() && !world_info.empty()) {
        client->resume(token_);
        login_kind_ = "resume";
    } else {
        set_state("connecting");
        connect_anew();
    }
}

// --- queries ------------------------------------------------------------------------------------

Var Online::saved() const {
    return saved_ ? saved_->saved() : Var{{"address", ""}, {"name", ""}, {"has_token", false}};
}

int Online::server_code() const {
    // Between connections world_info is empty, and the last hello seen stands in for it.
    const Var& h = world_info.contains("game") ? world_info : world_seen;
    const std::string v = text_of(h, "game");
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (true) {
        const auto dot = v.find('.', from);
        parts.push_back(v.substr(from, dot == std::string::npos ? std::string::npos : dot - from));
        if (dot == std::string::npos) break;
        from = dot + 1;
    }
    if (parts.size() != 3) return 0;
    int n[3];
    for (int k = 0; k < 3; ++k) {
        const std::string& p = parts[static_cast<std::size_t>(k)];
        // At most four digits reach stoi, so it cannot throw, and the largest result, 100999899
        // from three parts of 9999, fits an int of 32 bits.
        if (p.empty() || p.size() > 4 ||
            !std::all_of(p.begin(), p.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return 0;
        n[k] = std::stoi(p);
    }
    // Version "2.14.3" becomes 2 * 10000 + 14 * 100 + 3 = 21403. Anything but three parts made of
    // digits has already returned 0.
    return n[0] * 10000 + n[1] * 100 + n[2];
}

bool Online::mail_on() const {
    return is_true(hello_info(), "mail");
}

// --- the saved log-in ----------------------------------------------------------------------------

std::string Online::saved_token() const {
    return saved_ ? saved_->token_for(address) : std::string();
}

void Online::forget_token() {
    // The token in memory goes even when there is no store for saved log-ins, so no later hello
    // can resume with it.
    token_.clear();
    if (saved_) saved_->forget_token(address, account_name);
}

void Online::save_login() {
    if (saved_) saved_->save({address, account_name, token_});
}

// --- requests ------------------------------------------------------------------------------------

void Online::request(const Var& req) {
    const std::string t = text_of(req, "t");
    // 1.
    if (address.empty()) {
        refused.emit(t, "no_address", "Please give the address of the world.");
        return;
    }
    // 2.
    if (state == "lord" && t != "lord") {
        // In the lord step any other request waits for a fresh connection, and on_hello() sends it
        // there.
        pending_ = req;
        connect_anew();
        return;
    }
    // 3. The hello counts until a log-out empties it: a log-in given right after one waits for the
    // connection that follows the kick.
    if (client && client->is_open() && !world_info.empty()) {
        send_now(req);
        return;
    }
    // 4.
    pending_ = req;
    // A connection still being opened is left to finish, and its hello sends the request. Only a
    // missing client, or one past the time limit, is replaced. There is one place to wait, so a
    // later request takes that of an earlier one.
    if (!client || (!client->is_open() && opening_t_ > CONNECT_S)) connect_anew();
}

void Online::send_now(const Var& req) {
    const std::string t = text_of(req, "t");
    if (!client) return;
    if (t == "signup") {
        client->signup(text_of(req, "name"), text_of(req, "pass"), text_of(req, "email"));
        // login_kind_ remembers what was asked, because on_auth() sorts a refusal by it: a refused
        // resume is treated quite differently from a refused sign-up.
        login_kind_ = t;
    } else if (t == "login") {
        client->login(text_of(req, "name"), text_of(req, "pass"));
        login_kind_ = t;
    } else if (t == "reset_ask") {
        client->reset_ask(text_of(req, "name"), text_of(req, "email"));
        // The two reset steps are answered by a "reset" message and not by "auth", so no log-in is
        // under way after them.
        login_kind_.clear();
    } else if (t == "reset_do") {
        client->reset_do(text_of(req, "name"), text_of(req, "code"), text_of(req, "pass"));
        login_kind_.clear();
    } else if (t == "lord") {
        // The lord follows the resume on this new connection.
        pending_ = req;
        // on_hello() has just emptied pending_, so the request is put back above. on_auth() sends
        // it once the resume succeeds and shows an account without a lord.
        client->resume(token_);
        login_kind_ = "resume";
    }
}

void Online::signup(const std::string& name, const std::string& pass, const std::string& email) {
    if (state == "world" || state == "entering") return;
    Var r{{"t", "signup"}, {"name", name}, {"pass", pass}};
    if (!email.empty()) r["email"] = email;
    request(r);
}
void Online::login(const std::string& name, const std::string& pass) {
    if (state == "world" || state == "entering") return;
    request(Var{{"t", "login"}, {"name", name}, {"pass", pass}});
}
void Online::reset_ask(const std::string& name, const std::string& email) {
    if (state == "world" || state == "entering") return;
    request(Var{{"t", "reset_ask"}, {"name", name}, {"email", email}});
}
void Online::reset_do(const std::string& name, const std::string& code, const std::string& pass) {
    if (state == "world" || state == "entering") return;
    request(Var{{"t", "reset_do"}, {"name", name}, {"code", code}, {"pass", pass}});
}
void Online::make_lord(const std::string& name, const std::string& house, bool female, const Var& arms,
                       const std::string& region) {
    if (state != "lord") {
        refused.emit("lord", "no_account", LOG_IN_FIRST);
        return;
    }
    // An open connection in the lord step is already logged in and takes the order directly.
    // Otherwise request() carries it through a new connection and a resume first.
    if (client && client->is_open()) {
        client->make_lord(name, house, female, arms, region);
        return;
    }
    request(Var{{"t", "lord"},
                {"name", name},
                {"house", house},
                {"female", female},
                {"arms", arms},
                {"region", region}});
}

void Online::refuse_account(const std::string& kind) {
    // Both signals are sent, so listeners to either one learn that nothing was asked of the
    // server.
    refused.emit(kind, "no_account", LOG_IN_FIRST);
    account_changed.emit(false, LOG_IN_FIRST);
}

void Online::change_password(const std::string& old_pass, const std::string& new_pass) {
    if (!client || !client->is_open() || (client->token.empty() && token_.empty()))
        return refuse_account("password");
    // The kind is noted before sending because on_account() chooses its words by it. Only one is
    // remembered, so a second request made before the answer replaces it.
    account_kind_ = "password";
    client->change_password(old_pass, new_pass);
}
void Online::set_email(const std::string& pass, const std::string& email) {
    if (!client || !client->is_open()) return refuse_account("email");
    account_kind_ = "email";
    client->set_email(pass, email);
}
void Online::delete_account(const std::string& pass) {
    if (!client || !client->is_open()) return refuse_account("delete");
    account_kind_ = "delete";
    client->delete_account(pass);
}

// --- answers -------------------------------------------------------------------------------------

void Online::on_hello(const Var& m) {
    // 1.
    Var info = m;
    info.erase("t");
    world_info = info;
    world_seen = info;
    opening_t_ = 0.0;
    hello_seen_ = true;
    // 2.
    if (!pending_.is_null()) {
        // The waiting request is taken out before it is sent, since send_now() may put a lord
        // request back into pending_, and clearing afterwards would lose it.
        const Var req = pending_;
        pending_ = Var();
        send_now(req);
        return;
    }
    // 3.
    if (!token_.empty()) {
        // The rules can hold up only the resume after start(). A reconnection from the lost state
        // resumes without asking.
        if (state == "connecting" && rules_check && !rules_check()) {
            resume_held_ = true;
            set_state("rules");
        } else {
            client->resume(token_);
            login_kind_ = "resume";
        }
        return;
    }
    // 4.
    if (state == "lost") cancel_retry();
    set_state("account");
}

void Online::on_auth(const Var& m) {
    const std::string err = text_of(m, "err");
    std::string msg = text_of(m, "msg");
    if (msg.empty()) msg = CANNOT;
    if (is_true(m, "ok")) {
        // 1 to 3.
        if (const std::string t = text_of(m, "token"); !t.empty()) token_ = t;
        if (const std::string n = text_of(m, "name"); !n.empty()) account_name = n;
        // Saved after both token and name are taken from the answer, as the entry holds the two
        // together with the address.
        save_login();
        human = text_of(m, "human");
        retry_n_ = 0;
        cancel_retry();
        // 4 and 5.
        if (human.empty()) {
            // The world no longer has the lord of the picture held (a restart of the server undid
            // it, or it was retired meanwhile): nothing of that picture is kept.
            if (mirror && !mirror->h.empty()) {
                // The world's settings must be given back while the mirror still exists. on_view()
                // makes a new one when the next view arrives.
                mirror->give_back();
                mirror.reset();
            }
            set_state("lord");
            if (text_of(pending_, "t") == "lord" && client) {
                // Taken out before sending, so that a later hello does not send the same lord
                // again.
                const Var req = pending_;
                pending_ = Var();
                client->make_lord(text_of(req, "name"), text_of(req, "house"), is_true(req, "female"),
                                  req.contains("arms") ? req["arms"] : Var::array(), text_of(req, "region"));
            } else if (const std::string note = text_of(m, "msg"); !note.empty()) {
                // Why the account has no lord any more (the world was set back): told on the
                // step that makes one.
                refused.emit("lord", "lost", note);
            }
        } else if (state != "lost") {
            // A resume from the lost state does not pass through entering; it stays lost until the
            // "ready" view sets the world state.
            set_state("entering");
        }
        return;
    }
    // Refusals. 1.
    pending_ = Var();
    // 2.
    if (login_kind_ == "resume") {
        // These two refusals say nothing against the token, so it is kept. While lost or entering,
        // the resume is tried again later; in another state, such as connecting, the player lands
        // in the account step with the log-in still saved. Any other refusal forgets it.
        const bool busy = err == "server" || err == "rate";
        if (busy && (state == "lost" || state == "entering")) {
            set_state("lost");
            plan_retry();
            return;
        }
        if (!busy) forget_token();
        set_state("account");
        refused.emit("resume", err, msg);
        return;
    }
    // 3.
    refused.emit(login_kind_.empty() ? "login" : login_kind_, err, msg);
    // A refusal in the lord step leaves the player there, with the form still open to a new try.
    if (state != "lord") set_state("account");
}

void Online::on_lord(const Var& m) {
    if (is_true(m, "ok")) {
        human = text_of(m, "human");
        if (state != "lost") set_state("entering");
        return;
    }
    const std::string msg = text_of(m, "msg");
    refused.emit("lord", text_of(m, "err"), msg.empty() ? CANNOT : msg);
}

void Online::on_view(const Var& m) {
    // The mirror is made at the first view and outlives a lost connection, so the picture stays
    // while the client tries to come back.
    if (!mirror) mirror = std::make_unique<Mirror>(g_);
    const std::string k = text_of(m, "k");
    // Noted as soon as a picture begins, so that leave() gives the world back even if "ready"
    // never came.
    if (k == "begin") views_applied_ = true;
    // Fullness is compared before and after the message, so the connection is given up once and
    // not again for each view that follows.
    const bool was_full = !mirror->full().empty();
    mirror->apply(m);
    // A world that sends more than a game keeps of it is left; the views still queued from it
    // change nothing more.
    if (!was_full && !mirror->full().empty() && client) client->give_up(mirror->full());
    // A "ready" the mirror could not take (no first picture began) enters nothing.
    if (k == "ready" && mirror->ready) {
        // The game gets its link to the online session only here, when the first picture is
        // complete.
        g_.net = this;
        retry_n_ = 0;
        cancel_retry();
        local_.clear();
        set_state("world");
    }
}

void Online::on_account(const Var& m) {
    const std::string kind = account_kind_;
    // Cleared at once, so that a later answer is not taken for this kind. An answer without a
    // noted kind counts as one about the password.
    account_kind_.clear();
    if (is_true(m, "ok")) {
        if (is_true(m, "gone")) {
            forget_token();
            // Set ahead of the "gone" kick that may follow, so that handle_close() does not report
            // the removal a second time.
            removed_here_ = true;
            pending_ = Var();
            cancel_retry();
            set_state("account");
            account_changed.emit(true, "Your account has been removed. Fare you well.");
        } else if (kind == "email") {
            const std::string msg = text_of(m, "msg");
            account_changed.emit(true, msg.empty() ? "Your e-mail address is saved." : msg);
        } else {
            account_changed.emit(true, "Your password is changed.");
        }
        return;
    }
    std::string msg = text_of(m, "msg");
    if (msg.empty()) msg = CANNOT;
    refused.emit(kind.empty() ? "password" : kind, text_of(m, "err"), msg);
    account_changed.emit(false, msg);
}

} // namespace zz
