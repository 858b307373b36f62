// The world server's requests to the account service: sign-up, log-in and resume with what a
// log-in does in the world (take-over, a retired lord's return, the service's record of the lord),
// password reset, e-mail, password change, deletion and log-out; and the making of a lord.
#include <QWebSocket>

#include <cmath>
#include <memory>

#include "core/defs.h"
#include "core/game.h"
#include "net/accounts.h"
#include "net/server.h"
#include "sim/words.h"

namespace zz {

namespace {

// The shape shared by the refusals here. Callers may add fields of their own, as on_email does
// with "what".
Var refused(std::string_view t, std::string_view err, std::string_view msg) {
    return Var{{"t", t}, {"ok", false}, {"err", err}, {"msg", msg}};
}

// A field that is missing or not a text yields the default, so a number or null in the service's
// answer never reaches get<std::string>(), which would throw on it.
std::string text_or(const Var& a, const char* k, std::string_view def) {
    return a.contains(k) && a[k].is_string() ? a[k].get<std::string>() : std::string(def);
}

// Cuts blanks, tabs and line ends from both ends and keeps those inside: " a b\n" becomes "a b". A
// text of nothing but such characters becomes empty, and on_reset then refuses it as a missing
// address.
std::string trimmed(std::string s) {
    const auto sp = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && sp(s.back()))
        s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && sp(s[i]))
        ++i;
    return s.substr(i);
}

// The account id as the service gives it: a whole number, a real without fraction, or a text of 1
// to 40 characters; null for anything else.
Var account_id(const Var& a) {
    if (!a.contains("account")) return Var();
    const Var& v = a["account"];
    if (v.is_number_integer()) return v;
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // Below 9e15 a double still holds every whole number exactly, so the cast loses nothing.
        // 42.0 becomes the integer 42 and shares its key with a plain 42; 42.5, infinities and NaN
        // fall through to null.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9e15)
            return Var(static_cast<long long>(d));
        return Var();
    }
    if (v.is_string() && !v.get_ref<const std::string&>().empty() &&
        v.get_ref<const std::string&>().size() <= 40)
        return v;
    return Var();
}

// The text form under which lord_of_account_, Conn::akey and a profile's account field name an
// account. A text id is used without quotes, where dump() would add them, so the integer 42 and
// the text "42" give the same key. Pass only what account_id let through; a null would become the
// key "null".
std::string key_of(const Var& id) {
    return id.is_string() ? id.get<std::string>() : id.dump();
}

} // namespace

// Tells whether a new lord could find no place. Lords without a seat are still in PX but do not
// count against max_humans, and a max_humans of 0 or less sets no cap. With a cap of 50, 50 seated
// lords make the world full even if a start is still free; below the cap the answer hangs on
// _pick_start finding one.
bool Server::world_full() {
    Game& g = *g_;
    int seated = 0;
    for (const auto& [h, l] : g.PX)
        if (!l->P.seat.empty()) ++seated;
    if (g.world.max_humans > 0 && seated >= g.world.max_humans) return true;
    const bool none = g._pick_start().empty();
    // The viewed lord is put back to nobody before returning, as is done after the join calls
    // further down.
    g.see_as("");
    return none;
}

// Answers from the service arrive later, when the connection may be gone, so callbacks keep the id
// and look the connection up here. One that is closing or no longer alive counts as gone, and the
// caller must cope with null.
Conn* Server::conn_of(long long id) {
    for (auto& c : conns_)
        if (c->id == id) return c->alive && !c->closing ? c.get() : nullptr;
    return nullptr;
}

// Passes a request on by its type. A type not named here falls through without an answer.
void Server::account_request(Conn& c, const std::string& t, const Var& m) {
    if (t == "signup" || t == "login" || t == "resume")
        on_auth(c, t, m);
    else if (t == "reset_ask" || t == "reset_do")
        on_reset(c, t == "reset_ask" ? "ask" : "do", m);
    else if (t == "email_set")
        on_email(c, m);
    else if (t == "password")
        on_password(c, m);
    else if (t == "delete_account")
        on_delete(c, m);
}

// --- sign-up, log-in and resume --------------------------------------------------------------------

