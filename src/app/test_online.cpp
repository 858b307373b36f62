// The scripted online run (`test=online_play`): the game goes online to the world at `online`,
// signs up as `name` (or logs in when the name is taken), makes its lord (in the shire `shire` when
// given), and once in the world builds, trains and marches through deeds. After `secs` seconds of
// play it writes the public world as its mirror holds it to `dump`, in the form the server's views
// send it, and shoots the screen; it then waits for the world to come back after the server is restarted and
// ends there. Every step is a line "online: ..." on the standard output, for the test that drives it.
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>

#include "app/main_scene.h"
#include "app/online_screens.h"
#include "app/test_peers.h"
#include "app/test_runner.h"
#include "core/game.h"
#include "core/geometry.h"
#include "net/mirror.h"
#include "net/online.h"
#include "net/views.h"
#include "ui/widgets.h"

namespace zz {

namespace {

void say(const std::string& s) {
    std::printf("online: %s\n", s.c_str());
    std::fflush(stdout);
}

// Another lord's records as the mirror holds them, in their public form; a plot shows its level.
Var public_world(Game& g, const std::string& h) {
    const Views v(g);
    Var out = Var::object();
    for (const auto& [sid, s] : g.S) {
        if (s.owner == h) continue;
        Var r = v.rec_set(sid);
        if (r.is_null()) continue;
        std::vector<std::uint8_t> lv;
        for (const auto& p : s.slots)
            lv.push_back(static_cast<std::uint8_t>(std::clamp(p.l, 0, 255)));
        r[8] = Var::binary(std::move(lv));
        out["s:" + sid] = std::move(r);
    }
    for (const auto& [oid, o] : g.O)
        if (o.owner != h)
            if (Var r = v.rec_site(oid); !r.is_null()) out["o:" + oid] = std::move(r);
    for (const auto& [fid, f] : g.F)
        if (fid != h) out["f:" + fid] = save_value(f);
    for (const auto& [hid, l] : g.PX)
        if (hid != h)
            if (Var r = v.rec_human(hid); !r.is_null()) out["h:" + hid] = std::move(r);
    return out;
}

// A building on the first free plot of the seat, two spearmen, and an army of one to the nearest
// place of another that it can reach.
void play(Game& g, const std::string& h) {
    const auto& mine = g.settlements_of(h);
    if (mine.empty()) return say("no place of my own");
    const std::string seat = mine.front();
    const Settlement& home = g.S.at(seat);
    for (std::size_t i = 0; i < home.slots.size(); ++i)
        if (home.slots[i].free()) {
            g.net->deed("start_build", Var::array({seat, "slot", static_cast<int>(i), "farm"}));
            say("deed start_build " + seat);
            break;
        }
    g.net->deed("train", Var::array({seat, "spearman", 2}));
    say("deed train " + seat);
    std::vector<std::pair<double, std::string>> by_dist;
    for (const auto& [sid, info] : g.SET)
        if (const auto s = g.S.find(sid); s != g.S.end() && s->second.owner != h) {
            // A computer lord at peace is not attacked online before war is declared on him.
            const auto f = g.F.find(s->second.owner);
            if (f != g.F.end() && f->second.kind == "lord" && g.get_rel(h, s->second.owner) != "war")
                continue;
            by_dist.emplace_back(geo::dist(info.pos, g.SET.at(seat).pos), sid);
        }
    std::sort(by_dist.begin(), by_dist.end());
    for (const auto& [d, sid] : by_dist)
        if (g.attack_route(h, seat, sid) != "no") {
            g.net->deed("send_army", Var::array({seat, sid, Var{{"spearman", 1}}, false, "attack"}));
            say("deed send_army " + seat + " " + sid);
            break;
        }
}

} // namespace

void TestRunner::online_play() {
    shot_at = -1;
    const std::string addr = OnlineScreens::normalise(args_.get("online"));
    main_->play_online();
    Online* net = main_->online();
    if (!net || addr.empty()) {
        say("no online world to go to");
        return quit();
    }
    struct Script {
        std::string last, name, pass, dump;
        double secs = 60.0;
        bool signed_up = false, need_login = false, dumped = false;
        int worlds = 0;
        QElapsedTimer played;
    };
    auto sc = std::make_shared<Script>();
    // With `role`, the game plays its part of two lords meeting instead (see test_peers.h).
    auto peers = std::make_shared<PeersScript>();
    peers->role = args_.get("role");
    const std::string shots = out;
    sc->name = args_.get("name", "Scripted");
    sc->pass = args_.get("pass", "a long enough password");
    sc->dump = args_.get("dump", "/tmp/zz_online_dump.json");
    sc->secs = real("secs", 60.0);
    net->deed_refused.connect(
        [](const std::string& d, const std::string& t) { say("refused " + d + ": " + t); });
    net->refused.connect([sc](const std::string& what, const std::string& err, const std::string&) {
        say("request refused " + what + " " + err);
        if (what == "signup") sc->need_login = true;
    });
    net->start(addr);
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this, sc, timer, peers, shots] {
        Online* n = main_ ? main_->online() : nullptr;
        if (!n) {
            timer->stop();
            say("the online node went away");
            return quit();
        }
        const std::string st = n->state;
        const bool fresh = st != sc->last;
        if (fresh) say("state " + st);
        sc->last = st;
        if (peers->await_kick && st != "world") {
            // Sent away by the keeper: the gate that follows tells why, and the script ends there.
            auto* gate = main_ ? main_->findChild<OnlineScreens*>() : nullptr;
            if (gate && gate->step() == "rules" && gate->main_button()) {
                // This device never recorded the rules (the script took them at the node): read and
                // accepted, as a player would.
                gate->main_button()->click();
                return;
            }
            if (!gate || (gate->step() != "account" && gate->step() != "address") || ++peers->shot_wait < 6)
                return;
            const std::string stem = shots.size() > 4 ? shots.substr(0, shots.size() - 4) : shots;
            char name[80];
            std::snprintf(name, sizeof name, "%02d_gate", ++peers->shots);
            out = stem + "_" + name + ".png";
            shoot();
            std::printf("peers: gate (%s): %s\npeers: shot %s\npeers: done\n", gate->step().c_str(),
                        gate->error_text().toStdString().c_str(), name);
            std::fflush(stdout);
            timer->stop();
            return quit();
        }
        if (!fresh && st != "world" && !sc->need_login) return;
        if (st == "rules") {
            n->rules_done();
        } else if (st == "account") {
            // A new account first; a name already taken (a run before) logs in instead.
            if (!sc->signed_up) {
                sc->signed_up = true;
                n->signup(sc->name, sc->pass);
            } else {
                sc->need_login = false;
                n->login(sc->name, sc->pass);
            }
        } else if (st == "lord") {
            n->make_lord(sc->name, args_.get("house", "Ashby"), false,
                         Var::array({"#1e3f8c", "per_pale", "#f2efe6", "stag",
                                     peers->role == "b" ? "#b3121f" : "#e5b00e"}),
                         args_.get("shire", ""));
        } else if (st == "world") {
            if (fresh) {
                ++sc->worlds;
                say("world " + n->human + " (" + std::to_string(sc->worlds) + ")");
                if (!peers->role.empty()) {
                    // played by the peers' script below
                } else if (sc->worlds == 1) {
                    play(main_->game(), n->human);
                    sc->played.start();
                } else {
                    shoot();
                    timer->stop();
                    return quit();
                }
            }
            if (!peers->role.empty()) {
                const std::string stem = shots.size() > 4 ? shots.substr(0, shots.size() - 4) : shots;
                peers_tick(main_->game(), main_->gs(), *peers, [this, stem](const std::string& name) {
                    out = stem + "_" + name + ".png";
                    shoot();
                });
                if (peers->finished) {
                    timer->stop();
                    return quit();
                }
                return;
            }
            if (!sc->dumped && sc->played.isValid() && sc->played.elapsed() >= sc->secs * 1000.0) {
                sc->dumped = true;
                std::ofstream(sc->dump)
                    << Var{{"h", n->human}, {"pub", public_world(main_->game(), n->human)}}.dump();
                shoot();
                say("dumped " + sc->dump);
            }
        }
    });
    timer->start(100);
}

} // namespace zz
