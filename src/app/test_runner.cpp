/*
 * Drives the program from its arguments in place of a player and leaves printed lines, pictures or
 * both. The run method picks a mode: some draw offscreen, save and quit at once, others open real
 * screens and let frame count drawn frames until the picture is due. Modes that need a world pass
 * through build_game, which changes the world before the game screen is shown, and then
 * after_game_shown, which waits for that screen and opens what was asked. Both paths share args_,
 * out, shot_at and done. Runs end through quit, where an earlier refusal turns exit code 0 into 2.
 */
#include "app/test_runner.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCoreApplication>

#include <QElapsedTimer>

#include <sstream>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include "app/main_scene.h"
#include "app/online_screens.h"
#include "app/update_ui.h"
#include "art/unit_art.h"
#include "battle/battle_record.h"
#include "battle/castle_grid.h"
#include "core/defs.h"
#include "core/game.h"
#include "core/site_state.h"
#include "net/updater.h"
#include "sim/ai.h"
#include "sim/letters.h"
#include "sim/wilds.h"
#include "three/figures_demo.h"
#include "three/stage_demo.h"
#include "three/town_demo.h"
#include "ui/battle_screen.h"
#include "ui/castle_view.h"
#include "ui/dialogs.h"
#include "ui/game_screen.h"
#include "ui/kit.h"
#include "ui/map_port.h"
#include "ui/town_state.h"
#include "ui/town_view.h"

namespace zz {

namespace {

// Reads the number at the start of the text and ignores what follows, so "12abc" gives 12. Empty
// text, text with no leading number, and infinities or NaN give def, so callers can choose a
// default that marks bad input.
double to_num(const std::string& s, double def) {
    if (s.empty()) return def;
    const char* b = s.c_str();
    char* e = nullptr;
    const double v = std::strtod(b, &e);
    return e == b || !std::isfinite(v) ? def : v;
}

// Anything that is not an array prints as "[]". Strings are written without quotes and other
// values as their dump, so an array of York and 3 prints as [York, 3].
std::string join_list(const Var& v) {
    std::string out = "[";
    if (v.is_array())
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (i) out += ", ";
            out += v[i].is_string() ? v[i].get<std::string>() : v[i].dump();
        }
    return out + "]";
}

// A unit list written as kind:number pairs joined by commas; unknown kinds and bad counts are left out.
Units unit_list(const std::string& text) {
    Units out;
    std::size_t at = 0;
    // The test is <= so that the text after the last comma is still read. A missing comma makes
    // find return npos, which min cuts to the text's size; at then becomes size + 1 and the loop
    // ends. For "spearman:40,archer:30" the ends are 11 and 21, and at goes 0, 12, 22.
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find(',', at), text.size());
        const std::string item = text.substr(at, end - at);
        if (const std::size_t colon = item.find(':'); colon != std::string::npos) {
            const std::string kind = item.substr(0, colon);
            // An unreadable number becomes -1 and so fails the n >= 1 test below. The upper limit
            // of 1e6 keeps the conversion to int in range, and a fraction is cut, so 2.9 adds 2.
            const double n = to_num(item.substr(colon + 1), -1);
            if (Defs::unit(kind) && n >= 1 && n <= 1e6) out.add(kind, int(n));
        }
        at = end + 1;
    }
    return out;
}

} // namespace

// A whole-number argument: a fraction is cut toward zero, so 2.9 gives 2. The default serves both
// when the key is absent and when its text holds no number.
int TestRunner::num(const std::string& key, int def) const {
    return args_.has(key) ? int(to_num(args_.get(key), def)) : def;
}

// Same rule as num for missing or unreadable values, but the fraction is kept.
double TestRunner::real(const std::string& key, double def) const {
    return args_.has(key) ? to_num(args_.get(key), def) : def;
}

// Starts one scripted run. The arguments are stored first because num and the other helpers read
// args_, and shot_at gets its default before the modes that take their own pictures set it to -1.
void TestRunner::run(Main* m, const UserArgs& a) {
    main_ = m;
    args_ = a;
    shot_at = num("frames", 30);
    out = args_.has("out") ? args_.get("out") : "/tmp/shot.png";
    mode_ = args_.get("test");
    // Checked before any mode is entered, so a refused argument ends the run before a world or
    // screen is made. An empty text means that there is nothing to refuse.
    if (const std::string why = bad_arg(a); !why.empty()) return refuse(why);
    // A scripted march and its battles take their own pictures and end the run themselves.
    if (mode_ == "game" && args_.has("attack")) shot_at = -1;
    // So do the battle's own ends and the folk probe, unless a frame for the picture is given.
    if (!args_.has("frames") &&
        (args_.has("folkcheck") ||
         (mode_ == "battle" && (args_.has("bshot") || args_.has("bend") || args_.has("blog")))))
        shot_at = -1;
    if (mode_ == "title") {
        if (args_.has("world")) {
            // A realm in memory, so that the title shows its seat in 3D behind the menu.
            Var opts = Var::object();
            opts["name"] = "Corvellan";
            opts["start"] = args_.has("start") ? args_.get("start") : "cornwall";
            opts["nosave"] = true;
            m->game().new_game(opts);
        }
        m->show_title();
    } else if (mode_ == "newgame") {
        m->show_new();
        if (args_.has("popup")) {
            // Opens the first drop-down of the form once it is on screen (a probe of popups).
            // "tip" shows a button's tooltip instead.
            QPointer<Main> self(m);
            const bool tip = args_.get("popup") == "tip";
            // The form needs time to appear before a popup can be placed on it. By then the window
            // or its screen may be gone, so both are checked when the timer fires and nothing
            // happens if either is missing.
            QTimer::singleShot(50, m, [self, tip] {
                if (!self || !self->screen()) return;
                if (tip) {
                    // The button is found by its object name. The tip is placed in global
                    // coordinates at the button's lower left corner, because a tooltip is a window
                    // of its own.
                    if (auto* b = self->screen()->findChild<QWidget*>("RandomArms"))
                        QToolTip::showText(
                            b->mapToGlobal(QPoint(0, b->height())),
                            "Pick new arms at random\nfrom the colours and charges of the realm", b);
                } else if (auto* box = self->screen()->findChild<QComboBox*>()) {
                    box->showPopup();
                }
            });
        }
    } else if (mode_ == "game" || mode_ == "town" || mode_ == "battle" || mode_ == "townview" ||
               mode_ == "castle") {
        // These five modes share one way of building the world; they part again in
        // after_game_shown, which looks at mode_ once the game screen exists.
        build_game();
    } else if (mode_ == "clicks") {
        // A negative shot_at can never equal the frame count, so frame takes no picture by count
        // while the clicks run.
        shot_at = -1;
        run_clicks();
    } else if (mode_ == "update") {
        show_update_face();
    } else if (mode_ == "offline") {
        run_offline();
    } else if (mode_ == "online_play") {
        online_play();
    } else if (mode_ == "online") {
        // One step of the online screens, without a world behind them.
        auto* o = new OnlineScreens(m);
        o->setGeometry(m->rect());
        o->show();
        o->raise();
        const std::string st = args_.has("step") ? args_.get("step") : "address";
        // Set before any step is opened, so that the steps below work with a file in the temporary
        // folder and not with the player's own.
        OnlineScreens::rules_file = std::filesystem::temp_directory_path() / "zz_shot_rules.cfg";
        if (st == "wait")
            o->wait_step(args_.has("kind") ? args_.get("kind") : "connecting");
        else if (st == "rules")
            o->rules_step("accept");
        else if (st == "account") {
            // The rules are accepted first, so the account step is reached in the state a player
            // would have after agreeing.
            o->accept_rules();
            o->account_step();
        } else if (st == "login")
            o->login_step("", args_.has("good") ? OnlineScreens::PASS_CHANGED : "");
        else if (st == "signup")
            o->signup_step();
        else if (st == "forgot")
            o->forgot_step();
        else if (st == "code")
            o->code_step();
        else if (st == "lord")
            o->lord_step();
        else
            o->address_step(args_.has("error") ? "That does not look like a world's address." : "");
        // Presses the main button with the fields as the step left them, which shows how the step
        // answers an unfilled form. A step without a main button is left alone.
        if (args_.has("refuse")) {
            if (o->main_button()) o->main_button()->click();
        }
        // Comes after the press above, so when both arguments are given the click is made before
        // the waiting state is set.
        if (args_.has("grey")) o->on_waiting(true);
    } else if (mode_ == "account") {
        // The account window over a single-player world's game screen.
        build_game();
        // A short delay gives the game screen time to appear. If it is not there after 30 ms no
        // account window is opened, and the run goes on to its picture. The timer is tied to m and
        // is dropped if m is destroyed first.
        QTimer::singleShot(30, m, [m] {
            if (m->gs()) OnlineScreens::account_window(m->gs());
        });
    } else if (mode_ == "sim") {
        run_sim();
    } else if (mode_ == "stage") {
        // The 3D kit's countryside, shot offscreen by day or evening at the asked detail.
        std::string why;
        // The text in why is printed whether or not there is an image, so it carries the report of
        // a good shot as well as the reason for a failed one. A null image is not saved.
        const QImage img = StageDemo::shoot(num("detail", 2), args_.has("evening"),
                                            QSize(num("w", 1280), num("h", 720)), &why, args_.has("close"));
        std::printf("stage: %s\n", why.c_str());
        if (!img.isNull() && img.save(QString::fromStdString(out), "PNG"))
            std::printf("shot: %s\n", out.c_str());
        quit();
    } else if (mode_ == "townshot") {
        shoot_town();
    } else if (mode_ == "battleshot") {
        shoot_battle();
    } else if (mode_ == "portraits") {
        // A sheet of the painted unit figures, twelve kinds a page: the portrait card in two houses'
        // colours, then walking, attacking, drawing or reloading or charging, hit, falling and
        // fallen facing left.
        const int page = std::clamp(num("page", 0), 0, 2);
        // Pages 0 to 2 hold twelve kinds each; any other number is brought to the nearest of
        // these.
        const int cw = 150, ch = 150, cols = 10;
        // Ten columns of 150 by twelve rows of 150 make a sheet of 1500 by 1800 pixels.
        QImage img(cw * cols, ch * 12, QImage::Format_ARGB32);
        img.fill(QColor("#e9dfc4"));
        QPainter p(&img);
        for (int row = 0; row < 12; ++row) {
            // The place of the kind in UNIT_ORDER: page 1, row 3 is index 15. The loop stops at
            // the end of the list, so the last page may keep empty rows in the background colour.
            const std::size_t k = std::size_t(page * 12 + row);
            if (k >= Defs::UNIT_ORDER.size()) break;
            const std::string_view u = Defs::UNIT_ORDER[k];
            const Defs::UnitDef* d = Defs::unit(u);
            for (int col = 0; col < cols; ++col) {
                // A margin of 4 pixels on each side leaves a cell of 142 by 142.
                const QRectF cell(col * cw + 4, row * ch + 4, cw - 8, ch - 8);
                // Odd columns take the blue and white colours and even ones the red and gold, so
                // the two portraits and the poses beside them show both sets.
                const bool b = col % 2 == 1;
                const QColor c1 = b ? QColor("#1f4e9c") : QColor("#a3201c"),
                             c2 = b ? QColor("#f1efe6") : QColor("#e8c23a");
                p.fillRect(cell, QColor::fromRgbF(0.83f, 0.77f, 0.62f, 0.6f));
                if (col < 2) {
                    Art::portrait(p, u, cell, c1, c2);
                    continue;
                }
                ArtState st;
                // The seed depends on the kind alone, so a kind keeps the same seed in each of its
                // poses and from one run to the next.
                st.seed = int(k) * 7;
                // Only columns 2 to 9 get here, the portraits having gone on to the next cell.
                // Columns 3, 4 and 5 are three moments of one attack, at 0.35, 0.5 and 0.8.
                switch (col) {
                case 2:
                    st.moving = true, st.walk = 0.2;
                    break;
                case 3:
                    st.atk = 0.35;
                    break;
                case 4:
                    st.atk = 0.5;
                    break;
                case 5:
                    st.atk = 0.8;
                    break;
                case 6:
                    // One column serves different kinds of soldier by setting drawing, reloading
                    // and charging together, with the walk that goes with a charge.
                    st.draw = 1.0, st.reload = 0.5, st.charge = true, st.moving = true, st.walk = 0.6;
                    break;
                case 7:
                    st.hit = 1.0;
                    break;
                case 8:
                    st.dead = 0.5;
                    break;
                default:
                    st.dead = 1.0, st.alpha = 0.7;
                    break;
                }
                const bool big = d->look.is_engine();
                // Bigger figures are drawn at a smaller scale so that they stay inside the cell:
                // of its 142 pixels an engine gets about 57, a mounted figure about 78 and one on
                // foot about 99.
                const double scale = cell.height() * (big ? 0.4 : d->look.mounted ? 0.55 : 0.7);
                const double facing = col == 9 ? -1.0 : 1.0;
                // A fallen figure lies on its back: the foot goes to the side it falls from.
                const double fx = col >= 8 ? (col == 9 ? 0.2 : 0.8) : 0.45;
                Art::soldier(p, QPointF(cell.x() + fx * cell.width(), cell.bottom() - 10), scale, d->look, c1,
                             c2, facing, st);
            }
        }
        // The painter must let go of the image before it is saved.
        p.end();
        if (img.save(QString::fromStdString(out), "PNG")) std::printf("shot: %s\n", out.c_str());
        quit();
    } else if (mode_ == "figures") {
        // Every unit kind at three tiers ("units", pages 0 to 2) or the figures at work ("action").
        std::string why;
        const std::string view = args_.has("view") ? args_.get("view") : "action";
        // Only the units view is described as having pages, but the page is handed over in either
        // case. The time t and the camera text choose the moment and the angle, with an empty text
        // when no camera is given.
        const QImage img = FiguresDemo::shoot(view, num("page", 0), QSize(num("w", 1280), num("h", 720)),
                                              real("t", 0.0), &why, args_.has("cam") ? args_.get("cam") : "");
        std::printf("figures: %s\n", why.c_str());
        if (!img.isNull() && img.save(QString::fromStdString(out), "PNG"))
            std::printf("shot: %s\n", out.c_str());
        quit();
    }
}

