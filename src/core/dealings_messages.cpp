// Messages between players: phrase-book sentences to one lord or to all of one's allies, within the
// rates, kept in each lord's box; blocking senders; refusing the computer lords' letters.
#include <algorithm>
#include <cstdio>

#include "core/clock.h"
#include "core/dealings.h"
#include "core/game.h"
#include "core/names.h"
#include "sim/phrase_book.h"

namespace zz {

namespace {

// The first call only measures the text; the second writes it, with its closing zero landing on
// the string's own terminator. The format must hold exactly one %s. A failed measurement counts as
// length 0.
std::string fmt_who(const char* f, const std::string& who) {
    const int n = std::snprintf(nullptr, 0, f, who.c_str());
    std::string s(static_cast<std::size_t>(std::max(n, 0)), '\0');
    std::snprintf(s.data(), s.size() + 1, f, who.c_str());
    return s;
}

} // namespace

std::string Dealings::msg_rate() const {
    const Game& g = g_;
    // Both windows are counted in one pass, so a message sent 30 seconds ago counts in each. One
    // that is exactly 60 seconds old has left the short window. The sixth message within a minute
    // still passes, the seventh is refused.
    int minute = 0, hour = 0;
    for (const double t : g.P().msg_times) {
        const double age = g.clock - t;
        if (age < MSG_BURST_T) ++minute;
        if (age < HOUR) ++hour;
    }
    if (minute >= MSG_BURST || hour >= MSG_HOUR) return "You are sending messages very fast. Wait a little.";
    return "";
}

std::string Dealings::message_check(const std::string& to) const {
    const Game& g = g_;
    if (!g.multi || g.me.empty() || !has_profile(g.me)) return "Messages are for an online world.";
    if (g.world.chat == "off") return "The keeper of this world has switched messages off.";
    const Profile& p = g.P();
    if (p.silenced) return "The keeper of this world has stopped your messages for now.";
    if (p.retired) return "You hold no lands in this world.";
    // The word "allies" stands for a group and is no lord's id, so it must be caught before
    // human_ok. Allies who have muted the sender do not block the message; send_message passes
    // them over one by one.
    if (to == "allies") {
        if (allies_of(g.me).empty()) return "You have no allies to send to.";
        return msg_rate();
    }
    if (std::string why = human_ok(to); !why.empty()) return why;
    if (g.world.chat == "allies" && rel_with(to) != "alliance")
        return "In this world you may send messages only to your allies.";
    const auto& muted = g._pf(to).muted;
    if (std::find(muted.begin(), muted.end(), g.me) != muted.end())
        return fmt_who("%s does not wish to hear from you.", Names::in_text(g.who(to), true));
    return msg_rate();
}

std::string Dealings::send_message_check(const std::string& to, const std::string& pid,
                                         const Var& args) const {
    if (std::string why = message_check(to); !why.empty()) return why;
    return Phrases::check(pid, args, g_);
}

void Dealings::msg_put(const std::string& owner, PlayerMsg m) {
    Game& g = g_;
    auto& box = g._pf(owner).msgs;
    box.push_back(std::move(m));
    // The oldest messages go first: with the 81st, the one at the front is erased.
    if (box.size() > MSG_KEEP) box.erase(box.begin(), box.end() - static_cast<std::ptrdiff_t>(MSG_KEEP));
    SeeAs as(g, owner);
    g.msgs_changed.emit();
}

std::string Dealings::send_message(const std::string& to, const std::string& pid, const Var& args) {
    Game& g = g_;
    if (std::string why = send_message_check(to, pid, args); !why.empty()) return why;
    const Var fill = Phrases::tidy(pid, args);
    const std::string me = g.me;
    auto& times = g.P().msg_times;
    // Only times that msg_rate no longer counts are dropped, so the list stays short without
    // loosening the limits.
    times.erase(std::remove_if(times.begin(), times.end(), [&](double t) { return !(g.clock - t < HOUR); }),
                times.end());
    // One entry is added per order, so a message to twelve allies uses up the rate once.
    times.push_back(g.clock);
    const bool all = to == "allies";
    PlayerMsg m;
    // The sender's copy and every receiver's copy carry this same id.
    m.id = next_mail();
    m.t = g.clock;
    m.unix = g.real_clock().unix_time();
    m.ch = std::string(all ? "a" : "p");
    m.p = pid;
    m.a = fill;
    const std::vector<std::string> receivers = all ? allies_of(me) : std::vector<std::string>{to};
    PlayerMsg out = m;
    out.dir = "out";
    out.who = all ? "allies" : to;
    out.seen = true;
    msg_put(me, std::move(out));
    for (const auto& r : receivers) {
        const auto& muted = g._pf(r).muted;
        // An ally who has muted the sender is left out silently, and the sender's own copy does
        // not show it. For a single receiver message_check has already refused.
        if (std::find(muted.begin(), muted.end(), me) != muted.end()) continue;
        PlayerMsg in = m;
        in.dir = "in";
        in.who = me;
        in.seen = false;
        msg_put(r, std::move(in));
    }
    ++g.world.msg_n;
    return "";
}

std::string Dealings::message_text(const PlayerMsg& m) const {
    return Phrases::render(m.p, m.a, g_);
}

void Dealings::read_messages() {
    Game& g = g_;
    bool any = false;
    // Only received messages can be unread, the same test as in unread_messages. The signal is
    // raised only if something changed.
    for (auto& m : g.P().msgs)
        if (m.dir == "in" && !m.seen) {
            m.seen = true;
            any = true;
        }
    if (any) g.msgs_changed.emit();
}

int Dealings::unread_messages() const {
    const auto& box = g_.P().msgs;
    return static_cast<int>(
        std::count_if(box.begin(), box.end(), [](const PlayerMsg& m) { return m.dir == "in" && !m.seen; }));
}

std::string Dealings::mute_player(const std::string& h2, bool on) {
    Game& g = g_;
    // A profile is enough here, so a lord who has retired can be muted or unmuted too.
    if (!g.multi || g.me.empty() || !has_profile(h2) || h2 == g.me) return "There is no such lord.";
    auto& muted = g.P().muted;
    const auto at = std::find(muted.begin(), muted.end(), h2);
    if (on) {
        if (at == muted.end()) {
            // A full list makes room by forgetting the lord muted longest ago, who can then write
            // again. Muting someone already in the list changes nothing, not even his position.
            if (muted.size() >= MUTE_MAX) muted.erase(muted.begin());
            muted.push_back(h2);
        }
    } else if (at != muted.end()) {
        muted.erase(at);
    }
    g.changed.emit();
    return "";
}

void Dealings::set_no_letters(bool on) {
    Game& g = g_;
    g.P().no_letters = on;
    g.offers_changed.emit();
    g.changed.emit();
}

// --- Game's orders and queries of this area ---------------------------------------------------------

std::string Game::_msg_rate() const {
    return dealings->msg_rate();
}
std::string Game::message_check(const std::string& to) const {
    return dealings->message_check(to);
}
std::string Game::send_message_check(const std::string& to, const std::string& pid, const Var& args) const {
    return dealings->send_message_check(to, pid, args);
}
// If _sent takes the order, the function returns before the sender's box or his rate times are
// touched here.
std::string Game::send_message(const std::string& to, const std::string& pid, const Var& args) {
    if (_sent("send_message", to, pid, args)) return _ans(std::string());
    return dealings->send_message(to, pid, args);
}
std::string Game::message_text(const PlayerMsg& m) const {
    return dealings->message_text(m);
}
void Game::read_messages() {
    if (_sent("read_messages")) return;
    dealings->read_messages();
}
int Game::unread_messages() const {
    return dealings->unread_messages();
}
std::string Game::mute_player(const std::string& h2, bool on) {
    if (_sent("mute_player", h2, on)) return _ans(std::string());
    return dealings->mute_player(h2, on);
}
void Game::set_no_letters(bool on) {
    if (_sent("set_no_letters", on)) return;
    dealings->set_no_letters(on);
}

} // namespace zz