void Server::refuse_auth(Conn& c, const std::string& kind, std::string_view code, std::string_view text) {
    ++refusals_;
    log_.line("REFUSED", "conn " + std::to_string(c.id) + " " + kind + ": " + ServerLog::outside(code));
    send(c, refused("auth", code.empty() ? "server" : code, text.empty() ? Accounts::SHUT : text));
    // The time to log in starts afresh after a refusal, but only if count_try returns false. When
    // it returns true the deadline is left as it is; reset_answer treats it the same way.
    if (!count_try(c)) c.deadline = now_ms() + LOGIN_MS;
}

// Checks what can be judged without the service, marks the connection busy and asks. The outcome
// comes to auth_answer, which clears the mark. A refusal made here leaves busy unset, since no
// answer will come to clear it.
void Server::on_auth(Conn& c, const std::string& t, const Var& m) {
    // 1.
    if (c.busy) {
        // One question at a time per connection. This answer bypasses refuse_auth, so it counts
        // neither as a refusal nor as a try, and the request already under way keeps its busy
        // mark.
        send(c, refused("auth", msg::ERR_RATE.code, msg::ERR_RATE.msg));
        return;
    }
    // A queue to the service full of others' requests is no try of the player's: it is told to
    // try again in a moment, and may.
    if (accounts_->full()) {
        ++refusals_;
        log_.line("REFUSED", "conn " + std::to_string(c.id) + " " + t + ": the account queue is full");
        send(c, refused("auth", msg::ERR_SERVICE_BUSY.code, msg::ERR_SERVICE_BUSY.msg));
        // The player gets the full time again, so waiting for the queue does not use up the log-in
        // time.
        c.deadline = now_ms() + LOGIN_MS;
        return;
    }
    const long long id = c.id;
    // Holds the id and a copy of the request type, never the connection itself, which may be gone
    // by the time the service answers.
    auto answer = [this, id, t](const Var& a) { auth_answer(id, t, a); };
    // 2.
    if (t == "resume") {
        const std::string token = Proto::str_of(Proto::field(m, "token"), msg::TOKEN_MAX);
        if (token.empty()) {
            refuse_auth(c, t, msg::AUTH_BAD_TOKEN.code, msg::AUTH_BAD_TOKEN.msg);
            return;
        }
        c.busy = true;
        // Kept before asking because auth_answer falls back on it when the service's answer
        // carries no new token. A failed resume clears it again.
        c.token = token;
        accounts_->resume(token, c.ip, answer);
        return;
    }
    // 3.
    const std::string name = Proto::str_of(Proto::field(m, "name"), msg::NAME_LEN);
    const std::string pass = Proto::str_of(Proto::field(m, "pass"), msg::PASS_MAX);
    if (name.empty() || pass.empty()) {
        // The same gap is named differently: a log-in without name or password is a bad log-in, a
        // sign-up without them a bad name.
        const auto& r = t == "login" ? msg::AUTH_BAD_LOGIN : msg::AUTH_BAD_NAME;
        refuse_auth(c, t, r.code, r.msg);
        return;
    }
    // 4.
    if (t == "signup") {
        // The word filter applies to new names only. A log-in goes to the service with its name
        // unfiltered.
        if (!Words::is_clean(std::string_view(name))) {
            refuse_auth(c, t, msg::AUTH_NAME_FILTERED.code, msg::AUTH_NAME_FILTERED.msg);
            return;
        }
        const Var& e = Proto::field(m, "email");
        // An address is optional: null passes and is sent on as an empty text. A text may have up
        // to 254 bytes, measured before its blanks are cut; any other type is refused.
        if (!(e.is_null() || (e.is_string() && e.get_ref<const std::string&>().size() <= 254))) {
            refuse_auth(c, t, msg::AUTH_BAD_EMAIL.code, msg::AUTH_BAD_EMAIL.msg);
            return;
        }
        // A world without a seat for a new lord says so at once, before the account is made.
        if (world_full()) {
            refuse_auth(c, t, msg::LORD_FULL.code, msg::LORD_FULL.msg);
            return;
        }
        c.busy = true;
        accounts_->signup(name, pass, c.ip, e.is_string() ? trimmed(e.get<std::string>()) : "", answer);
        return;
    }
    // 5.
    c.busy = true;
    accounts_->login(name, pass, c.ip, answer);
}