// Shows one state of the update window by writing the offer, the state and the start-up fields
// straight into the updater. All of it is set before show_title, so the title screen is built on
// the finished state; the windows come after, because they are placed on that screen.
void TestRunner::show_update_face() {
    Updater* up = main_->updater();
    if (!up) {
        refuse("update: no updater");
        return;
    }
    // A folder of its own, so the picture touches no real update.
    up->dir = std::filesystem::temp_directory_path() / "zz_update_face";
    up->test_shipped = true;
    up->test_no_quit = true;
    const std::string face = args_.has("face") ? args_.get("face") : "offer";
    up->offer =
        Var{{"version", "1.9.3"},
            {"code", 10903},
            {"notes", Var::array({"The roads of the Welsh March are mended and carts go faster on them.",
                                  "Sheriffs answer letters sooner.", "Fewer wolves in the Peak in winter."})},
            {"size", 48200000},
            {"file", "zizuze-1.9.3.pck"},
            {"sha256", ""},
            {"again", face == "again"}};
    // The faces again and back are kinds of offer and not states of their own, so both become
    // offer. Any other face is used as the state word for word, for example failed or fetching.
    up->state = face == "again" || face == "back" ? "offer" : face;
    if (face == "failed") up->why = "The download stopped half way. Try again when the internet is steadier.";
    if (face == "error")
        up->why = "The game's server did not answer. Is this device on the internet? Try again later.";
    // 19500000 set against the offer's size of 48200000 is about 40 percent, a download part of
    // the way.
    if (face == "fetching") up->test_progress(19500000);
    // The mounted version is made newer than the installed one, so there is an earlier version to
    // go back to. The mounted argument gives the same condition to the other faces.
    if (face == "back" || args_.has("mounted")) {
        up->boot.mounted = "1.9.3";
        up->boot.installed = "1.9.2";
    }
    main_->show_title();
    // The back and notice faces open their own windows; the rest open the update window. With
    // corner no window is opened, which leaves the title screen's own display in view.
    if (face == "back")
        UpdateUI::confirm_back(main_->screen(), up);
    else if (face == "notice")
        UpdateUI::notice(main_->screen(), "The Update Was Put Aside", QString::fromStdString([&] {
                             // These fields are filled just before boot_notice is asked for its
                             // text, since it speaks of them. Clearing mounted also undoes what
                             // the mounted argument set above.
                             up->boot.note = "damaged";
                             up->boot.was = "1.9.3";
                             up->boot.mounted.clear();
                             return up->boot_notice();
                         }()));
    else if (!args_.has("corner"))
        UpdateUI::window(main_->screen(), up);
}

