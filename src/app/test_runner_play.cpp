// The scripted run's battles as a player fights them: from the game screen a march on a computer
// lord's town through the place panel and the march window, the battle prompt when the army
// arrives, "Take Command!", a siege fought in the battle scene with mouse clicks on the figures
// and the ground (picked by the scene itself), the speed buttons, the result window and the world
// after it; then a second march whose battle is ended with "Finish Quickly". Every step prints a
// line starting "play3d:" and pictures are saved at the chosen points.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "app/main_scene.h"
#include "app/test_runner.h"
#include "core/defs.h"
#include "core/game.h"
#include "ui/battle_screen.h"
#include "ui/dialogs.h"
#include "ui/game_screen.h"
#include "ui/map_port.h"
#include "ui/map_view.h"
#include "ui/map_view_port.h"
#include "ui/map_world.h"
#include "ui/world_ui.h"

namespace zz {

namespace {

// Straight-line distance between two places on the map, not the length of a march. begin() sorts
// the candidate towns by it and prints it with the chosen targets.
double dist_of(const Game& g, const std::string& a, const std::string& b) {
    const Point p = g.place_pos(a), q = g.place_pos(b);
    return std::hypot(p[0] - q[0], p[1] - q[1]);
}

// The result may point into fid itself, so it is good only while that string lives and is
// unchanged. The callers hand it straight to printf with a string that outlives the call.
const char* side_word(const Game& g, const std::string& fid) {
    return fid == g.me ? "me" : fid.c_str();
}

// One battle of the script: where, how it is to be fought, and what was seen of it.
struct Fight {
    std::string target;
    bool quick = false; // ended with "Finish Quickly" rather than fought out
    std::string owner0; // the owner before the march
    std::string aid;    // the army sent
    int sent = 0;       // men sent
    int reports0 = 0;   // battle reports before
    int commanded0 = 0; // battles commanded before
    std::string bid;    // the waiting battle's id
};

// A state machine driven by one timer. Each tick runs the handler of the current stage, which
// either returns to wait for a later tick or calls next() to move on: 0 select the town, 1 open
// the march, 2 send it, 3 wait for the prompt, 4 take command, 5 fight, 6 read the result, 7 look
// at the castle and map. Stage 7 goes back to 0 for the next fight or finishes. Handlers never
// block, so the game's own events and drawing go on between ticks.
class PlayScript : public QObject {
public:
    // The runner becomes the QObject parent and so deletes the script; the timer in turn is a
    // child of the script. Nothing runs until begin() starts the timer.
    PlayScript(Main* m, TestRunner* r, const UserArgs& a, std::string base)
        : QObject(r), main_(m), runner_(r), args_(a), base_(std::move(base)) {
        timer_ = new QTimer(this);
        connect(timer_, &QTimer::timeout, this, [this] { tick(); });
    }

