// The client's half of every order in an online world: refused at once, sent and run at once on
// the local copy, or sent and waited for; and the server's answer turned into the order's result.
#include <QByteArray>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <array>

#include "core/game.h"
#include "core/orders.h"
#include "net/online.h"
#include "net/proto.h"

namespace zz {

namespace {

constexpr const char* CANNOT = "That cannot be done.";

// The deeds whose callers show a refusal themselves, so the node does not show it a second time.
constexpr std::array<std::string_view, 46> CARRY_WORDS{
    "start_build",       "rush_build",       "sell_goods",
    "buy_goods",         "start_repair",     "train",
    "retrain",           "hire_mercs",       "start_research",
    "castle_place",      "upgrade_site",     "site_set_carts",
    "intercept",         "pay_danegeld",     "appease_rebels",
    "claim_site",        "send_workers",     "found_village",
    "send_carts",        "send_scout",       "gather",
    "recall_carts",      "pay_demand",       "gift",
    "propose_truce",     "propose_alliance", "propose_trade",
    "demand_tribute",    "demand_vassal",    "annex",
    "declare_war",       "buy_allegiance",   "write_letter",
    "answer_letter",     "declare_war_on",   "offer_peace_to",
    "answer_peace",      "promote",          "move_home",
    "offer_alliance_to", "answer_alliance",  "end_alliance",
    "recall_aid",        "send_message",     "mute_player",
    "recall_army"};

// A deed missing from the list has its refusal shown by the node. One listed whose caller stays
// silent would be refused without a word to the player.
bool carries_words(std::string_view name) {
    return std::find(CARRY_WORDS.begin(), CARRY_WORDS.end(), name) != CARRY_WORDS.end();
}

// Arguments as plain data: anything nested more than eight levels below the list becomes null.
Var clean(const Var& v, int level) {
    // deed() starts each argument at level 1, so this test also bounds the recursion.
    if (level > Proto::MAX_DEPTH) return Var();
    if (v.is_array()) {
        Var a = Var::array();
        for (const auto& e : v)
            a.push_back(clean(e, level + 1));
        return a;
    }
    if (v.is_object()) {
        Var o = Var::object();
        for (const auto& [k, e] : v.items())
            o[k] = clean(e, level + 1);
        return o;
    }
    return v;
}

// A missing key and a value that is not a string both give an empty string, so callers need one
// test for either.
std::string text_of(const Var& m, const char* key) {
    const auto it = m.find(key);
    return it != m.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Integers and fractions count as one kind, so a returned 3 is accepted where the default is 0.0;
// other values must match in type exactly.
bool same_kind(const Var& a, const Var& b) {
    if (a.is_number() && b.is_number()) return true;
    return a.type() == b.type();
}

} // namespace

// Known codes become fixed sentences, and a missing code reads like "server". Any other string
// passes through unchanged, which is how the NO_BROWSER text set by web_deed reaches the player.
std::string deed_words(const Var& err) {
    const std::string e = err.is_string() ? err.get<std::string>() : std::string();
    if (e.empty() || e == "server" || e == "bad") return "That cannot be done just now.";
    if (e == "rate") return "Not so fast - the world is still busy with your last orders.";
    if (e == "no_lord") return "You have no lord in this world yet.";
    if (e == "unknown") return "That cannot be done in an online world.";
    if (e == "bad_args") return CANNOT;
    return e;
}

// The signal goes out in every case; the toast needs a multiplayer game with a player already
// seated in it.
void Online::tell_refusal(const std::string& name, const std::string& text) {
    deed_refused.emit(name, text);
    if (g_.multi && !g_.me.empty()) g_.toast.emit(text, "bad");
}

// Only records the refusal, in the same four fields deed() writes for a real answer, so answer()
// can read either. Nothing is shown.
void Online::last_refusal(const std::string& name, const std::string& text) {
    last_ = Var{{"f", name}, {"ok", false}, {"ret", nullptr}, {"err", text}};
}

// The result is always true, so that deed() can return it directly: the order is settled and must
// not run locally.
bool Online::refuse_now(const std::string& name, const std::string& text) {
    last_refusal(name, text);
    if (!carries_words(name)) tell_refusal(name, text);
    return true;
}

// False tells the caller to run the order on the local copy. True means the outcome lies in last_,
// for answer() to turn into the caller's type. The numbered steps go from cheap refusals to
// sending, so a refused order uses up no command number.
bool Online::deed(std::string_view name_v, const Var& args) {
    const std::string name(name_v);
    // 1.
    const OrderDef* o = find_order(name);
    if (o && o->name != name_v) o = nullptr; // names are looked up as the orders give them
    // 2.
    if (waiting_) {
        // The event loop below still runs timers and signals, so a second deed can arrive during
        // the wait. It is turned away before it can touch wait_i_ or wait_answer_, which belong to
        // the first.
        last_refusal(name, std::string(NO_ANSWER));
        return true;
    }
    // 3.
    if (!o || !o->online) {
        last_refusal(name, std::string(NOT_HERE));
        return true;
    }
    // 4.
    if (state != "world" || !client || !client->is_open()) return refuse_now(name, std::string(NO_ANSWER));
    // 5.
    Var a = Var::array();
    // Arguments that are not a list are sent as an empty list.
    if (args.is_array())
        for (const auto& e : args)
            a.push_back(clean(e, 1));
    if (!Proto::plain(a, 1)) return refuse_now(name, CANNOT);
    // 6 and 7.
    const bool local = o->local;
    // Only waited deeds take the web road; a local one goes through the client's connection even
    // when deed_post is set.
    const bool web = !local && by_website();
    // cmd sends and returns the number it used. On the web road the number is only drawn here, and
    // web_deed does the sending.
    const long long i = web ? client->next_i() : client->cmd(name, a);
    if (i < 0) return refuse_now(name, std::string(NO_ANSWER));
    // 8.
    if (local) {
        // Kept until on_res hears the verdict: the name for the message, the arguments to find the
        // place to look at again.
        local_[i] = Var{{"f", name}, {"a", a}};
        // The map is ordered by number, so begin() is the lowest one. The 201st entry pushes it
        // out, and a later refusal of that deed then passes unnoticed in on_res.
        while (local_.size() > LOCAL_MAX)
            local_.erase(local_.begin());
        return false;
    }
    // 9. The wait runs the event loop without user input, so the window keeps drawing (greyed by
    // whoever listens to `waiting`) while the socket is polled every 3 ms.
    waiting_ = true;
    wait_i_ = i;
    // An answer left from before must not end this wait at once. The flag and the number are also
    // set before the signal, so a listener that gives an order meets the refusal of step 2.
    wait_answer_.reset();
    waiting.emit(true);
    if (web) {
        wait_answer_ = web_deed(i, name, a);
    } else {
        const std::int64_t t0 = now_ms();
        // Four things end the wait: an answer, a discarded client, a closed connection, or wait_ms
        // gone by, 5000 by default.
        const auto done = [&] {
            return wait_answer_.has_value() || !client || !client->is_open() || now_ms() - t0 >= wait_ms;
        };
        // An answer that has already arrived is taken here, without starting the event loop at
        // all.
        client->poll();
        if (!done()) {
            QEventLoop loop;
            QTimer tick;
            tick.setInterval(3);
            // The client is tested on each tick because it may be discarded while the loop runs.
            QObject::connect(&tick, &QTimer::timeout, [&] {
                if (client) client->poll();
                if (done()) loop.quit();
            });
            tick.start();
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
    }
    waiting_ = false;
    wait_i_ = -1;
    waiting.emit(false);
    // 10.
    if (!wait_answer_) {
        // Running out of time does not prove that the server left the deed undone. A late answer
        // finds no entry in local_ and is dropped by on_res.
        last_refusal(name, std::string(NO_ANSWER));
        if (!carries_words(name)) tell_refusal(name, std::string(NO_ANSWER));
        return true;
    }
    // 11.
    const Var& r = *wait_answer_;
    // An answer without "ok" counts as a refusal.
    const bool ok = r.contains("ok") && r["ok"] == true;
    last_ = Var{{"f", name},
                {"ok", ok},
                {"ret", r.contains("ret") ? r["ret"] : Var()},
                {"err", ok ? std::string() : deed_words(r.contains("err") ? r["err"] : Var())}};
    // Set after a refusal too. on_sync or sync_step clears it; another waited deed before then
    // overwrites it, so `synced` speaks for the latest one.
    sync_i_ = i;
    sync_at_ = now_ms();
    if (!ok && !carries_words(name)) tell_refusal(name, last_["err"].get<std::string>());
    wait_answer_.reset();
    return true;
}

// `def` serves twice: as the fallback, and as the sample of the type the caller expects back.
Var Online::answer(const Var& def) {
    // 1.
    if (last_.is_null()) return def;
    const std::string f = text_of(last_, "f");
    // 2.
    if (last_["ok"] == true) {
        // A value of the wrong kind never reaches the caller: with a default of 0, a returned
        // string gives 0. An object default with no returned value gets a bare success object
        // instead.
        const Var& ret = last_["ret"];
        if (!ret.is_null() && same_kind(ret, def)) return ret;
        if (def.is_object() && ret.is_null()) return Var{{"ok", true}, {"text", ""}};
        return def;
    }
    // 3.
    std::string text = text_of(last_, "err");
    if (text.empty()) text = std::string(NO_ANSWER);
    if (def.is_string()) {
        // Two deeds have string forms of their own for a refusal: send_army gives an empty string,
        // answer_letter the text behind a mark, as in "!That cannot be done."
        if (f == "send_army") return "";
        if (f == "answer_letter") return "!" + text;
        return text;
    }
    if (def.is_boolean()) return false;
    // A refused deed did nothing: a letter the world would not send was not sent, coldly or not.
    if (def.is_object()) return Var{{"ok", false}, {"text", text}, {"err", text}, {"done", false}};
    // Numbers, lists and null have no form for a refusal, so the default goes back untouched.
    return def;
}

void Online::on_res(const Var& m) {
    if (!m.contains("i") || !m["i"].is_number_integer()) return;
    const auto it = local_.find(m["i"].get<long long>());
    if (it == local_.end()) return; // a waited deed whose wait ran out, or nothing of ours
    // Copied, because erasing the entry would leave a reference to it dangling.
    const Var d = it->second;
    local_.erase(it);
    // Accepted: what the local run did stands, and nothing more is needed.
    if (m.contains("ok") && m["ok"] == true) return;
    const std::string name = text_of(d, "f");
    // carries_words is not asked here: the caller has long gone on with the result of the local
    // run and cannot show this refusal.
    tell_refusal(name, deed_words(m.contains("err") ? m["err"] : Var()));
    // The server's view of the place replaces what the local run changed.
    const Var& a = d["a"];
    if (a.is_array() && !a.empty() && a[0].is_string()) {
        const std::string id = a[0].get<std::string>();
        if ((g_.SET.contains(id) || g_.SITES.contains(id)) && client && client->is_open()) client->look(id);
    }
}

void Online::on_sync(const Var& m) {
    if (sync_i_ < 0 || !m.contains("i") || !m["i"].is_number()) return;
    // A later number covers the earlier ones: waiting on 7, a sync for 9 is enough. The mark is
    // cleared before the signal so that a deed given by a listener keeps its own.
    if (m["i"].get<double>() >= static_cast<double>(sync_i_)) {
        sync_i_ = -1;
        synced.emit();
    }
}

// Ends the wait for a sync that does not come: after 2000 ms where the hello announced "sync",
// after 350 ms where it did not.
void Online::sync_step() {
    if (sync_i_ < 0) return;
    const Var& h = hello_info();
    const bool new_sync = h.contains("sync") && h["sync"] == true;
    if (now_ms() - sync_at_ >= (new_sync ? SYNC_MAX_MS : SYNC_OLD_MS)) {
        sync_i_ = -1;
        synced.emit();
    }
}

std::string Online::deed_url() const {
    const bool secure = address.starts_with("wss://");
    const auto sep = address.find("://");
    // Cuts scheme, path and port away in turn: play:8443/x becomes play:8443, then play. A
    // bracketed IPv6 host keeps its brackets, and several colons without brackets are taken as a
    // bare IPv6 host.
    std::string rest = sep == std::string::npos ? address : address.substr(sep + 3);
    rest = rest.substr(0, rest.find('/'));
    std::string host;
    if (!rest.empty() && rest.front() == '[') {
        host = rest.substr(0, rest.find(']') + 1);
    } else if (std::count(rest.begin(), rest.end(), ':') == 1) {
        host = rest.substr(0, rest.find(':'));
    } else {
        host = rest;
    }
    if (deed_post) return "/deed";
    return std::string(secure ? "https://" : "http://") + host + "/deed";
}

// No value means no answer came, which deed() reports as NO_ANSWER; an object with "ok" false is a
// refusal with its own text.
std::optional<Var> Online::web_deed(long long i, const std::string& name, const Var& args) {
    // 1.
    if (!client || client->deed_key.empty())
        return Var{{"t", "res"}, {"i", i}, {"ok", false}, {"err", std::string(NO_BROWSER)}};
    // 2.
    const auto frame = Proto::encode(Var{
        {"t", "cmd"}, {"i", i}, {"f", name}, {"a", args}, {"k", client->deed_key}, {"n", client->sent_n}});
    // Base64 carries the binary frame through a text body unharmed.
    const QByteArray body =
        QByteArray(reinterpret_cast<const char*>(frame.data()), static_cast<qsizetype>(frame.size()))
            .toBase64();
    // 3.
    if (!deed_post) return std::nullopt;
    const std::string reply = deed_post(deed_url(), body.toStdString());
    // 4.
    const auto nl = reply.find('\n');
    // The reply is "status\ntext", and any status but 200 counts as no answer.
    if (nl == std::string::npos || reply.substr(0, nl) != "200") return std::nullopt;
    QByteArray rest = QByteArray::fromStdString(reply.substr(nl + 1)).trimmed();
    // A text that begins with '!' is no frame and is not decoded.
    if (rest.isEmpty() || rest.startsWith('!')) return std::nullopt;
    const auto dec = QByteArray::fromBase64Encoding(rest, QByteArray::AbortOnBase64DecodingErrors);
    if (!dec) return std::nullopt;
    const std::vector<std::uint8_t> bytes(dec.decoded.begin(), dec.decoded.end());
    auto m = Proto::decode_server(bytes);
    if (!m || text_of(*m, "t") != "res") return std::nullopt;
    const auto n = Proto::int_of(Proto::field(*m, "i"), 0, 2147483647, -1);
    // The number must be the one just sent, or another deed's result would be taken for this
    // one's.
    if (n != i) return std::nullopt;
    return m;
}

} // namespace zz