void TestRunner::shoot_battle() {
    // A fixed field battle (or with `siege` a siege) in the battle scene, run frame by frame at
    // 1/30 s; at each battle time of `bshot` (seconds, comma separated) the 3D picture with the
    // display is saved as <out>_<t>.png. `speed`, `cam` ("yaw,pitch,dist,x,z") and `follow`
    // steer it as a player would; `blood=0` shows it with the blood setting off, `replay` as a
    // stored report watched again.
    const bool siege = args_.has("siege");
    auto* scene = new BattleScreen(main_);
    scene->resize(num("w", 1280), num("h", 720));
    // The window and the scene in it get the same size, so the grabbed picture has the width and
    // height asked for.
    const QSize sz(num("w", 1280), num("h", 720));
    main_->resize(sz);
    scene->setGeometry(QRect(QPoint(0, 0), sz));
    scene->show();
    BattleSetup setup = BattleScreen::sample(siege);
    // Has to come before start, which is handed the finished setup.
    if (siege) siege_options(setup);
    if (args_.has("replay")) {
        // Watched again as a stored report whose attacker won with about half left standing.
        ReplayPlan plan;
        plan.side = "att";
        plan.att_won = true;
        plan.aleft = Units{};
        plan.dleft = Units{};
        // Whole-number halving, so 7 men leave 3 and a single engine leaves none. The defenders'
        // list stays empty: none of them is left.
        for (const auto& [u, n] : setup.aunits)
            plan.aleft->set(u, n / 2);
        plan.text =
            siege ? "You stormed the walls of York and took the keep." : "You broke Earl Morcar's line.";
        plan.tally = "Your 141 men lost 71;  their 90 men lost 90.";
        setup.replay = plan;
    }
    scene->start(Var{{"id", siege ? "sample_siege" : "sample_field"}}, setup, 11);
    // The loop below steps the frames itself; the screen's own real-time frame timer would step
    // more of them between shots, so that no two runs gave the same picture.
    for (QTimer* t : scene->findChildren<QTimer*>())
        t->stop();
    // Taken after start, so that speed and follow below are set on the battle that was just begun.
    Battle* bt = scene->model();
    if (args_.has("blood")) scene->blood = num("blood", 1) != 0;
    bt->speed = real("speed", 1);
    if (args_.has("detail")) scene->set_detail(num("detail", 1));
    bt->follow = args_.has("follow");
    if (args_.has("cam")) {
        // sscanf fills only the values it can read and leaves the others at these defaults. With
        // cam "0.5,-0.6" the yaw and pitch change while the distance stays at 112 and the target
        // at the centre.
        double c[5] = {0, -0.72, 112, 0, 0};
        std::sscanf(args_.get("cam").c_str(), "%lf,%lf,%lf,%lf,%lf", c, c + 1, c + 2, c + 3, c + 4);
        scene->cam_yaw = c[0];
        scene->cam_pitch = c[1];
        scene->cam_dist = c[2];
        scene->cam_target = QVector3D(float(c[3]), 0, float(c[4]));
    }
    const std::vector<double> times = shot_times(args_.has("bshot") ? args_.get("bshot") : "0,20");
    // Cuts the ending so that the battle time can go before it: /tmp/shot.png with time 20 becomes
    // /tmp/shot_20.png. A name that does not end in .png is used whole.
    const std::string base = out.size() > 4 && out.ends_with(".png") ? out.substr(0, out.size() - 4) : out;
    std::size_t next = 0;
    QElapsedTimer clock;
    clock.start();
    int frames = 0;
    double draw_ms = 0, step_ms = 0, step_max = 0;
    int steps = 0;
    while (next < times.size()) {
        // The small allowance takes up rounding in the sum of many 1/30 s steps, which could leave
        // the time a hair below 20. Once the battle is over its time may never reach the later
        // shots, so these are all taken of the final scene and the loop can end.
        if (bt->time + 1e-9 >= times[next] || bt->finished_done) {
            // Three pictures in a row for the drawing time, then the shot.
            for (int k = 0; k < 3; ++k) {
                scene->render_image();
                draw_ms += scene->last_draw_ms();
                ++frames;
            }
            // Passes the asked time and not the battle's own, which may be a little past it, so
            // that it can be matched with the time written in the press argument.
            press_due(scene, times[next]);
            char stamp[32];
            // The %g form drops needless zeros: 20 gives "20" and 2.5 gives "2.5".
            std::snprintf(stamp, sizeof stamp, "%g", times[next]);
            const std::string file = base + "_" + stamp + ".png";
            if (scene->grab().save(QString::fromStdString(file), "PNG"))
                std::printf("shot: %s\n", file.c_str());
            ++next;
            // Goes back without a step, so two shot times that fall within the same frame are both
            // served from it.
            continue;
        }
        QElapsedTimer st;
        st.start();
        // The step is fixed and does not depend on how long the last one took, so a slow machine
        // shows the same moments as a fast one.
        scene->step_frame(1.0 / 30.0);
        const double ms = double(st.nsecsElapsed()) / 1e6;
        // The time is read before processEvents runs, so event handling is not counted as part of
        // the frame update.
        step_ms += ms;
        step_max = std::max(step_max, ms);
        ++steps;
        QCoreApplication::processEvents();
    }
    // Both averages fall back to 0 when nothing was counted; with shot times of 0 alone, for
    // instance, no step may be taken at all.
    std::printf("battle: %s, %d figures in %zu pools, time %.1f, draws %d, %.1f ms a picture, frame "
                "update %.2f ms (at most %.2f), %lld ms\n",
                siege ? "siege" : "field", int(bt->soldiers.size()), scene->groups().size(), bt->time,
                scene->draw_calls(), frames ? draw_ms / frames : 0.0, steps ? step_ms / steps : 0.0, step_max,
                (long long)clock.elapsed());
    quit();
}

void TestRunner::siege_options(BattleSetup& s) {
    // `defend`: the player holds the castle against the earl. `engines` ("ram:1,trebuchet:2")
    // sets the attackers' engines; `pits` and `oil` the castle's levels of them.
    if (args_.has("defend")) {
        // Only what belongs to the two lords changes places: owner, name, colours and arms. The
        // lists aunits and dunits stay, since they go with attacking and defending and not with a
        // lord.
        std::swap(s.att, s.def);
        std::swap(s.names[0], s.names[1]);
        std::swap(s.c1[0], s.c1[1]);
        std::swap(s.c2[0], s.c2[1]);
        std::swap(s.arms[0], s.arms[1]);
    }
    if (args_.has("engines")) {
        // The four kinds are cleared first, so the argument names the whole set of engines and
        // does not add to the sample's.
        for (const char* k : {"ram", "mangonel", "ballista", "trebuchet"})
            s.aunits.set(k, 0);
        std::stringstream es(args_.get("engines"));
        for (std::string e; std::getline(es, e, ',');) {
            // A name without a colon counts as one, as does a number that cannot be read. "ram:9"
            // is cut to 6, and names that are no unit or not of the siege class are passed over.
            const auto colon = e.find(':');
            const std::string k = e.substr(0, colon);
            const int n = colon == std::string::npos ? 1 : int(to_num(e.substr(colon + 1), 1));
            if (Defs::unit(k) && Defs::unit(k)->cls == "siege") s.aunits.set(k, std::clamp(n, 0, 6));
        }
    }
    CastleLevels lv{3, 4, 1, 0, 0, s.keep};
    // The level goes both into lv, from which the castle is laid out, and into the setup, so the
    // two agree.
    lv.pits = s.pits = std::clamp(num("pits", 0), 0, 3);
    lv.oil = s.oil = std::clamp(num("oil", 0), 0, 3);
    if (args_.has("walls")) lv.walls = s.walls = std::clamp(num("walls", 3), 1, 5);
    // The layout needs the final levels, and auto_troops posts the defenders on the layout just
    // made, so these two lines must stay last and in this order.
    s.castle = Zizuze::auto_layout(lv);
    s.groups = Zizuze::auto_troops(*s.castle, s.dunits);
}

void TestRunner::press_due(QWidget* scene, double t) {
    // `press` ("Sally Out!@20,Boiling Oil@26"): at the shot of that battle time the scene's button
    // of that label is clicked, as the player would, just before the picture is taken.
    if (!args_.has("press")) return;
    std::stringstream ps(args_.get("press"));
    for (std::string e; std::getline(ps, e, ',');) {
        // The last @ parts label and time, so a label may hold an @ itself. It cannot hold a
        // comma, which ends the item.
        const auto at = e.rfind('@');
        // An unreadable time becomes -1 and matches no shot at zero or later. The press happens
        // only if its time is also one of the shot times: "Sally Out!@20" does nothing when only 0
        // and 10 are shot.
        if (at == std::string::npos || std::abs(to_num(e.substr(at + 1), -1) - t) > 1e-6) continue;
        const QString label = QString::fromStdString(e.substr(0, at));
        bool hit = false;
        for (QPushButton* b : scene->findChildren<QPushButton*>())
            if ((b->property("plain").toString() == label || b->text() == label)) {
                // Printed before the click, so greyed tells how the button stood when it was
                // pressed. A click on a greyed button has no effect in Qt, but the button still
                // counts as found.
                std::printf("press: %s at %.0f s%s\n", e.substr(0, at).c_str(), t,
                            b->isEnabled() ? "" : " (greyed)");
                b->click();
                hit = true;
                // Only the first button with the label is pressed.
                break;
            }
        // The missing button is noted and the remaining items and shots still go on; the run then
        // ends with exit code 2.
        if (!hit) refuse("press: no button " + e.substr(0, at), false);
    }
}

void TestRunner::shoot_town() {
    // A settlement's 3D model (with `castle`, its castle on the grid) from a new game's world,
    // its levels, plots and damage set from the arguments, shot offscreen.
    Game& g = main_->game();
    Var opts = Var::object();
    opts["name"] = "Corvellan";
    opts["start"] = args_.has("start") ? args_.get("start") : "cornwall";
    opts["nosave"] = true;
    if (const std::string why = g.new_game(opts); !why.empty()) {
        refuse("new game: " + why);
        return;
    }
    const std::string sid = args_.has("sid") ? args_.get("sid") : g.P().seat;
    // Levels and plots are changed in st, which is what gets drawn; the game's own settlement is
    // not written to here.
    std::optional<TownState> st = town_state_of(g, sid);
    if (!st) {
        refuse("town: no settlement " + sid);
        return;
    }
    // Pairs each argument name with the field it sets. A level is replaced only when its argument
    // is given, and one that cannot be read leaves the world's own value.
    for (auto [key, field] : {std::pair<const char*, int*>{"keep", &st->keep},
                              {"walls", &st->walls},
                              {"towers", &st->towers},
                              {"moat", &st->moat},
                              {"pits", &st->pits},
                              {"oil", &st->oil}})
        if (args_.has(key)) *field = num(key, *field);
    if (args_.has("dmg")) st->dmg = real("dmg", 0);
    if (args_.has("rep")) st->rep = true;
    // Holds 25 kinds and is indexed by plot number, so it must be at least as long as
    // TownBuilder::MAX_PLOTS. Houses come up again and again to give the town a natural mix.
    static const char* kinds[] = {"house",      "farm",     "market",     "church",  "smithy",
                                  "tavern",     "house",    "dairy",      "stables", "barracks",
                                  "range",      "medtent",  "storehouse", "orchard", "house",
                                  "woodcutter", "charcoal", "quarry",     "mine",    "workshop",
                                  "hunter",     "house",    "harbour",    "farm",    "house"};
    if (args_.has("plots")) {
        const int n = std::clamp(num("plots", 8), 1, TownBuilder::MAX_PLOTS);
        // Fewer plots than the town has cuts off the last ones, and more adds empty ones. Only
        // empty plots are then filled, at level 1, so buildings already there keep their kind and
        // level.
        st->slots.resize(std::size_t(n));
        for (int i = 0; i < n; ++i)
            if (st->slots[std::size_t(i)].b.empty()) st->slots[std::size_t(i)] = Plot{kinds[i], 1};
    }
    // Follows the filling of plots, so new buildings get the level too. Empty plots are left as
    // they are.
    if (args_.has("level"))
        for (Plot& p : st->slots)
            if (!p.b.empty()) p.l = num("level", 1);
    std::string why;
    const QImage img = TownDemo::shoot(*st, sid, args_.has("castle"), num("detail", 1),
                                       QSize(num("w", 1280), num("h", 720)), &why, num("view", 0));
    std::printf("town %s: %s\n", sid.c_str(), why.c_str());
    if (!img.isNull() && img.save(QString::fromStdString(out), "PNG")) std::printf("shot: %s\n", out.c_str());
    quit();
}