    void begin() {
        Game& g = main_->game();
        const std::string seat = g.P().seat;
        // Without a "gar" argument the seat gets a fixed mixed garrison. The orders given later
        // need at least two squads of class "inf" and one of class "rng" in the army sent, or the
        // run fails.
        if (!args_.has("gar"))
            g.S.at(seat).gar = Units{{"spearman", 110}, {"swordsman", 60}, {"archer", 80},
                                     {"crossbow", 30},  {"ram", 2},        {"trebuchet", 2}};
        // The garrison was written straight into the settlement's record, so this has to come
        // after that write and before the reachability questions below.
        g._invalidate();
        // The computer lords' towns the player's soldiers can reach, nearest the seat first.
        std::vector<std::pair<double, std::string>> near;
        for (const auto& sid : g.settlement_ids) {
            const Settlement& s = g.S.at(sid);
            const auto f = g.F.find(s.owner);
            // Ruins are passed over, and so are places whose owner is not in the faction table or
            // is of another kind than "lord".
            if (s.ruin || f == g.F.end() || f->second.kind != "lord") continue;
            // A town qualifies when some place can send soldiers to it and attack_block gives no
            // reason against the attack, here an empty string. Without this the script could
            // choose a town whose march the panel would refuse.
            if (Dialogs::attack_sources(g, sid).empty() || !WorldUI::attack_block(g, sid).empty()) continue;
            near.emplace_back(dist_of(g, seat, sid), sid);
        }
        // Pairs compare by distance first and then by id, so towns equally far away come out in a
        // fixed order and the same start gives the same targets.
        std::stable_sort(near.begin(), near.end());
        // Chooses a target for one argument. A known settlement id is taken as it stands, even if
        // it is ruined, out of reach or equal to not_this; "auto", an empty value or an unknown id
        // falls back to the nearest candidate. Where walls are wanted, an unwalled town is taken
        // only when no candidate has them. An empty result means that no candidate is left.
        const auto pick = [&](const std::string& key, bool walls, const std::string& not_this) {
            std::string v = args_.has(key) ? args_.get(key) : "auto";
            if (v != "auto" && v != "" && g.S.contains(v)) return v;
            for (const auto& [d, sid] : near)
                if (sid != not_this && (!walls || g.S.at(sid).walls > 0)) return sid;
            for (const auto& [d, sid] : near)
                if (sid != not_this) return sid;
            return std::string();
        };
        fights_.push_back(Fight{pick("attack", true, "")});
        if (fights_[0].target.empty())
            return fail("no computer lord's town within reach of " + seat + " (try another start)");
        // The "quick" argument does double duty: "no" drops the second battle, and other values
        // are read by pick as its target. With no second town to be found the run goes on with one
        // battle rather than failing.
        if (!args_.has("quick") || args_.get("quick") != "no") {
            Fight q{pick("quick", false, fights_[0].target)};
            q.quick = true;
            if (!q.target.empty()) fights_.push_back(q);
        }
        for (const Fight& f : fights_) {
            const Settlement& s = g.S.at(f.target);
            std::printf("play3d: target %s (%s) of %s, walls %d, %d men, %.0f map units from %s\n",
                        f.target.c_str(), g.sname(f.target).c_str(), s.owner.c_str(), s.walls,
                        Game::men(s.gar), dist_of(g, seat, f.target), seat.c_str());
        }
        // Extra scene frames run per tick during a battle. At the default 4 that is 4/30, about
        // 0.13 s of frame time for each 40 ms tick; 0 adds none.
        fast_ = std::clamp(runner_->num("bfast", 4), 0, 60);
        timeout_s_ = runner_->real("playsec", 240);
        steps_ = 0;
        stage_ = 0;
        timer_->start(STEP_MS);
    }

private:
    Main* main_;
    TestRunner* runner_;
    UserArgs args_;
    std::string base_;
    QTimer* timer_ = nullptr;
    // The script's own clock: its steps of STEP_MS, not the wall's, so that its waits and its
    // limits hold however busy the machine is (a slow machine only makes each step take longer).
    static constexpr int STEP_MS = 40;
    // The -1 means that the stage is not being counted. It holds for the very first stage 0, so
    // waiting there for the game screen to come up is bounded by the whole run's limit and not by
    // the stage's.
    long steps_ = 0, stage_steps_ = -1;
    long stage_ms() const { return stage_steps_ * STEP_MS; }
    std::vector<Fight> fights_;
    std::size_t at_ = 0; // the fight under way
    int stage_ = 0;
    int fast_ = 4;
    double timeout_s_ = 240;
    double waited_ = 0; // game seconds the world was run on while the army marched
    // A QPointer turns null by itself when the scene is destroyed. fight() takes that as the sign
    // that the battle is closed, and it is tested again after calls that may close the scene.
    QPointer<BattleScreen> scene_;
    int order_step_ = 0;
    // Battle times, in rising order, at which pictures are due; next_shot_ is the index of the
    // first one not yet taken.
    std::vector<double> shots_;
    std::size_t next_shot_ = 0;
    bool end_seen_ = false;
    // Splits stage 1 in two: false while the map settles and the town is still to be clicked, true
    // while its panel is awaited.
    bool clicked_ = false;
    int fails_ = 0;

    // Valid only while at_ is below the number of fights. castle_after() moves at_ past the end
    // just before finishing, after which no stage may run.
    Fight& f() { return fights_[at_]; }
    GameScreen* gs() const { return main_->gs(); }

    // Stages change through here so that the stage clock restarts with them; the waits in the
    // handlers are measured from this moment.
    void next(int s) {
        stage_ = s;
        stage_steps_ = 0;
    }

    // Counts and prints the failure and ends the run, but does not leave the calling function.
    // Callers therefore write "return fail(...)" where going on makes no sense, while
    // read_result() lets several checks report in the same tick.
    void fail(const std::string& why) {
        ++fails_;
        std::printf("play3d: FAILED %s\n", why.c_str());
        finish();
    }

    void finish() {
        if (timer_) timer_->stop();
        std::printf("play3d: done, %d failed\n", fails_);
        std::fflush(stdout);
        // The process ends with 3 if anything failed and 0 otherwise.
        const int code = fails_ ? 3 : 0;
        runner_->done = true;
        // The exit is queued for the event loop, so the handler that called this, and any click
        // still being handled below it, returns first. The code is captured by value because the
        // script may be gone by then.
        QTimer::singleShot(0, qApp, [code] { QCoreApplication::exit(code); });
    }

    // Grabs the main window as it is at this moment, which is why handlers wait some ticks after a
    // change before calling it. A picture that cannot be saved is printed but does not count as a
    // failure.
    void shot(const std::string& name) {
        const std::string file = base_ + "_" + name + ".png";
        const QPixmap px = main_->grab();
        if (px.save(QString::fromStdString(file), "PNG"))
            std::printf("shot: %s\n", file.c_str());
        else
            std::printf("play3d: could not save %s\n", file.c_str());
        std::fflush(stdout);
    }

    // The visible window of that name on the game screen.
    QWidget* window(const char* name) const {
        if (!gs()) return nullptr;
        // The name may belong to the window itself or to something inside it; in both cases the
        // outer window is returned. Callers look for their buttons from there, since findChild
        // searches all the way down.
        for (QWidget* w : gs()->windows())
            if (w->isVisible() && (w->objectName() == name || w->findChild<QWidget*>(name))) return w;
        return nullptr;
    }