// Turns the service's answer into a logged-in connection or a refusal. First the account is
// settled, then its other connections, then its lord, and only then is the player told. Busy is
// cleared by id before conn_of is asked, so a closing connection loses the mark too.
void Server::auth_answer(long long id, const std::string& kind, const Var& a) {
    // 1.
    for (auto& o : conns_)
        if (o->id == id) o->busy = false;
    Conn* cp = conn_of(id);
    if (!cp) return;
    Conn& c = *cp;
    // 2.
    if (a.value("ok", false) != true) {
        // A token the service did not accept must not stay on the connection, where on_logout or a
        // later request would send it again.
        c.token.clear();
        refuse_auth(c, kind, text_or(a, "err", "server"), text_or(a, "msg", Accounts::SHUT));
        return;
    }
    // 3.
    const Var acct = account_id(a);
    if (acct.is_null()) {
        c.token.clear();
        refuse_auth(c, kind, msg::AUTH_BAD_ACCOUNT.code, msg::AUTH_BAD_ACCOUNT.msg);
        return;
    }
    // A new token from the service wins; without one, a resume keeps the token it came with.
    const std::string token = text_or(a, "token", c.token);
    const std::string akey = key_of(acct);
    // 4.
    for (auto& o : conns_)
        if (o.get() != &c && o->akey == akey && !o->closing && o->alive) {
            // An account has one live connection at most, and the newest wins. The key is never
            // empty here, because account_id takes no empty text, so connections that have no
            // account yet cannot match. The new connection gets its akey only after this loop.
            log_.line("TAKEOVER", "acct=" + ServerLog::outside(akey) + " conn " + std::to_string(o->id) +
                                      " replaced by conn " + std::to_string(c.id));
            drop(*o, msg::KICK_TAKEOVER);
        }
    // 5.
    c.account = acct;
    c.akey = akey;
    c.token = token;
    c.state = msg::LOGGED_IN;
    // The log-in time no longer applies, so the deadline that refusals keep renewing is cleared.
    c.deadline = 0;
    // 6.
    Game& g = *g_;
    // The world's own table decides which lord belongs to the account, not the service's record.
    // An entry for a lord that PX does not hold is passed over, and human stays empty, which
    // on_lord takes as leave to make a new one.
    c.human.clear();
    if (const auto it = lord_of_account_.find(akey); it != lord_of_account_.end() && g.PX.count(it->second))
        c.human = it->second;
    // 7.
    if (!c.human.empty() && g.PX.at(c.human)->P.seat.empty()) {
        const std::string h = g.join_human(Var{{"human", c.human}});
        g.see_as("");
        if (h.empty()) {
            // No place was found, so everything set since the account was accepted is undone.
            // Otherwise the connection would count as logged in, and its akey would match in the
            // take-over loop, although the player was told no.
            c.state = msg::HELLO_DONE;
            c.account = Var();
            c.akey.clear();
            c.token.clear();
            c.human.clear();
            refuse_auth(c, kind, msg::AUTH_FULL.code, msg::AUTH_FULL.msg);
            return;
        }
        log_.line("RESETTLE", "acct=" + ServerLog::outside(akey) + " human=" + c.human +
                                  " seat=" + g.PX.at(c.human)->P.seat);
    }
    // 8. The service is told the world's lord; an account whose lord the world no longer holds
    // (it was set back to a save older than the lord) is told so, and makes a new one.
    const std::string named = text_or(a, "human", "");
    const bool lost = c.human.empty() && !named.empty();
    if ((!c.human.empty() && a.contains("human") && a["human"].is_string() && named != c.human) || lost)
        tell_lord(acct, akey, c.human, true);
    // 9.
    ++logins_;
    // Failed tries before a successful log-in are forgiven.
    c.tries = 0;
    log_.line("LOGIN", "acct=" + ServerLog::outside(akey) + " human=" + (c.human.empty() ? "-" : c.human) +
                           " conn " + std::to_string(c.id) + " by " + kind +
                           (c.os_name.empty() ? "" : " os=" + ServerLog::outside(c.os_name)));
    // 10.
    new_deed_key(c);
    // 11.
    Var ok{{"t", "auth"},
           {"ok", true},
           {"token", c.token},
           {"account", acct},
           {"name", text_or(a, "name", "")},
           {"human", c.human},
           {"dk", c.dkey}};
    if (lost) {
        // The id comes from the service, so it is cut to 24 bytes and passed through outside()
        // before it goes into the log.
        log_.line("LOGIN", "acct=" + ServerLog::outside(akey) + ": the world no longer holds its lord " +
                               ServerLog::outside(named.substr(0, 24)));
        ok["msg"] = msg::AUTH_LORD_LOST;
    }
    // The answer goes out before enter is called, so the player learns of the log-in first. An
    // account without a lord stops here, logged in, until on_lord makes one and calls enter
    // itself.
    send(c, ok);
    // 12.
    if (!c.human.empty()) enter(c);
}

