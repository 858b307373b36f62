#include "app/test_peers.h"

#include <cstdio>

#include "core/game.h"
#include "core/online_port.h"
#include "core/profile.h"
#include "ui/dialogs.h"
#include "ui/game_screen.h"
#include "ui/message_ui.h"
#include "ui/world_ui.h"

namespace zz {

namespace {

void say(const std::string& s) {
    std::printf("peers: %s\n", s.c_str());
    std::fflush(stdout);
}

// The other lord's castle as this world knows it: the seat of the profile, else a place of his.
std::string seat_of(const Game& g, const std::string& h) {
    if (const auto p = g.PX.find(h); p != g.PX.end() && p->second && g.S.contains(p->second->P.seat))
        return p->second->P.seat;
    const auto mine = g.settlements_of(h);
    return mine.empty() ? std::string() : mine.front();
}

bool message_from(const Game& g, const std::string& h) {
    for (const PlayerMsg& m : g.P().msgs)
        if (m.dir == "in" && m.who == h) return true;
    return false;
}

} // namespace

void peers_tick(Game& g, GameScreen* gs, PeersScript& sc,
                const std::function<void(const std::string&)>& shot) {
    if (sc.finished || !gs) return;
    // A window opened in an earlier tick, shot once it stands.
    if (!sc.shot_next.empty()) {
        if (++sc.shot_wait < 6) return; // past the window's fade-in
        sc.shot_wait = 0;
        shot(sc.shot_next);
        say("shot " + sc.shot_next);
        sc.shot_next.clear();
        return;
    }
    ++sc.ticks;
    const auto next = [&sc](const std::string& shot_name = "") {
        ++sc.step;
        sc.ticks = 0;
        sc.shot_next = shot_name;
    };
    const auto fresh = [gs] { gs->close_all_modals(); };
    const std::string& h = sc.other;
    if (sc.step == 0) {
        const auto others = WorldUI::others(g);
        if (others.empty()) return;
        sc.other = others.front();
        say("met " + sc.other + " " + WorldUI::who(g, sc.other));
        fresh();
        if (sc.role == "a") {
            WorldUI::house(gs, sc.other);
            return next("1_meet");
        }
        return next();
    }
    if (sc.role == "a") {
        switch (sc.step) {
        case 1: {
            fresh();
            MessageUI::Opts o;
            o.to = h;
            o.pid = "g_hail";
            MessageUI::compose(gs, o);
            return next("2_compose");
        }
        case 2:
            say("wrote " + g.send_message(h, "g_hail", Var::array({h})));
            fresh();
            return next();
        case 3:
            if (sc.ticks < 10) return;
            say("offered alliance " + g.offer_alliance_to(h));
            return next();
        case 4:
            if (!WorldUI::is_ally(g, h)) return;
            say("allies");
            WorldUI::house(gs, h);
            return next("3_allies");
        case 5: {
            fresh();
            const std::string there = seat_of(g, h);
            const std::string home = g.P().seat;
            Dialogs::march(gs, home, there, "aid");
            say("guard window " + home + " " + there);
            return next("4_guard_window");
        }
        case 6: {
            fresh();
            const std::string there = seat_of(g, h);
            g.net->deed("send_army", Var::array({g.P().seat, there, Var{{"spearman", 1}}, false, "aid"}));
            say("sent guards to " + there);
            return next();
        }
        case 7:
            if (g.P().aid_out.empty() && sc.ticks < 100) return;
            say(g.P().aid_out.empty() ? "guards not seen standing" : "guards stand");
            if (sc.ticks < 10) return;
            say("fell out " + g.end_alliance(h));
            return next();
        case 8:
            if (WorldUI::is_ally(g, h)) return;
            WorldUI::house(gs, h);
            say("war check " + WorldUI::war_check(g, h));
            return next("5_fell_out");
        default:
            say("done");
            sc.finished = true;
            return;
        }
    }
    switch (sc.step) {
    case 1:
        if (!message_from(g, h)) return;
        say("read a message from " + h);
        fresh();
        Dialogs::diplomacy(gs, "", "messages");
        return next("1_message");
    case 2: {
        const std::int64_t id = WorldUI::ally_offer_from(g, h);
        if (id < 0) return;
        fresh();
        Dialogs::diplomacy(gs, "", "letters");
        say("alliance offered");
        return next("2_offer");
    }
    case 3:
        say("accepted " + g.answer_alliance(double(WorldUI::ally_offer_from(g, h)), true));
        fresh();
        return next();
    case 4:
        if (!WorldUI::is_ally(g, h)) return;
        say("allies");
        return next();
    case 5:
        if (WorldUI::is_ally(g, h)) return;
        fresh();
        WorldUI::house(gs, h);
        say("alliance ended");
        return next("3_fell_out");
    default:
        say("done");
        sc.finished = true;
        return;
    }
}

} // namespace zz
