// The windows and window sections of an online world: the house window, the player mail, the guard
// section, the other players and the roll of honour, the realm lines, battle news, the welcome and
// the moving window.
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>

#include "core/defs.h"
#include "core/game.h"
#include "core/lordship.h"
#include "core/profile.h"
#include "core/text_fmt.h"
#include "ui/dialogs.h"
#include "ui/dlg_util.h"
#include "ui/follow.h"
#include "ui/game_screen.h"
#include "ui/icon_rect.h"
#include "ui/message_ui.h"
#include "ui/shield_rect.h"
#include "ui/widgets.h"
#include "ui/world_ui.h"

namespace zz {

using dlg::qs;

namespace {

// Gives the arms of a house, or an empty list when its id is not in F. A letter or a roll row can
// name a lord the player's world does not hold, and the shield is then drawn from that empty list
// instead of F being asked for a missing entry.
std::vector<std::string> arms_of(const Game& g, const std::string& fid) {
    const auto it = g.F.find(fid);
    return it == g.F.end() ? std::vector<std::string>{} : it->second.arms;
}

QLabel* words(const std::string& s, int size = 17, QColor c = K::C_INK, int w = 760) {
    return K::wrap_label(qs(s), size, c, w);
}

// The common ending of a deed. `why` is the game's own answer: empty means it was done and `good`
// is shown with its kind and sound, anything else is the refusal, shown as it stands with the deny
// sound. Callers run the deed first and pass its result in, so the good words never appear for a
// refused deed.
void tell(GameScreen* gs, const std::string& why, const QString& good, const QString& kind,
          const char* sound) {
    if (!gs) return;
    if (!why.empty()) {
        gs->show_toast(qs(why), "bad");
        K::play("deny");
        return;
    }
    gs->show_toast(good, kind);
    K::play(sound);
}

std::string plural(int n) {
    return n == 1 ? "" : "s";
}

// A rank title for a roll row: the row's `female` when it has one, else the lord's profile.
// "Place in Shire", as the moving window and the greetings name a seat.
std::string seat_in(const Game& g, const std::string& sid) {
    // The region is looked up from the place, and a place whose region is not on the map still
    // gets a line, with "?" for the shire.
    const auto it = g.MAP.find(g.place_region(sid));
    return g.place_name(sid) + " in " + (it == g.MAP.end() ? std::string("?") : it->second.name);
}

QString row_title(const Game& g, const Var& row, const std::string& h) {
    // The rank comes from data of the world's roll, so it is held within 0 and RANK_MAX before it
    // is turned into a title; a rank of RANK_MAX + 2 reads as the highest one.
    const int rank = std::clamp(int(dlg::num(row, "rank")), 0, Profile::RANK_MAX);
    // The row's own flag counts only when it is a real boolean. A missing or odd value falls back
    // on what _female knows of the lord.
    const bool female = row.is_object() && row.contains("female") && row["female"].is_boolean()
                            ? row["female"].get<bool>()
                            : WorldUI::_female(g, h);
    return qs(Defs::rank_title(rank, female));
}

// The house window's line of standing: the roll's when the lord has a row there, else what the
// player's world knows of the lord's places.
std::string house_standing(const Game& g, const std::string& h) {
    // An empty object counts as no row, so a lord outside the roll gets the second wording,
    // counted from the places and shires this player's world holds for them.
    const Var row = WorldUI::_roll_row(g, h);
    if (row.is_object() && !row.empty()) {
        const int sh = int(dlg::num(row, "shires")), pl = int(dlg::num(row, "places"));
        // Honour is rounded down, below zero too: 12.7 shows as 12 and -0.5 as -1, where a plain
        // cast would give 0. With 1 shire and 3 places the line reads "Honour 12  -  1 shire, 3
        // places held".
        return fmt("Honour %d  -  %d shire%s, %d place%s held", int(std::floor(dlg::num(row, "honour"))), sh,
                   plural(sh), pl, plural(pl));
    }
    const int pl = int(g.settlements_of(h).size()), sh = int(g.regions_of(h).size());
    return fmt("%d place%s known to you, in %d shire%s", pl, plural(pl), sh, plural(sh));
}

QString strength_of(const Game& g, const std::string& h) {
    // Their power divided by the player's own, with the divisor held at 1 or more so that a lord
    // without any power does not divide by zero. Powers of 300 against 200 give 1.5; 300 against 0
    // gives 300.
    return WorldUI::strength_words(g.faction_power(h) / std::max(1.0, g.faction_power(g.me)));
}

// What the house window of `h` shows of the two lords' standing, to see when it must be drawn anew.
std::string house_key(const Game& g, const std::string& h) {
    // This test must come first: the lines below read F.at(h), which needs the house to be there.
    // A lord who has left yields one fixed word, which differs from every key of a standing lord
    // and so sets off the redraw check.
    if (!WorldUI::is_other(g, h)) return "gone";
    const WorldUI::Rel r = WorldUI::rel(g, h);
    const auto yes = [](bool b) { return b ? '1' : '0'; };
    // The key starts with the relation word, followed by nine flags of 0 or 1 in a fixed order.
    // Times are kept out on purpose of the key's use: a time left would differ at each look and
    // the window would be torn down and built again without end.
    std::string k = r.s;
    k += yes(r.offer);
    k += yes(r.ally_offer);
    k += yes(r.begin.has_value());
    // Only whether the hold still runs goes in, not how long. The key changes once, when the clock
    // passes the hold, and the line about it then goes away with the redraw.
    k += yes(r.hold && *r.hold > g.clock);
    k += yes(WorldUI::ally_offer_sent(g, h));
    k += yes(WorldUI::is_muted(g, h));
    // For the three checks the key keeps whether there is a refusal, not its wording. A button is
    // redrawn when its refusal comes or goes; a refusal that merely changes its words leaves the
    // open window as it is.
    k += yes(WorldUI::war_check(g, h).empty());
    k += yes(WorldUI::peace_check(g, h).empty());
    k += yes(WorldUI::alliance_block(g, h).empty());
    // The offers' ids go in beside the flags because the answer buttons carry the id they were
    // drawn with. If one offer is replaced by another the flags stay the same, but the new id
    // forces a redraw, so the buttons answer the offer that stands now.
    k += "|" + std::to_string(WorldUI::ally_offer_from(g, h)) + "|" +
         std::to_string(WorldUI::_offer_from(g, h));
    k += "|" + g.F.at(h).name + "|" + WorldUI::who(g, h) + "|" + house_standing(g, h) + "|" +
         strength_of(g, h).toStdString();
    return k;
}

} // namespace

// --- the house window ------------------------------------------------------------------------------

void WorldUI::house(GameScreen* gs, const std::string& h) {
    if (!gs) return;
    Game& g = gs->game();
    // Everything below relies on this: F.at(h) needs a known house. It also makes a redraw
    // harmless when the lord has gone in the meantime, as the old window is closed and no new one
    // opens.
    if (!is_other(g, h)) return;
    const Faction& f = g.F.at(h);
    Window w = _win(gs, f.name.empty() ? QString("A House") : qs(f.name), 900);
    w.root->setObjectName("HouseWindow");
    w.root->setProperty("house", qs(h));
    // The buttons' functions can run after the screen or the window has been destroyed. A QPointer
    // turns null when its object goes, so each of them tests its pointer before use, and none may
    // capture `gs` or `g` from here.
    QPointer<GameScreen> screen(gs);
    QPointer<QWidget> root(w.root);
    // Every deed ends by drawing the window anew, so the new state shows.
    const auto again = [screen, root, h] {
        // The old window is closed before the new one is opened, so two windows for the same house
        // do not pile up. The house id is held as a copy, since the caller's string need not live
        // as long as the buttons.
        if (!screen) return;
        if (root) screen->close_modal(root);
        WorldUI::house(screen, h);
    };
    // The state drawn anew as it changes; a lord who left the world closes the window.
    Follow::on(
        w.root, gs, [screen, h] { return screen ? house_key(screen->game(), h) : std::string(); },
        [screen, root, h, again] {
            // Run when house_key changes. A lord still in the world gets a fresh window with the
            // new buttons; for one who is no longer there the window is just closed.
            if (screen && WorldUI::is_other(screen->game(), h)) return again();
            if (screen && root) screen->close_modal(root);
        });
    const std::string world = g.world.name.empty() ? std::string("this world") : g.world.name;
    // 2.
    Box* head = K::hbox(14);
    head->add(K::shield(f.arms, QSize(64, 74)));
    Box* lines = K::vbox(4);
    lines->add(K::title(qs(f.name), 26));
    const Var row = _roll_row(g, h);
    const bool has_row = row.is_object() && !row.empty();
    QString lord = qs(who(g, h));
    // The rank is known only from the roll, so the title is put before the name when there is a
    // row and left off otherwise, rather than showing the lowest rank for a lord whose rank is
    // unknown.
    if (has_row) lord = row_title(g, row, h) + " " + lord;
    QLabel* lord_l = K::label(lord, 19, K::C_INK, "bold");
    lord_l->setObjectName("HouseLord");
    lines->add(lord_l);
    lines->add(K::label(qs(fmt("Another player of %s", world)), 16, K::C_INK2));
    // 3.
    QLabel* st_l = K::label(qs(house_standing(g, h)), 16, K::C_INK2);
    st_l->setObjectName("HouseStanding");
    lines->add(st_l);
    // 4.
    lines->add(K::label("By what you can see of them: " + strength_of(g, h), 16, K::C_INK2));
    head->add(lines, 1);
    w.body->add(head);
    // 5.
    w.body->add(K::sep_line());
    const Rel r = rel(g, h);
    // The words are asked for again while the window stands, but the colour is set just once here.
    // That is enough because a change of the relation alters house_key and brings a whole new
    // window with the right colour.
    QLabel* rw = K::label(qs(rel_word(g, h)), 22, rel_colour(g, h), "head");
    rw->setObjectName("HouseRelation");
    Follow::live(rw, [screen, h] { return screen ? qs(rel_word(screen->game(), h)) : QString(); });
    w.body->add(rw);
    // 6.
    if (r.s == "alliance")
        w.body->add(
            words("You are allies. Neither of you may make war on the other; each may send soldiers to "
                  "stand guard in the other's castle, towns and villages, at the game or away from it; "
                  "and when one of you is marched upon, the other is told at once - by whom, where and "
                  "from where."));
    else if (r.s == "notice")
        w.body->add(
            words("War has been declared. Until it begins neither of you may attack the other: look to "
                  "your walls."));
    else if (r.s == "war")
        w.body->add(
            words("You are at war: your armies may march on each other's villages, sites, carts and "
                  "soldiers. A castle is never lost - a castle that falls is plundered and then shielded "
                  "for a while."));
    else {
        // `hold` is a moment on the game clock, not a length, and may be absent. With a hold of
        // 90000 and a clock of 86400 the line tells fmt_time(3600); once the clock reaches it the
        // line is not drawn.
        if (r.hold && *r.hold > g.clock) {
            const double hold = *r.hold;
            const auto holds = [screen, hold] {
                // Without a screen the hold itself serves as the time now, so the difference is
                // zero and no game is touched.
                const double now = screen ? screen->game().clock : hold;
                return qs(fmt("The peace you made holds for another %s.", Game::fmt_time(hold - now)));
            };
            QLabel* l = words(holds().toStdString());
            Follow::live(l, holds);
            w.body->add(l);
        }
        w.body->add(
            words(fmt("While there is peace neither of you may attack the other. A war begins %s after it "
                      "is declared, and the other side is told at once.",
                      Game::fmt_time(g.world.war_notice))));
    }
    // 7.
    w.body->add(
        words("Players talk only with ready-made messages out of the game's own book: nobody can type a "
              "word to anybody.",
              16, K::C_INK2));
    // 8.
    Box* row_b = K::hbox(8);
    // Made before the buttons, because each grey call needs it to put its reason in. The message,
    // alliance, war and peace buttons all share it, so it gathers the refusals of the row and of
    // the footer in one place under the row.
    Box* reasons = K::vbox(2);
    reasons->setObjectName("HouseReasons");
    KButton* msg = K::accent_button(
        "Send a Message...",
        [screen, root, h] {
            if (!screen) return;
            // The house window goes before the message window opens, and unlike the deeds below
            // nothing opens it again afterwards.
            if (root) screen->close_modal(root);
            MessageUI::Opts o;
            o.to = h;
            MessageUI::compose(screen, o);
        },
        0, K::C_BLUE);
    msg->setObjectName("HouseMessage");
    grey(msg, MessageUI::block(g, h), reasons);
    row_b->add(msg);
    // One of four states is shown, tested in this order: allied, their offer waiting, the player's
    // own offer waiting, nothing yet. Their offer comes before the player's own, so if both stand
    // the player is given the one that can be answered here.
    if (r.s == "alliance") {
        KButton* b = K::button("End the Alliance", [screen, h, again] { end_alliance(screen, h, again); });
        b->setObjectName("HouseEndAlliance");
        row_b->add(b);
    } else if (const std::int64_t id = ally_offer_from(g, h); id >= 0) {
        // Ids are 64-bit whole numbers but the answer takes a double, which holds them exactly up
        // to 2 to the power of 53. The test above is for 0 or more, so 0 is an id like the others
        // and a negative number means no offer.
        KButton* yes = K::accent_button(
            "Accept the Alliance", [screen, id, again] { answer_alliance(screen, double(id), true, again); },
            0, K::C_GREEN);
        yes->setObjectName("HouseAcceptAlliance");
        row_b->add(yes);
        row_b->add(K::button("Refuse It",
                             [screen, id, again] { answer_alliance(screen, double(id), false, again); }));
    } else if (ally_offer_sent(g, h)) {
        // This button has no action at all. It stands greyed to show that the offer was made, with
        // the reason naming who has yet to answer.
        KButton* b = K::button("Alliance Offered");
        b->setObjectName("HouseAllianceOffered");
        grey(b, fmt("Your offer of alliance waits for an answer from %s.", who(g, h)), reasons);
        row_b->add(b);
    } else {
        KButton* b = K::accent_button(
            "Offer an Alliance",
            [screen, h, again] {
                if (!screen) return;
                Game& g = screen->game();
                // The name is read before the deed and used in the toast after it, so the words do
                // not depend on what the deed changed. Whether the game agrees or refuses, the
                // window is drawn anew at the end.
                const std::string name = WorldUI::who(g, h);
                const std::string why = g.offer_alliance_to(h);
                tell(screen, why, qs(fmt("Your offer of alliance rides to %s.", name)), "diplo", "letter");
                again();
            },
            0, K::C_GREEN);
        b->setObjectName("HouseOfferAlliance");
        grey(b, alliance_block(g, h), reasons);
        row_b->add(b);
    }
    {
        // The state is captured as it was when the label was written, and the press asks for its
        // opposite. A button reading "Hear Their Messages Again" was drawn with `muted` true and
        // calls mute_player(h, false), even if the state has changed since; a second press cannot
        // flip it back.
        const bool muted = is_muted(g, h);
        KButton* b = K::button(muted ? "Hear Their Messages Again" : "Block Their Messages",
                               [screen, h, muted, again] {
                                   if (!screen) return;
                                   Game& g = screen->game();
                                   const std::string name = WorldUI::who(g, h);
                                   const std::string why = g.mute_player(h, !muted);
                                   if (!why.empty())
                                       screen->show_toast(qs(why), "bad");
                                   else
                                       screen->show_toast(qs(fmt(muted ? "You will hear from %s again."
                                                                       : "No more messages from %s will "
                                                                         "reach you.",
                                                                 name)),
                                                          "info");
                                   again();
                               });
        b->setObjectName("HouseMute");
        b->setToolTip(
            muted ? "Let their messages reach you again."
                  : "Their messages no longer reach you (and they are told you do not wish to hear from "
                    "them).");
        row_b->add(b);
    }
    row_b->box()->addStretch(1);
    w.body->add(row_b);
    w.body->add(reasons);
    // 9.
    if (const std::int64_t id = _offer_from(g, h); id >= 0) {
        // While their peace offer stands the footer holds only its two answers and Close. Neither
        // the war button nor the player's own peace offer is shown until it has been dealt with.
        KButton* yes = K::accent_button(
            "Accept Peace", [screen, id, again] { _answer(screen, double(id), true, again); }, 0, K::C_GREEN);
        yes->setObjectName("HouseAcceptPeace");
        w.footer->add(yes);
        w.footer->add(
            K::button("Refuse", [screen, id, again] { _answer(screen, double(id), false, again); }));
    } else if (r.s == "peace" || (r.s != "war" && r.s != "notice" && r.s != "alliance")) {
        // Reached for peace and for a relation word that is none of war, notice and alliance, so
        // an unfamiliar word is treated like peace. Those three fall through to the button below
        // instead.
        KButton* b = K::accent_button(
            "Declare War", [screen, h, again] { declare(screen, h, again); }, 0, K::C_RED);
        b->setObjectName("HouseDeclareWar");
        // The reasons box is already in the body by now, yet it can still take lines: the box is a
        // live part of the window, so the footer's refusal appears there with those of the row
        // above.
        grey(b, war_check(g, h), reasons);
        w.footer->add(b);
    } else {
        KButton* b = K::accent_button(
            "Offer Peace",
            [screen, h, again] {
                if (!screen) return;
                Game& g = screen->game();
                const std::string name = WorldUI::who(g, h);
                const std::string why = g.offer_peace_to(h);
                tell(screen, why, qs(fmt("Your offer of peace rides to %s.", name)), "diplo", "letter");
                again();
            },
            0, K::C_BLUE);
        b->setObjectName("HouseOfferPeace");
        grey(b, peace_check(g, h), reasons);
        w.footer->add(b);
    }
    KButton* close = K::button("Close", [screen, root] {
        if (screen && root) screen->close_modal(root);
    });
    close->setObjectName("HouseClose");
    w.footer->add(close);
}

void WorldUI::declare(GameScreen* gs, const std::string& h, std::function<void()> then) {
    if (!gs) return;
    const Game& g = gs->game();
    // The name is fetched once and kept for both the question and the toast, so the two speak of
    // the same lord even if the confirm window stays open for a long time.
    const std::string name = who(g, h);
    const QString text =
        qs(fmt("Declare war on %s? The war begins %s after you declare it; %s is told at once, and "
               "until then neither of you may attack the other.",
               name, Game::fmt_time(g.world.war_notice), name));
    QPointer<GameScreen> screen(gs);
    Dialogs::confirm(gs, "Declare war?", text, [screen, h, name, then] {
        // Nothing has been asked of the game until this runs. The confirm window may outlive the
        // screen, so the screen is tested and the game fetched from it again.
        if (!screen) return;
        Game& g = screen->game();
        const std::string why = g.declare_war_on(h);
        if (!why.empty()) {
            screen->show_toast(qs(why), "bad");
            K::play("deny");
        } else {
            screen->show_toast(qs(fmt("You have declared war on %s. The war begins in %s.", name,
                                      Game::fmt_time(g.world.war_notice))),
                               "war");
            K::play("horn");
        }
        // Called after a refusal as well as after success. The house window passes its redraw
        // here, so a refused declaration also shows the present state.
        if (then) then();
    });
}

void WorldUI::_answer(GameScreen* gs, double id, bool accept, std::function<void()> then) {
    if (!gs) return;
    // Shared by the house window and the post, so both give the same words. The game decides
    // whether the offer can still be answered; if it says no, its reason is shown in place of
    // either outcome, and `then` still runs so that a stale button disappears.
    const std::string why = gs->game().answer_peace(id, accept);
    tell(gs, why, accept ? "There is peace." : "You have refused the peace.", accept ? "diplo" : "war",
         "letter");
    if (then) then();
}

void WorldUI::answer_alliance(GameScreen* gs, double id, bool accept, std::function<void()> then) {
    if (!gs) return;
    const std::string why = gs->game().answer_alliance(id, accept);
    // As with the peace answer, refusing is a deed that can succeed: "good" and "diplo" tell the
    // two outcomes apart, while "bad" is kept for an answer the game would not take.
    tell(gs, why, accept ? "You are allies now." : "You have refused the alliance.",
         accept ? "good" : "diplo", "letter");
    if (then) then();
}

void WorldUI::end_alliance(GameScreen* gs, const std::string& h, std::function<void()> then) {
    if (!gs) return;
    const std::string name = who(gs->game(), h);
    // The length of the peace told here is a constant of this text, unlike the war notice in
    // declare, which is read from the world. Whoever changes how long the peace after an alliance
    // holds must change this line with it.
    const QString text = qs(fmt(
        "End your alliance with %s? There will be peace between you, and it holds for %s. The soldiers each "
        "of you has standing guard in the other's places march home.",
        name, Game::fmt_time(86400.0)));
    QPointer<GameScreen> screen(gs);
    Dialogs::confirm(gs, "End the alliance?", text, [screen, h, name, then] {
        if (!screen) return;
        const std::string why = screen->game().end_alliance(h);
        tell(screen, why, qs(fmt("Your alliance with %s is ended.", name)), "diplo", "letter");
        if (then) then();
    });
}

// --- player mail ------------------------------------------------------------------------------------

void WorldUI::post_section(GameScreen* gs, Box* box, const RedrawRef& redraw) {
    if (!gs || !box) return;
    Game& g = gs->game();
    const auto& post = g.P().hmail;
    // A single-player game or an empty post adds nothing at all, not even the heading, so the
    // caller can call this without asking first.
    if (!g.multi || post.empty()) return;
    QPointer<GameScreen> screen(gs);
    // The buttons hold the redraw weakly, so they never keep it alive after its window has dropped
    // it. Once it is gone a late press does its deed and simply draws nothing.
    std::weak_ptr<Redraw> weak = redraw;
    const auto again = [weak] {
        // Locking gives a strong hold for the length of the call, so the Redraw cannot vanish
        // while its own function is running.
        if (auto r = weak.lock(); r && r->fn) r->fn();
    };
    Box* section = K::vbox(6);
    section->setObjectName("PostSection");
    // 2.
    Box* head = K::hbox(10);
    head->add(K::label("FROM OTHER PLAYERS", 19, K::C_RED, "bold"));
    head->box()->addStretch(1);
    // Counted over the whole post, not just the cards shown below: with 30 letters that can go the
    // button says 30 though 20 are drawn.
    int droppable = 0;
    for (const HumanMail& m : post)
        if (can_drop(g, m)) ++droppable;
    // A single letter has its own X, so the button for the lot appears from two upwards.
    if (droppable >= 2) {
        KButton* all = K::small_button(QString("Put all %1 away").arg(droppable), [screen, again] {
            if (!screen) return;
            // The same call as the X on a card, with -1 in the place of a letter's id to mean the
            // lot.
            const std::string why = screen->game().drop_mail(-1);
            if (!why.empty()) screen->show_toast(qs(why), "bad");
            again();
        });
        all->setObjectName("DropAll");
        all->setToolTip("Removes every one of these that needs no answer.");
        head->add(all);
    }
    section->add(head);
    // 3. The newest 20, newest first.
    const std::size_t first = post.size() > 20 ? post.size() - 20 : 0;
    // The index is tested before it is lowered, so the body sees size - 1 down to `first`. With 25
    // letters `first` is 5 and the cards are 24 to 5; with 3 they are 2 to 0. The index is
    // unsigned, and this form never lets the body run with a wrapped value.
    for (std::size_t i = post.size(); i-- > first;) {
        const HumanMail& m = post[i];
        KPanel* card = K::panel(K::C_PARCH2, K::C_WOOD3, 1, 8);
        card->setObjectName("Mail");
        card->setProperty("mail", qlonglong(m.id));
        Box* row = K::hbox(10);
        row->add(K::shield(arms_of(g, m.from), QSize(32, 38)));
        Box* col = K::vbox(3);
        const bool alarm = m.k == "war" || m.k == "ally_attacked";
        QLabel* text = words(mail_text(g, m), 16, alarm ? K::C_BAD : K::C_INK, 900);
        text->setObjectName("MailText");
        // A declaration of war counts down to the war.
        Follow::live(text, [screen, mid = m.id] {
            // The letter is searched for by id at each refresh, since the post can change while
            // the card stands and a reference to the letter would not survive that. A letter that
            // has gone leaves an empty text.
            if (screen)
                for (const HumanMail& x : screen->game().P().hmail)
                    if (x.id == mid) return qs(mail_text(screen->game(), x));
            return QString();
        });
        col->add(text);
        // The age is written once, when the section is drawn, and does not run on like the text
        // above it.
        col->add(K::label(qs(Game::fmt_time(g.clock - m.t) + " ago"), 14, K::C_INK2));
        Box* btns = K::hbox(6);
        // The buttons take this copy of the id. The letter itself belongs to the post, which the
        // very deeds behind these buttons may change.
        const std::int64_t id = m.id;
        // An offer has answer buttons only while it is open; once answered the same letter stays
        // as plain news. The id passed on is the letter's own, which is how the game finds the
        // offer.
        if (m.open && m.k == "peace_offer") {
            btns->add(K::accent_button(
                "Accept Peace", [screen, id, again] { _answer(screen, double(id), true, again); }, 0,
                K::C_GREEN));
            btns->add(
                K::button("Refuse", [screen, id, again] { _answer(screen, double(id), false, again); }));
        } else if (m.open && m.k == "ally_offer") {
            btns->add(K::accent_button(
                "Accept the Alliance",
                [screen, id, again] { answer_alliance(screen, double(id), true, again); }, 0, K::C_GREEN));
            btns->add(K::button("Refuse It",
                                [screen, id, again] { answer_alliance(screen, double(id), false, again); }));
        } else if (m.k == "ally_attacked") {
            const std::string place = m.place.value_or("");
            // The place is optional in a letter and may have left the map since it was written.
            // The button needs a settlement or a site that exists now, as it leads to
            // select_place.
            if (!place.empty() && (g.S.contains(place) || g.is_site(place))) {
                btns->add(K::button("Go There", [screen, place] {
                    if (!screen) return;
                    // The windows are closed first, so the chosen place is not hidden behind the
                    // post.
                    screen->close_all_modals();
                    screen->select_place(qs(place));
                }));
                // Guards go only to settlements, so an attacked site gets the first button but not
                // this one. The alliance is checked as it stands today: an old alarm from a lord
                // who is an ally no longer offers no soldiers.
                if (g.S.contains(place) && is_ally(g, g.place_owner(place))) {
                    KButton* send = K::accent_button(
                        "Send Soldiers...", [screen, place] { guard(screen, place); }, 0, K::C_GREEN);
                    grey(send, guard_block(g, place));
                    btns->add(send);
                }
            }
        }
        // For a sender who has left the world the house window would open nothing, so the button
        // is left out.
        if (is_other(g, m.from)) {
            const std::string from = m.from;
            btns->add(K::button("House...", [screen, from] { house(screen, from); }));
        }
        btns->box()->addStretch(1);
        col->add(btns);
        row->add(col, 1);
        if (can_drop(g, m)) {
            KButton* x = K::small_button("X", [screen, id, weak, again] {
                if (!screen) return;
                auto r = weak.lock();
                const long long now = _now_ms();
                if (r) {
                    // Guards against a double press. Each drop redraws the section with new
                    // buttons, and the next letter's X may land under the pointer, so the time is
                    // kept in the shared Redraw and not in the button. After a drop at 10000 a
                    // press at 10200 is ignored and one at 10350 counts. An ignored press does not
                    // move the time, so steady pressing is not locked out.
                    if (now - r->drop_ms < DROP_GUARD_MS) return;
                    r->drop_ms = now;
                }
                // The time was noted before this call, so a refused drop starts the guard as well.
                // Without a Redraw the letter is still put away, just without the guard.
                const std::string why = screen->game().drop_mail(double(id));
                if (!why.empty()) screen->show_toast(qs(why), "bad");
                again();
            });
            x->setObjectName(QString("Drop%1").arg(qlonglong(id)));
            x->setToolTip("Put this away.");
            row->add(x);
        }
        card->inner()->add(row);
        section->add(card);
    }
    // 4.
    section->add(K::sep_line());
    box->add(section);
}

// --- guards -----------------------------------------------------------------------------------------

void WorldUI::guard(GameScreen* gs, const std::string& sid) {
    if (!gs) return;
    const Game& g = gs->game();
    // Asked again here although the buttons were greyed by the same check, because the state can
    // change between drawing and pressing. It also comes before the sources are gathered, so the
    // choice is not offered for a march that would be refused.
    if (const std::string why = guard_block(g, sid); !why.empty()) {
        gs->show_toast(qs(why), "bad");
        return;
    }
    QPointer<GameScreen> screen(gs);
    const std::vector<std::string> srcs = guard_sources(g, sid);
    // Sends nothing by itself: it opens the march window from the chosen place with the order
    // "aid", and the player finishes there.
    const auto go = [screen, sid](const std::string& src) {
        if (screen) Dialogs::march(screen, src, sid, "aid");
    };
    // With one source there is nothing to choose, so the march window opens at once; otherwise the
    // player picks and `go` runs with the pick.
    if (srcs.size() == 1)
        go(srcs.front());
    else
        Dialogs::pick_source(gs, srcs, "Send soldiers from where?", go);
}

void WorldUI::recall(GameScreen* gs, const std::string& sid, std::function<void()> then) {
    if (!gs) return;
    // The place's name is read before the soldiers are called back, and `then` runs after a
    // refusal too, so the panel is redrawn in both cases.
    const std::string name = gs->game().place_name(sid);
    const std::string why = gs->game().recall_aid(sid);
    tell(gs, why, qs(fmt("Your soldiers leave %s and march home.", name)), "info", "march");
    if (then) then();
}

void WorldUI::ally_place(GameScreen* gs, Box* body, const std::string& sid, std::function<void()> again) {
    if (!gs || !body) return;
    const Game& g = gs->game();
    // The relation is not checked here, yet the first line says outright that the owner is an
    // ally. Call this only for the place of a lord who is one.
    const std::string owner = g.place_owner(sid);
    QPointer<GameScreen> screen(gs);
    body->add(words(
        fmt("%s is your ally: you may send soldiers to stand guard here, whether %s at the game or away.",
            who(g, owner), _female(g, owner) ? "she is" : "he is"),
        16, K::C_GOOD, 420));
    const Guarded there = guard_there(g, sid);
    if (there.n > 0) {
        // The time left runs with the clock while the panel stands.
        const auto standing = [screen, sid] {
            // The count and the time are asked for at each refresh, not captured. When the count
            // itself changes, the game screen's watcher sees it in its panel key and rebuilds the
            // panel, which is what removes this block and its button after the last guard has
            // left.
            if (!screen) return QString();
            const Guarded now = guard_there(screen->game(), sid);
            return qs(fmt("%d of your soldiers stand guard here. They march home in %s, or when you call "
                          "them. You still feed and pay them.",
                          now.n, Game::fmt_time(now.left)));
        };
        QLabel* l = words(standing().toStdString(), 16, K::C_INK, 420);
        l->setObjectName("GuardHere");
        Follow::live(l, standing);
        body->add(l);
        KButton* home = K::button("Call Them Home", [screen, sid, again] { recall(screen, sid, again); });
        home->setObjectName("CallHome");
        body->add(home);
    }
    KButton* send = K::accent_button(
        "Send Soldiers to Stand Guard...", [screen, sid] { guard(screen, sid); }, 0, K::C_GREEN);
    send->setObjectName("SendGuard");
    // The button goes into the body before it is greyed, because the reason's line is put into
    // that same body and has to stand beneath the button.
    body->add(send);
    grey(send, guard_block(g, sid), body, 420);
}

// --- the other players and the roll of honour ----------------------------------------------------------

void WorldUI::players_tab(GameScreen* gs, Box* main) {
    if (!gs || !main) return;
    const Game& g = gs->game();
    QPointer<GameScreen> screen(gs);
    const std::string world = g.world.name.empty() ? std::string("this world") : g.world.name;
    Box* col = K::vbox(8);
    col->setObjectName("PlayersTab");
    Box* top = K::hbox(10);
    top->add(
        words(fmt("The other players of %s. With them there are alliances, war and peace, and ready-made "
                  "messages: choose a house to see how things stand.",
                  world),
              17, K::C_INK, 900),
        1);
    // The button is drawn only with at least one ally. "allies" takes the place of a lord's id
    // both in the message and in the check that may grey it.
    if (!allies(g).empty()) {
        KButton* b = K::accent_button(
            "Message My Allies...",
            [screen] {
                MessageUI::Opts o;
                o.to = "allies";
                MessageUI::compose(screen, o);
            },
            0, K::C_GREEN);
        b->setObjectName("MessageAllies");
        grey(b, MessageUI::block(g, "allies"));
        top->add(b);
    }
    KButton* rb = K::accent_button(
        "Roll of Honour", [screen] { roll(screen); }, 0, K::C_BLUE);
    rb->setObjectName("RollButton");
    top->add(rb);
    col->add(top);
    const std::vector<std::string> order = _players_order(g);
    Box* list = K::vbox(6);
    list->setObjectName("PlayersList");
    if (order.empty()) list->add(K::label("No other player is known to you yet.", 18, K::C_INK2));
    // A world may hold more lords than the tab can usefully draw. The order puts relation before
    // name, so with 150 lords the 30 left out are those at its end, not a random lot.
    for (std::size_t i = 0; i < order.size() && int(i) < PLAYERS_MAX; ++i) {
        const std::string h = order[i];
        // Relies on the order naming only houses that are in F; an id without an entry would make
        // this throw.
        const Faction& f = g.F.at(h);
        Box* row = K::hbox(10);
        row->setObjectName("Player");
        row->setProperty("human", qs(h));
        row->add(K::shield(f.arms, QSize(36, 42)));
        Box* c = K::vbox(2);
        c->add(K::label(qs(f.name + "  -  " + who(g, h)), 17, K::C_INK, "bold"));
        QLabel* rl = K::label(qs(rel_word(g, h)), 15, rel_colour(g, h));
        rl->setObjectName("PlayerRelation");
        // As in the house window the words are refreshed in place while the colour is not. A new
        // relation alters players_key, by which the tab is known to need drawing again.
        Follow::live(rl, [screen, h] { return screen ? qs(rel_word(screen->game(), h)) : QString(); });
        c->add(rl);
        row->add(c, 1);
        KButton* m = K::button("Message...", [screen, h] {
            MessageUI::Opts o;
            o.to = h;
            MessageUI::compose(screen, o);
        });
        grey(m, MessageUI::block(g, h));
        row->add(m);
        row->add(K::button("House...", [screen, h] { house(screen, h); }));
        list->add(row);
    }
    // Takes up the spare height, so a short list keeps its rows at the top of the scroll area.
    list->box()->addStretch(1);
    auto* sc = K::scroll(list, 0);
    sc->setObjectName("PlayersScroll");
    sc->setFixedHeight(K::u(640));
    col->add(sc, 1);
    main->add(col, 1);
}

std::string WorldUI::players_key(const Game& g) {
    // Here the full refusal text goes in, unlike house_key, so a change of its wording also counts
    // as a change of the tab.
    std::string k = std::to_string(allies(g).size()) + MessageUI::block(g, "allies");
    for (const auto& h : _players_order(g)) {
        const Rel r = rel(g, h);
        // The lords are joined in the order they are listed, so a mere change of order alters the
        // key too. A lord at peace who has offered an alliance gives "peace-a", one offering peace
        // during a war gives "waro-".
        k += "|" + h + ":" + g.F.at(h).name + ":" + who(g, h) + ":" + r.s + (r.offer ? "o" : "-") +
             (r.ally_offer ? "a" : "-") + ":" + MessageUI::block(g, h);
    }
    return k;
}

void WorldUI::roll(GameScreen* gs) {
    if (!gs) return;
    const Game& g = gs->game();
    Window w = _win(gs, "The Roll of Honour", 900);
    w.root->setObjectName("RollWindow");
    const std::string world = g.world.name.empty() ? std::string("this world") : g.world.name;
    w.body->add(
        words(fmt("The first twenty lords of %s by honour. Honour is won in battle, by building, by keeping "
                  "faith - and lost by cruelty.",
                  world)));
    const Var rows = roll_rows(g);
    if (rows.empty()) {
        w.body->add(K::label("The heralds have not yet written the Roll.", 18, K::C_INK2));
    } else {
        auto* grid_w = new QWidget;
        auto* grid = new QGridLayout(grid_w);
        grid->setHorizontalSpacing(K::u(14));
        const QStringList heads{"", "", "Lord", "Rank", "Honour", "Shires", "Places"};
        for (int c = 0; c < heads.size(); ++c)
            grid->addWidget(K::label(heads[c], 16, K::C_INK2, "bold"), 0, c);
        // Doubles as the grid row and the printed place. It starts at 1 because the heads fill row
        // 0, and an entry that is not an object is skipped without using up a number, so the
        // places shown have no gaps.
        int line = 1;
        for (const Var& r : rows) {
            if (!r.is_object()) continue;
            const std::string h = dlg::str(r, "human");
            const bool mine = h == g.me;
            const QColor c = mine ? K::C_RED : K::C_INK;
            grid->addWidget(K::label(QString("%1.").arg(line), 16, c), line, 0);
            // The roll can name lords who are not in F; arms_of then gives no arms and the row is
            // still drawn from the roll's own words.
            grid->addWidget(K::shield(arms_of(g, h), QSize(24, 28)), line, 1);
            std::string name = dlg::str(r, "name", "?") + " of ";
            const std::string house = dlg::str(r, "house", "?");
            // "House " is six characters and is cut from the front alone, so "House Marl" reads
            // "of Marl" while a name without it stays whole.
            name += house.rfind("House ", 0) == 0 ? house.substr(6) : house;
            if (mine) name += "  (you)";
            grid->addWidget(K::label(qs(name), 16, c, mine ? "bold" : "body"), line, 2);
            // The flag in the row comes first. Failing that, the player's own row uses the
            // player's profile and the others use _female.
            const bool female = r.contains("female") && r["female"].is_boolean()
                                    ? r["female"].get<bool>()
                                    : (mine ? g.P().female : _female(g, h));
            grid->addWidget(K::label(qs(Defs::rank_title(
                                         std::clamp(int(dlg::num(r, "rank")), 0, Profile::RANK_MAX), female)),
                                     16, c),
                            line, 3);
            grid->addWidget(K::label(QString::number(int(std::floor(dlg::num(r, "honour")))), 16, c), line,
                            4);
            grid->addWidget(K::label(QString::number(int(dlg::num(r, "shires"))), 16, c), line, 5);
            grid->addWidget(K::label(QString::number(int(dlg::num(r, "places"))), 16, c), line, 6);
            ++line;
        }
        // `line` now stands one past the last row, and column 7 one past the last head. Giving
        // these empty ones the stretch keeps the table tight in the upper left corner.
        grid->setRowStretch(line, 1);
        grid->setColumnStretch(7, 1);
        auto* sc = K::scroll(grid_w, 0);
        sc->setObjectName("RollScroll");
        // The height grows with the rows up to a cap: three lords leave `line` at 4 and give 220,
        // while twenty leave it at 21, which would be 900 and is held at 560, with the rest
        // reached by scrolling.
        sc->setFixedHeight(K::u(std::min(560, 60 + 40 * line)));
        w.body->add(sc);
    }
    QPointer<GameScreen> screen(gs);
    QPointer<QWidget> root(w.root);
    w.footer->add(K::button("Close", [screen, root] {
        if (screen && root) screen->close_modal(root);
    }));
    // The roll as it is written anew.
    Follow::on(
        w.root, gs, [screen] { return screen ? roll_rows(screen->game()).dump() : std::string(); },
        [screen, root] {
            // The key is the whole roll as text, so a change to a single figure in it closes this
            // window and opens a new one. The old one is closed first, or the windows would pile
            // up with each new roll.
            if (!screen) return;
            if (root) screen->close_modal(root);
            roll(screen);
        });
}

// --- the realm window's lines, settings, battle news and the welcome
// -----------------------------------------

namespace {

std::string guard_line(const Game& g, const std::string& sid) {
    // Written for the realm window, which asks for it again as the time runs down. Callers make
    // sure first that the place is in S.
    const WorldUI::Guarded t = WorldUI::guard_there(g, sid);
    return fmt("%d of your soldiers stand guard at %s, for %s (they march home in %s).", t.n,
               g.place_name(sid), WorldUI::who(g, g.place_owner(sid)), Game::fmt_time(t.left));
}

} // namespace

std::string WorldUI::kingdom_key(const Game& g) {
    const Profile& P = g.P();
    // Peace and shield go in as letters for running or not, never as times, or the window would be
    // redrawn at each tick. A world named Dale with the peace running, no shield, no allies and no
    // guards gives "Dale|p-".
    std::string k =
        g.world.name + "|" + (_peace_left(g) > 0 ? "p" : "-") + (P.shield_t > g.clock ? "s" : "-");
    for (const auto& a : allies(g))
        k += "|" + who(g, a);
    // The same test for S as in kingdom_lines, so the key speaks of exactly the guard rows that
    // are drawn. The owner is part of it because the row names the lord the soldiers stand guard
    // for.
    for (const auto& [sid, aid] : P.aid_out)
        if (g.S.contains(sid))
            k += "|" + sid + ":" + std::to_string(guard_there(g, sid).n) + ":" + g.place_owner(sid);
    return k;
}

void WorldUI::kingdom_lines(GameScreen* gs, Box* column, std::function<void()> close) {
    if (!gs || !column) return;
    const Game& g = gs->game();
    const Profile& P = g.P();
    QPointer<GameScreen> screen(gs);
    column->add(K::label(
        qs(fmt("A lord of %s", g.world.name.empty() ? std::string("an online world") : g.world.name)), 18,
        K::C_BLUE, "bold"));
    // The times left count down in place while the window is open.
    const auto counting = [&column, screen](std::function<std::string(const Game&)> text, int size, QColor c,
                                            int w) {
        // The text is made once for the first drawing and again at each refresh, from the same
        // function, so the two cannot differ. The refresh outlives this call and therefore takes
        // `text` and `screen` as copies; `column` is used only while the call lasts.
        QLabel* l = words(text(screen->game()), size, c, w);
        Follow::live(l, [screen, text] { return screen ? qs(text(screen->game())) : QString(); });
        column->add(l);
        return l;
    };
    // Whether a line appears is settled when the window is drawn. Its running out shows through
    // kingdom_key, where the mark for the peace or the shield changes.
    if (_peace_left(g) > 0)
        counting(
            [](const Game& g) {
                // The game comes in as an argument instead of being captured, so the function
                // holds nothing that could go stale between refreshes.
                return fmt(
                    "The newcomer's peace protects you for another %s: no other player may attack you, "
                    "nor you them.",
                    Game::fmt_time(_peace_left(g)));
            },
            16, K::C_GOOD, 420);
    // `shield_t` is the moment the shield ends on the game clock: at 5000 with the clock at 4000
    // the line tells fmt_time(1000).
    if (P.shield_t > g.clock)
        counting(
            [](const Game& g) {
                return fmt("Your castle is shielded for another %s: nobody may attack it.",
                           Game::fmt_time(g.P().shield_t - g.clock));
            },
            16, K::C_GOOD, 420);
    if (const auto al = allies(g); !al.empty()) {
        std::string names;
        for (const auto& a : al)
            names += (names.empty() ? "" : ", ") + who(g, a);
        // The ending follows the count, "Your ally: A." for one and "Your allies: A, B." for two.
        QLabel* l = words(fmt("Your all%s: %s.", al.size() == 1 ? "y" : "ies", names), 16, K::C_GOOD, 420);
        l->setObjectName("RealmAllies");
        column->add(l);
    }
    for (const auto& [sid, aid] : P.aid_out) {
        if (!g.S.contains(sid)) continue;
        Box* row = K::hbox(6);
        // A copy of the key for the functions below, which outlive this loop and may outlive the
        // entry in `aid_out` when the soldiers go home.
        const std::string id = sid;
        QLabel* l = words(guard_line(g, id), 15, K::C_INK, 360);
        l->setObjectName("RealmGuard");
        Follow::live(l, [screen, id] {
            // The place is looked for again at each refresh. If it has gone, the text is emptied
            // instead of being built from a missing place.
            return screen && screen->game().S.contains(id) ? qs(guard_line(screen->game(), id)) : QString();
        });
        row->add(l, 1);
        row->add(K::small_button("Go There", [screen, close, id] {
            // The realm window is shut before the place is chosen, so the map can be seen. `close`
            // may be an empty function and is tested for that reason.
            if (close) close();
            if (screen) screen->select_place(qs(id));
        }));
        column->add(row);
    }
    KButton* rb = K::button("The Roll of Honour", [screen, close] {
        if (close) close();
        roll(screen);
    });
    rb->setToolTip("The first twenty lords of this world by honour.");
    rb->setObjectName("RealmRoll");
    column->add(rb);
    KButton* mv = K::button("Move to a New Place...", [screen, close] {
        // Closes the realm window first, so the moving window does not open on top of it.
        if (close) close();
        move(screen);
    });
    mv->setToolTip("Leave these lands and begin again in another shire.");
    mv->setObjectName("RealmMove");
    column->add(mv);
}

void WorldUI::settings_footer(GameScreen* gs, const Window& w) {
    if (!gs) return;
    const Game& g = gs->game();
    QPointer<GameScreen> screen(gs);
    QPointer<QWidget> root(w.root);
    w.body->add(
        words(fmt("You are in the world of %s. It is kept on its server and runs day and night: there is "
                  "nothing to save, and it goes on while you are away.",
                  g.world.name),
              16, K::C_INK2, 580));
    // The common first step of the three buttons. It does nothing when the window or the screen
    // has already gone, so it can be called more than once.
    const auto shut = [screen, root] {
        if (screen && root) screen->close_modal(root);
    };
    // An account belongs to the online client, so without one the button is not drawn; leaving and
    // resuming work either way.
    if (client)
        w.footer->add(K::button("Account", [screen, shut] {
            shut();
            account(screen);
        }));
    w.footer->add(K::button("Leave the World", [screen, shut] {
        // The window is closed while the screen still stands, as leaving can take the screen away.
        shut();
        leave(screen);
    }));
    w.footer->add(K::accent_button("Resume", shut, 0, K::C_GREEN));
}

void WorldUI::account(GameScreen* gs) {
    if (!gs) return;
    // A function set from outside, which may be empty; the toast answers the press in that case.
    if (Dialogs::account_window)
        Dialogs::account_window(gs);
    else
        gs->show_toast("The account window is not here.", "bad");
}

void WorldUI::leave(GameScreen* gs) {
    // The client goes first, as it has a connection to close before the world is left. The screen
    // is needed only for the second way, a plain return to the title, so a null `gs` still works
    // with a client.
    if (client && client->leave) {
        client->leave();
        return;
    }
    if (gs) Q_EMIT gs->request_title();
}

void WorldUI::battle_news(GameScreen* gs, const BattleReport& rep) {
    if (!gs) return;
    // At most one such window stands: a newer battle replaces the older news. The windows are
    // found by the property that is set on this one just below, so the two names must stay the
    // same.
    for (QWidget* w : gs->findChildren<QWidget*>())
        if (w->property("battle_news").toBool()) gs->close_modal(w);
    const Game& g = gs->game();
    Window w = _win(gs, "A Battle Has Been Fought", 760);
    w.root->setProperty("battle_news", true);
    w.root->setObjectName("BattleNews");
    const QColor c = rep.won ? K::C_GOOD : K::C_BAD;
    // The report's own words come first. Without them a line is made from the side: "def" reads as
    // the foe attacking the place, and any other side as the player attacking it. An empty foe or
    // place shows as "?".
    std::string text = rep.text;
    const std::string foe = rep.foe.empty() ? "?" : rep.foe, place = rep.place.empty() ? "?" : rep.place;
    if (text.empty())
        text = rep.side == "def" ? fmt("%s attacked %s.", foe, place) : fmt("You attacked %s.", place);
    w.body->add(words(text, 17, c, 700));
    w.body->add(K::title(rep.won ? "VICTORY" : "DEFEAT", 26, c));
    w.body->add(words(g.report_tally(rep), 16, K::C_INK, 700));
    w.body->add(
        words("Your captains fought it while you looked to your realm. You can watch it now, or later from "
              "the battle reports.",
              16, K::C_INK2, 700));
    QPointer<GameScreen> screen(gs);
    QPointer<QWidget> root(w.root);
    const auto shut = [screen, root] {
        if (screen && root) screen->close_modal(root);
    };
    // The way out to new lands is offered only when the player's castle fell in this battle,
    // beside the usual buttons.
    if (castle_fell(g, rep)) {
        w.body->add(
            words("Your castle is still yours, and it can be built up again. If these lands are too hard to "
                  "hold, you can move to a new place and begin again there.",
                  16, K::C_INK, 700));
        KButton* mv = K::button("Move to a New Place...", [screen, shut] {
            shut();
            move(screen);
        });
        mv->setObjectName("NewsMove");
        w.footer->add(mv);
    }
    w.footer->add(K::button("Close", shut));
    w.footer->add(K::button("Battle Reports", [screen, shut] {
        shut();
        if (screen) Dialogs::reports(screen);
    }));
    // A report without an id becomes -1, and the button below then skips marking it as seen.
    const double id = rep.id ? double(*rep.id) : -1.0;
    // Fetched now and held by the button as a copy, since `rep` belongs to the caller and may be
    // gone when the button is pressed.
    const Var replay = g.report_battle(rep);
    w.footer->add(K::accent_button(
        "Watch the Battle",
        [screen, shut, id, replay] {
            shut();
            if (!screen) return;
            // Marked as seen only when it is watched; closing the window leaves the report as it
            // was.
            if (id >= 0) screen->game().report_seen(id);
            Q_EMIT screen->request_replay(replay);
        },
        0, K::C_BLUE));
}

void WorldUI::welcome(GameScreen* gs) {
    if (!gs) return;
    const Game& g = gs->game();
    Window w = Dialogs::_win(
        gs, qs(fmt("Welcome to %s", g.world.name.empty() ? std::string("the world") : g.world.name)), 820,
        false);
    w.root->setObjectName("OnlineWelcome");
    const std::string seat = g.P().seat;
    // The seat may not be in S when the greeting is drawn. The text then says "a village", as the
    // place has no name to give yet.
    const std::string held = g.S.contains(seat) ? seat_in(g, seat) : "a village";
    w.body->add(words(
        fmt("You hold %s - a small castle of your own in a Britain shared with other players and the old "
            "lords.",
            held),
        18, K::C_INK, 760));
    // Icon and text in the order shown. The tip about the newcomer's peace must stay second, as
    // the step below takes it out by its position when the world has no such peace; a tip put
    // before it would be the one removed.
    std::vector<std::pair<const char*, std::string>> tips{
        {"castle", "Your castle is never lost. If it falls it is plundered, and then shielded for a while - "
                   "and you can "
                   "always move to a new place (see Your Realm)."},
        {"honour",
         fmt("For the first %s the newcomer's peace protects you: no player may attack you, nor you them.",
             Game::fmt_time(g.world.newcomer_peace))},
        {"war",
         fmt("Other players are houses like the lords'. War on one of them begins %s after it is declared.",
             Game::fmt_time(g.world.war_notice))},
        {"letter", "Players talk only with ready-made messages - nobody can type a word to anybody. Make "
                   "allies: allies "
                   "guard each other's castles and are told when one of them is attacked."},
        {"chronicle",
         "Battles are fought at once, while you see to your realm - and you can watch each one afterwards."},
        {"time", "The world never stops. Your lands go on working while you are away, and the lords go "
                 "gently with you."},
    };
    // A world without a newcomer's peace says nothing of it.
    if (!(g.world.newcomer_peace > 0)) tips.erase(tips.begin() + 1);
    for (const auto& [ic, t] : tips) {
        Box* row = K::hbox(10);
        row->add(K::icon(ic, 30, K::C_INK));
        row->add(words(t, 16, K::C_INK, 700), 1);
        w.body->add(row);
    }
    QPointer<GameScreen> screen(gs);
    QPointer<QWidget> root(w.root);
    w.footer->add(K::accent_button("For St Corvellan!", [screen, root] {
        if (screen && root) screen->close_modal(root);
    }));
}

// --- moving to a new place ---------------------------------------------------------------------------------

void WorldUI::move(GameScreen* gs) {
    if (!gs) return;
    const Game& g = gs->game();
    const Profile& P = g.P();
    Window w = _win(gs, "Move to a New Place", 1200);
    w.root->setObjectName("MoveWindow");
    // Kept as words for the whole life of the window and used again in the last question, so both
    // name the same place. Without a known seat it reads "your lands".
    const std::string seat_words = g.S.contains(P.seat) ? seat_in(g, P.seat) : "your lands";
    Box* cols = K::hbox(24);
    Box* left = K::vbox(8);
    left->add(words(
        fmt("Leave %s and begin again somewhere else. A free village in the shire you choose becomes your "
            "new castle.",
            seat_words),
        18, K::C_INK, 600));
    std::vector<std::pair<const char*, std::string>> lines{
        {"honour",
         "You keep your name, house and arms, your rank and honour, what your scholars have learned, and "
         "your gold."},
        {"castle",
         "You leave behind your castle and every town and village you hold - with their stores, soldiers, "
         "carts, scouts and camps. They are lost to you, and your castle is pulled down behind you."},
        {"war",
         g.world.newcomer_peace > 0
             ? fmt("Every war of yours ends, the lords forget their quarrels with you, and the newcomer's "
                   "peace protects you again for %s.",
                   span(g.world.newcomer_peace))
             : std::string("Every war of yours ends, and the lords forget their quarrels with you.")},
    };
    if (const std::string t = _wait_line(g.world.move_wait); !t.empty()) lines.push_back({"time", t});
    // The warning about the crown is told only to a lord who wears it, after the lines that hold
    // for everyone.
    if (P.crowned) lines.push_back({"crown", "You wear the crown. If you go, you lay it down."});
    for (const auto& [ic, t] : lines) {
        Box* row = K::hbox(10);
        row->setObjectName(QString("MoveLine_%1").arg(ic));
        row->add(K::icon(ic, 28, K::C_INK));
        row->add(words(t, 16, K::C_INK, 540), 1);
        left->add(row);
    }
    Box* reasons = K::vbox(2);
    left->add(reasons);
    left->box()->addStretch(1);
    cols->add(left, 1);
    // 3.
    Box* right = K::vbox(6);
    right->add(K::title("Where to?", 22));
    // The picked shire, where the empty string means wherever there is room. It is shared by the
    // choice buttons and "Move There", which read and write it long after this function has
    // returned.
    auto choice = std::make_shared<std::string>();
    // The list keeps QPointers, not owning ones: the buttons belong to the window, and their click
    // functions hold this list, so it must not keep them alive in turn.
    auto buttons = std::make_shared<std::vector<std::pair<std::string, QPointer<KButton>>>>();
    Box* list = K::vbox(4);
    list->setObjectName("MoveChoices");
    const auto add_choice = [&](const std::string& id, const QString& text) {
        KButton* b = K::button(text);
        b->setObjectName(id.empty() ? QString("MoveAnywhere") : QString("Move_%1").arg(qs(id)));
        b->setStyleSheet("text-align: left;");
        buttons->push_back({id, b});
        QObject::connect(b, &KButton::clicked, b, [choice, buttons, id] {
            *choice = id;
            // Each click goes over the whole list and marks a button only if its id is the one
            // just picked, so exactly one stands chosen however the clicks follow each other.
            for (auto& [bid, bb] : *buttons)
                if (bb) {
                    dlg::mark_choice(bb, bid == id);
                    bb->setProperty("chosen", bid == id);
                }
        });
        // Agrees with the empty starting choice: "Anywhere there is room" begins as the marked
        // one, so the window can be used without picking.
        dlg::mark_choice(b, id.empty());
        b->setProperty("chosen", id.empty());
        list->add(b);
    };
    add_choice("", "Anywhere there is room");
    // The countries appear in this fixed order, not by name. A region whose country is none of
    // these codes does not appear in the list.
    for (const char* c : {"ENG", "WLS", "SCT", "IRE", "MAN", "CHI"}) {
        // The name stands first in the pair so that sorting goes by what the player reads; the id
        // only settles two shires of the same name.
        std::vector<std::pair<std::string, std::string>> shires;
        for (const std::string& rid : g.region_ids)
            if (const auto it = g.MAP.find(rid); it != g.MAP.end() && it->second.country == c)
                shires.push_back({it->second.name, rid});
        if (shires.empty()) continue;
        std::sort(shires.begin(), shires.end());
        list->add(K::label(qs(Defs::country_name(c)), 17, K::C_RED, "bold"));
        for (const auto& [name, rid] : shires)
            add_choice(rid, qs(name));
    }
    list->box()->addStretch(1);
    auto* sc = K::scroll(list, 0);
    sc->setFixedHeight(K::u(420));
    sc->setFixedWidth(K::u(420));
    right->add(sc);
    right->add(
        words("In that shire if it has a free village - otherwise where there is room.", 15, K::C_INK2, 420));
    cols->add(right);
    w.body->add(cols);
    // 4.
    QPointer<GameScreen> screen(gs);
    QPointer<QWidget> root(w.root);
    w.footer->add(K::button("Stay", [screen, root] {
        if (screen && root) screen->close_modal(root);
    }));
    KButton* go = K::accent_button("Move There", [screen, root, choice, seat_words] {
        if (!screen) return;
        const Game& g = screen->game();
        // The lookup holds because the ids offered were found on this same map when the list was
        // made; the empty choice never reaches it.
        const std::string to =
            choice->empty() ? std::string("to wherever there is room") : "to " + g.MAP.at(*choice).name;
        // Copied out before the question is asked, so the move goes to the shire the question
        // named, whatever happens to the shared choice in the meantime.
        const std::string pick = *choice;
        Dialogs::confirm(
            screen, "Leave your lands?",
            qs(fmt("Leave %s for good and move %s? Your castle, your towns and villages and your soldiers "
                   "stay behind. This cannot be undone.",
                   seat_words, to)),
            [screen, root, pick] {
                if (!screen) return;
                const std::string why = screen->game().move_home(pick);
                if (!why.empty()) {
                    screen->show_toast(qs(why), "bad");
                    K::play("deny");
                    // A refusal leaves the moving window open, so the player can pick another
                    // shire at once.
                    return;
                }
                // Success is not announced here. The watcher on the game screen looks at the seat
                // every half second and calls new_home when a new one is there and belongs to the
                // player.
                if (root) screen->close_modal(root);
            });
    });
    go->setObjectName("MoveThere");
    // Asked once, when the window is drawn. The answer that counts is the one move_home gives
    // after the question.
    grey(go, move_block(g), reasons);
    w.footer->add(go);
}

void WorldUI::new_home(GameScreen* gs, const std::string& seat) {
    if (!gs) return;
    const Game& g = gs->game();
    // The watcher has already checked this; the test keeps other callers from greeting a seat the
    // world does not hold yet.
    if (!g.S.contains(seat)) return;
    gs->select_place(qs(seat));
    // Stays empty when no peace is left, and otherwise starts with a space, so that it follows the
    // full stop of the first sentence in the toast below.
    std::string tail;
    if (const double left = _peace_left(g); left > 0)
        tail = fmt(" The newcomer's peace protects you for %s.", Game::fmt_time(left));
    gs->show_toast(qs(fmt("Your banner flies over %s.%s", seat_in(g, seat), tail)), "good");
    K::play("horn");
}

} // namespace zz
