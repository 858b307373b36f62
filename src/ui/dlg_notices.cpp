// Notices: the report of time away, a new title, a finished quest, a random event, the daily
// tribute, the coronation, the end of the game and the welcome of a new realm.
#include <algorithm>
#include <cmath>
#include <set>

#include <QLabel>
#include <QPointer>
#include <QScrollArea>

#include "core/defs.h"
#include "core/game.h"
#include "core/text_fmt.h"
#include "ui/dialogs.h"
#include "ui/dlg_util.h"
#include "ui/game_screen.h"
#include "ui/icon_rect.h"
#include "ui/shield_rect.h"
#include "ui/world_ui.h"

namespace zz {

using dlg::flag;
using dlg::num;
using dlg::qs;
using dlg::str;
using dlg::sub;

namespace {

// Builds the callback for buttons that do nothing but close their window. Both pointers are
// guarded, so calling it after the screen or the window is gone has no effect.
K::Callback closer(GameScreen* gs, QWidget* root) {
    QPointer<GameScreen> screen(gs);
    QPointer<QWidget> r(root);
    return [screen, r] {
        if (screen && r) screen->close_modal(r);
    };
}

// Rounds to the nearest whole number, halves away from zero: 2.5 gives 3 and -2.5 gives -3. NaN
// and infinity give 0, since converting them to int has no defined result.
int whole(double v) {
    return std::isfinite(v) ? int(std::lround(v)) : 0;
}

} // namespace

// Builds the report from top to bottom out of the fields of rep. Lists that are missing or not
// arrays count as empty, so a sparse report still gives a complete window.
void Dialogs::offline_report(GameScreen* gs, const Var& rep) {
    if (!gs || !rep.is_object()) return;
    const Game& g = gs->game();
    // 1.
    const double away = num(rep, "away");
    // Written as a negated comparison so that NaN also returns here; a plain "away < 60" would let
    // it through. Exactly 60 is enough to show the report.
    if (!(away >= 60)) return;
    Window w = _win(gs, "While You Were Away", 600);
    w.root->setObjectName("OfflineReport");
    // 2.
    w.body->add(
        K::label(QString("You were gone for %1.").arg(qs(Game::fmt_time(away))), 20, K::C_INK, "head"));
    // The warning needs more than this limit; an absence of exactly 43200 does not bring it up.
    if (away > 43200)
        w.body->add(
            K::wrap_label("Your long absence emboldened your enemies and troubled your people. Return every "
                          "day to keep the realm safe!",
                          17, K::C_BAD, 560));
    // 3.
    Box* stores = K::hbox(12);
    stores->add(K::label("Your stores:", 18, K::C_INK, "bold"));
    const Var& gained = sub(rep, "gained");
    for (std::string_view r : Defs::RES) {
        const int d = whole(num(gained, std::string(r).c_str()));
        Box* cell = K::hbox(4);
        cell->add(K::icon(std::string(r), 22));
        // The format always prints a sign, so a gain of 12 reads "+12" and a loss "-12". No change
        // reads "+0" in the good colour.
        cell->add(K::label(QString::asprintf("%+d", d), 17, d >= 0 ? K::C_GOOD : K::C_BAD, "bold"));
        stores->add(cell);
    }
    stores->box()->addStretch(1);
    w.body->add(stores);
    // 4.
    const int built = whole(num(rep, "built")), trained = whole(num(rep, "trained")),
              healed = whole(num(rep, "healed"));
    // One count above zero is enough for the line, which then names buildings and soldiers even at
    // zero. With only 3 healed it reads "0 buildings finished, 0 soldiers trained, 3 wounded
    // healed."
    if (built > 0 || trained > 0 || healed > 0) {
        QString t = QString("%1 %2 finished, %3 %4 trained")
                        .arg(built)
                        .arg(built == 1 ? "building" : "buildings")
                        .arg(trained)
                        .arg(trained == 1 ? "soldier" : "soldiers");
        if (healed > 0) t += QString(", %1 wounded healed").arg(healed);
        w.body->add(K::label(t + ".", 17));
    }
    // 5.
    const Var& battles = sub(rep, "battles");
    const Var& news = sub(rep, "news");
    // The type is tested before the size, because an object also has a size but cannot be read by
    // position in the loops below.
    const int nb = battles.is_array() ? int(battles.size()) : 0;
    const int nn = news.is_array() ? int(news.size()) : 0;
    Box* list = K::vbox(4);
    if (nb + nn == 0) {
        list->add(K::label("All was quiet in your lands.", 17, K::C_GOOD));
    } else {
        for (int i = 0; i < nb; ++i) {
            const Var& b = battles[std::size_t(i)];
            Box* row = K::hbox(8);
            row->add(K::icon("war", 20));
            row->add(K::wrap_label(qs(str(b, "text")), 16, flag(b, "won") ? K::C_GOOD : K::C_BAD, 500), 1);
            list->add(row);
        }
        // Repeated news is shown once, at its first place in the list, and only an exact match
        // counts as a repeat. Battles are not filtered, so two with the same text both appear.
        std::set<std::string> said;
        for (int i = 0; i < nn; ++i) {
            const Var& n = news[std::size_t(i)];
            // A news item may be a bare string or an object with a "text" field. Either way an
            // empty text is skipped.
            const std::string text = n.is_string() ? n.get<std::string>() : str(n, "text");
            if (text.empty() || !said.insert(text).second) continue;
            Box* row = K::hbox(8);
            row->add(K::icon("chronicle", 20));
            row->add(K::wrap_label(qs(text), 16, K::C_INK2, 500), 1);
            list->add(row);
        }
    }
    // The stretch takes up spare height, so a short list stays at the top of the scroll area.
    list->box()->addStretch(1);
    auto* sc = K::scroll(list, 0);
    // Allows 30 for each entry and 30 more, up to 420: two entries give 90, and thirteen or more
    // give the full 420. Skipped news still counts, so the area can be taller than its rows need.
    sc->setFixedHeight(K::u(std::min(420, 30 * (nb + nn) + 30)));
    w.body->add(sc);
    // 6.
    const Var& lost = sub(rep, "lost");
    if (lost.is_array() && !lost.empty()) {
        QStringList names;
        // Entries that are not strings are passed over, since only a string can be looked up as a
        // place.
        for (const auto& id : lost)
            if (id.is_string()) names << qs(g.place_name(id.get<std::string>()));
        w.body->add(K::wrap_label("LOST: " + names.join(", "), 17, K::C_BAD, 560));
    }
    // 7.
    if (nb > 0) {
        QPointer<GameScreen> screen(gs);
        QPointer<QWidget> root(w.root);
        w.footer->add(K::button("Battle Reports - watch what happened", [screen, root] {
            // The report closes before the battle list opens, so the two windows do not lie on top
            // of each other.
            if (!screen) return;
            if (root) screen->close_modal(root);
            reports(screen);
        }));
    }
    KButton* go = K::accent_button("To work!", closer(gs, w.root), 0, K::C_GREEN);
    go->setObjectName("ToWork");
    w.footer->add(go);
}

// Describes what the title at idx brings. An index without a rank definition gets only the opening
// sentence.
QString Dialogs::_rank_text(const Game&, int idx) {
    QString t = "Your deeds are sung in every hall. ";
    const Defs::RankDef* r = Defs::rank(idx);
    if (!r) return t;
    QStringList units;
    for (std::string_view u : Defs::UNIT_ORDER) {
        const Defs::UnitDef* d = Defs::unit(u);
        // Only units tied to exactly this rank are named; those opened by lower ranks are left
        // out.
        if (d && d->rank == idx) units << qs(d->name);
    }
    if (!units.isEmpty()) t += QString("You may now raise: %1. ").arg(units.join(", "));
    // The first rank has none below it to compare with, so it gets no sentence about buildings.
    // Later ranks get one only when their limit is higher than the limit just below.
    const Defs::RankDef* below = idx > 0 ? Defs::rank(idx - 1) : nullptr;
    if (below && r->maxb > below->maxb) t += QString("Your buildings may now rise to level %1.").arg(r->maxb);
    return t;
}

void Dialogs::rank_up(GameScreen* gs, int idx) {
    if (!gs) return;
    const Game& g = gs->game();
    K::play("fanfare");
    Window w = _win(gs, "A New Title!", 520);
    w.root->setObjectName("RankUp");
    Box* row = K::hbox(12);
    row->add(K::icon("crown", 64));
    Box* col = K::vbox(6);
    col->add(K::label(QString("%1 %2").arg(qs(Defs::rank_title(idx, g.P().female)), qs(g.P().name)), 24,
                      K::C_INK, "head"));
    col->add(K::wrap_label(_rank_text(g, idx), 17, K::C_INK, 400));
    row->add(col, 1);
    w.body->add(row);
    w.footer->add(K::accent_button("Hurrah!", closer(gs, w.root), 0, K::C_GREEN));
}

// Shows a passing message rather than a window, so a finished quest needs no click from the
// player.
void Dialogs::quest_done(GameScreen* gs, const Var& q) {
    if (!gs) return;
    K::play("quest");
    const Goods rew = Goods::from_var(sub(q, "rew"));
    gs->show_toast(QString("Quest complete: %1  Reward: %2")
                       .arg(qs(ended(str(q, "title"), '!')), qs(Defs::res_str(rew))),
                   "good");
}

void Dialogs::event(GameScreen* gs, const Var& e) {
    if (!gs || !e.is_object()) return;
    const Game& g = gs->game();
    K::play("letter");
    Window w = _win(gs, qs(str(e, "title")), 560, false);
    w.root->setObjectName("EventWindow");
    w.body->add(K::wrap_label(qs(str(e, "text")), 18, K::C_INK, 520));
    const Var& choices = sub(e, "choices");
    // Choices that are missing or not an array count as none, which leads to the single closing
    // button at the end.
    const int n = choices.is_array() ? int(choices.size()) : 0;
    QPointer<GameScreen> screen(gs);
    QPointer<QWidget> root(w.root);
    // All the answer buttons share this flag, so once the event is settled through one of them the
    // others do nothing. It is a shared pointer because the callbacks outlive this function.
    auto done = std::make_shared<bool>(false);
    // Read once when the window opens and used only to mark answers. Whether an answer can be paid
    // is decided on the click, by choose_event.
    const double gold = g.total_res(g.me, "gold");
    for (int i = 0; i < n; ++i) {
        const Var& c = choices[std::size_t(i)];
        KButton* b = K::button(qs(str(c, "t")), [screen, root, i, n, done] {
            if (!screen || *done) return;
            // An answer the stores cannot pay is refused and the event stays open for another; the
            // last answer always ends it, with nothing paid and nothing gained when it is refused.
            if (const std::string why = screen->game().choose_event(i); !why.empty()) {
                screen->show_toast(qs(why), "bad");
                // With three answers, a refusal of the first or second returns here with the flag
                // still unset, so the player can choose again. The third goes on to close the
                // window. A lone answer is also the last.
                if (i < n - 1) return;
                screen->game().choose_event(-1);
            }
            *done = true;
            if (root) screen->close_modal(root);
        });
        b->setObjectName(QString("Choice_%1").arg(i));
        // A cost is stored as a negative amount, so -50 gold becomes a price of 50. An answer that
        // brings gold gets a negative price and is not marked.
        const double price = -num(sub(c, "res"), "gold");
        // The last answer is not marked, because it can always be used to end the event. Only gold
        // is tested here; a lack of other goods is not marked in advance.
        if (i < n - 1 && price > 0 && gold < price) K::cant_pay_gold(b, price);
        w.footer->add(b);
    }
    if (n == 0) {
        // An event without answers can still be closed.
        w.footer->add(K::button("Very well", [screen, root, done] {
            if (!screen || *done) return;
            *done = true;
            if (root) screen->close_modal(root);
            screen->game().choose_event(0);
        }));
    }
}

void Dialogs::daily(GameScreen* gs, const Var& info) {
    if (!gs) return;
    K::play("coins");
    // A missing, zero or negative day counts as the first, so at least one tile is always reached.
    const int day = std::max(1, whole(num(info, "day", 1)));
    // The tiles stop at seven while the heading keeps the true count. On day 9 it reads "Day 9 in
    // a row!", all seven tiles are filled and the seventh has the gold frame.
    const int upto = std::min(day, 7);
    const Goods rew = Goods::from_var(sub(info, "rew"));
    // Each day's tile shows the gold that day brings this lord, his towns' share with it; the
    // day just paid shows what came.
    const Game& g = gs->game();
    const int towns = static_cast<int>(g.settlements_of(g.me).size());
    // The tile of the day just paid shows the gold actually received, if there was any. The other
    // tiles, and this one when the reward has no gold, show what tribute_for gives for that day
    // with the present number of towns.
    const auto gold_of_day = [&](int d) {
        return d == upto && rew.gold() > 0 ? rew.gold() : Game::tribute_for(d, towns).gold();
    };
    Window w = _win(gs, "Daily Tribute", 680);
    w.root->setObjectName("DailyTribute");
    w.body->add(K::label(QString("Day %1 in a row!").arg(day), 24, K::C_INK, "head"));
    Box* row = K::hbox(6);
    for (int d = 1; d <= 7; ++d) {
        const bool reached = d <= upto;
        const QColor bg = reached ? K::C_PARCH3 : K::C_PARCH;
        // Three states show in the tiles: days reached have the darker fill, the day just paid
        // also has a thick gold border, and days ahead stay plain.
        auto* p = K::panel(bg, d == upto ? K::C_GOLD : K::C_PARCH3, d == upto ? 3 : 1, 6, 0);
        p->setObjectName(reached ? "DayReached" : "DayAhead");
        Box* col = K::vbox(2);
        QLabel* l = K::label(QString("Day %1").arg(d), 15, K::C_INK, "bold");
        l->setAlignment(Qt::AlignHCenter);
        col->add(l);
        auto* ic = K::icon(d == 7 ? "chest" : "gold", 28);
        col->add(ic);
        col->box()->setAlignment(ic, Qt::AlignHCenter);
        QLabel* gold = K::label(QString::number(whole(gold_of_day(d))), 15, K::C_INK);
        gold->setObjectName("DayGold");
        gold->setAlignment(Qt::AlignHCenter);
        col->add(gold);
        p->inner()->add(col);
        row->add(p, 1);
    }
    w.body->add(row);
    // Honour is rounded down before whole sees it, so 2.9 reads as 2. With whole alone it would
    // read as 3 and promise more than was given.
    w.body->add(K::wrap_label(QString("Received: %1, and %2 honour.")
                                  .arg(qs(Defs::res_str(rew)))
                                  .arg(whole(std::floor(num(info, "honour")))),
                              17, K::C_GOOD, 640));
    w.body->add(
        K::wrap_label("Return every day: the tribute grows for 7 days in a row - and your lands stay safer "
                      "while their lord watches over them.",
                      16, K::C_INK2, 640));
    w.footer->add(K::accent_button("Collect", closer(gs, w.root), 0, K::C_GREEN));
}

void Dialogs::coronation(GameScreen* gs) {
    if (!gs) return;
    const Game& g = gs->game();
    K::play("fanfare");
    Window w = _win(gs, "The Crown of England", 600, false);
    w.root->setObjectName("Coronation");
    Box* row = K::hbox(12);
    row->add(K::icon("crown", 72));
    Box* col = K::vbox(8);
    const bool lady = g.P().female;
    // The crowned player is greeted with the last title in RANKS, whatever rank is stored for him,
    // in the form that fits a lord or a lady.
    col->add(K::label(QString("Long live %1 %2!")
                          .arg(qs(Defs::rank_title(int(Defs::RANKS.size()) - 1, lady)), qs(g.P().name)),
                      24, K::C_INK, "head"));
    col->add(K::wrap_label(
        "Every shire of England bows to you. You have been crowned at Westminster, and the Royal "
        "Guard is yours to command.",
        17, K::C_INK, 460));
    // The two warnings differ because the loss differs: in the online world another may take the
    // Crown, while elsewhere losing it means beginning again.
    col->add(K::wrap_label(
        g.multi
            ? "But a crown is harder to keep than to win: every lord and every player of the realm now looks "
              "at "
              "it. If London falls - or you lose half of England - the Crown is lost, and another may take "
              "it."
            : "But a crown is harder to keep than to win. Pretenders will land on your shores, rebels will "
              "rise, "
              "and the kings of Scotland, Wales and Ireland fear you. If London falls - or you lose half of "
              "England - you lose the Crown and must begin again.",
        17, K::C_BAD, 460));
    col->add(K::wrap_label(
        "Hold the Crown as long as you can... and conquer the rest of the isles to become Sovereign "
        "of Britain and Ireland.",
        17, K::C_INK, 460));
    row->add(col, 1);
    w.body->add(row);
    w.footer->add(K::accent_button(QString("God save the %1!").arg(lady ? "Queen" : "King"),
                                   closer(gs, w.root), 0, K::C_GREEN));
}

// Open windows are closed first. The order matters, because closing them after this window was
// made would close it as well.
void Dialogs::game_over(GameScreen* gs, const Var& info) {
    if (!gs) return;
    // 1.
    gs->close_all_modals();
    K::play("defeat");
    // 2.
    const bool crown = str(info, "kind") == "crown_lost";
    Window w = _win(gs, crown ? "THE CROWN IS LOST" : "YOUR HOUSE HAS FALLEN", 560, false);
    w.root->setObjectName("GameOver");
    Box* row = K::hbox(12);
    row->add(K::icon(crown ? "crown" : "skull", 64));
    Box* col = K::vbox(8);
    // 3.
    col->add(K::wrap_label(QString("%1.").arg(qs(str(info, "why"))), 20, K::C_BAD, 420));
    if (crown)
        col->add(K::wrap_label(QString("%1 reigned for %2 before the crown was taken.")
                                   .arg(qs(str(info, "name")), qs(Game::fmt_time(num(info, "reign")))),
                               17, K::C_INK, 420));
    // 4.
    col->add(K::wrap_label(QString("At its height your realm held %1 %2. You conquered %3 and won %4 %5.")
                               .arg(whole(num(info, "max_regions")))
                               .arg(whole(num(info, "max_regions")) == 1 ? "shire" : "shires")
                               .arg(whole(num(info, "conquered")))
                               .arg(whole(num(info, "won")))
                               .arg(whole(num(info, "won")) == 1 ? "battle" : "battles"),
                           17, K::C_INK, 420));
    col->add(K::wrap_label(
        QString("Your name is written in the Hall of Kings. Score: %1").arg(whole(num(info, "score"))), 17,
        K::C_INK, 420));
    row->add(col, 1);
    w.body->add(row);
    // 5.
    QPointer<GameScreen> screen(gs);
    // Keeps a second click from asking for the title screen twice. The callback only sends the
    // request and does not close this window itself.
    auto done = std::make_shared<bool>(false);
    w.footer->add(K::accent_button("Begin Again", [screen, done] {
        if (!screen || *done) return;
        *done = true;
        Q_EMIT screen->request_title();
    }));
}

void Dialogs::welcome(GameScreen* gs) {
    if (!gs) return;
    const Game& g = gs->game();
    // 1. The online world has a welcome of its own.
    if (g.multi) {
        // The online welcome replaces this one completely, so nothing below runs in that world.
        WorldUI::welcome(gs);
        return;
    }
    // 2.
    Window w = _win(gs, "St Corvellan's Zizuze", 720);
    w.root->setObjectName("Welcome");
    const std::string seat = g.P().seat;
    const auto set = g.SET.find(seat);
    // The region comes from the settlement's own entry when there is one, otherwise from the one
    // stored with the player. If the map does not know it, its id is shown in place of a name.
    const std::string region = set != g.SET.end() ? set->second.region : g.P().seat_region;
    const auto reg = g.MAP.find(region);
    w.body->add(
        K::wrap_label("The old King is dead, and he left no heir. Every lord in the land is reaching for the "
                      "Crown.",
                      19, K::C_INK, 680));
    w.body->add(K::wrap_label(QString("You hold only St Corvellan's Zizuze, the main town of %1, at %2. "
                                      "Build it up, win the villages around "
                                      "you, claim the forests and mines, and march from shire to shire until "
                                      "all of England is yours - then "
                                      "hold the Crown against every rival.")
                                  .arg(qs(reg != g.MAP.end() ? reg->second.name : region))
                                  .arg(qs(set != g.SET.end() ? set->second.name : g.place_name(seat))),
                              17, K::C_INK, 680));
    // 3.
    static const std::pair<const char*, const char*> TIPS[] = {
        {"house",
         "Enter your town to see it in 3D, then click an empty plot to build. Houses give your people room; "
         "farms keep them fed."},
        {"happy",
         "Happy, well-fed people work harder and the town grows. Every soldier you raise is drawn from its "
         "peasants, so grow the town before the army."},
        {"site",
         "Claim the forests, quarries, mines and granges outside your walls with workers and a few guards. "
         "Carts haul their goods home."},
        {"war",
         "Take a shire's villages before you march on its main town. Scout before you attack - and know "
         "that rival lords may see your army coming."},
        {"letter",
         "The lords write to you. Friends send help and gifts, angry lords send raiders; a gift of your own "
         "raises their liking."},
        {"time",
         "Time runs on while the game is closed. Keep a garrison at home, for raiders come whether you watch "
         "or not."},
    };
    // Each pair holds an icon name and its text, and the rows appear in the order of the table. A
    // new tip needs only a new pair.
    for (const auto& [ic, text] : TIPS) {
        Box* row = K::hbox(10);
        row->add(K::icon(ic, 32));
        row->add(K::wrap_label(text, 16, K::C_INK2, 620), 1);
        w.body->add(row);
    }
    // 4.
    KButton* go = K::accent_button("For St Corvellan!", closer(gs, w.root));
    go->setObjectName("ForStCorvellan");
    w.footer->add(go);
}

} // namespace zz