// Makes the world, lets it run, bends it to the arguments and only then shows it. The order
// decides which argument wins: the later blocks overwrite the earlier, so keep and walls change
// what showcase set, and gold changes what rich gave.
void TestRunner::build_game() {
    Game& g = main_->game();
    Var opts = Var::object();
    opts["name"] = args_.has("name") ? args_.get("name") : "Corvellan";
    opts["start"] = args_.has("start") ? args_.get("start") : "cornwall";
    opts["pace"] = real("pace", 1.0);
    opts["nosave"] = true;
    if (args_.has("world")) {
        // With world no new game is started; the world comes from local_world, and the run ends
        // with code 2 if it reports failure.
        if (!local_world()) {
            quit(2);
            return;
        }
    } else if (const std::string why = g.new_game(opts); !why.empty()) {
        refuse("new game: " + why);
        return;
    }
    if (args_.has("online") && !online_world()) {
        quit(2);
        return;
    }
    // Each round is 5 s of play, so sim=12 is one minute. Battles are settled after each round, so
    // that none is left waiting for a player's answer.
    for (int i = 0, n = num("sim", 0); i < n; ++i) {
        g.advance(5.0);
        g._resolve_pending_battles();
    }
    // Copied after the simulated time, so it names the seat as it then stands, and kept as a
    // string of its own for the steps below.
    const std::string seat = g.P().seat;
    // The amounts are set, lower as well as higher.
    const auto set_gold = [&g](double want) {
        // Works by difference because gold can only be gained or paid here. For 5000 with 800 in
        // hand it gains 4200; with 6000 it pays 1000, turned positive by the factor -1. When the
        // sum already fits it does neither.
        Goods d;
        d.gold() = want - g.total_res(g.me, "gold");
        if (d.gold() > 0)
            g.gain(g.me, d);
        else if (d.gold() < 0)
            g.pay(g.me, d * -1.0);
    };
    const auto set_local = [&g](const std::string& sid, double want) {
        Goods up, down;
        // Starts at 1 because gold is left to set_gold. Each difference goes as a positive amount
        // into one of two lists: for a wish of 2500, a stock of 300 puts 2200 in up and a stock of
        // 2600 puts 100 in down.
        for (std::size_t i = 1; i < Goods::N; ++i) {
            const double d = want - g.stock_of(sid, Defs::RES[i]);
            (d > 0 ? up[i] : down[i]) = std::abs(d);
        }
        g.gain_at(sid, up);
        g.pay_at(sid, down);
    };
    // The seat may be missing from g.S, for example after simulated time, and the blocks that look
    // it up with at are entered only when it is there.
    const bool has_seat = g.S.contains(seat);
    if (args_.has("rich")) {
        set_gold(5000);
        for (const auto& sid : g.settlements_of(g.me))
            set_local(sid, 2500);
    }
    if (args_.has("rank")) g.P().rank = std::clamp(num("rank", 0), 0, Profile::RANK_MAX);
    if (args_.has("ptier")) {
        // One tier, kept between 1 and the highest, is given to all kinds in UNIT_ORDER.
        const int t = std::clamp(num("ptier", 1), 1, Defs::MAX_TIER);
        for (std::string_view u : Defs::UNIT_ORDER)
            g.P().tiers[std::string(u)] = t;
    }
    if (args_.has("honour")) {
        g.P().honour = std::max(0.0, real("honour", 0));
        // Adds nothing to the honour; it sends the value just written through the usual way of
        // changing it.
        g.add_honour(0);
    }
    if (has_seat && args_.has("showcase")) {
        // The seat dressed as a town of that level, for pictures of a grown town.
        static constexpr const char* KINDS[] = {
            "house",    "farm",   "market",  "church",   "tavern",     "barracks", "house",
            "orchard",  "smithy", "stables", "range",    "storehouse", "dairy",    "woodcutter",
            "workshop", "quarry", "mine",    "charcoal", "hunter",     "house"};
        // With showcase=5 the keep and walls become 5 / 2 = 2, the towers 5, and the plots take
        // the levels 5, 4, 3 over and over. Level 0 still gives a keep, walls and plots of level
        // 1.
        const int lv = std::clamp(num("showcase", 5), 0, 20);
        Settlement& s = g.S.at(seat);
        s.keep = s.walls = std::clamp(lv / 2, 1, 5);
        s.towers = std::clamp(lv, 0, 8);
        // Called after the keep is changed, here and for the keep argument below, so that the
        // plots are brought in line with it before they are filled.
        g._ensure_slots(seat);
        // Looked up again after _ensure_slots instead of relying on the reference taken before
        // that call.
        Settlement& t = g.S.at(seat);
        for (std::size_t i = 0; i < t.slots.size(); ++i)
            t.slots[i] = Plot{KINDS[i % 20], std::clamp(lv - int(i % 3), 1, 10)};
        t.pop = 120;
        t.gar = Units{{"spearman", 40}, {"archer", 30}, {"man_at_arms", 20}};
        g._dirty(seat);
    }
    if (has_seat && args_.has("keep")) {
        g.S.at(seat).keep = std::clamp(num("keep", 1), 0, 10);
        g._ensure_slots(seat);
    }
    if (has_seat && args_.has("med")) {
        auto& slots = g.S.at(seat).slots;
        const int at = num("medslot", 0);
        // A slot number outside the town's plots is ignored. Otherwise the tent takes the place of
        // whatever stood on that plot.
        if (at >= 0 && at < int(slots.size()))
            slots[std::size_t(at)] = Plot{"medtent", std::clamp(num("med", 1), 0, 10)};
        g._dirty_stock(seat);
    }
    if (has_seat && args_.has("wounded")) {
        const int n = std::max(0, num("wounded", 0));
        Units w;
        // About half spearmen, three tenths archers and a fifth knights: 10 gives 5, 3 and 2. Each
        // share is rounded by itself, so small numbers may not add up, as 3 gives 2 spearmen and
        // no others. Shares of zero are not added.
        if ((n + 1) / 2 > 0) w.add("spearman", (n + 1) / 2);
        if (int(0.3 * n) > 0) w.add("archer", int(0.3 * n));
        if (int(0.2 * n) > 0) w.add("knight", int(0.2 * n));
        g.S.at(seat).wounded = w;
        g._mark_busy(seat);
    }
    // Stands after rich so that an exact sum wins over its 5000.
    if (args_.has("gold")) set_gold(std::max(0.0, real("gold", 0)));
    if (has_seat) {
        Settlement& st = g.S.at(seat);
        // Unlike in the town picture, these levels are held between 0 and 10, and an unreadable
        // one becomes 0.
        for (auto [key, field] : {std::pair<const char*, int*>{"walls", &st.walls},
                                  {"towers", &st.towers},
                                  {"moat", &st.moat},
                                  {"pits", &st.pits},
                                  {"oil", &st.oil}})
            if (args_.has(key)) *field = std::clamp(num(key, 0), 0, 10);
        // Replaces the whole garrison, so a list with no readable entry leaves it empty.
        if (args_.has("gar")) st.gar = unit_list(args_.get("gar"));
    }
    if (has_seat && args_.has("sdmg")) {
        g._set_damage(seat, std::clamp(real("sdmg", 0), 0.0, 1.0));
        // The damage is set first, so that there is something to repair. Gold and goods are then
        // filled up for the cost, which overrides an earlier gold argument, and the answer of
        // start_repair is printed.
        if (args_.has("srep")) {
            set_gold(5000);
            set_local(seat, 2500);
            std::printf("repair: %s\n", g.start_repair(seat).c_str());
        }
    }
    if (args_.has("wilds")) wilds_scene();
    if (has_seat && args_.has("own")) own_nearest(seat, std::max(0, num("own", 0)), args_.has("march"));
    // The fields above were written directly, past the game's own methods, so what it has worked
    // out from them has to be dropped before the screen is built.
    g._invalidate();
    // Battles left over from the preparation are dropped, so that no prompt opens over the
    // picture.
    g.pending_battles = Var::array();
    if (args_.has("paused")) g.paused = true;
    main_->show_game();
    if (args_.has("soak")) soak(num("soak", 600), num("every", 60), args_.has("play"));
    QPointer<TestRunner> self(this);
    // The rest waits for the event loop, since the game screen may not be there as soon as
    // show_game returns. The guard covers a runner that is gone by then.
    QTimer::singleShot(16, this, [self] {
        if (self) self->after_game_shown();
    });
}