// --- password reset ---------------------------------------------------------------------------------

void Server::on_reset(Conn& c, const std::string& step, const Var& m) {
    // 1.
    if (c.busy) {
        // Answered by hand and not through the early helper below: that one ends in reset_answer,
        // which would clear the busy mark of the request still under way.
        send(c, Var{{"t", "reset"},
                    {"step", step},
                    {"ok", false},
                    {"err", msg::ERR_RATE.code},
                    {"msg", msg::ERR_RATE.msg}});
        return;
    }
    const long long id = c.id;
    auto answer = [this, id, step](const Var& a) { reset_answer(id, step, a); };
    // A request that fails its own checks takes the same road as a refusal by the service:
    // reset_answer logs it, counts it and renews the deadline. Busy is set only because
    // reset_answer clears it again within this same call.
    const auto early = [&](const msg::Refusal& r) {
        c.busy = true;
        answer(Var{{"ok", false}, {"err", r.code}, {"msg", r.msg}});
    };
    // 2.
    const std::string name = Proto::str_of(Proto::field(m, "name"), msg::NAME_LEN);
    if (name.empty()) return early(msg::RESET_BAD_NAME);
    if (step == "ask") {
        // 3.
        const std::string email = trimmed(Proto::str_of(Proto::field(m, "email"), 254));
        if (email.empty()) return early(msg::RESET_BAD_EMAIL);
        c.busy = true;
        accounts_->reset_ask(name, email, c.ip, answer);
        return;
    }
    // 4.
    const std::string code = Proto::str_of(Proto::field(m, "code"), msg::CODE_MAX);
    const std::string pass = Proto::str_of(Proto::field(m, "pass"), msg::PASS_MAX);
    if (code.empty() || pass.empty()) return early(msg::RESET_BAD_CODE);
    c.busy = true;
    accounts_->reset_do(name, code, pass, c.ip, answer);
}

// Answers both steps of a reset, whether the refusal came from the service or from on_reset
// itself. A finished reset does not log anyone in.
void Server::reset_answer(long long id, const std::string& step, const Var& a) {
    // 1.
    for (auto& o : conns_)
        if (o->id == id) o->busy = false;
    Conn* cp = conn_of(id);
    if (!cp) return;
    Conn& c = *cp;
    const bool ok = a.value("ok", false) == true;
    // 2.
    log_.line("RESET",
              "conn " + std::to_string(c.id) + " " + step + ": " +
                  (ok ? std::string("done") : "refused " + ServerLog::outside(text_or(a, "err", "server"))));
    Var r{{"t", "reset"}, {"step", step}, {"ok", ok}};
    if (ok) {
        // 3.
        r["msg"] = step == "ask" ? text_or(a, "msg", "") : std::string(msg::RESET_DONE);
    } else {
        // 4.
        ++refusals_;
        r["err"] = text_or(a, "err", "server");
        r["msg"] = text_or(a, "msg", Accounts::SHUT);
    }
    // 5.
    send(c, r);
    // Sent first, counted after, so the player still gets the reason if the try was one too many.
    // On success the deadline is renewed too, since the player has yet to log in with the new
    // password.
    if (!ok && count_try(c)) return;
    c.deadline = now_ms() + LOGIN_MS;
}

// --- e-mail, password, deletion and log-out --------------------------------------------------------

