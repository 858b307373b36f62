// The realm, chronicle and settings windows, and the window of a moving army.
#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSlider>

#include "core/defs.h"
#include "core/game.h"
#include "sim/wilds.h"
#include "ui/dialogs.h"
#include "ui/dlg_util.h"
#include "ui/follow.h"
#include "ui/game_screen.h"
#include "ui/icon_rect.h"
#include "ui/touch.h"
#include "ui/world_ui.h"

namespace zz {

using dlg::qcol;
using dlg::qs;

namespace {

// Builds the action behind the Close and Resume buttons. The guarded pointers make a press
// harmless when the screen or the window has been deleted in the meantime.
K::Callback closer(GameScreen* gs, QWidget* root) {
    QPointer<GameScreen> screen(gs);
    QPointer<QWidget> r(root);
    return [screen, r] {
        if (screen && r) screen->close_modal(r);
    };
}

// Three bands: 50 and above is good, 30 up to just below 50 is amber, below 30 is bad. The raw
// value is compared, so 29.9 is already red.
QColor hap_colour(double h) {
    return h >= 50 ? K::C_GOOD : h < 30 ? K::C_BAD : dlg::C_AMBER;
}

// Falls back to def when the settings are not an object, the key is absent or the value is no
// number, so a damaged or older settings store cannot break the window.
double setting(const Var& s, const char* k, double def) {
    return s.is_object() && s.contains(k) && s[k].is_number() ? s[k].get<double>() : def;
}

// The same fallback for switches: a value that is not a boolean, even a number, counts as absent.
bool setting_flag(const Var& s, const char* k, bool def) {
    return s.is_object() && s.contains(k) && s[k].is_boolean() ? s[k].get<bool>() : def;
}

} // namespace

// Builds a row of buttons of which one is marked, and calls cb with the index of the button
// pressed. A cur outside the list simply leaves every button unmarked at the start.
void Dialogs::_choice(Box* body, const QString& title, const QStringList& names, int cur, const QString& tip,
                      std::function<void(int)> cb) {
    Box* row = K::hbox(6);
    QLabel* l = K::label(title, 18, K::C_INK, "bold");
    l->setMinimumWidth(K::u(170));
    row->add(l);
    // Each button's closure shares this list, which is still being filled while the buttons are
    // made. By the time one can be pressed it holds the whole row. It only watches the buttons and
    // does not own them.
    auto btns = std::make_shared<std::vector<QPointer<KButton>>>();
    for (int i = 0; i < names.size(); ++i) {
        KButton* b = K::small_button(names[i], [btns, i, cb] {
            // The marks move first and cb comes last, so nothing here touches the buttons after cb
            // has run, whatever cb does to the window.
            for (int j = 0; j < int(btns->size()); ++j)
                if ((*btns)[std::size_t(j)]) dlg::mark_choice((*btns)[std::size_t(j)], j == i);
            if (cb) cb(i);
        });
        b->setToolTip(tip);
        // Built from the title and the index, such as "Detail_0", so changing a title also changes
        // the object names.
        b->setObjectName(QString("%1_%2").arg(title).arg(i));
        dlg::mark_choice(b, i == cur);
        btns->push_back(b);
        row->add(b);
    }
    row->box()->addStretch(1);
    body->add(row);
}

// --- the realm ---------------------------------------------------------------------------------------

void Dialogs::kingdom(GameScreen* gs) {
    if (!gs) return;
    // Hands over the call that opens this same window again. The other windows here that use Refit
    // do likewise, each naming itself.
    Refit fit(gs, [gs] { kingdom(gs); });
    Game& g = gs->game();
    const Profile& P = g.P();
    Window w = _win(gs, "Your Realm", 900);
    w.root->setObjectName("RealmWindow");
    Box* cols = K::hbox(24);
    Box* left = K::vbox(6);
    // 1.
    left->add(K::label(QString("%1 %2, %3").arg(qs(g.player_title()), qs(P.name), qs(P.house)), 22, K::C_INK,
                       "head"));
    // Rounded down, so 99.7 honour reads as 99 and does not look like a threshold that has not
    // been reached yet.
    left->add(K::label(QString("Honour: %1").arg(int(std::floor(P.honour))), 18));
    // 2. / 3.
    const int n = P.rank + 1;
    // The last entry of RANKS is never offered as the next rank. With six entries, a player of
    // rank 3 still sees rank 4 here, while one of rank 4 sees no such block.
    if (n < int(Defs::RANKS.size()) - 1) {
        const Defs::RankDef& r = Defs::RANKS[std::size_t(n)];
        QStringList units;
        for (std::string_view u : Defs::UNIT_ORDER) {
            const Defs::UnitDef* d = Defs::unit(u);
            // Only the kinds whose rank is exactly the next one are named; those of lower ranks
            // are open already.
            if (d && d->rank == n) units << qs(d->name);
        }
        left->add(
            K::wrap_label(QString("Next rank: %1 at %2 honour, and %3 gold for the heralds. Unlocks: %4, and "
                                  "higher building levels.")
                              .arg(qs(Defs::rank_title(n, P.female)))
                              .arg(r.honour)
                              .arg(r.fee)
                              .arg(units.isEmpty() ? QString("more renown") : units.join(", ")),
                          16, K::C_INK2, 500));
        // The button appears only once the honour suffices; until then the line above just tells
        // what is needed.
        if (P.honour >= r.honour) {
            QPointer<GameScreen> screen(gs);
            QPointer<QWidget> root(w.root);
            // Shared by the copies of the closure, so that a second press before the window is
            // gone does not buy another rank.
            auto done = std::make_shared<bool>(false);
            KButton* up = K::accent_button(
                QString("Become %1 - %2 gold").arg(qs(Defs::rank_title(n, P.female))).arg(g.promote_fee()),
                [screen, root, done] {
                    if (!screen || *done) return;
                    const std::string why = screen->game().promote();
                    // A refusal leaves done unset and the window open, so the player can try again
                    // later. Only a success uses the button up.
                    if (!why.empty()) {
                        screen->show_toast(qs(why), "bad");
                        return;
                    }
                    *done = true;
                    if (root) screen->close_modal(root);
                },
                0, K::C_GREEN);
            up->setObjectName("Promote");
            const std::string why = g.promote_check();
            const double fee = g.promote_fee();
            // Lack of gold is tested first and shown as a price that cannot be paid. Other reasons
            // only show, as a tooltip on a disabled button, when there is gold enough.
            if (g.total_res(g.me, "gold") < fee) {
                K::cant_pay_gold(up, fee);
            } else if (!why.empty()) {
                up->setEnabled(false);
                up->setToolTip(qs(why));
            }
            left->add(up);
        }
    }
    // 5.
    const Stats& st = P.stats;
    left->add(
        K::wrap_label(QString("Battles won %1, lost %2. Places taken %3. Defended %4. Villages founded %5.")
                          .arg(st.won)
                          .arg(st.lost)
                          .arg(st.conquered)
                          .arg(dlg::counted(st.defended, "time", "times"))
                          .arg(st.founded),
                      16, K::C_INK, 500));
    // These lines are added only in a shared world; a game played alone skips both them and the
    // following of changes.
    if (g.multi) {
        QPointer<GameScreen> screen(gs);
        QPointer<QWidget> root(w.root);
        WorldUI::kingdom_lines(gs, left, [screen, root] {
            if (screen && root) screen->close_modal(root);
        });
        // Online the lines follow the world: allies made or lost, guards that went home.
        Follow::on(
            w.root, gs,
            [screen] {
                if (!screen) return std::string();
                const Game& g = screen->game();
                // This text stands for what the window shows: the lines, whole honour and rank.
                // Honour is rounded down so that a creep from 41.2 to 41.8 does not count as a
                // change.
                return WorldUI::kingdom_key(g) + "|" + std::to_string(int(std::floor(g.P().honour))) + "|" +
                       std::to_string(g.P().rank);
            },
            [screen, root] {
                if (!screen) return;
                // The old window is closed before the new one opens, otherwise the two would lie
                // on top of each other.
                if (root) screen->close_modal(root);
                kingdom(screen);
            });
    }
    left->box()->addStretch(1);
    cols->add(left, 1);
    // 6. Taxes.
    Box* right = K::vbox(6);
    right->add(K::label("Taxes", 20, K::C_INK, "head"));
    right->add(K::wrap_label(
        "Higher taxes bring more gold but make your people unhappy. Unhappy towns shrink - and rebel!", 15,
        K::C_INK2, 320));
    // The position in this table is the tax level passed to set_tax and compared with the player's
    // current one, so the order must not change. The texts only describe the effects and do not
    // set them.
    static constexpr std::pair<const char*, const char*> TAX[] = {{"Low", "Gold x0.5, happiness +10"},
                                                                  {"Normal", "Gold x1"},
                                                                  {"High", "Gold x1.5, happiness -12"},
                                                                  {"Cruel", "Gold x2, happiness -25"}};
    Box* taxes = K::hbox(6);
    // Shared by the tax buttons and by the place buttons of the table further down.
    QPointer<GameScreen> screen(gs);
    QPointer<QWidget> root(w.root);
    for (int i = 0; i < 4; ++i) {
        KButton* b = K::small_button(TAX[i].first, [screen, root, i] {
            if (!screen) return;
            // The new tax is set before the window is opened again, so the fresh window already
            // marks the right button.
            screen->game().set_tax(i);
            if (root) screen->close_modal(root);
            kingdom(screen);
        });
        b->setToolTip(TAX[i].second);
        b->setObjectName(QString("Tax_%1").arg(i));
        dlg::mark_choice(b, i == P.tax);
        taxes->add(b);
    }
    taxes->box()->addStretch(1);
    right->add(taxes);
    right->box()->addStretch(1);
    cols->add(right);
    w.body->add(cols);
    // 7. The places.
    w.body->add(K::sep_line());
    auto* table = new QWidget;
    auto* grid = new QGridLayout(table);
    grid->setHorizontalSpacing(K::u(14));
    grid->setVerticalSpacing(K::u(3));
    grid->setContentsMargins(0, 0, 0, 0);
    // Eight headings for columns 0 to 7. The cell calls below use these numbers, so a new column
    // means changing both loops over places as well.
    const char* HEAD[] = {"Town", "Shire", "People", "Happy", "Soldiers", "Food", "Building", "Training"};
    for (int c = 0; c < 8; ++c)
        grid->addWidget(K::label(HEAD[c], 15, K::C_INK2, "bold"), 0, c);
    // Row 0 holds the headings, so the places start at 1.
    int row = 1;
    // Captures row by reference and writes into whatever row is current; row may therefore only
    // advance after the last cell of a line.
    const auto cell = [&](int c, const QString& t, QColor col = K::C_INK) {
        grid->addWidget(K::label(t, 15, col), row, c);
    };
    // Fills column 0 with a button that closes the window and then selects the place. The id is
    // copied into the closure, because the lists of places end with this function.
    const auto place_btn = [&](const std::string& id) {
        KButton* b = K::small_button(qs(g.place_name(id)), [screen, root, id] {
            if (!screen) return;
            if (root) screen->close_modal(root);
            screen->select_place(qs(id));
        });
        grid->addWidget(b, row, 0);
    };
    std::vector<std::string> towns = g.settlements_of(g.me);
    // The most populous towns come first; towns of equal size keep the realm's order. The lookups
    // use at, which throws for an unknown id, so each listed settlement must exist.
    std::stable_sort(towns.begin(), towns.end(), [&](const std::string& a, const std::string& b) {
        return g.S.at(a).pop > g.S.at(b).pop;
    });
    for (const auto& sid : towns) {
        const Settlement& s = g.S.at(sid);
        place_btn(sid);
        const auto set = g.SET.find(sid);
        // The region is found in two steps, from the settlement's definition to the map. If either
        // is missing, the cell stays blank and the row is still shown.
        const auto reg = set == g.SET.end() ? g.MAP.end() : g.MAP.find(set->second.region);
        cell(1, reg == g.MAP.end() ? QString() : qs(reg->second.name));
        // People are rounded down, so 119.8 of 120 reads "119 / 120" and the town does not look
        // full too early.
        cell(2, QString("%1 / %2").arg(int(std::floor(s.pop))).arg(g.pop_cap(sid)));
        cell(3, QString("%1%").arg(int(std::floor(s.hap))), hap_colour(s.hap));
        cell(4, QString::number(Game::men(s.gar)));
        const double food = s.res.get("food");
        // Below 30 the food turns red, whatever the size of the town.
        cell(5, QString::number(int(std::floor(food))), food < 30 ? K::C_BAD : K::C_INK);
        // Only the first entry of the queue is shown; an empty queue or an unknown building gives
        // a dash.
        const Defs::BuildingDef* bd = s.bq.empty() ? nullptr : Defs::building(s.bq.front().b);
        cell(6, bd ? qs(bd->name) : QString("-"));
        cell(7, s.tq.empty() ? QString("-") : qs(Defs::unit_name(s.tq.front().u)));
        ++row;
    }
    // Sites share the grid with the towns but use some columns differently: the kind stands under
    // Shire, workers under People, stored goods under Food and carts under Building.
    for (const auto& oid : g.sites_of(g.me)) {
        const auto o = g.O.find(oid);
        const auto info = g.SITES.find(oid);
        // Skipped before place_btn, so a site lacking either record leaves no half-filled row
        // behind.
        if (o == g.O.end() || info == g.SITES.end()) continue;
        place_btn(oid);
        const Defs::SiteKindDef* k = Defs::site_kind(info->second.kind);
        cell(1, k ? qs(k->name) : qs(info->second.kind));
        const int workers = int(std::floor(o->second.workers));
        cell(2, dlg::counted(workers, "worker", "workers"));
        cell(3, "-");
        cell(4, QString::number(Game::men(o->second.gar)));
        double stored = 0;
        for (std::size_t i = 0; i < Goods::N; ++i)
            stored += o->second.store[i];
        // All goods are added up before rounding down: 0.6 of one and 0.7 of another show as 1
        // stored, where rounding each would show 0.
        cell(5, QString("%1 stored").arg(int(std::floor(stored))));
        cell(6, dlg::counted(o->second.carts, "cart", "carts"));
        cell(7, "-");
        ++row;
    }
    // Column 8 holds nothing and takes the spare width, which keeps the real columns together on
    // the left.
    grid->setColumnStretch(8, 1);
    auto* sc = K::scroll(table, 0);
    // A short table asks only for its own height and a small margin, a long one for 300 units. The
    // maximum below makes anything longer scroll.
    sc->setMinimumHeight(std::min(K::u(300), table->sizeHint().height() + K::u(10)));
    sc->setMaximumHeight(K::u(340));
    w.body->add(sc);
    w.footer->add(K::button("Close", closer(gs, w.root)));
}

// --- the chronicle -----------------------------------------------------------------------------------

void Dialogs::chronicle(GameScreen* gs) {
    if (!gs) return;
    Refit fit(gs, [gs] { chronicle(gs); });
    const Game& g = gs->game();
    Window w = _win(gs, "The Chronicle", 760);
    w.root->setObjectName("ChronicleWindow");
    Box* list = K::vbox(4);
    const std::vector<ChronEntry> log = WorldUI::chronicle_lines(g);
    int shown = 0;
    // The log runs from oldest to newest, so it is walked backwards to put the latest news on top,
    // and it stops after 119 lines.
    for (auto it = log.rbegin(); it != log.rend() && shown < 119; ++it, ++shown) {
        // A time that is not finite becomes 0 and shows as 01/01 00:00; converting it directly
        // would be undefined.
        const std::time_t t = static_cast<std::time_t>(std::isfinite(it->t) ? it->t : 0.0);
        std::tm tm{};
        // Gives UTC and not the player's local time, and writes into the local tm instead of a
        // shared static buffer.
        gmtime_r(&t, &tm);
        const QString when =
            QString::asprintf("%02d/%02d %02d:%02d", tm.tm_mday, tm.tm_mon + 1, tm.tm_hour, tm.tm_min);
        // Bad news and war share one colour; a kind not named here is written in plain ink.
        const QColor col = it->kind == "bad" || it->kind == "war" ? K::C_BAD
                           : it->kind == "good"                   ? K::C_GOOD
                           : it->kind == "diplo"                  ? K::C_BLUE
                                                                  : K::C_INK;
        Box* row = K::hbox(10);
        QLabel* tl = K::label(when, 15, K::C_INK2);
        row->add(tl);
        // A long entry wraps over several lines, and the alignment keeps its time beside the first
        // of them.
        row->box()->setAlignment(tl, Qt::AlignTop);
        QLabel* l = K::wrap_label(qs(it->text), 16, col, 600);
        l->setObjectName("ChronLine");
        row->add(l, 1);
        list->add(row);
    }
    list->box()->addStretch(1);
    auto* sc = K::scroll(list, 0);
    sc->setMinimumHeight(K::u(480));
    sc->setMaximumHeight(K::u(600));
    w.body->add(sc);
    w.footer->add(K::button("Close", closer(gs, w.root)));
    if (g.multi) {
        // Online the news of the world comes in while the window is open.
        QPointer<GameScreen> screen(gs);
        QPointer<QWidget> root(w.root);
        Follow::on(
            w.root, gs,
            [screen] {
                if (!screen) return std::string();
                const auto lines = WorldUI::chronicle_lines(screen->game());
                // Count and last text together: the text also shows a change when the log gains a
                // line and loses an old one, so that the count stays equal.
                return std::to_string(lines.size()) + "|" +
                       (lines.empty() ? std::string() : lines.back().text);
            },
            [screen, root] {
                if (!screen) return;
                // Opened anew as a whole; the list is not extended in place, so a reader who had
                // scrolled down starts from the top again.
                if (root) screen->close_modal(root);
                chronicle(screen);
            });
    }
}

// --- settings ----------------------------------------------------------------------------------------

void Dialogs::settings(GameScreen* gs) {
    if (!gs) return;
    Refit fit(gs, [gs] { settings(gs); });
    Game& g = gs->game();
    Window w = _win(gs, "Settings", 640);
    w.root->setObjectName("SettingsWindow");
    QPointer<GameScreen> screen(gs);
    QPointer<QWidget> root(w.root);
    // 1. Volumes.
    const auto slider_row = [&](const char* key, const QString& title) {
        Box* row = K::hbox(10);
        QLabel* l = K::label(title, 18, K::C_INK, "bold");
        l->setMinimumWidth(K::u(170));
        row->add(l);
        auto* sl = new QSlider(Qt::Horizontal);
        sl->setObjectName(QString("Volume_%1").arg(key));
        // Whole steps from 0 to 20 stand for volumes from 0 to 1, each step worth 0.05.
        sl->setRange(0, 20);
        sl->setFocusPolicy(Qt::NoFocus);
        // Rounded to the nearest step: 0.33 gives 6.6 and so 7, and the default 0.6 gives 12. It
        // is set before the connection is made, so merely opening the window saves nothing.
        sl->setValue(int(std::lround(std::clamp(setting(g.settings, key, 0.6), 0.0, 1.0) * 20)));
        const std::string k = key;
        QObject::connect(sl, &QSlider::valueChanged, sl, [screen, k](int v) {
            if (!screen) return;
            Game& g = screen->game();
            // The reverse of the step conversion: step 13 is stored as 0.65.
            g.settings[k] = std::clamp(v, 0, 20) * 0.05;
            // Runs after the new value is in the settings, and on every move of the slider, so the
            // change can be heard while dragging. The hook may be unset, hence the test.
            if (on_volumes) on_volumes();
            g.save_settings();
        });
        row->add(sl, 1);
        w.body->add(row);
    };
    slider_row("music", "Music");
    slider_row("sfx", "Sound effects");
    // 2.
    if (!Touch::mobile()) {
        auto* full = new QCheckBox("Full screen (F11)");
        full->setObjectName("FullScreen");
        // Ticked before the handler is connected, so opening the window neither switches the
        // screen mode nor writes the settings.
        full->setChecked(setting_flag(g.settings, "fullscreen", false));
        QObject::connect(full, &QCheckBox::toggled, full, [screen](bool on) {
            if (!screen) return;
            screen->game().settings["fullscreen"] = on;
            screen->game().save_settings();
            // When the screen is itself the top-level window, window() returns the screen and
            // nothing is switched; the setting is saved all the same.
            if (QWidget* win = screen->window(); win && win != screen.data()) {
                if (on)
                    win->showFullScreen();
                else
                    win->showMaximized();
            }
        });
        w.body->add(full);
    }
    // 3.
    auto* blood = new QCheckBox("Blood in battles");
    blood->setObjectName("Blood");
    blood->setToolTip("Untick for battles with no blood at all.");
    // Counts as on when the setting is absent, whereas full screen counts as off.
    blood->setChecked(setting_flag(g.settings, "blood", true));
    QObject::connect(blood, &QCheckBox::toggled, blood, [screen](bool on) {
        if (!screen) return;
        screen->game().settings["blood"] = on;
        screen->game().save_settings();
    });
    w.body->add(blood);
    // 4. Interface size.
    {
        // "Auto" takes index 0 by hand and the loop starts at 1, so the buttons line up with the
        // entries of UI_SIZES.
        QStringList names{"Auto"};
        const double cur_scale = setting(g.settings, "ui_scale", 0.0);
        int cur = 0;
        for (std::size_t i = 1; i < Touch::UI_SIZES.size(); ++i) {
            names << Touch::UI_SIZES[i].first;
            // Compared with a small tolerance, since the scale is a floating-point number that has
            // been stored and read back. A scale that matches no entry leaves Auto marked.
            if (std::fabs(Touch::UI_SIZES[i].second - cur_scale) < 1e-6) cur = int(i);
        }
        _choice(w.body, "Interface size", names, cur,
                "How big the writing and the buttons are drawn. Auto suits the screen:\nlarger on a phone, "
                "as it always "
                "was on a computer.",
                [screen](int i) {
                    if (!screen) return;
                    Game& g = screen->game();
                    // What is stored is the scale and not the button's index, so the comparison
                    // above has to search for it. The clamp presumes five entries.
                    g.settings["ui_scale"] = Touch::UI_SIZES[std::size_t(std::clamp(i, 0, 4))].second;
                    g.save_settings();
                    // The program's window lays itself out again at the new size.
                    if (QWidget* win = screen->window(); win && win != screen.data())
                        QCoreApplication::postEvent(win, new QResizeEvent(win->size(), win->size()));
                    // Takes no argument, so the scale has to be in the settings by now. The resize
                    // event above is only queued, and Qt owns it once posted, so this call runs
                    // before the window handles it.
                    Touch::refit();
                });
    }
    // 5. Detail.
    _choice(
        w.body, "Detail", {"Low", "Medium", "High"}, Touch::detail(),
        "How much is drawn in towns, castles, battles and on the map: grass, wild flowers\nand stones on the "
        "ground, soft shadows, smooth edges, trees and townsfolk.\nLow is the fastest: for phones and older "
        "computers.",
        [screen](int i) {
            if (!screen) return;
            // Stored before detail_changed is called, which is not told the new level. 0 is Low
            // and 2 is High, in the order of the buttons.
            screen->game().settings["detail"] = std::clamp(i, 0, 2);
            screen->game().save_settings();
            Touch::detail_changed();
        });
    // 6.
    w.body->add(K::sep_line());
    // A shared world ends here with a footer of its own: the captain's wait, abandoning the realm
    // and saving to the title belong only to a game played alone.
    if (g.multi) {
        WorldUI::settings_footer(gs, w);
        return;
    }
    // 7.
    {
        QStringList names;
        // The second entry is marked when the stored wait matches none of the five.
        int cur = 1;
        const int wait = battle_wait(g);
        for (int i = 0; i < 5; ++i) {
            names << BATTLE_WAITS[i].label;
            if (BATTLE_WAITS[i].sec == wait) cur = i;
        }
        _choice(w.body, "Captain waits", names, cur,
                "When a battle begins your captain asks whether you will take command.\nGiven no answer in "
                "this time, "
                "he fights it himself - so the game never\nstands still while you are away from it.",
                [screen](int i) {
                    if (!screen) return;
                    // The seconds are stored, not the index, so the table can be reordered without
                    // changing what a saved choice means.
                    screen->game().settings["battle_wait"] = BATTLE_WAITS[std::clamp(i, 0, 4)].sec;
                    screen->game().save_settings();
                });
    }
    // 8.
    w.body->add(K::wrap_label(
        "Your realm is saved automatically. Time keeps passing while you are away - raiders and "
        "rivals will not wait for you!",
        16, K::C_INK2, 600));
    // Shown as a whole number, so a pace of 1.5 reads x2.
    w.body->add(K::label(QString("Game pace: x%1").arg(int(std::lround(g.pace))), 16, K::C_INK2));
    // 9.
    w.footer->add(K::button("Abandon Realm", [screen, root] {
        if (!screen) return;
        // The settings close before the question opens, so answering no leads back to the game and
        // not to this window.
        if (root) screen->close_modal(root);
        confirm(screen, "Abandon your realm?",
                "This deletes your save forever and starts again. Are you sure?", [screen] {
                    if (!screen) return;
                    // The game is stopped before its save is deleted, and the signal comes last:
                    // with a direct connection its slots run inside the emit and may take the
                    // screen down.
                    screen->game().running = false;
                    screen->game().delete_save();
                    Q_EMIT screen->request_title();
                });
    }));
    auto done = std::make_shared<bool>(false);
    // A button shows "&&" as one ampersand.
    w.footer->add(K::button("Save && Quit to Title", [screen, done] {
        if (!screen || *done) return;
        *done = true;
        // Saved before the title is asked for, while the game is certainly still there; done keeps
        // a second press from saving and leaving again.
        screen->game().save_game();
        Q_EMIT screen->request_title();
    }));
    w.footer->add(K::accent_button("Resume", closer(gs, w.root), 0, K::C_GREEN));
}

// --- a moving army -----------------------------------------------------------------------------------

void Dialogs::army_info(GameScreen* gs, const std::string& aid) {
    if (!gs) return;
    const Game& g = gs->game();
    const auto it = g.A.find(aid);
    // The army may have arrived or been beaten before the click is handled; then no window opens.
    if (it == g.A.end()) return;
    // A reference into the game's own data, good only while this function runs. The buttons below
    // capture the id and look the army up again.
    const Army& a = it->second;
    const bool mine = a.owner == g.me;
    const auto fo = g.F.find(a.owner);
    // 1.
    Window w =
        _win(gs, mine ? QString("Your Army") : qs(fo != g.F.end() ? fo->second.name : g.who(a.owner)), 520);
    w.root->setObjectName("ArmyInfo");
    const int men = Game::men(a.units);
    // 2.
    if (a.chase) {
        // A chasing army follows a moving quarry, so neither a place nor a time of arrival is
        // told.
        w.body->add(K::label(QString("%1 riding to intercept!").arg(dlg::counted(men, "man", "men")), 19,
                             K::C_INK, "bold"));
    } else {
        const std::string& m = a.mode;
        // Modes not listed, "attack" among them, fall through to "marching on". A new mode needs
        // its own words here, or it reads as an attack.
        const char* words = m == "raid"      ? "riding to raid"
                            : m == "raze"    ? "marching to BURN"
                            : m == "home"    ? "returning home to"
                            : m == "move"    ? "marching to"
                            : m == "aid"     ? "coming to help at"
                            : m == "claim"   ? "going to claim"
                            : m == "settle"  ? "settlers bound for"
                            : m == "workers" ? "workers walking to"
                                             : "marching on";
        w.body->add(K::wrap_label(
            QString("%1 %2 %3")
                .arg(dlg::counted(men, "man", "men"), QString(words), qs(g.place_name(a.target))),
            19, K::C_INK, 480));
        w.body->add(
            K::label(QString("Arrives in %1").arg(qs(Game::fmt_time(g.army_eta(aid)))), 17, K::C_INK2));
    }
    // 3.
    if (a.workers > 0)
        w.body->add(dlg::icon_line(
            "worker", dlg::counted(a.workers, "peasant travels", "peasants travel") + " with them.", 16));
    // 4.
    w.body->add(
        _army_strip(g, a.units, qcol(g.faction_color(a.owner)), qcol(g.faction_color2(a.owner)), a.owner));
    // 5.
    if (mine && a.wounded && Game::men(*a.wounded) > 0) {
        // Reached only for the player's own army; the wounded of a foreign one are not revealed.
        // The field is optional, so it is tested before it is read.
        const int n = Game::men(*a.wounded);
        w.body->add(dlg::icon_line(
            "medtent",
            QString("Carrying %1 to be healed.").arg(dlg::counted(n, "wounded man", "wounded men")), 16,
            K::C_GOOD));
    }
    QPointer<GameScreen> screen(gs);
    QPointer<QWidget> root(w.root);
    // 6. An older world server cannot call an army back: then neither the button nor the line.
    if (mine && (!g.multi || WorldUI::knows(WorldUI::RECALL_CODE))) {
        // An empty answer means the army can be called back. Otherwise the reason is not shown,
        // except that an army already going home gets a line of its own.
        const std::string why = g.recall_check(aid);
        if (why.empty()) {
            auto done = std::make_shared<bool>(false);
            KButton* back = K::accent_button("Call Them Back", [screen, root, aid, done] {
                if (!screen || *done) return;
                *done = true;
                // Here done is set and the window closed before the order is given, so a refusal
                // can only be told by a toast and the button cannot be tried again.
                if (root) screen->close_modal(root);
                const std::string r = screen->game().recall_army(aid);
                if (!r.empty()) {
                    screen->show_toast(qs(r), "bad");
                    K::play("deny");
                } else {
                    screen->show_toast("Your soldiers turn for home.", "info");
                    K::play("march");
                }
            });
            back->setObjectName("CallBack");
            back->setToolTip(
                "They turn round where they stand and march home the way they came.\nWhatever they set out "
                "to do is not done.");
            w.footer->add(back);
        } else if (a.mode == "home") {
            w.body->add(K::label("They are on their way home.", 16, K::C_INK2));
        }
    }
    // 7. A foreign army marching on one of the player's places.
    const bool hostile = a.mode == "attack" || a.mode == "raid" || a.mode == "raze";
    if (!mine && hostile && g.place_owner(a.target) == g.me) {
        // Copied, because the army and its record may be gone by the time the button is pressed.
        const std::string target = a.target;
        KButton* help =
            K::button(QString("Reinforce %1").arg(qs(g.place_name(target))), [screen, root, target] {
                if (!screen) return;
                if (root) screen->close_modal(root);
                reinforce(screen, target);
            });
        help->setObjectName("Reinforce");
        w.footer->add(help);
    }
    // An army that is itself chasing, or is at sea, cannot be intercepted, and the button is left
    // out altogether instead of being greyed.
    if (!mine && !a.chase && !g.army_at_sea(aid)) {
        KButton* chase = K::accent_button("Intercept them!", [screen, root, aid] {
            if (!screen) return;
            if (root) screen->close_modal(root);
            // Only the id is passed on; intercept finds the army again and does nothing if it has
            // gone meanwhile.
            intercept(screen, aid);
        });
        chase->setObjectName("Intercept");
        chase->setToolTip(
            "Send soldiers from a nearby town to catch this army on the road and fight it in the "
            "open.");
        WorldUI::grey(chase, WorldUI::attack_block(g, aid), w.body, 480);
        w.footer->add(chase);
    }
    w.footer->add(K::button("Close", closer(gs, w.root)));
}

// --- carts on the road ------------------------------------------------------------------------------

void Dialogs::cart_info(GameScreen* gs, const std::string& cid) {
    if (!gs) return;
    const Game& g = gs->game();
    const auto it = g.C.find(cid);
    if (it == g.C.end()) return;
    const Cart& c = it->second;
    const bool mine = c.owner == g.me;
    const auto fo = g.F.find(c.owner);
    // An owner without a faction record is named through who, so the title still has a name to
    // show.
    const QString house = qs(fo != g.F.end() ? fo->second.name : g.who(c.owner));
    // 1.
    Window w = _win(gs, QString("Carts of %1").arg(mine ? QString("your realm") : house), 500);
    w.root->setObjectName("CartInfo");
    QPointer<GameScreen> screen(gs);
    QPointer<QWidget> root(w.root);
    // 2. Gathering carts are told by the wilds, which keep their errands.
    if (c.kind == "gather") {
        // Without the wilds there are no words, and the window opens with its buttons only.
        const std::vector<std::string> words =
            g.wilds ? g.wilds->cart_words(cid) : std::vector<std::string>{};
        for (std::size_t i = 0; i < words.size(); ++i)
            w.body->add(i == 0 ? K::wrap_label(qs(words[i]), 18, K::C_INK, 460)
                               : K::wrap_label(qs(words[i]), 16, K::C_INK2, 460));
        // The flag is optional and unset means not yet called, so the button disappears only after
        // a recall has been recorded.
        if (mine && !c.recall.value_or(false)) {
            auto done = std::make_shared<bool>(false);
            KButton* home = K::button("Call them home", [screen, root, cid, done] {
                // Guards against a double press as for the army, by setting done before the window
                // closes.
                if (*done || !screen) return;
                *done = true;
                if (root) screen->close_modal(root);
                const std::string why = screen->game().recall(cid);
                if (!why.empty()) {
                    screen->show_toast(qs(why), "bad");
                    K::play("deny");
                    return;
                }
                // Told only on success: the carts first deliver the load they have, so they do not
                // turn round at once.
                screen->show_toast("Your carts will come home when they have unloaded.", "info");
            });
            home->setObjectName("CallHome");
            home->setToolTip("They finish the load they carry and do not go out again.");
            w.footer->add(home);
        }
    }
    // 3.
    if (c.kind != "gather") {
        // Returning carts are shown as empty, with neither goods nor a time of arrival, and they
        // cannot be ambushed below.
        if (c.back) {
            w.body->add(K::label("Empty carts heading home.", 18));
        } else {
            w.body->add(K::wrap_label(
                QString("Carrying %1 to %2").arg(qs(Defs::res_str(c.goods))).arg(qs(g.place_name(c.to))), 18,
                K::C_INK, 460));
            w.body->add(
                K::label(QString("Arrives in %1").arg(qs(Game::fmt_time(g.cart_eta(cid)))), 17, K::C_INK2));
        }
    }
    // 4.
    if (const int n = Game::men(c.escort); n > 0)
        w.body->add(K::label("Escort: " + dlg::counted(n, "soldier", "soldiers"), 16, K::C_INK2));
    // 5.
    if (!mine && !c.back && c.kind != "gather") {
        KButton* ambush = K::accent_button("Ambush!", [screen, root, cid] {
            if (!screen) return;
            if (root) screen->close_modal(root);
            // The same entry as for armies: intercept looks among the carts when no army has this
            // id.
            intercept(screen, cid);
        });
        ambush->setObjectName("Ambush");
        QString tip = "Ambush the carts and steal the goods!";
        // The same test as in the interception window: the warning is for a lord's carts when
        // there is no war with that lord yet. An owner of another kind, or one already at war with
        // the player, brings no warning.
        if (fo != g.F.end() && fo->second.kind == "lord" && g.get_rel(g.me, c.owner) != "war")
            tip += QString(" This means WAR with %1.").arg(house);
        ambush->setToolTip(tip);
        // Judged when the window opens, with the cart's id in the place where army_info passes an
        // army's.
        WorldUI::grey(ambush, WorldUI::attack_block(g, cid), w.body, 460);
        w.footer->add(ambush);
    }
    w.footer->add(K::button("Close", closer(gs, w.root)));
}

} // namespace zz