    template <class T = QAbstractButton> T* button(QWidget* in, const char* name) const {
        if (!in) return nullptr;
        // Only the first child found with that name is considered: if it is hidden the result is
        // null, as it is for a null parent. Callers can thus pass the result of window() on
        // unchecked.
        auto* b = in->findChild<T*>(name);
        return b && b->isVisible() ? b : nullptr;
    }

    // True means that the button was there, not that the press did anything: Qt ignores click() on
    // a disabled button. The "(greyed)" in the log tells the two apart. A missing button ends the
    // run.
    bool press(QAbstractButton* b, const char* what) {
        if (!b) {
            fail(std::string("no button ") + what);
            return false;
        }
        std::printf("play3d: press %s%s\n", what, b->isEnabled() ? "" : " (greyed)");
        b->click();
        return true;
    }

    int reports() const { return int(main_->game().reports().size()); }

    void tick() {
        ++steps_;
        if (stage_steps_ >= 0) ++stage_steps_;
        // At the default 240 s and 40 ms a step, 6000 steps are allowed and the next one fails.
        if (steps_ * STEP_MS > timeout_s_ * 1000)
            return fail("out of time at stage " + std::to_string(stage_));
        // A stage may last 2250 ticks. The limit covers a whole battle in stage 5 as well, so a
        // small "bfast" can run into it before the battle is over.
        if (stage_ms() > 90000) return fail("stage " + std::to_string(stage_) + " took too long");
        switch (stage_) {
        case 0:
            return select_target();
        case 1:
            return open_march();
        case 2:
            return send_march();
        case 3:
            return wait_prompt();
        case 4:
            return take_command();
        case 5:
            return fight();
        case 6:
            return read_result();
        case 7:
            return castle_after();
        default:
            return;
        }
    }

    // The map is brought round to the town, and the player clicks it there: it is selected and
    // its panel opens.
    void select_target() {
        // Not an error: the stage simply tries again on the next tick until the game screen and
        // its map exist and are shown.
        if (!gs() || !gs()->isVisible() || !gs()->map) return;
        // A random event that came up on the way is answered first (its last answer always ends
        // it), so that its window does not stand over the town.
        if (QWidget* ev = window("EventWindow")) {
            QAbstractButton* last = nullptr;
            // The loop keeps overwriting, so the last visible button in child order wins. One
            // answer is pressed per tick, and the window is looked for afresh on the next, which
            // also handles an event that follows another.
            for (auto* b : ev->findChildren<QAbstractButton*>())
                if (b->isVisible()) last = b;
            if (last) press(last, "the event's last answer");
            return;
        }
        Game& g = main_->game();
        Fight& ft = f();
        // Remembered before the march because taking the town changes its owner; send_march() asks
        // for the relation with this former owner.
        ft.owner0 = g.place_owner(ft.target);
        std::printf("play3d: owner of %s is %s before\n", ft.target.c_str(), side_word(g, ft.owner0));
        gs()->map->center_on(ft.target, 2.4);
        clicked_ = false;
        next(1);
    }

    void open_march() {
        if (stage_ms() < 300) return; // the map is drawn where it was brought
        if (!clicked_) {
            // Where the map draws the town, once it is drawn there.
            MapView* view = nullptr;
            // The map is one of two kinds of port, each holding its own MapView. The cast that
            // does not fit gives null and leaves view alone.
            if (auto* p = dynamic_cast<MapViewPort*>(gs()->map)) view = p->view();
            if (auto* p = dynamic_cast<MapFlatPort*>(gs()->map)) view = p->view();
            if (!view) return fail("no map view");
            const QPointF spot = view->cam.to_screen(MapWorld::place_pos(main_->game(), f().target));
            // The view must itself find the town at the computed point before the click is sent.
            // After 5 s the click goes out regardless, and the check of the selection below
            // decides.
            if (view->place_at(spot) != f().target && stage_ms() < 5000) return;
            clicked_ = true;
            // The point goes from the view's coordinates to the game screen's, and then to those
            // of whatever child lies on top there. The event is sent to that child, so a panel
            // covering the town receives the click, as it would from a real mouse, and the
            // selection check fails.
            const QPoint at = view->mapTo(gs(), spot.toPoint());
            QWidget* under = gs()->childAt(at);
            if (!under) under = gs();
            const QPointF local = under->mapFrom(gs(), at);
            const QPointF global = under->mapToGlobal(local);
            QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(under, &press);
            // By Qt's convention the buttons still held are given last: the left one during the
            // press, none at the release.
            QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
            QCoreApplication::sendEvent(under, &release);
            // sendEvent delivers at once, so the selection can be read without waiting for a tick.
            const std::string sel = gs()->map->selected();
            std::printf("play3d: click on the map at %d,%d: selected %s\n", at.x(), at.y(),
                        sel.empty() ? "nothing" : sel.c_str());
            if (sel != f().target) return fail("a click on the town did not select it");
            // The stage clock restarts at the click, so the 400 ms below and the stage limit count
            // from there.
            stage_steps_ = 0;
            return;
        }
        if (stage_ms() < 400) return; // the panel is drawn
        if (at_ == 0) shot("1_target");
        auto* panel = gs()->findChild<QWidget*>("PlacePanel");
        if (!press(button(panel ? panel : gs(), "Attack_attack"), "Conquer")) return;
        next(2);
    }