void Server::on_email(Conn& c, const Var& m) {
    const auto refuse = [&](std::string_view err, std::string_view text) {
        Var r = refused("account", err, text);
        // E-mail, password and deletion share the answer type "account"; this field lets the
        // player's side tell the e-mail answers apart.
        r["what"] = "email";
        send(c, r);
    };
    // 1.
    if (c.busy) return refuse(msg::ERR_RATE.code, msg::ERR_RATE.msg);
    // 2.
    const Var& e = Proto::field(m, "email");
    if (!(e.is_null() || (e.is_string() && e.get_ref<const std::string&>().size() <= 254)))
        return refuse(msg::ACCOUNT_BAD_EMAIL.code, msg::ACCOUNT_BAD_EMAIL.msg);
    const std::string pass = Proto::str_of(Proto::field(m, "pass"), msg::PASS_MAX);
    if (pass.empty()) return refuse(msg::ACCOUNT_BAD_LOGIN.code, msg::ACCOUNT_BAD_LOGIN.msg);
    // 3.
    c.busy = true;
    const long long id = c.id;
    const std::string akey = c.akey;
    accounts_->email_set(
        c.token, pass, e.is_string() ? trimmed(e.get<std::string>()) : "", c.ip,
        [this, id, akey](const Var& a) {
            // 4.
            for (auto& o : conns_)
                if (o->id == id) o->busy = false;
            Conn* cp = conn_of(id);
            if (!cp) return;
            const bool ok = a.value("ok", false) == true;
            // Taken from the service's answer and not from the request, so the text matches what
            // the service says it now holds.
            const bool given = a.value("email", false) == true;
            log_.line("EMAIL", "acct=" + ServerLog::outside(akey) + " " +
                                   (ok ? (given ? "given" : "removed")
                                       : "refused: " + ServerLog::outside(text_or(a, "err", "server"))));
            Var r{{"t", "account"}, {"what", "email"}, {"ok", ok}};
            if (ok) {
                r["msg"] = given ? msg::EMAIL_SAVED : msg::EMAIL_REMOVED;
            } else {
                r["err"] = text_or(a, "err", "server");
                r["msg"] = text_or(a, "msg", Accounts::SHUT);
            }
            send(*cp, r);
            if (!ok) count_try(*cp);
        });
}

// Both passwords must be given; beyond that, the strength of the new one is left to the service.
// The connection and its token stay as they are after a change.
void Server::on_password(Conn& c, const Var& m) {
    // 1.
    if (c.busy) return send(c, refused("account", msg::ERR_RATE.code, msg::ERR_RATE.msg));
    // 2.
    const std::string old_pass = Proto::str_of(Proto::field(m, "old"), msg::PASS_MAX);
    const std::string new_pass = Proto::str_of(Proto::field(m, "new"), msg::PASS_MAX);
    if (old_pass.empty() || new_pass.empty())
        return send(c, refused("account", msg::ACCOUNT_WEAK.code, msg::ACCOUNT_WEAK.msg));
    // 3.
    c.busy = true;
    const long long id = c.id;
    // The key is copied so that the log names the account that asked, whatever has become of the
    // connection by then.
    const std::string akey = c.akey;
    accounts_->password(c.token, old_pass, new_pass, c.ip, [this, id, akey](const Var& a) {
        // 4.
        for (auto& o : conns_)
            if (o->id == id) o->busy = false;
        Conn* cp = conn_of(id);
        if (!cp) return;
        const bool ok = a.value("ok", false) == true;
        const std::string err = text_or(a, "err", "server");
        log_.line("PASSWORD", "acct=" + ServerLog::outside(akey) + " " +
                                  (ok ? std::string("changed") : "refused: " + ServerLog::outside(err)));
        if (ok) {
            send(*cp, Var{{"t", "account"}, {"ok", true}});
            return;
        }
        send(*cp, refused("account", err, text_or(a, "msg", Accounts::SHUT)));
        // A new password found too weak is no wrong guess at the old one, so it does not count as
        // a try. Every other refusal does.
        if (err != "weak_password") count_try(*cp);
    });
}

