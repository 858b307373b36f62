// The scripted run mode's online world in this process: `online=N` lords join a new online world
// and the first is played; `rel` sets how the second stands with the player, and the windows of
// an online world open by `dlg`.
#include <cstdio>

#include "app/main_scene.h"
#include "app/test_runner.h"
#include "core/clock.h"
#include "core/defs.h"
#include "core/defs_houses.h"
#include "core/game.h"
#include "core/lordship.h"
#include "core/profile.h"
#include "ui/dialogs.h"
#include "ui/game_screen.h"
#include "ui/message_ui.h"
#include "ui/world_ui.h"

namespace zz {

bool TestRunner::online_world() {
    Game& g = main_->game();
    Var opts = Var::object();
    opts["name"] = "Albion";
    if (const std::string why = g.world_new(opts); !why.empty()) {
        std::printf("online world: %s\n", why.c_str());
        return false;
    }
    const char* regions[] = {"cornwall", "devon", "somerset", "dorset", "wiltshire", "kent"};
    std::vector<std::string> lords;
    for (int i = 0, n = std::clamp(num("online", 3), 2, 6); i < n; ++i) {
        Var o = Var::object();
        o["name"] =
            std::string(i % 2 ? Defs::ONLINE_NAMES_F[std::size_t(i)] : Defs::ONLINE_NAMES_M[std::size_t(i)]);
        o["female"] = i % 2 == 1;
        o["house"] = std::string(Defs::ONLINE_HOUSES[std::size_t(i) * 7]);
        o["region"] = regions[i];
        const std::string h = g.join_human(o);
        if (h.empty()) break;
        g.human_online(h);
        lords.push_back(h);
    }
    if (lords.size() < 2) {
        std::printf("online world: too few lords\n");
        return false;
    }
    g._reset_perspective(lords[0]);
    // Today's tribute is paid already, so that it stands over nothing shot here.
    for (const auto& h : lords)
        g._pf(h).last_day = g.real_clock().local_date().iso();
    const std::string me = lords[0], other = lords[1];
    // Past the newcomer's peace, so that war can be declared.
    if (args_.has("oldtimers"))
        for (const auto& h : lords)
            g._pf(h).peace_until = 0;
    const std::string rel = args_.get("rel");
    if (rel == "alliance") {
        g.set_rel(me, other, "alliance");
        g._pf(me).allies.push_back(other);
        g._pf(other).allies.push_back(me);
    } else if (rel == "war" || rel == "notice") {
        Var extra = Var::object();
        if (rel == "notice") extra["begin"] = g.clock + 20000;
        g.set_rel(me, other, rel, extra);
    }
    // Letters in the player's post, as the deeds of the others would leave them.
    if (args_.has("mail")) {
        const auto put = [&](const std::string& k, const std::string& from, bool open) {
            HumanMail m;
            m.id = g.world.next_mail++;
            m.k = k;
            m.from = from;
            m.t = g.clock - 300;
            m.open = open;
            if (k == "war") m.at = g.clock + 9000;
            g.P().hmail.push_back(m);
        };
        put("ally_ended", other, false);
        put("peace_refused", other, false);
        put(rel == "war" ? "peace_offer" : "ally_offer", other, true);
        if (lords.size() > 2) put("war", lords[2], false);
    }
    // Messages in the player's box.
    if (args_.has("msgs")) {
        SeeAs as(g, other);
        g.send_message(me, "at_join",
                       Var::array({lords.size() > 2 ? lords[2] : other, g._pf(me).seat, "now"}));
        g.send_message(me, "g_hail", Var::array({me}));
    }
    std::printf("online world: %zu lords, playing %s\n", lords.size(), me.c_str());
    return true;
}

bool TestRunner::world_dialog(const std::string& which) {
    GameScreen* gs = main_->gs();
    Game& g = main_->game();
    if (!gs || !g.multi) return false;
    std::string other;
    for (const auto& h : g.humans)
        if (h != g.me) {
            other = h;
            break;
        }
    if (which == "house") {
        WorldUI::house(gs, other);
    } else if (which == "players" || which == "messages") {
        Dlg::diplomacy(gs, "", which);
    } else if (which == "post") {
        Dlg::diplomacy(gs, "", "letters");
    } else if (which == "roll") {
        WorldUI::roll(gs);
    } else if (which == "move") {
        WorldUI::move(gs);
    } else if (which == "news") {
        BattleReport r;
        r.id = 1;
        r.side = "def";
        r.won = false;
        r.foe = WorldUI::who(g, other);
        r.place = g.place_name(g.P().seat);
        r.b = Var{{"region", g.P().seat}};
        WorldUI::battle_news(gs, r);
    } else if (which == "welcome") {
        WorldUI::welcome(gs);
    } else if (which == "compose") {
        MessageUI::Opts o;
        o.to = other;
        o.place = g.P().seat;
        MessageUI::compose(gs, o);
    } else if (which == "ally") {
        // The panel at the ally's castle, with its guard section.
        const std::string seat = g._pf(other).seat;
        if (gs->map) {
            gs->map->center_on(seat, 1.8);
            gs->map->set_selected(seat);
        }
        gs->show_place(seat, "town");
    } else {
        return false;
    }
    return true;
}

} // namespace zz