    void send_march() {
        Game& g = main_->game();
        Fight& ft = f();
        // Both names are tested because a window matches by anything inside it: once the march
        // window is up, this must not be taken for the question of where to attack from.
        if (QWidget* pick = window("DialogPanel"); pick && !window("MarchWindow")) {
            // "Attack from where?": the seat, else the first (nearest) place offered.
            const QString seat = QString::fromStdString(g.sname(g.P().seat));
            QAbstractButton* from = nullptr;
            for (auto* b : pick->findChildren<QAbstractButton*>())
                if (b->isVisible() && b->text().contains("soldiers") &&
                    (!from || (b->text().startsWith(seat) && !from->text().startsWith(seat))))
                    from = b;
            if (from) {
                std::printf("play3d: from %s\n", qPrintable(from->text()));
                from->click();
                return;
            }
        }
        QWidget* mw = window("MarchWindow");
        if (!mw) return;
        if (stage_ms() < 300) return;
        // A quick fight defaults to "all" and a played one to "half". Only "half" presses
        // anything; any other value leaves the numbers as the march window first shows them.
        const std::string share = args_.has("share") ? args_.get("share") : (ft.quick ? "all" : "half");
        if (share == "half")
            for (auto* b : mw->findChildren<QAbstractButton*>())
                if (b->text() == "Half") {
                    std::printf("play3d: press Half\n");
                    b->click();
                }
        // Lets the window take in the presses and redraw, so that the picture shows the numbers
        // about to be sent.
        QCoreApplication::processEvents();
        shot(std::to_string(at_ + 1) + "_2_march");
        // The new army is recognised by its id not having existed before the click. Owner and
        // target alone would not do, as an earlier army could be marching on the same town.
        std::set<std::string> before;
        for (const auto& [id, a] : g.A)
            before.insert(id);
        auto* send = button(mw, "SendButton");
        if (!send) return fail("no send button");
        // Qt writes a literal ampersand in a button's text as two; the log shows it as the player
        // sees it.
        std::printf("play3d: press %s\n", qPrintable(send->text().replace("&&", "&")));
        send->click();
        for (const auto& [id, a] : g.A)
            if (!before.contains(id) && a.owner == g.me && a.target == ft.target) {
                ft.aid = id;
                ft.sent = Game::men(a.units);
            }
        if (ft.aid.empty()) return fail("the march window sent no army");
        std::printf("play3d: army %s marches on %s with %d men, %s at war with %s\n", ft.aid.c_str(),
                    ft.target.c_str(), ft.sent, g.get_rel(g.me, ft.owner0) == "war" ? "now" : "not",
                    ft.owner0.c_str());
        waited_ = 0;
        next(3);
    }

    // The world runs on (faster than the clock) until a battle waits and its prompt is up.
    void wait_prompt() {
        Game& g = main_->game();
        QWidget* prompt = window("BattlePrompt");
        if (!prompt) {
            // Notices come one at a time: one standing (a new title, a quest's reward) is read and
            // put away, as a player would, before the prompt can show.
            if (QWidget* n = gs()->notice_shown(); n && !n->property("zz_closing").toBool()) {
                std::printf("play3d: a notice is put away (%s)\n", qPrintable(n->objectName()));
                gs()->close_modal(n);
                return;
            }
            if (QWidget* res = window("BattleResult")) {
                // Another battle's result, decided by the captain: closed.
                if (auto* c = button(res, "Continue")) c->click();
                return;
            }
            // Up to 6 game seconds are added per tick, in steps of one, so that the world stops at
            // the second a battle comes up instead of running past it. While the game is paused
            // neither the world nor waited_ moves, and only the stage limit ends the wait.
            for (int i = 0; i < 6 && g.pending_battles.empty() && !g.paused; ++i) {
                g.advance(1.0);
                waited_ += 1.0;
            }
            // At the full 6 seconds a tick this is reached after some 600 ticks, about 24 s on the
            // script's clock.
            if (waited_ > 3600) fail("the army did not arrive within an hour of game time");
            return;
        }
        const Var& b = g.pending_battles.empty() ? Var::object() : g.pending_battles[0];
        // The first waiting battle is the script's own only if it is at the target, the player is
        // the attacker and it is not a field battle. Anything else is left to the captain, and the
        // wait goes on.
        const bool ours = b.is_object() && b.value("region", std::string()) == f().target &&
                          b.value("att", std::string()) == g.me && !b.value("field", false);
        if (!ours) {
            std::printf("play3d: another battle waits first (%s at %s): the captain decides\n",
                        b.value("id", std::string("?")).c_str(), b.value("region", std::string("?")).c_str());
            if (auto* c = button(prompt, "CaptainDecides")) c->click();
            return;
        }
        Fight& ft = f();
        // Kept so that read_result() can check that this very battle has left the waiting list.
        ft.bid = b.value("id", std::string());
        std::printf("play3d: prompt appeared for %s after %.0f s of game time: %s\n", ft.bid.c_str(), waited_,
                    qPrintable(prompt->findChild<QLabel*>("CaptainView")
                                   ? prompt->findChild<QLabel*>("CaptainView")->text()
                                   : QString("?")));
        next(4);
    }