// Gives the player the n free settlements nearest to the seat, leaving out ruins and those marked
// was_spot. With march it also sends an army from the seat to one farther out and lets it walk for
// a while.
void TestRunner::own_nearest(const std::string& seat, int n, bool march) {
    Game& g = main_->game();
    const Point at = g.place_pos(seat);
    std::vector<std::pair<double, std::string>> free;
    for (const auto& [sid, s] : g.S)
        if (s.owner == "free" && !s.ruin && !s.was_spot) {
            const Point p = g.place_pos(sid);
            free.emplace_back(std::hypot(p[0] - at[0], p[1] - at[1]), sid);
        }
    // Pairs sort by distance and then by id, so equal distances still give the same towns in each
    // run.
    std::stable_sort(free.begin(), free.end());
    for (int i = 0; i < n && i < int(free.size()); ++i)
        g.S.at(free[std::size_t(i)].second).owner = g.me;
    g._invalidate();
    // A march needs at least one free settlement beyond those just handed over; without it no army
    // is sent.
    if (!march || int(free.size()) <= n) return;
    // The garrison is replaced with 80 spearmen, so the 40 who leave are there and as many stay
    // behind.
    g.S.at(seat).gar = Units{{"spearman", 80}};
    // Aims six places past the towns given away. With n = 4 and 20 free settlements that is index
    // 10; with only 8 it is the last, index 7. It is never below n, so the army does not attack a
    // town the player has just received.
    const std::size_t t = std::min(std::size_t(n + 6), free.size() - 1);
    const std::string aid = g.send_army(g.me, seat, free[t].second, Units{{"spearman", 40}}, false, "attack");
    for (int i = 0, k = num("marchsec", 20); i < k; ++i)
        g.advance(1.0);
    // Prints false when the army no longer exists after those seconds of marching, or was never
    // sent.
    std::printf("march: %s %s\n", aid.c_str(), g.A.contains(aid) ? "true" : "false");
}

// Waits for the game screen and then applies the arguments in the order a player would act: select
// a place, enter the town, open a window, press its buttons. Battles and views of their own come
// last.
void TestRunner::after_game_shown() {
    if (!main_) return;
    if (!main_->gs()) {
        // The game screen may come a few frames later (after the loading screen).
        if (++gs_waits_ < 200) {
            QPointer<TestRunner> self(this);
            QTimer::singleShot(25, this, [self] {
                if (self) self->after_game_shown();
            });
        }
        return;
    }
    Game& g = main_->game();
    GameScreen* gs = main_->gs();
    // An explicit sel wins over the place chosen by wilds_scene. The words seat and site are
    // turned into real ids here; site becomes empty if the seat's region has none.
    std::string sel = args_.has("sel") ? args_.get("sel") : scene_sel_;
    if (sel == "seat") sel = g.P().seat;
    if (sel == "site") sel = first_site_of_region();
    const double zoom = real("zoom", 1.8);
    if (!sel.empty()) {
        // Centred at the zoom asked for, not the closer one a click's selection would take.
        if (gs->map) {
            gs->map->center_on(sel, zoom);
            gs->map->set_selected(sel);
        }
        gs->show_place(sel, args_.has("tab") ? args_.get("tab") : "town");
    } else if (args_.has("zoom") && gs->map) {
        // Reached only when nothing is selected. An explicit center goes before the spot noted by
        // wilds_scene, and the seat is the last resort.
        std::string at = args_.has("center") ? args_.get("center") : scene_center_;
        if (at.empty() || at == "seat") at = g.P().seat;
        gs->map->center_on(at, zoom);
    }
    if (mode_ == "town" || args_.has("town")) {
        // The town is entered before the tab is chosen and the camera placed, as both act on the
        // view that is opened here.
        gs->enter_town(QString::fromStdString(g.P().seat));
        if (args_.has("tab")) gs->show_place(g.P().seat, args_.get("tab"));
        town_camera();
    }
    // world_dialog is asked first, and open_dialog gets the name only if it was not handled there.
    if (args_.has("dlg") && !world_dialog(args_.get("dlg"))) open_dialog(args_.get("dlg"), sel);
    // Buttons and check boxes of the open windows pressed by name, one after another (`press=A,B`),
    // to shoot what they show; each press is answered before the next.
    if (args_.has("press"))
        for (const QString& name :
             QString::fromStdString(args_.get("press")).split(',', Qt::SkipEmptyParts)) {
            // Matched by object name, unlike the battle scene's press, which goes by the visible
            // label.
            if (auto* b = main_->gs()->findChild<QAbstractButton*>(name))
                b->click();
            else
                refuse("press: no button " + name.toStdString(), false);
            QCoreApplication::processEvents();
        }
    // `toasts=N` shows N toasts at once over what is open, as quests done together bring them.
    for (int i = 0, n = num("toasts", 0); i < n; ++i)
        gs->show_toast(QString("Quest complete: Toast number %1!  Reward: 60 gold, 80 wood").arg(i + 1),
                       "good");
    if (mode_ == "townview" || mode_ == "castle") enter_views();
    if (mode_ == "game" && args_.has("attack")) play_battles();
    if (mode_ == "battle") battle_setup();
}

void TestRunner::enter_views() {
    // The town screen, or the castle editor, of `sid` (the seat by default), as the player opens
    // them; `hover=x,y` points at a spot of the town, `wall=c0,r,c1` drags a wall along a row of
    // the editor's grid with `tool`, and `post` posts men automatically.
    Game& g = main_->game();
    GameScreen* gs = main_->gs();
    const std::string sid = args_.has("sid") ? args_.get("sid") : g.P().seat;
    const auto pair = [this](const std::string& key) {
        const std::string v = args_.get(key);
        // Without a comma the whole text is x and y is 0, because substr with npos takes
        // everything.
        const std::size_t c = v.find(',');
        return QPointF(to_num(v.substr(0, c), 0), c == std::string::npos ? 0 : to_num(v.substr(c + 1), 0));
    };
    if (mode_ == "townview" || args_.has("fromtown")) gs->enter_town(QString::fromStdString(sid));
    if (mode_ == "castle") {
        gs->open_castle(QString::fromStdString(sid));
        auto* cv = qobject_cast<CastleView*>(gs->castle_view);
        // Covers a view that was not opened as well as one of another type, since qobject_cast
        // gives null for both.
        if (!cv) return;
        // One frame passes before the tools are used, and another after the changes, so the
        // numbers printed at the end include the work the changes caused.
        cv->step(0.016);
        if (args_.has("tool")) cv->set_tool(args_.get("tool"));
        if (args_.has("wall")) {
            const std::string v = args_.get("wall");
            int c0 = 0, r = 0, c1 = 0;
            // All three numbers are needed. "3,5,7" applies the tool to columns 3 to 7 of row 5,
            // and the flag is true only for the first cell, which begins the drag. If c1 is less
            // than c0 nothing is built.
            if (std::sscanf(v.c_str(), "%d,%d,%d", &c0, &r, &c1) == 3)
                for (int c = c0; c <= c1; ++c)
                    cv->_apply(Zizuze::idx(c, r), c == c0);
        }
        if (args_.has("post")) g.castle_reset(sid, false);
        cv->step(0.016);
        std::printf("castle %s: rebuilds %d, ground %d, figures %d, hint: %s\n", sid.c_str(), cv->rebuilds,
                    cv->ground_paints, cv->figures, cv->hint_text.toStdString().c_str());
        return;
    }
    auto* tv = qobject_cast<TownView*>(gs->town_view);
    if (!tv) return;
    // 90 steps of 1/30 s give the town three seconds to settle before it is pointed at or counted.
    for (int i = 0; i < 90; ++i)
        tv->step(1.0 / 30);
    if (args_.has("hover")) {
        const QPointF p = pair("hover");
        // The hover is passed on only if something lies under the point; either way the result is
        // printed.
        if (const auto pk = tv->_pick(p)) {
            tv->_hover(p);
            std::printf("pick: %s %d\n", pk->key.c_str(), pk->i);
        } else {
            std::printf("pick: nothing\n");
        }
    }
    std::printf("townview %s: model %d, env %d, squads %d, folk %d of %d, jobs %d, shown %d, wounded %d\n",
                sid.c_str(), tv->model_builds, tv->env_builds, tv->gar_builds, int(tv->folk.size()),
                tv->_folk_target, int(tv->jobs.size()), int(tv->shown.size()), tv->wounded_shown);
}

// Goes through site_ids in their order and returns the first in the same region as the seat. Empty
// when the seat is not in g.SET or the region has no site.
std::string TestRunner::first_site_of_region() const {
    const Game& g = main_->game();
    const auto it = g.SET.find(g.P().seat);
    if (it == g.SET.end()) return "";
    for (const auto& oid : g.site_ids)
        if (g.SITES.at(oid).region == it->second.region) return oid;
    return "";
}