// Asks the service first and touches the world only once it has agreed, so a wrong password leaves
// the lord alone.
void Server::on_delete(Conn& c, const Var& m) {
    // 1.
    if (c.busy) return send(c, refused("account", msg::ERR_RATE.code, msg::ERR_RATE.msg));
    const std::string pass = Proto::str_of(Proto::field(m, "pass"), msg::PASS_MAX);
    if (pass.empty())
        return send(c, refused("account", msg::ACCOUNT_BAD_LOGIN.code, msg::ACCOUNT_BAD_LOGIN.msg));
    // 2.
    c.busy = true;
    const long long id = c.id;
    const std::string akey = c.akey;
    accounts_->remove(c.token, pass, c.ip, [this, id, akey](const Var& a) {
        for (auto& o : conns_)
            if (o->id == id) o->busy = false;
        Conn* cp = conn_of(id);
        // 3.
        if (a.value("ok", false) != true) {
            // With the connection gone, a refusal is only logged; there is nobody to answer and no
            // try to count.
            const std::string err = text_or(a, "err", "server");
            log_.line("DELETE", "acct=" + ServerLog::outside(akey) + " refused: " + ServerLog::outside(err));
            if (cp) {
                send(*cp, refused("account", err, text_or(a, "msg", Accounts::SHUT)));
                count_try(*cp);
            }
            return;
        }
        // 4. The world forgets the account even when its game has gone meanwhile.
        Game& g = *g_;
        std::string h;
        // The lord is looked up now, not when the request came, and before the entry is erased
        // below. An account that never made a lord leaves h empty, and the retirement is skipped.
        if (const auto it = lord_of_account_.find(akey); it != lord_of_account_.end()) h = it->second;
        // The player leaves the game before the lord is retired under him.
        if (cp) leave(*cp, "deleted");
        if (!h.empty() && g.PX.count(h)) {
            retire(h, "account deleted");
            {
                SeeAs as(g, h);
                // The retired lord stays in PX, so his profile must stop naming the deleted
                // account. P() is the profile of the viewed lord, hence the SeeAs, which ends with
                // the inner braces before the view is reset.
                g.P().account.clear();
            }
            g.see_as("");
        }
        lord_of_account_.erase(akey);
        log_.line("DELETE", "acct=" + ServerLog::outside(akey) + " human=" + (h.empty() ? "-" : h) +
                                ": the account is gone");
        if (cp) {
            // The answer must be sent before drop, which closes the connection.
            send(*cp, Var{{"t", "account"}, {"ok", true}, {"gone", true}});
            drop(*cp, msg::KICK_GONE);
        }
    });
}

void Server::on_logout(Conn& c) {
    // The callback is empty: the player is let go without waiting for the service, whatever it
    // replies. Without a token there is nothing to end there.
    if (!c.token.empty()) accounts_->logout(c.token, {});
    log_.line("LOGOUT", "acct=" + ServerLog::outside(c.akey) + " conn " + std::to_string(c.id));
    drop(c, msg::KICK_LOGOUT);
}

// --- making a lord ----------------------------------------------------------------------------------