    void take_command() {
        if (stage_ms() < 300) return;
        QWidget* prompt = window("BattlePrompt");
        if (!prompt) return fail("the prompt went away");
        shot(std::to_string(at_ + 1) + "_3_prompt");
        // Counted from here: other battles on the way were the captain's.
        f().reports0 = reports();
        f().commanded0 = main_->game().P().stats.commanded;
        if (!press(button(prompt, "TakeCommand"), "Take Command!")) return;
        // The press is handled before click() returns, so the scene is expected to exist already
        // on this line.
        scene_ = main_->battle();
        if (!scene_ || !scene_->model()) return fail("no battle scene opened");
        Battle& bt = *scene_->model();
        std::printf(
            "play3d: scene opened, %s, %d figures, %zu squads, I am side %d, walls %d of the town's %d\n",
            bt.siege ? "siege" : "field", int(bt.soldiers.size()), bt.squads.size(), bt.player_side,
            bt.walls_lvl, main_->game().S.at(f().target).walls);
        order_step_ = 0;
        end_seen_ = false;
        // A quick fight is over soon and gets one picture; the other is spread over 150 s of
        // battle. Times not reached before the end are skipped.
        shots_ = f().quick ? std::vector<double>{1} : std::vector<double>{0.5, 30, 60, 90, 120, 150};
        next_shot_ = 0;
        next(5);
    }

    // --- inside the battle scene ---

    // Where a soldier stands on the screen, when he shows there clear of the display.
    std::optional<QPointF> on_screen(const Soldier& s) const {
        // Aims one unit along y from the figure's position rather than at the position itself. The
        // 8 pixel margin keeps clicks off the very edge of the scene.
        const auto sp = scene_->project(scene_->_fig_pos(s) + QVector3D(0, 1, 0));
        if (!sp) return std::nullopt;
        const QRectF room = QRectF(scene_->rect()).adjusted(8, 8, -8, -8);
        if (!room.contains(*sp)) return std::nullopt;
        // Any child widget at the point would take the click instead of the battlefield, so such a
        // figure counts as not showing.
        if (scene_->childAt(sp->toPoint())) return std::nullopt; // under the display
        return sp;
    }

    // A spot on the screen that picks a soldier of the squad (the scene's own rule decides).
    std::optional<QPointF> spot_of_squad(int q) {
        const Battle& bt = *scene_->model();
        for (int m : bt.squads[std::size_t(q)].members) {
            const Soldier& s = bt.soldiers[std::size_t(m)];
            if (!s.standing()) continue;
            const auto sp = on_screen(s);
            if (!sp) continue;
            // _nearest_soldier takes just the side; the point it judges is handed over in
            // _click_sp. The members are tried in turn because a figure of another squad may stand
            // closer to the point, and a click there would select the wrong squad.
            scene_->_click_sp = *sp;
            const int hit = scene_->_nearest_soldier(s.side);
            if (hit >= 0 && bt.soldiers[std::size_t(hit)].squad == q) return sp;
        }
        return std::nullopt;
    }

    // Sends press and release directly to the scene. Both have been handled when this returns, so
    // callers read the selection or the orders straight afterwards.
    void mouse(QPointF p, Qt::MouseButton b, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        const QPointF global = scene_->mapToGlobal(p);
        QMouseEvent press(QEvent::MouseButtonPress, p, global, b, b, mods);
        QCoreApplication::sendEvent(scene_, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, p, global, b, Qt::NoButton, mods);
        QCoreApplication::sendEvent(scene_, &release);
    }

    QPushButton* scene_button(const QString& text) const {
        // Some buttons carry their wording in the "plain" property instead of the visible text, so
        // either may match.
        for (QPushButton* b : scene_->findChildren<QPushButton*>())
            if (b->isVisible() && (b->text() == text || b->property("plain").toString() == text)) return b;
        return nullptr;
    }

    // The player's squads of a class, largest first.
    std::vector<int> squads_of(std::string_view cls) const {
        const Battle& bt = *scene_->model();
        std::vector<std::pair<int, int>> out;
        for (std::size_t q = 0; q < bt.squads.size(); ++q) {
            const Squad& sq = bt.squads[q];
            if (sq.side != bt.player_side || !sq.def || sq.def->cls != cls) continue;
            // The count of living men is negated so that an ascending sort puts the largest first,
            // with ties going to the lower index. Squads 1, 2 and 4 with 40, 60 and 60 men become
            // (-60,2), (-60,4), (-40,1) and come back as 2, 4, 1.
            out.emplace_back(-scene_->_alive_in(sq), int(q));
        }
        std::stable_sort(out.begin(), out.end());
        std::vector<int> qs;
        for (auto& [n, q] : out)
            qs.push_back(q);
        return qs;
    }