void TestRunner::wilds_scene() {
    Game& g = main_->game();
    if (!g.wilds) return;
    Wilds& w = *g.wilds;
    // 1. A camp quietly made 26 to 36 map units from one of the player's towns.
    std::string camp;
    // The search for a spot can come back empty, so it is tried up to 20 times. If all fail camp
    // stays empty, and the steps that need it are skipped.
    for (int i = 0; i < 20 && camp.empty(); ++i) {
        const auto spot = w._spot_near_player(26.0, 36.0, Wilds::CAMP_CLEAR, 8.0, 3.0, 20.0);
        if (spot) camp = w.spawn_camp(false, true, spot->first);
    }
    // 2. Its band and its hoard.
    if (!camp.empty() && g.O.contains(camp)) {
        // A band of 12 means 12 brigands and 6 archers on top. A band of 1 has no archers, since 1
        // / 2 is 0, and band=0 leaves the camp unmanned because the old garrison is cleared first.
        const int band = std::clamp(num("band", 12), 0, 10000);
        SiteState& o = g.O.find(camp).value();
        o.gar = Units{};
        if (band > 0) o.gar.add("brigand", band);
        if (band / 2 > 0) o.gar.add("outlaw_archer", band / 2);
        // Called once the new garrison is in place, so the level is set for this band and not for
        // the one the camp was made with.
        Wilds::_set_lvl(o);
        o.store = Goods{};
        o.store.gold() = 140;
        o.store[1] = 90;
        o.store[2] = 60;
    }
    // 3. The find nearest the seat within 60 map units, else a new one, else (the world holds
    // as many finds as it may) the nearest anywhere.
    const Point at = g.place_pos(g.P().seat);
    // The id of the closest find within the distance, or empty if there is none. Of two equally
    // near the first listed is kept.
    const auto nearest = [&](double within) {
        std::string out;
        double best = 1e18;
        for (const auto& fid : w.finds_near(at, within)) {
            const Point p = w.find_pos(fid);
            const double d = std::hypot(p[0] - at[0], p[1] - at[1]);
            if (d < best) {
                best = d;
                out = fid;
            }
        }
        return out;
    };
    std::string find = nearest(60.0);
    for (int i = 0; i < 20 && find.empty(); ++i)
        find = w.spawn_find(true, true);
    if (find.empty()) find = nearest(1e6);
    // 4.
    const std::string wsel = args_.get("wsel");
    if (wsel == "camp")
        scene_sel_ = camp;
    else if (wsel == "find")
        scene_sel_ = find;
    // With a camp made but nothing selected, the map is pointed at the seat; after_game_shown uses
    // this only when zoom is given without center.
    if (scene_sel_.empty() && !camp.empty()) scene_center_ = g.P().seat;
    std::printf("wilds: camp %s find %s\n", camp.c_str(), find.c_str());
}

// The first settlement, in the order of settlement_ids, that shares the seat's region, is not the
// seat and is no ruin. Its owner does not matter, so it may be the player's. Empty when there is
// none, which callers have to check.
std::string TestRunner::second_of_region() const {
    const Game& g = main_->game();
    const std::string seat = g.P().seat;
    const auto it = g.SET.find(seat);
    if (it == g.SET.end()) return "";
    for (const auto& sid : g.settlement_ids)
        if (sid != seat && g.SET.at(sid).region == it->second.region && !g.is_ruin(sid)) return sid;
    return "";
}

// Fills the letter list with one letter from each of up to five lords of different natures. Needs
// g.ai and its letters to exist; the caller checks that.
void TestRunner::stage_letters() {
    Game& g = main_->game();
    Letters& lt = *g.ai->letters;
    // The first lord of each nature, in the order of the lords' ids.
    std::vector<std::string> lords, seen;
    for (std::string_view id : Defs::LORD_IDS) {
        const auto f = g.F.find(std::string(id));
        if (f == g.F.end() || f->second.kind != "lord" || !f->second.alive) continue;
        // A nature already seen is passed over, so the list holds one living lord for each. With
        // fewer natures the later letters below are simply not sent.
        if (std::find(seen.begin(), seen.end(), f->second.pers) != seen.end()) continue;
        seen.push_back(f->second.pers);
        lords.push_back(f->first);
    }
    Goods d;
    // Brings the gold to exactly 900 by gaining or paying the difference, so the sums in the
    // letters stand against the same purse each time.
    d.gold() = 900.0 - g.total_res(g.me, "gold");
    if (d.gold() > 0)
        g.gain(g.me, d);
    else if (d.gold() < 0)
        g.pay(g.me, d * -1.0);
    // Two lords get opposite moods before any letter goes out, so the sample is not all of one
    // temper.
    if (lords.size() > 1) g.F.at(lords[1]).mood = -0.8;
    if (lords.size() > 2) g.F.at(lords[2]).mood = 0.8;
    if (!lords.empty()) {
        const Var hello = lt.send(lords[0], "greeting");
        // The greeting is answered at once, so the list also shows a letter that is already
        // settled. An empty id means there is nothing to answer.
        if (const std::string id = hello.value("id", ""); !id.empty()) lt.answer(id, "warm");
    }
    if (lords.size() > 1) lt.send(lords[1], "tribute", Var{{"amount", 180}});
    if (lords.size() > 2) lt.send(lords[2], "tournament", Var{{"amount", 160}});
    if (lords.size() > 3) lt.send(lords[3], "request", Var{{"goods", Var{{"food", 60}}}});
    if (lords.size() > 4) lt.send(lords[4], "news", Var{{"fact", lt.fact(lords[4])}}, false);
}

// Opens the window of the given name, first arranging whatever it needs to have something to show.
// Names it does not know do nothing, and so do several known ones when the region has no second
// settlement.
void TestRunner::open_dialog(const std::string& which, const std::string& sel) {
    GameScreen* gs = main_->gs();
    Game& g = main_->game();
    const std::string seat = g.P().seat;
    const std::string other = second_of_region();
    // A made-up attack of the seat's garrison on the second settlement of its region, waiting.
    const auto made_up_attack = [&]() {
        Var b = Var::object();
        b["id"] = "tp";
        b["region"] = other;
        b["att"] = g.me;
        b["def"] = g.place_owner(other);
        b["aunits"] = save_value(g.place_gar(seat));
        b["dunits"] = save_value(g.place_gar(other));
        b["from"] = seat;
        b["kind"] = "army";
        b["mode"] = "attack";
        g.pending_battles.push_back(b);
        return b;
    };
    if (which == "welcome") {
        Dlg::welcome(gs);
    } else if (which == "diplo" || which == "diplomacy") {
        Dlg::diplomacy(gs, args_.get("fid"), "lords");
    } else if (which == "letters") {
        // A sample of letters from lords of every nature, the window opened on the newest.
        if (g.ai && g.ai->letters) stage_letters();
        std::string newest;
        // New letters are added at the end, so the last one is the newest.
        if (g.offers().is_array() && !g.offers().empty()) newest = g.offers().back().value("id", "");
        std::printf("letters: %d\n", g.offers().is_array() ? int(g.offers().size()) : 0);
        Dlg::diplomacy(gs, "", "letters", newest);
    } else if (which == "guide" || which == "handbook") {
        Dlg::guide(gs, args_.has("topic") ? args_.get("topic") : "start");
    } else if (which == "castle") {
        gs->open_castle(QString::fromStdString(seat));

    } else if (which == "kingdom") {
        Dlg::kingdom(gs);
    } else if (which == "chronicle") {
        Dlg::chronicle(gs);
    } else if (which == "settings") {
        Dlg::settings(gs);
    } else if (which == "rank") {
        Dlg::rank_up(gs, 2);
    } else if (which == "build") {
        Dlg::build_menu(gs, seat, 6);
    } else if (which == "march") {
        if (!other.empty()) Dlg::march(gs, seat, other, "attack");
    } else if (which == "prompt") {
        if (!other.empty()) {
            made_up_attack();
            gs->check_pending();
        }
    } else if (which == "result") {
        // The prompt answered by the captain, through its own button.
        if (!other.empty()) {
            made_up_attack();
            gs->check_pending();
            // The button is part of the prompt, so it can be looked for only after check_pending
            // has opened it. If no prompt came up nothing is pressed.
            if (auto* b = gs->findChild<KButton*>("CaptainDecides")) b->click();
        }
    } else if (which == "reports") {
        // Two raids, with 40 and then 70 spearmen, are fought out by the game and applied, so the
        // reports are real ones. The garrison is read anew each time, so the second raid meets
        // what the first left standing.
        for (int i = 0; i < 2; ++i) {
            BattleRecord r;
            r.id = "r" + std::to_string(i);
            r.region = seat;
            r.att = "danes";
            r.def = g.me;
            r.aunits = Units{{"spearman", i == 0 ? 40 : 70}, {"archer", 20}, {"ram", 1}};
            r.dunits = g.place_gar(seat);
            r.kind = "raid";
            r.mode = "raid";
            g.apply_battle(r, g.auto_battle(r), false);
        }
        if (args_.has("replay")) {
            const auto& reps = g.reports();
            const int i = num("replay", 0);
            // The number counts into the list of reports. One outside it only prints a line; in
            // both cases the reports window stays closed.
            if (i >= 0 && i < int(reps.size())) {
                main_->_start_replay(g.report_battle(reps[std::size_t(i)]));
                // Noted before the replay is sped up, since a battle that could not be started
                // leaves no battle screen.
                fought_ = main_->battle() != nullptr;
                fast_forward();
            } else {
                std::printf("replay: That cannot be done.\n");
            }
            return;
        }
        Dlg::reports(gs);
    } else if (which == "replaypal") {
        replay_storm();
    } else if (which == "report") {
        // A made-up report that fills each part of the window, with food as a loss beside the
        // gains and an empty list of places lost.
        Var rep = Var::object();
        rep["away"] = 50000;
        rep["gained"] = {{"gold", 900},  {"food", -120}, {"wood", 600},
                         {"stone", 200}, {"iron", 40},   {"coal", 12}};
        rep["battles"] =
            Var::array({{{"text", "The defenders of St Corvellan's Zizuze beat back the Danish Vikings!"},
                         {"won", true}}});
        rep["built"] = 3;
        rep["trained"] = 40;
        rep["news"] = Var::array({"The House of Mercia took Tamworth from the Free Lords."});
        rep["lost"] = Var::array();
        Dlg::offline_report(gs, rep);
    } else if (which == "event") {
        g._random_event();
    } else if (which == "carts") {
        // A second town of the player's and a Market at the seat, with goods to send.
        if (!other.empty()) {
            // Goes through the game's own change of owner and leaves four spearmen there. The
            // market takes the first empty plot of the seat; with none free the seat stays as it
            // is.
            g._change_owner(other, g.me, Units{{"spearman", 4}});
            Settlement& s = g.S.at(seat);
            for (auto& p : s.slots)
                if (p.b.empty()) {
                    p = Plot{"market", 2};
                    break;
                }
            Goods d;
            for (std::size_t i = 1; i < Goods::N; ++i)
                d[i] = 300;
            g.gain_at(seat, d);
            g._invalidate();
            Dlg::send_carts(gs, seat);
        }
    } else if (which == "gather") {
        // Needs sel to be a find, which wsel=find provides through wilds_scene.
        if (g.wilds && g.wilds->is_find(sel)) Dlg::gather(gs, sel);
    } else if (which == "demand") {
        if (!g.wilds) return;
        for (const auto& [oid, c] : g.wilds->camps) {
            // Takes the first camp still alive. The demand is handed to the game before its window
            // opens, so an answer given there finds it.
            if (!g.wilds->camp_live(oid)) continue;
            Var d = Var::object();
            d["oid"] = oid;
            d["town"] = seat;
            d["gold"] = g.wilds->demand_cost(oid);
            d["t"] = g.clock;
            // The demand runs out DEMAND_WAIT after the present game clock.
            d["exp"] = g.clock + Wilds::DEMAND_WAIT;
            g.wilds->set_demand(d);
            Dlg::camp_demand(gs, d);
            break;
        }
    } else if (which == "claim") {
        // An empty answer from claim_check means the claim is allowed; the window opens for the
        // first such site.
        for (const auto& oid : g.site_ids)
            if (g.claim_check(seat, oid).empty()) {
                Dlg::claim(gs, oid);
                break;
            }
    } else if (which == "found") {
        std::string ruin;
        for (const auto& sid : g.settlement_ids)
            if (g.is_ruin(sid) && g.found_check(seat, sid).empty()) {
                ruin = sid;
                break;
            }
        // With no ruin that may be settled, the second settlement stands in, so the window can
        // still be shown.
        if (ruin.empty()) ruin = other;
        if (!ruin.empty()) Dlg::_found_win(gs, seat, ruin);
    } else if (which == "intercept") {
        // A made-up column of the second town's owner marching on the seat.
        if (!other.empty()) {
            Army a;
            a.id = g._new_id("a");
            a.owner = g.place_owner(other);
            a.units = Units{{"spearman", 30}, {"archer", 12}};
            a.pts = {g.place_pos(other), g.place_pos(seat)};
            // One leg for the one stretch between the two points of the route; another point would
            // need another leg.
            a.legs = {300.0};
            a.mode = "attack";
            a.kind = "army";
            a.target = seat;
            a.from = other;
            // The id is copied before the army is moved into the collection, as a.id can no longer
            // be relied on afterwards.
            const std::string aid = a.id;
            g.A.insert_or_assign(aid, std::move(a));
            // The army was put in directly and not sent through send_army, so listeners have to be
            // told of it here.
            g.army_changed.emit();
            Dlg::intercept(gs, aid);
        }
    }
}