void Server::on_lord(Conn& c, const Var& m) {
    Game& g = *g_;
    const auto refuse = [&](std::string_view code, std::string_view text) {
        send(c, refused("lord", code, text));
    };
    // 1.
    if (!c.human.empty() && g.PX.count(c.human))
        return refuse(msg::LORD_HAS_LORD.code, msg::LORD_HAS_LORD.msg);
    // 2.
    const Var& female = Proto::field(m, "female");
    const Var& name = Proto::field(m, "name");
    const Var& house = Proto::field(m, "house");
    const Var& arms = Proto::field(m, "arms");
    const Var& region0 = Proto::field(m, "region");
    const Var region = region0.is_null() ? Var("") : region0;
    // 3.
    const Var opts{{"name", name}, {"house", house}, {"female", female}, {"arms", arms}, {"region", region}};
    // Asked first only for its wording: if a check below fails, the player reads the rules' own
    // text where there is one, and the fixed message otherwise.
    const std::string rules_text = g.join_check(opts);
    g.see_as("");
    // 4.
    const auto in = [](const auto& list, const Var& v) {
        if (!v.is_string()) return false;
        const auto& s = v.get_ref<const std::string&>();
        return std::find(list.begin(), list.end(), s) != list.end();
    };
    const msg::Refusal* bad = nullptr;
    // The first failing check decides the code. Sex comes first because it chooses the list of
    // names: a "female" sent as the text "true" already ends in LORD_BAD_NAME. An empty region
    // passes, as no wish for one; any other must be a key of MAP.
    if (!female.is_boolean())
        bad = &msg::LORD_BAD_NAME;
    else if (!(female.get<bool>() ? in(Defs::ONLINE_NAMES_F, name) : in(Defs::ONLINE_NAMES_M, name)))
        bad = &msg::LORD_BAD_NAME;
    else if (!in(Defs::ONLINE_HOUSES, house))
        bad = &msg::LORD_BAD_HOUSE;
    else if (!Game::_arms_ok(arms))
        bad = &msg::LORD_BAD_ARMS;
    else if (!region.is_string() ||
             (!region.get_ref<const std::string&>().empty() && !g.MAP.count(region.get<std::string>())))
        bad = &msg::LORD_BAD_REGION;
    if (bad) {
        log_.line("DROP", "conn " + std::to_string(c.id) + " lord refused: " + std::string(bad->code));
        refuse(bad->code, rules_text.empty() ? bad->msg : rules_text);
        count_try(c);
        return;
    }
    // 5.
    const std::string n = name.get<std::string>(), hs = house.get<std::string>(),
                      rg = region.get<std::string>();
    std::vector<std::string> want;
    for (const auto& a : arms)
        want.push_back(a.get<std::string>());
    const msg::Refusal* taken = nullptr;
    for (const auto& [h, l] : g.PX) {
        const Profile& p = l->P;
        // Name and house must both match, so the same name in another house is free. PX holds
        // retired lords too, so their names and arms stay taken. Arms are equal only with the same
        // parts in the same order.
        if (p.name == n && p.house == hs) {
            taken = &msg::LORD_NAME_TAKEN;
            break;
        }
        if (p.arms == want) {
            taken = &msg::LORD_ARMS_TAKEN;
            break;
        }
    }
    if (!taken)
        for (const auto& [fid, f] : g.F)
            if (!g.is_human(fid) && f.arms == want) {
                taken = &msg::LORD_ARMS_TAKEN;
                break;
            }
    if (taken) {
        // Somebody else having been quicker is not held against the player: no try is counted
        // here, unlike after bad input.
        refuse(taken->code, taken == &msg::LORD_NAME_TAKEN && !rules_text.empty() ? rules_text : taken->msg);
        return;
    }
    // 6.
    const Var final_opts{{"name", n}, {"house", hs}, {"female", female}, {"arms", want}, {"region", rg}};
    // The rules have the last word on the converted values. A refusal here means that they forbid
    // something the checks above let through.
    const std::string again = g.join_check(final_opts);
    g.see_as("");
    if (!again.empty()) {
        log_.line("DROP", "conn " + std::to_string(c.id) + " lord refused by the rules");
        refuse("refused", again);
        count_try(c);
        return;
    }
    // 7. The lord's id is set aside on disk before it is given.
    if (!set_id_aside()) {
        refuse(msg::ERR_SERVICE_DOWN.code, msg::ERR_SERVICE_DOWN.msg);
        return;
    }
    const std::string h = g.join_human(final_opts);
    g.see_as("");
    ++cur_.lords;
    if (h.empty()) {
        refuse(msg::LORD_FULL.code, msg::LORD_FULL.msg);
        log_.line("REFUSED", "acct=" + ServerLog::outside(c.akey) + " lord: the world is full");
        count_try(c);
        return;
    }
    // 8.
    {
        SeeAs as(g, h);
        g.P().account = c.akey;
    }
    g.see_as("");
    // From here the three links agree: the profile names the account, the table leads from account
    // to lord, and the connection knows its lord. Log-in uses the table and the idle check the
    // profile, so a change to one must be made to the others.
    lord_of_account_[c.akey] = h;
    c.human = h;
    save_soon("a lord made");
    const std::string akey = c.akey;
    // The service is told without waiting. If it does not take the lord now, the world keeps him,
    // and auth_answer can correct the record at a later log-in.
    tell_lord(c.account, akey, h, false);
    // 9.
    const std::string seat = g.PX.at(h)->P.seat;
    log_.line("LORD", "acct=" + ServerLog::outside(akey) + " human=" + h + " seat=" + seat);
    send(c, Var{{"t", "lord"}, {"ok", true}, {"human", h}, {"seat", seat}});
    enter(c);
}