    std::string names_of(const std::vector<int>& qs) const {
        const Battle& bt = *scene_->model();
        std::string s;
        for (int q : qs)
            s += (s.empty() ? "" : ", ") + std::string(bt.squads[std::size_t(q)].u()) + "#" +
                 std::to_string(q);
        return "[" + s + "]";
    }

    // Selects a squad by clicking one of its figures; with add, as Shift-click adds it.
    bool pick_squad(int q, bool add) {
        const auto sp = spot_of_squad(q);
        if (!sp) {
            std::printf("play3d: squad %d shows nowhere on the screen\n", q);
            return false;
        }
        // The selection printed is what the scene made of the click, not what was asked for;
        // callers compare the two where it matters.
        mouse(*sp, Qt::LeftButton, add ? Qt::ShiftModifier : Qt::NoModifier);
        std::printf("play3d: %sclick at %.0f,%.0f: selected %s\n", add ? "shift-" : "", sp->x(), sp->y(),
                    names_of(scene_->selected).c_str());
        return true;
    }

    // Orders the selection to a spot: at an enemy within reach an attack, else a move there.
    void order_to(QPointF p, const std::vector<int>& sel) {
        // The orders printed below are read back from the squads, so the log shows what the scene
        // decided on: an attack names its target squad as well.
        mouse(p, Qt::RightButton);
        const Battle& bt = *scene_->model();
        std::string got;
        for (int q : sel) {
            const Squad& sq = bt.squads[std::size_t(q)];
            got += std::string(got.empty() ? "" : ", ") + std::string(sq.u()) + " " +
                   std::string(order_name(sq.order));
            if (sq.order == SquadOrder::Attack && sq.tsq >= 0)
                got += std::string(" ") + std::string(bt.squads[std::size_t(sq.tsq)].u());
        }
        std::printf("play3d: right-click at %.0f,%.0f: orders %s\n", p.x(), p.y(), got.c_str());
    }

    // A spot of open ground between the squad and the foe, with no enemy within reach of it.
    std::optional<QPointF> ground_ahead(int q) {
        const Battle& bt = *scene_->model();
        Vec2 c;
        int n = 0;
        for (int m : bt.squads[std::size_t(q)].members)
            if (bt.soldiers[std::size_t(m)].standing()) {
                c = c + bt.soldiers[std::size_t(m)].pos;
                ++n;
            }
        // With no one left standing there is no centre to start from, and the division below would
        // be by zero.
        if (!n) return std::nullopt;
        c = c / double(n);
        // In a siege the foe is the point of the wall line straight ahead at the squad's own x, so
        // the move goes forward without drifting sideways. In the field it is the centre of the
        // fighting.
        const Vec2 foe = bt.siege ? Vec2{c.x, bt.wall_y} : bt._fight_centre();
        // Shares of the way to the foe, tried from the preferred one outwards. For a squad 100
        // units from the wall the spots are 35, 25, 45, 15 and 55 units ahead, and the first
        // usable one is taken.
        for (double k : {0.35, 0.25, 0.45, 0.15, 0.55}) {
            const Vec2 w = c + (foe - c) * k;
            const auto sp = scene_->project(scene_->to3(w));
            if (!sp || !QRectF(scene_->rect()).adjusted(8, 8, -8, -8).contains(*sp) ||
                scene_->childAt(sp->toPoint()))
                continue;
            scene_->_click_sp = *sp;
            // Sides are 0 and 1, so this asks about the enemy. None may be near the point, or the
            // right-click would be taken as an attack instead of a move.
            if (scene_->_nearest_soldier(1 - bt.player_side) < 0) return sp;
        }
        return std::nullopt;
    }

    // A spot on an enemy figure in sight.
    std::optional<QPointF> enemy_spot() {
        const Battle& bt = *scene_->model();
        for (const Soldier& s : bt.soldiers) {
            if (s.side == bt.player_side || !s.standing()) continue;
            const auto sp = on_screen(s);
            if (!sp) continue;
            scene_->_click_sp = *sp;
            // Unlike spot_of_squad(), any enemy found at the point will do, whichever squad he
            // belongs to.
            if (scene_->_nearest_soldier(s.side) >= 0) return sp;
        }
        return std::nullopt;
    }

    void speed_button(const char* text, double want) {
        QPushButton* b = scene_button(text);
        if (!b) return fail(std::string("no speed button ") + text);
        // A speed other than the one wanted is only noted in the log; just a missing button fails
        // the run.
        b->click();
        std::printf("play3d: press %s at %.1f s: speed %g%s\n", text, scene_->model()->time,
                    scene_->model()->speed,
                    std::abs(scene_->model()->speed - want) < 1e-9 ? "" : " (not as asked)");
    }