// Starts a fresh game, saves it and plays the time away in one call, then prints how long that
// took and what became of the realm. Unlike the other worlds begun here it does not ask for
// nosave.
void TestRunner::run_offline() {
    Game& g = main_->game();
    Var opts = Var::object();
    opts["name"] = "Away";
    opts["start"] = args_.has("start") ? args_.get("start") : "cornwall";
    if (const std::string why = g.new_game(opts); !why.empty()) {
        refuse("new game: " + why);
        return;
    }
    g.save_game();
    // The hours may be fractional; 24 become 86400 seconds.
    const double hours = real("hours", 24);
    const auto t0 = std::chrono::steady_clock::now();
    const Var rep = g.run_offline(hours * 3600.0);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    std::printf("offline %.1fh took %d ms\n", hours, int(ms));
    // A key missing from the report counts as an empty list, so the lines below print 0 and [] for
    // it.
    const auto list = [&rep](const char* k) { return rep.contains(k) ? rep[k] : Var::array(); };
    std::printf("battles: %d lost: %s taken: %s\n", int(list("battles").size()),
                join_list(list("lost")).c_str(), join_list(list("taken")).c_str());
    std::printf("player towns: %d men: %d\n", int(g.settlements_of(g.me).size()), g.faction_men(g.me));
    std::printf("%s\n", summary().c_str());
    quit();
}

// Plays a new game with no screen, as fast as it will go, and prints the state of the realms along
// the way. It blocks until the last minute is done.
void TestRunner::run_sim() {
    Game& g = main_->game();
    Var opts = Var::object();
    opts["name"] = "Sim";
    opts["start"] = args_.has("start") ? args_.get("start") : "cornwall";
    opts["nosave"] = true;
    if (const std::string why = g.new_game(opts); !why.empty()) {
        refuse("new game: " + why);
        return;
    }
    const int mins = num("mins", 120);
    const auto t0 = std::chrono::steady_clock::now();
    for (int m = 1; m <= mins; ++m) {
        // Twelve steps of 5 s make a minute of play, so the default of 120 minutes takes 1440
        // steps. Battles are settled after each step because nobody is there to answer them.
        for (int i = 0; i < 12; ++i) {
            g.advance(5.0);
            g._resolve_pending_battles();
        }
        // One summary for each 30 minutes, so a run shorter than that prints only its time.
        if (m % 30 == 0) std::printf("--- minute %d\n%s\n", m, summary().c_str());
    }
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    std::printf("sim %d min took %d ms\n", mins, int(ms));
    quit();
}

// One line on who holds what: settlements for each owner, with ruins counted apart, then armies,
// carts and offers.
std::string TestRunner::summary() const {
    if (!main_) return "";
    Game& g = main_->game();
    std::map<std::string, int> count;
    for (const auto& [sid, s] : g.S)
        ++count[s.ruin ? "(ruin)" : s.owner];
    std::vector<std::pair<std::string, int>> rows(count.begin(), count.end());
    // The rows come from a map and so are in order of name; a stable sort by number keeps that
    // order among equals. With a:3, b:5 and c:3 the line begins "b:5 a:3 c:3".
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    std::string line;
    for (const auto& [owner, n] : rows)
        line += owner + ":" + std::to_string(n) + " ";
    line += "armies " + std::to_string(g.A.size()) + " carts " + std::to_string(g.C.size()) + " offers " +
            std::to_string(g.offers().size());
    return line;
}

void TestRunner::soak(int secs, int every, bool play) {
    // The game plays on; its resident memory and the share of one core it took since the last
    // line (every thread's time, the software GL's too) are printed every `every` seconds of play
    // (memory at 0 too) and the run ends after `secs`. The scripted player, when there is one,
    // stops two reports before the end and leaves the map at rest at the seat.
    every = std::max(1, every);
    // Reads the process's own status from the Linux /proc files. The result is -1 when the file
    // cannot be opened or has no such line.
    const auto rss_kb = [] {
        FILE* f = std::fopen("/proc/self/status", "r");
        long kb = -1;
        if (!f) return kb;
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) break;
        std::fclose(f);
        return kb;
    };
    const auto cpu_s = [] {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
    };
    auto* timer = new QTimer(this);
    struct Count {
        int played = 0;
        double cpu = 0;
        QElapsedTimer wall;
    };
    // Shared ownership, because the timer's callback goes on using the counts long after this
    // method has returned.
    auto count = std::make_shared<Count>();
    count->cpu = cpu_s();
    count->wall.start();
    const auto report = [rss_kb, cpu_s, count] {
        std::printf("rss %d %ld\n", count->played, rss_kb());
        if (count->played > 0) {
            // restart gives the time since the last report and begins the next stretch in one go.
            // The lower bound prevents a division by zero. 3 s of processor time over 60 s prints
            // 5.0, and several busy threads can bring it above 100.
            const double now = cpu_s(), wall = std::max(1e-3, count->wall.restart() / 1000.0);
            std::printf("cpu %d %.1f\n", count->played, 100.0 * (now - count->cpu) / wall);
            count->cpu = now;
        }
        // Sent out at once, so whoever follows a long run through a pipe sees each line as it
        // comes.
        std::fflush(stdout);
    };
    report();
    connect(timer, &QTimer::timeout, this, [this, count, report, secs, every] {
        // Counts the planned interval, not measured time. The run ends at the first report at or
        // after secs, so secs=100 with every=60 ends at 120.
        count->played += every;
        report();
        if (count->played >= secs) quit();
    });
    timer->start(every * 1000);
    if (!play) return;
    // The player's realm: a few settlements near the seat, so that there is somewhere to march.
    Game& g = main_->game();
    const std::string seat = g.P().seat;
    // Only a realm of fewer than four settlements is enlarged, and no army is sent.
    if (g.S.contains(seat) && g.settlements_of(g.me).size() < 4) own_nearest(seat, 4, false);
    auto* player = new QTimer(this);
    auto step = std::make_shared<int>(0);
    // The number of the turn goes up even when soak_play finds it cannot act, so a turn that was
    // missed is not made up later.
    connect(player, &QTimer::timeout, this, [this, step] { soak_play((*step)++); });
    player->start(1500);
    // The last two reports are of the map left at rest after the play, back at the seat.
    QTimer::singleShot(std::max(0, secs - 2 * every) * 1000, this, [this, player] {
        // With secs=600 and every=60 this happens after 480 seconds.
        player->stop();
        if (GameScreen* gs = main_->gs(); gs && gs->map) {
            const std::string& seat = main_->game().P().seat;
            gs->map->set_selected(seat);
            gs->map->center_on(seat, MapPort::HOME_ZOOM);
        }
    });
}