// Sends the service the world's lord for an account; an empty h clears the record. The counter is
// shared between the two callbacks because both outlive this call.
void Server::tell_lord(const Var& account, const std::string& akey, const std::string& h, bool at_login) {
    const auto refused = std::make_shared<int>(0);
    const std::string who =
        "human=" + (h.empty() ? std::string("-") : h) + " for acct=" + ServerLog::outside(akey);
    const auto code = [](const Var& r) { return ServerLog::outside(text_or(r, "err", "server")); };
    accounts_->set_human(
        account, h,
        [this, refused, who, code](const Var& r) {
            if (r.value("ok", false) != true)
                log_.line("ERROR", "the account service refused " + who + " (" + code(r) + ")");
            else if (*refused > 0)
                log_.line("ACCOUNTS", "the account service took " + who + " when asked again");
        },
        [this, refused, who, code, at_login](const Var& r) {
            // Only the first failure is logged. After three failures and then a success the log
            // has two lines, the first failure and "when asked again"; a success at once leaves
            // none.
            if ((*refused)++ > 0) return;
            log_.line("ERROR", std::string(at_login ? "the account service again did not take "
                                                    : "the account service did not take ") +
                                   who + " (" + code(r) + "); the world keeps it and asks again");
        });
}

// --- the account service's health ---------------------------------------------------------------------

void Server::ask_health() {
    accounts_->health([this](const Var& a) {
        // 1. A question that found the queue to the service full tells nothing of the service.
        if (a.value("ok", false) != true && a.value("err", "") == "rate") return;
        const bool up = a.value("ok", false) == true;
        // 2.
        if (up) {
            // While the service is down, this block is skipped and the last known values stay. In
            // a good answer a missing "open" changes nothing, while a missing "mail" counts as
            // off.
            if (a.contains("open") && a["open"].is_boolean()) signup_open_ = a["open"].get<bool>();
            const bool mail = a.contains("mail") && a["mail"] == true;
            if (mail != mail_ok_)
                log_.line("ACCOUNTS",
                          std::string("e-mail for forgotten passwords is ") + (mail ? "on" : "off"));
            mail_ok_ = mail;
        }
        // 3.
        if (up != accounts_up_)
            log_.line("ACCOUNTS",
                      std::string("the account service is ") + (up ? "answering" : "NOT answering"));
        accounts_up_ = up;
    });
}

void Server::retire_idle() {
    // 1. A world whose lords are never retired for being away asks nothing.
    Game& g = *g_;
    // A negative setting is treated as 0, which means never.
    const long long days = g.world.idle_days > 0 ? g.world.idle_days : 0;
    if (days <= 0) return;
    // The number of days is captured with the question, so the log line gives the figure that was
    // asked about even if the setting is changed meanwhile.
    accounts_->idle(days, [this, days](const Var& a) {
        // 2. Each lord named comes with the account it is named for.
        if (a.value("ok", false) != true || !a.contains("humans") || !a["humans"].is_array() ||
            !a.contains("accounts") || !a["accounts"].is_array() ||
            a["accounts"].size() != a["humans"].size()) {
            log_.line("IDLE", "the account service did not answer the question of idle accounts");
            return;
        }
        // 3. A lord is retired only when its own profile names the idle account: the service's
        // record of an account's lord may be older than the world's.
        Game& g = *g_;
        // Read once before the loop; a lord who is in the world now is spared, even if the service
        // calls his account idle.
        const auto online = g.humans_online();
        int retired = 0;
        for (std::size_t i = 0; i < a["humans"].size(); ++i) {
            const Var& h = a["humans"][i];
            // Wrapped as an account answer so that account_id and key_of bring it to the same form
            // as the key in the profile: 42 and 42.0 both compare as "42".
            const Var acct = account_id(Var{{"account", a["accounts"][i]}});
            if (!h.is_string() || acct.is_null()) continue;
            const std::string id = h.get<std::string>();
            const auto it = g.PX.find(id);
            // Skips lords the world does not hold, those already retired, and those whose profile
            // names another account.
            if (it == g.PX.end() || it->second->P.seat.empty() || it->second->P.account != key_of(acct))
                continue;
            if (std::find(online.begin(), online.end(), id) != online.end()) continue;
            if (retire(id, "idle " + std::to_string(days) + " days")) ++retired;
        }
        // 4.
        log_.line("IDLE", std::to_string(retired) + " idle lords retired (of " +
                              std::to_string(a["humans"].size()) + " named)");
    });
}

} // namespace zz