    // The orders, each at its battle time.
    void orders(Battle& bt) {
        // At most one step is done per tick, and a step waits until its battle time has come. The
        // times are lower bounds: if the attack of step 2 is given only at 30 s, steps 3, 4 and 5
        // follow on the next three ticks, as 12, 20 and 24 s have all passed.
        const double t = bt.time;
        const std::string tag = std::to_string(at_ + 1) + "_";
        if (f().quick) {
            if (order_step_ == 0 && t >= 0.5) {
                speed_button("2x", 2);
                ++order_step_;
            } else if (order_step_ == 1 && t >= 2.0) {
                QPushButton* q = scene_button("Finish Quickly");
                shot(tag + "4_before_quick");
                if (!q) return fail("no Finish Quickly");
                std::printf("play3d: press Finish Quickly at %.1f s\n", t);
                // Pressing this may close the scene, so nothing after it touches the battle, and
                // fight() looks at scene_ again once orders() returns.
                q->click();
                ++order_step_;
            }
            return;
        }
        switch (order_step_) {
        case 0: {
            if (t < 0.6) return;
            const auto inf = squads_of("inf");
            if (inf.size() < 2) return fail("fewer than two squads of foot");
            // The comparison is exact, order included. With squads 2 and 5 the selection must be
            // [2] after the click and [2, 5] after the shift-click; a leftover squad or [5, 2]
            // fails.
            if (!pick_squad(inf[0], false) || scene_->selected != std::vector<int>{inf[0]})
                return fail("a click on a figure did not pick its squad");
            if (!pick_squad(inf[1], true) || scene_->selected != std::vector<int>{inf[0], inf[1]})
                return fail("a shift-click did not add the squad");
            shot(tag + "4_picked");
            // Taken from the first squad alone, though the order goes to both; the move must then
            // show on each of them.
            const auto g = ground_ahead(inf[0]);
            if (!g) return fail("no open ground in sight");
            order_to(*g, scene_->selected);
            for (int q : {inf[0], inf[1]})
                if (bt.squads[std::size_t(q)].order != SquadOrder::Move)
                    return fail("the move was not taken");
            std::printf("play3d: move order accepted\n");
            ++order_step_;
            return;
        }
        case 1: {
            if (t < 3.0) return;
            shot(tag + "5_moving");
            speed_button("2x", 2);
            ++order_step_;
            return;
        }
        case 2: {
            // The bowmen at the defenders on the walls.
            const auto rng = squads_of("rng");
            if (rng.empty()) return fail("no bowmen");
            const auto e = enemy_spot();
            if (!e) {
                // Defenders may not be in view at first, so the search is repeated each tick until
                // 40 s of battle time.
                if (t > 40) return fail("no enemy in sight");
                return;
            }
            // The enemy's spot was found first, because the attack needs both; a squad that cannot
            // be clicked now is simply tried again on the next tick.
            if (!pick_squad(rng[0], false)) return;
            order_to(*e, scene_->selected);
            const Squad& sq = bt.squads[std::size_t(rng[0])];
            if (sq.order != SquadOrder::Attack || sq.tsq < 0) return fail("the attack was not taken");
            std::printf("play3d: attack order accepted\n");
            shot(tag + "6_attack");
            ++order_step_;
            return;
        }
        case 3: {
            if (t < 12.0) return;
            speed_button("4x", 4);
            // Everyone else at the walls: the whole side, as none is picked.
            if (auto* all = scene_button("All")) all->click();
            if (auto* ch = scene_button("Charge!")) {
                ch->click();
                std::printf("play3d: press All, Charge! at %.1f s: %s\n", t,
                            names_of(scene_->selected).c_str());
            }
            ++order_step_;
            return;
        }
        case 4: {
            if (t < 20.0) return;
            speed_button("1x", 1);
            ++order_step_;
            return;
        }
        case 5: {
            if (t < 24.0) return;
            speed_button("4x", 4);
            ++order_step_;
            return;
        }
        default:
            return;
        }
    }

    void fight() {
        if (!scene_) {
            // The scene has closed: its result went to the world.
            std::printf("play3d: scene closed\n");
            next(6);
            return;
        }
        Battle* bt = scene_->model();
        if (!bt) return;
        if (stage_ms() < 250) return; // the first pictures
        orders(*bt);
        // The orders may have closed the scene. bt was obtained from it and must not be read after
        // that.
        if (!scene_ || stage_ != 5) return;
        // One picture per tick. The file is named after the planned time, so "30" may show a
        // moment slightly later, as battle time moves in jumps between ticks.
        if (next_shot_ < shots_.size() && bt->time >= shots_[next_shot_] && !bt->ended) {
            char stamp[32];
            std::snprintf(stamp, sizeof stamp, "%g", shots_[next_shot_]);
            shot(std::to_string(at_ + 1) + "_7_at_" + stamp);
            ++next_shot_;
        }
        // Done once, on the first tick that sees the end. It returns without stepping, and the
        // following ticks carry the scene on until it is finished and closes.
        if (bt->ended && !end_seen_ && !f().quick) {
            end_seen_ = true;
            QPushButton* q = scene_->findChild<QPushButton*>("FinishQuickly");
            std::printf("play3d: battle over at %.1f s, winner %s, Finish Quickly %s\n", bt->time,
                        bt->winner == bt->player_side ? "me" : "them",
                        q && q->isEnabled() ? "enabled" : "greyed");
            shot(std::to_string(at_ + 1) + "_8_end");
            return;
        }
        // Faster than the clock: more frames of the scene's own step.
        for (int i = 0; i < fast_ && scene_ && !bt->finished_done; ++i)
            scene_->step_frame(1.0 / 30.0);
    }