// One action of the scripted player, chosen by the number of the turn. Nothing is done while the
// map is hidden or when the player has no settlements, which the modulo in pick depends on.
void TestRunner::soak_play(int n) {
    GameScreen* gs = main_->gs();
    if (!gs || !gs->map || !gs->isVisible()) return;
    Game& g = main_->game();
    MapPort& map = *gs->map;
    const std::vector<std::string> mine = g.settlements_of(g.me);
    if (mine.empty()) return;
    // A fixed sequence, so that every run plays the same way.
    const auto pick = [&](int k) { return mine[std::size_t(k * 7 + n) % mine.size()]; };
    static constexpr double ZOOMS[] = {9.0, 3.0, 1.2, 0.5, 5.0, 2.2};
    switch (n % 8) {
    case 0:
        // The zoom moves on once for each round of eight turns: 9.0 on turn 0, 3.0 on turn 8, and
        // 9.0 again on turn 48.
        map.center_on(pick(1), ZOOMS[(n / 8) % std::size(ZOOMS)]);
        break;
    case 1:
        map.zoom_at(1.3);
        break;
    case 2:
        map.set_selected(pick(2));
        break;
    case 3: {
        // An army from the seat to another of the player's settlements.
        const std::string from = g.P().seat, to = pick(3);
        if (g.S.contains(from) && to != from) {
            Settlement& s = g.S.at(from);
            // Tops up the garrison before it runs low, so that 20 spearmen can be sent on each
            // round however long the run lasts.
            if (s.gar.get("spearman") < 30) s.gar.add("spearman", 60);
            g.send_army(g.me, from, to, Units{{"spearman", 20}}, false, "move");
        }
        break;
    }
    case 4:
        // The inverse of the factor in case 1, so the pair does not make the zoom creep in one
        // direction.
        map.zoom_at(1 / 1.3);
        break;
    case 5: {
        // Carts with a little of the seat's goods.
        const std::string from = g.P().seat, to = pick(5);
        if (to != from) g.send_carts(from, to, Var{{"wood", 5}}, Var::object());
        break;
    }
    case 6:
        map.focus_place(pick(6), 2.4);
        break;
    default:
        map.set_selected("");
        break;
    }
}

// Called for each frame. The probes may ask for the picture or end the run themselves, which is
// why done is looked at again after them.
void TestRunner::frame() {
    ++frames;
    if (done) return;
    const bool due = probes();
    if (done || !(due || (shot_at >= 0 && frames == shot_at))) return;
    // Set before the picture is taken, so a frame that comes in meanwhile cannot start a second
    // one.
    done = true;
    shoot();
    quit();
}

// Prints positions relative to the main window, so they can be laid over the saved picture, along
// with signs of text that does not fit.
void TestRunner::print_probes() const {
    if (!main_) return;
    // Where named controls stand in the window, for checks of the screenshot.
    for (const char* name : {"RaiseBanner", "TopBar", "QuestPanel", "Ticker", "TitleColumn", "PlacePanel",
                             "PanelTabs", "Row_keep", "DialogPanel", "LordsList", "LordPage", "LettersList",
                             "HandbookScroll", "CastleTools", "CastleHints"}) {
        for (QWidget* w : main_->findChildren<QWidget*>(name)) {
            // Several widgets can bear one name; only the first visible one is printed.
            if (!w->isVisible()) continue;
            const QPoint at = w->mapTo(main_, QPoint(0, 0));
            std::printf("widget %s %d %d %d %d\n", name, at.x(), at.y(), w->width(), w->height());
            break;
        }
    }
    // The castle editor's grid (its building zone): where its four corners fall on the screen.
    if (auto* cv = main_->findChild<CastleView*>(); cv && cv->isVisible()) {
        for (const QVector3D& p : CastleView::zone_corners()) {
            const QPointF sp = cv->screen_of(p);
            const QPoint at = cv->mapTo(main_, QPoint(int(sp.x()), int(sp.y())));
            std::printf("grid %d %d\n", at.x(), at.y());
        }
    }
    for (QWidget* w : main_->findChildren<QWidget*>("Toast")) {
        if (!w->isVisible()) continue;
        const QPoint at = w->mapTo(main_, QPoint(0, 0));
        std::printf("toast %d %d %d %d\n", at.x(), at.y(), w->width(), w->height());
    }
    // Of the top window: how many of its words and buttons run past its left or right edge.
    QWidget* top = nullptr;
    // The last visible panel found is taken as the top one.
    for (QWidget* w : main_->findChildren<QWidget*>("DialogPanel"))
        if (w->isVisible()) top = w;
    if (top) {
        const QRect pr(top->mapTo(main_, QPoint(0, 0)), top->size());
        int cut = 0;
        for (QWidget* c : top->findChildren<QWidget*>()) {
            if (!c->isVisible() || !(qobject_cast<QLabel*>(c) || qobject_cast<QAbstractButton*>(c))) continue;
            const QRect r(c->mapTo(main_, QPoint(0, 0)), c->size());
            // Two pixels are allowed on each side before a word or button counts as cut.
            if (r.right() > pr.right() + 2 || r.left() < pr.left() - 2) ++cut;
        }
        std::printf("cut %d\n", cut);
    }
    // Words and buttons of the screen that run past the window's edge, or are given less width
    // than their words need (cut), outside the lists that scroll.
    const QRect whole = main_->rect();
    for (QWidget* c : main_->findChildren<QWidget*>()) {
        auto* label = qobject_cast<QLabel*>(c);
        auto* button = qobject_cast<QAbstractButton*>(c);
        // A widget can count as visible and still have nothing showing, when its parents clip it
        // away; those are left out.
        if ((!label && !button) || !c->isVisible() || c->visibleRegion().isEmpty()) continue;
        bool scrolled = false;
        // Climbs through the parents, because content of a scrolling list may properly lie outside
        // the window.
        for (QWidget* up = c->parentWidget(); up && !scrolled; up = up->parentWidget())
            scrolled = qobject_cast<QAbstractScrollArea*>(up) != nullptr;
        if (scrolled) continue;
        const QString text = label ? label->text() : button->text();
        const QRect r(c->mapTo(main_, QPoint(0, 0)), c->size());
        if (!whole.contains(r))
            std::printf("outside %d %d %d %d %s\n", r.x(), r.y(), r.width(), r.height(),
                        qPrintable(text.left(40)));
        const bool wraps = label && label->wordWrap();
        // Wrapped text and pictures are left out, as their preferred width does not tell whether
        // words are cut. With two pixels of slack a width of 97 against a wish of 100 is reported,
        // and 98 is not.
        if (!text.isEmpty() && !wraps && !(label && !label->pixmap().isNull()) &&
            c->width() + 2 < c->sizeHint().width())
            std::printf("squeezed %d of %d %s\n", c->width(), c->sizeHint().width(),
                        qPrintable(text.left(40)));
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // The whole window type is compared, because Qt's tooltip type contains the popup bit as
        // well; tooltips are thus not listed.
        if (!w->isVisible() || (w->windowFlags() & Qt::WindowType_Mask) != Qt::Popup) continue;
        const QPoint at = w->mapToGlobal(QPoint(0, 0)) - main_->mapToGlobal(QPoint(0, 0));
        std::printf("popup %d %d %d %d\n", at.x(), at.y(), w->width(), w->height());
    }
    std::printf("window %d %d scale %.3f\n", main_->width(), main_->height(), K::scale());
}

void TestRunner::shoot() {
    if (!main_) return;
    if (QGuiApplication::platformName() == "minimal") return; // a headless display draws nothing
    print_probes();
    // The screen's own pixels, so that popups (separate windows) show as the player sees them.
    QScreen* screen = main_->QWidget::screen();
    const QPoint at = main_->mapToGlobal(QPoint(0, 0));
    QPixmap shot;
    if (screen) shot = screen->grabWindow(0, at.x(), at.y(), main_->width(), main_->height());
    // Where the display does not allow its pixels to be read, or gives another size, the window
    // draws itself instead; separate popup windows are then missing. At a pixel ratio of 2 a
    // window of 1280 by 720 must give 2560 by 1440.
    if (shot.isNull() || shot.size() != main_->size() * main_->devicePixelRatioF()) shot = main_->grab();
    if (shot.save(QString::fromStdString(out), "PNG"))
        std::printf("saved %s\n", out.c_str());
    else
        std::printf("could not save %s\n", out.c_str());
    std::fflush(stdout);
}

// Prints why something could not be done and remembers it. With stop false the run carries on, so
// later pictures are still taken, but it can no longer end with code 0.
void TestRunner::refuse(const std::string& line, bool stop) {
    std::printf("%s\n", line.c_str());
    refused_ = true;
    if (stop) quit(2);
}

// Ends the run but returns to its caller, which must itself return if nothing more should happen.
// Setting done keeps frame from taking another picture.
void TestRunner::quit(int code) {
    if (refused_ && code == 0) code = 2;
    done = true;
    std::fflush(stdout);
    // Left to the event loop, because QCoreApplication::exit has no effect before the loop is
    // running, and a mode may finish its work earlier than that.
    QTimer::singleShot(0, qApp, [code] { QCoreApplication::exit(code); });
}

} // namespace zz