    void read_result() {
        Game& g = main_->game();
        QWidget* res = window("BattleResult");
        if (!res) {
            if (stage_ms() > 5000) fail("no result window");
            return;
        }
        if (stage_ms() < 300) return;
        Fight& ft = f();
        shot(std::to_string(at_ + 1) + "_9_result");
        // What the window says.
        QString title;
        // Stays -1 if the window has no such label. After a victory this makes the count below
        // come out one too high, so the check of the men left fails instead of passing unnoticed.
        int losses = -1;
        QStringList lines;
        for (QLabel* l : res->findChildren<QLabel*>()) {
            const QString t = l->text();
            if (t.isEmpty() || !l->isVisible()) continue;
            lines << t;
            if (t == "VICTORY!" || t == "DEFEAT") title = t;
            // The prefix is 13 characters long, and the number runs to the next space: "Your
            // losses: 30 of 142" gives "30 of 142", then "30".
            if (t.startsWith("Your losses: ")) losses = t.mid(13).section(' ', 0, 0).toInt();
        }
        std::printf("play3d: result window: %s, your losses %d\n", qPrintable(title), losses);
        for (const QString& l : lines)
            std::printf("play3d:   | %s\n", qPrintable(QString(l).replace('\n', ' ')));
        // What the world says.
        int waiting = 0;
        for (const auto& e : g.pending_battles)
            if (e.value("id", std::string()) == ft.bid) ++waiting;
        const std::string owner = g.place_owner(ft.target);
        const Settlement& s = g.S.at(ft.target);
        int home = 0;
        // Sums all the player's armies on their way home, not just this battle's; it is printed
        // for the reader and not checked.
        for (const auto& [id, a] : g.A)
            if (a.owner == g.me && a.mode == "home") home += Game::men(a.units);
        std::printf("play3d: owner of %s is %s after\n", ft.target.c_str(), side_word(g, owner));
        std::printf("play3d: applied %d report(s), %d commanded, still waiting %d\n", reports() - ft.reports0,
                    g.P().stats.commanded - ft.commanded0, waiting);
        std::printf("play3d: sent %d, lost %d, left %d; %s holds %d men, %d wounded; %d on the way home\n",
                    ft.sent, losses, ft.sent - losses, ft.target.c_str(), Game::men(s.gar),
                    Game::men(s.wounded), home);
        std::printf("play3d: walls of %s damaged %.0f%%\n", ft.target.c_str(),
                    100.0 * g.wall_damage(ft.target));
        const bool won = title == "VICTORY!";
        // Without a "VICTORY!" label the battle counts as not won, so the town must then not
        // belong to the player.
        if (won != (owner == g.me)) fail("the result window and the owner disagree");
        // The wounded are among the losses told; the rest of the army holds the town.
        if (won && Game::men(s.gar) != ft.sent - losses) fail("the men left do not match the losses told");
        // The number of reports was noted just before command was taken, so one more is expected.
        // An entry still in the waiting list under this battle's id would mean that it could be
        // fought again.
        if (reports() - ft.reports0 != 1 || waiting) fail("the battle was not applied exactly once");
        if (!press(button(res, "Continue"), "Continue")) return;
        next(7);
    }

    // The taken town's castle, to see the breaches; then the next march.
    void castle_after() {
        Game& g = main_->game();
        Fight& ft = f();
        if (stage_ms() < 300) return;
        // Only a played battle that took the town visits the castle; others go straight to the map
        // picture. The view opens here, and the picture is taken on a later tick, 600 ms after the
        // clock restarts.
        if (!ft.quick && g.place_owner(ft.target) == g.me && !gs()->in_castle()) {
            gs()->open_castle(QString::fromStdString(ft.target));
            std::printf("play3d: castle view of %s open\n", ft.target.c_str());
            stage_steps_ = 0;
            return;
        }
        if (gs()->in_castle()) {
            if (stage_ms() < 600) return;
            shot(std::to_string(at_ + 1) + "_10_castle");
            // After closing, the code runs on to the map picture and the next fight within the
            // same tick. A return here would let the condition above open the castle again.
            gs()->close_castle();
        }
        shot(std::to_string(at_ + 1) + "_11_map");
        // With two fights, at_ goes from 0 to 1 and stage 0 starts over; from 1 to 2 it reaches
        // the size and the run finishes.
        if (++at_ >= fights_.size()) return finish();
        next(0);
    }
};

} // namespace

void TestRunner::play_battles() {
    // A trailing ".png" is cut so that the step names can be added: "run.png" gives
    // "run_1_target.png". A name that is nothing but ".png" is kept whole.
    const std::string base = out.size() > 4 && out.ends_with(".png") ? out.substr(0, out.size() - 4) : out;
    // Owned by this runner through QObject parentage, so there is no delete here. The call returns
    // as soon as the timer is started, and the battles are played from the event loop.
    auto* p = new PlayScript(main_, this, args_, base);
    p->begin();
}

} // namespace zz
