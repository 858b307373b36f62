// The diplomacy window: the computer lords, how each stands towards the realm and why, the
// dealings with them, the player's own letters, and the letters the lords have written.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <QCheckBox>

#include "core/defs.h"
#include "core/game.h"
#include "core/profile.h"
#include "sim/ai.h"
#include "sim/letters.h"
#include "ui/custom_draw.h"
#include "ui/dialogs.h"
#include "ui/diplomacy_port.h"
#include "ui/dlg_util.h"
#include "ui/follow.h"
#include "ui/game_screen.h"
#include "ui/guide.h"
#include "ui/message_ui.h"
#include "ui/shield_rect.h"
#include "ui/touch.h"
#include "ui/touch_layer.h"
#include "ui/world_ui.h"

namespace zz {

using dlg::qs;

namespace {

constexpr int WIN_W = 1560;
constexpr int LIST_W = 450;
constexpr int PAGE_W = 1040;
constexpr int AREA_H = 700;
// The least height the lists are given when the screen is short. diplomacy() clamps the free room
// between this and AREA_H, both scaled by K::u.
constexpr int AREA_FLOOR = 300;
// The height of the window around its lists: title, tabs, footer, frame and shadow.
constexpr int CHROME_H = 236;
// Limits both the search field and the text _lord_matches compares, so a longer string passed in
// directly is cut in the same way.
constexpr int SEARCH_MAX = 40;

// What one open window remembers between its redraws.
struct DiploState {
    // The faction id of the chosen lord. lords_tab clears it when that lord is no longer alive,
    // and then takes the first lord of the order; it stays empty if none is left.
    std::string sel;
    // One of "lords", "letters", "players" or "messages". The tab buttons write it and the redraw
    // reads it to choose what to build.
    std::string tab = "lords";
    // The text of the last dealing or letter, shown in the reply panel. It survives redraws until
    // another result replaces it or a lord's row is pressed.
    std::string reply;
    // True when reply is a notice and not the lord's own words; lord_page then leaves out his name
    // and the quotation marks.
    bool later = false;
    // The tab that the last redraw built, empty before the first. Comparing it with tab tells the
    // redraw whether scroll positions and the letters' column can be carried over.
    std::string drawn;
    // Kept here because a redraw makes a new search field, which is refilled from this text.
    QString search;
    std::string letter; // the letter the window was opened on, shown first once
    int area_h = 0;     // the height of every tab's lists, in pixels: the window's size on every tab
    // Online: the redraw the players' post, messages and players tabs are given, kept across
    // redraws so that its put-away guard holds.
    WorldUI::RedrawRef online = std::make_shared<WorldUI::Redraw>();
};

// A function behind a shared pointer, so controls made during a redraw can call the redraw again.
// It is emptied when the window's root is destroyed, so a caller must test fn as well as the
// pointer.
struct Redraw {
    std::function<void()> fn;
};

std::vector<std::string> arms_of(const Faction& f) {
    return f.arms;
}

// Changes the text colour in a copy of the widget's palette, so its other colours stay as they
// were.
void tint(QWidget* w, const QColor& c) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, c);
    w->setPalette(pal);
}

QString cap_first(const std::string& s) {
    QString q = qs(s);
    if (!q.isEmpty()) q[0] = q[0].toUpper();
    return q;
}

// Finds a living computer lord. An unknown id, another kind of faction and a dead lord give null,
// so callers use it both as a lookup and as a test. The pointer leads into g.F and is meant for
// use at once, not for keeping.
const Faction* lord_of(const Game& g, const std::string& fid) {
    const auto it = g.F.find(fid);
    return it != g.F.end() && it->second.kind == "lord" && it->second.alive ? &it->second : nullptr;
}

// Peace, and a relation word not named here, falls through to the neutral ink colour.
QColor rel_colour(const std::string& rel) {
    if (rel == "war") return K::C_BAD;
    if (rel == "alliance" || rel == "vassal") return K::C_GOOD;
    if (rel == "truce") return K::C_BLUE;
    return K::C_INK2;
}

// The ratio is the lord's power divided by the player's. The bounds belong to the next step up:
// 600 against 1000 is 0.6, "weaker than you", while exactly 0.85 is already "about as strong as
// you".
QString strength_words(double ratio) {
    if (ratio < 0.5) return "much weaker than you";
    if (ratio < 0.85) return "weaker than you";
    if (ratio < 1.2) return "about as strong as you";
    if (ratio < 2.0) return "stronger than you";
    return "MUCH stronger than you";
}

// Maps a personality's icon name to one of the names used for drawing. Names not listed get the
// raven, so a new personality still shows a picture.
std::string pers_icon(std::string_view icon) {
    if (icon == "sword" || icon == "shield" || icon == "tower") return std::string(icon);
    if (icon == "coin") return "gold";
    if (icon == "cross") return "church";
    return "raven";
}

// A list of a tab, h pixels high.
QScrollArea* area(QWidget* child, const char* name, int w, int h) {
    auto* sc = K::scroll(child, 0);
    // The redraw finds the matching area by this name when it puts scroll positions back, so the
    // name must stay the same from one redraw to the next.
    sc->setObjectName(name);
    // The height arrives in pixels, already scaled, while the width below is still to be scaled by
    // K::u. A width of 0 leaves the area free to stretch.
    sc->setFixedHeight(h);
    if (w > 0) sc->setFixedWidth(K::u(w));
    return sc;
}

// A button that calls the window's redraw after its own work; the window may be gone by then.
using RedrawRef = std::weak_ptr<Redraw>;
// Locking the pointer keeps the holder alive during the call. If the window has gone, the lock
// fails or fn is empty, and nothing happens.
void redraw(const RedrawRef& r) {
    if (auto h = r.lock(); h && h->fn) h->fn();
}

} // namespace

// Sorts living lords by relation first and opinion second. A vassal at -50 comes before an ally at
// 80, and of two lords at war the one at -20 comes before the one at -60. lords_tab takes the
// first entry as its default choice, and diplo_key uses the same order.
std::vector<std::string> Dialogs::_lord_order(const Game& g) {
    static constexpr std::array<std::string_view, 5> ORDER{"vassal", "alliance", "war", "truce", "peace"};
    // The position in ORDER is the rank. A word not found there gives 5, which places it after
    // peace.
    const auto rank = [](const std::string& rel) {
        const auto it = std::find(ORDER.begin(), ORDER.end(), rel);
        return int(it - ORDER.begin());
    };
    struct Row {
        std::string id;
        int rel;
        double op;
    };
    std::vector<Row> rows;
    for (std::string_view id : Defs::LORD_IDS) {
        const std::string fid(id);
        if (!lord_of(g, fid)) continue;
        rows.push_back({fid, rank(g.get_rel(g.me, fid)), g.opinion(fid)});
    }
    // The stable sort keeps lords with equal relation and opinion in the order of LORD_IDS, so
    // rows don't change places between redraws.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return a.rel != b.rel ? a.rel < b.rel : a.op > b.op; });
    std::vector<std::string> out;
    for (const Row& r : rows)
        out.push_back(r.id);
    return out;
}

// Matches a part of the house name, the ruler's name or the relation word, without regard to case.
// Typing "truce" therefore lists the lords under a truce. An empty or blank search matches
// whatever id is given, before the id is even looked up.
bool Dialogs::_lord_matches(const Game& g, const std::string& fid, const QString& search) {
    const QString q = search.trimmed().left(SEARCH_MAX);
    if (q.isEmpty()) return true;
    const auto it = g.F.find(fid);
    if (it == g.F.end()) return false;
    const Faction& f = it->second;
    const QString rel = qs(g.get_rel(g.me, fid));
    for (const QString& s : {qs(f.name), qs(f.ruler), rel})
        if (s.contains(q, Qt::CaseInsensitive)) return true;
    return false;
}

namespace {

// --- the lords tab -----------------------------------------------------------------------------------

struct Ctx {
    // Button handlers can run after the screen is gone, so they copy this pointer and test it
    // before touching the game.
    QPointer<GameScreen> screen;
    std::shared_ptr<DiploState> st;
    RedrawRef again;
};

// One row of the list. The id must exist in g.F, since at() throws otherwise; lords_tab passes ids
// from _lord_order, which holds living lords.
KButton* lord_row(Game& g, const std::string& fid, bool chosen, const Ctx& c) {
    const Faction& f = g.F.at(fid);
    const std::string rel = g.get_rel(g.me, fid);
    auto st = c.st;
    auto again = c.again;
    KButton* b = K::button("", [st, again, fid] {
        st->sel = fid;
        // The old reply belongs to the lord shown before. Left in place, it would appear under the
        // new lord's name.
        st->reply.clear();
        st->later = false;
        redraw(again);
    });
    b->play_hover = false;
    b->setObjectName(QString("Lord_%1").arg(qs(fid)));
    b->setProperty("fid", qs(fid));
    const QColor fill = chosen ? K::C_PARCH3 : K::C_PARCH2;
    const QColor edge = chosen ? K::C_WOOD : K::C_PARCH3;
    b->set_box(KButton::NORMAL, K::sb(fill, edge, chosen ? 3 : 1, 6, 0, 8));
    b->set_box(KButton::HOVER, K::sb(K::C_PARCH3, K::C_WOOD2, chosen ? 3 : 2, 6, 0, 8));
    b->set_box(KButton::PRESSED, K::sb(K::C_PARCH3, K::C_WOOD, 3, 6, 0, 8));
    auto* row = new QHBoxLayout(b);
    row->setContentsMargins(K::u(8), K::u(6), K::u(8), K::u(6));
    row->setSpacing(K::u(10));
    ShieldRect* sh = K::shield(arms_of(f), QSize(40, 46));
    // The shield and labels lie on top of the button. Letting mouse events through them makes the
    // whole row clickable.
    sh->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(sh);
    auto* col = new QVBoxLayout;
    col->setSpacing(K::u(2));
    QLabel* name = K::label(qs(f.name), 18, K::C_INK, "bold");
    QLabel* line = K::label(QString("%1  -  %2  -  %3")
                                .arg(cap_first(rel), qs(Game::mood_word(g.opinion(fid))),
                                     dlg::counted(qsizetype(g.regions_of(fid).size()), "shire", "shires")),
                            15, rel_colour(rel));
    for (QLabel* l : {name, line}) {
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        col->addWidget(l);
    }
    row->addLayout(col, 1);
    b->setMinimumHeight(K::u(70));
    b->setMinimumWidth(K::u(LIST_W - 40));
    return b;
}

// Draws the opinion as a bar growing from the middle, to the right for good and to the left for
// bad. At a width of 420 the half is 210, so an opinion of -50 gives a length of -105 and a bar
// from 105 to 210.
QWidget* meter(double op) {
    // Opinions beyond 100 either way are cut here, so the bar can't run past the ends of the
    // meter.
    const double v = std::clamp(op, -100.0, 100.0);
    return K::custom(
        [v](QPainter& p, QSize sz) {
            const double w = sz.width(), h = sz.height();
            p.setPen(Qt::NoPen);
            p.setBrush(QColor("#2b2118"));
            p.drawRoundedRect(QRectF(0, 0, w, h), 4, 4);
            const double half = w / 2.0, len = half * v / 100.0;
            p.setBrush(v >= 0 ? K::C_GOOD : K::C_BAD);
            // QRectF gets its left edge and a positive width: for a negative length the edge moves
            // left by that length and std::abs gives the width.
            p.drawRect(QRectF(len >= 0 ? half : half + len, 3, std::abs(len), h - 6));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(half - 1, 0, 2, h));
        },
        QSize(420, 18));
}

// Reports a dealing's or a letter's result in the reply panel.
std::function<void(const diplo::Said&)> sayer(const Ctx& c) {
    auto st = c.st;
    auto again = c.again;
    // The returned function holds the state strongly but the redraw weakly. It writes reply and
    // later before it redraws, because lord_page reads both while building the new page.
    return [st, again](const diplo::Said& r) {
        st->reply = r.text;
        // A refusal, like the notice that a reply will come by letter, is not the lord's word: it
        // is shown without his name.
        st->later = r.later || !r.done;
        // A letter coldly received was still sent: only a refusal sounds as one.
        K::play(r.done ? "letter" : "deny");
        redraw(again);
    };
}

// Builds the buttons for writing to this lord. Without an AI or its letters the pronoun falls back
// to "him", while the buttons are made all the same.
void letter_row(Box* page, Game& g, const std::string& fid, const Ctx& c) {
    Letters* lt = g.ai ? g.ai->letters.get() : nullptr;
    const Faction& f = g.F.at(fid);
    const std::string him = lt ? lt->him(fid) : "him";
    page->add(K::label(QString("Write to %1:").arg(qs(him)), 18, K::C_INK, "bold"));
    auto* grid_host = new QWidget;
    auto* grid = new QGridLayout(grid_host);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(K::u(6));
    grid->setVerticalSpacing(K::u(6));
    // Whether the player may write at all is asked once and applied to each tone below, ahead of
    // the tone's own conditions.
    const diplo::Can can = diplo::can_write(g);
    const auto say = sayer(c);
    QPointer<GameScreen> screen = c.screen;
    const int owes = diplo::owes(g, fid);
    const int stake = diplo::wager_stake(g);
    int i = 0;
    for (const diplo::Tone& t : diplo::TONES) {
        QString label = qs(t.label);
        if (t.id == "wager") label = QString("Propose a wager (%1 gold)").arg(stake);
        const std::string tone(t.id);
        // Shared between the copies of the handler, so a second press before the page is rebuilt
        // sends no second letter. The redraw makes new buttons with new flags.
        auto done = std::make_shared<bool>(false);
        KButton* b = K::small_button(label, [screen, fid, tone, say, done] {
            if (!screen || *done) return;
            *done = true;
            say(diplo::player_writes(screen->game(), fid, tone));
        });
        b->setObjectName(QString("Tone_%1").arg(qs(tone)));
        b->setToolTip(qs(t.tip));
        // The general ban comes first, so its reason is the one shown even when no favour is owed
        // or the stake can't be paid. The later branches put their own reason in place of the
        // tone's usual tip.
        if (!can.ok) {
            b->setEnabled(false);
            b->setToolTip(qs(can.why));
        } else if (tone == "favour" && owes <= 0) {
            b->setEnabled(false);
            b->setToolTip(QString("%1 owes you no favour.").arg(qs(f.ruler)));
        } else if (tone == "wager" && g.total_res(g.me, "gold") < stake) {
            K::cant_pay_gold(b, stake, qs(t.tip));
        }
        // Five buttons to a row: index 6 goes to row 1, column 1.
        grid->addWidget(b, i / 5, i % 5);
        ++i;
    }
    page->add(grid_host);
}

// Lets the player ask this lord about another. The list leaves out the lord himself and those no
// longer alive, and holds ids as item data, which the handler passes on as the subject of an
// "about" letter.
void question_row(Box* page, Game& g, const std::string& fid, const Ctx& c) {
    Letters* lt = g.ai ? g.ai->letters.get() : nullptr;
    Box* row = K::hbox(8);
    row->add(
        K::label(QString("Ask what %1 thinks of:").arg(qs(lt ? lt->he(fid) : "he")), 18, K::C_INK, "bold"));
    auto* pick = new QComboBox;
    pick->setObjectName("AskAbout");
    for (std::string_view id : Defs::LORD_IDS) {
        const std::string o(id);
        if (o == fid) continue;
        if (const Faction* of = lord_of(g, o)) pick->addItem(qs(of->name), qs(o));
    }
    row->add(pick);
    QPointer<QComboBox> box(pick);
    QPointer<GameScreen> screen = c.screen;
    const auto say = sayer(c);
    auto done = std::make_shared<bool>(false);
    KButton* ask = K::small_button("Ask", [screen, fid, box, say, done] {
        // An empty list has the index -1 and ends here, as does a combo box already deleted.
        if (!screen || !box || box->currentIndex() < 0 || *done) return;
        *done = true;
        say(diplo::player_writes(screen->game(), fid, "about", box->currentData().toString().toStdString()));
    });
    ask->setObjectName("Ask");
    ask->setToolTip(
        "He tells you how he stands with them and how they speak of you - and, if he is no friend "
        "of theirs, whether they have told you anything false.");
    const diplo::Can can = diplo::can_write(g);
    // With nobody to ask about, the button is disabled but keeps its explanation. A ban on writing
    // shows its own reason instead.
    if (pick->count() == 0) {
        ask->setEnabled(false);
    } else if (!can.ok) {
        ask->setEnabled(false);
        ask->setToolTip(qs(can.why));
    }
    row->add(ask);
    row->box()->addStretch(1);
    page->add(row);
}

// Builds the trade form, hidden at first. The step buttons change the amounts, judge asks the
// lord's view after each change, and Propose Trade sends the same amounts. A redraw builds a new
// panel, so amounts not yet proposed are lost then.
QWidget* trade_panel(Game& g, const std::string& fid, const Ctx& c) {
    auto* panel = K::panel(K::C_PARCH2, K::C_WOOD3, 1, 10, 0);
    panel->setObjectName("TradePanel");
    // Amounts offered and wanted, one slot for each good in the order of Defs::RES, starting at
    // zero. They are shared because the handlers live on after this function returns.
    auto give = std::make_shared<std::array<int, 6>>();
    auto get = std::make_shared<std::array<int, 6>>();
    auto* host = new QWidget;
    auto* grid = new QGridLayout(host);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(K::u(14));
    grid->setVerticalSpacing(K::u(4));
    // The town whose stock the offer is drawn from. When it is empty the heading shows a dash and
    // the player's stock figures are left out.
    const std::string town = g.trade_town();
    grid->addWidget(K::label("", 15), 0, 0);
    grid->addWidget(
        K::label(QString("YOU GIVE (from %1)").arg(town.empty() ? QString("-") : qs(g.place_name(town))), 15,
                 K::C_RED, "bold"),
        0, 1);
    grid->addWidget(K::label("YOU GET (they have)", 15, K::C_RED, "bold"), 0, 2);
    QLabel* verdict = K::label("Set up a deal.", 18, K::C_INK2, "bold");
    verdict->setObjectName("TradeVerdict");
    QPointer<QLabel> vl(verdict);
    QPointer<GameScreen> screen = c.screen;
    // Turns the slots into an object keyed by the good's name and drops the zeros. An untouched
    // form therefore gives an empty object, which both judge and the send handler test for.
    const auto gather = [](const std::array<int, 6>& a) {
        Var out = Var::object();
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i] > 0) out[std::string(Defs::RES[i])] = a[i];
        return out;
    };
    // Runs after each step and only asks for a score; nothing is proposed here. A form empty on
    // both sides returns to the opening text without asking the lord.
    const auto judge = [screen, vl, give, get, fid, gather] {
        if (!screen || !vl) return;
        const Var gv = gather(*give), av = gather(*get);
        if (gv.empty() && av.empty()) {
            vl->setText("Set up a deal.");
            tint(vl, K::C_INK2);
            return;
        }
        const auto score = diplo::trade_eval(screen->game(), fid, gv, av);
        // No score means the deal can't be judged, which is shown as its own message and not as an
        // unwilling lord.
        if (!score) {
            vl->setText("That cannot be done.");
            tint(vl, K::C_INK2);
            return;
        }
        const double s = *score;
        // The word has four steps but the colour turns once, at 1.0. A score of 0.9 reads
        // "Hesitant" in the bad colour, and 1.0 reads "Willing" in the good one.
        const char* w = s >= 1.4 ? "Eager!" : s >= 1.0 ? "Willing" : s >= 0.8 ? "Hesitant" : "Unwilling";
        vl->setText(QString("They seem: %1").arg(w));
        tint(vl, s >= 1.0 ? K::C_GOOD : K::C_BAD);
    };
    const Faction& f = g.F.at(fid);
    for (std::size_t i = 0; i < Defs::RES.size(); ++i) {
        const std::string good(Defs::RES[i]);
        // Row 0 holds the headings, so the good at index 0 stands in row 1.
        const int r = int(i) + 1;
        grid->addWidget(dlg::icon_line(good, qs(Defs::res_name(good)), 16), r, 0);
        for (int side = 0; side < 2; ++side) {
            auto amounts = side == 0 ? give : get;
            Box* cell = K::hbox(4);
            QLabel* amt = K::label("0", 16, K::C_INK, "bold");
            amt->setMinimumWidth(K::u(50));
            amt->setAlignment(Qt::AlignCenter);
            amt->setObjectName(QString("%1_%2").arg(side == 0 ? "Give" : "Get", qs(good)));
            QPointer<QLabel> al(amt);
            // Changes one slot, its label and then the verdict. The amount stops at 0, so pressing
            // -50 at 0 leaves it there. The judge call must come last, since it reads the new
            // amount.
            const auto step = [amounts, i, al, judge](int d) {
                (*amounts)[i] = std::max(0, (*amounts)[i] + d);
                if (al) al->setText(QString::number((*amounts)[i]));
                judge();
            };
            KButton* minus = K::small_button("-50", [step] { step(-50); });
            KButton* plus = K::small_button("+50", [step] { step(50); });
            minus->setObjectName(QString("%1Less_%2").arg(side == 0 ? "Give" : "Get", qs(good)));
            plus->setObjectName(QString("%1More_%2").arg(side == 0 ? "Give" : "Get", qs(good)));
            cell->add(minus);
            cell->add(amt);
            cell->add(plus);
            if (side == 0 && !town.empty()) {
                // Gold is counted over the whole realm, other goods in the trading town alone, so
                // the figures beside the buttons don't all come from one store.
                const double have = good == "gold" ? g.total_res(g.me, "gold") : g.stock_of(town, good);
                cell->add(K::label(QString("(%1)").arg(qlonglong(std::floor(have))), 15, K::C_INK2));
            } else if (side == 1) {
                cell->add(
                    K::label(QString("(%1)").arg(qlonglong(std::floor(f.res.get(good)))), 15, K::C_INK2));
            }
            cell->box()->addStretch(1);
            grid->addWidget(cell, r, 1 + side);
        }
    }
    panel->inner()->add(host);
    panel->inner()->add(verdict);
    const auto say = sayer(c);
    auto done = std::make_shared<bool>(false);
    KButton* send = K::accent_button(
        "Propose Trade",
        [screen, fid, give, get, gather, say, done] {
            if (!screen || *done) return;
            const Var gv = gather(*give), av = gather(*get);
            // An empty form returns before done is set, so the button still works once something
            // has been entered.
            if (gv.empty() && av.empty()) return;
            *done = true;
            say(diplo::propose_trade(screen->game(), fid, gv, av));
        },
        0, K::C_GREEN);
    send->setObjectName("ProposeTrade");
    if (const diplo::Can can = diplo::can(g, "propose_trade"); !can.ok) {
        send->setEnabled(false);
        send->setToolTip(qs(can.why));
    }
    Box* foot = K::hbox(8);
    foot->add(send);
    foot->box()->addStretch(1);
    panel->inner()->add(foot);
    panel->hide();
    return panel;
}

// Lays out the dealings open to the player, three to a row. The relation decides which buttons
// exist and which are enabled, and diplo::can may close a dealing further. The trade panel is only
// pointed to; lord_page places it.
void action_grid(Box* page, Game& g, const std::string& fid, const Ctx& c, QWidget* trade) {
    const std::string rel = g.get_rel(g.me, fid);
    const Faction& f = g.F.at(fid);
    auto* host = new QWidget;
    auto* grid = new QGridLayout(host);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(K::u(8));
    grid->setVerticalSpacing(K::u(8));
    QPointer<GameScreen> screen = c.screen;
    const auto say = sayer(c);
    int n = 0;
    // The fifth button has n = 4 and goes to row 1, column 1. The lambda captures by reference and
    // so may be used only while this function runs.
    const auto put = [&](KButton* b) {
        b->setMinimumWidth(K::u(300));
        grid->addWidget(b, n / 3, n % 3);
        ++n;
    };
    // A dealing's button: enabled by the window's own rule and by the dealing being open at all.
    const auto deal = [&](const QString& text, const QString& tip, bool enabled, const char* order,
                          std::function<diplo::Said(Game&)> act, QColor accent = QColor()) {
        auto done = std::make_shared<bool>(false);
        // The press handler outlives this function, so it captures copies, unlike the helper
        // around it. The flag makes a dealing run once even if the button is pressed twice before
        // the redraw.
        const auto press = [screen, act, say, done] {
            if (!screen || *done) return;
            *done = true;
            say(act(screen->game()));
        };
        KButton* b =
            accent.isValid() ? K::accent_button(text, press, 0, accent) : K::button(text, press, 0, 17);
        b->setObjectName(QString("Deal_%1").arg(text));
        b->setToolTip(tip);
        const diplo::Can can = diplo::can(g, order);
        // When the window's own rule closes the dealing, the usual tip stays. The reason from
        // diplo::can replaces the tip only where the window would have allowed it.
        if (!enabled) {
            b->setEnabled(false);
        } else if (!can.ok) {
            b->setEnabled(false);
            b->setToolTip(qs(can.why));
        }
        put(b);
        return b;
    };
    QPointer<QWidget> tp(trade);
    KButton* tb = K::button(
        "Trade...",
        [tp] {
            if (!tp) return;
            // Asks whether the panel itself was hidden. isVisible would also be false when a
            // parent is not on screen.
            const bool show = tp->isHidden();
            tp->setVisible(show);
            // The panel opens below the grid: the page scrolls to it once it is laid out.
            if (show)
                QTimer::singleShot(60, tp, [tp] {
                    // Walks up from the panel to the nearest scroll area, which is the lord's
                    // page, without this function having to know it. The pointer is tested again,
                    // since a redraw may have removed the panel during the delay.
                    for (QWidget* w = tp ? tp->parentWidget() : nullptr; w; w = w->parentWidget())
                        if (auto* sa = qobject_cast<QScrollArea*>(w)) {
                            sa->ensureWidgetVisible(tp, 0, 0);
                            break;
                        }
                });
        },
        0, 17);
    tb->setObjectName("Deal_Trade...");
    tb->setToolTip("Swap resources. Merchants give the best prices.");
    // War is the one relation that closes the trade form.
    tb->setEnabled(rel != "war");
    put(tb);
    for (int gold : {100, 400}) {
        const QString tip = gold == 100 ? "Gifts make lords like you more." : "A generous gift.";
        Goods cost;
        cost.gold() = gold;
        // Affordability is fixed when the page is built. After a gift the redraw works it out
        // again for both sizes.
        const bool afford = g.can_afford(g.me, cost);
        KButton* b = deal(QString("Gift %1 gold").arg(gold), tip, afford, "gift",
                          [fid, gold](Game& gm) { return diplo::gift(gm, fid, gold); });
        // Must follow deal, which has already set the plain tip and disabled the button; this adds
        // the notice of the missing gold.
        if (!afford) K::cant_pay_gold(b, gold, tip);
    }
    // Both labels send the same truce order. At war the button is offered in colour and left
    // enabled by the window's rule, while outside war it is open from peace alone.
    if (rel == "war")
        deal(
            "Offer Peace", "Ask for a truce to end the war.", true, "propose_truce",
            [fid](Game& gm) { return diplo::propose_truce(gm, fid); }, K::C_BLUE);
    else
        deal("Propose Truce", "Promise not to attack each other for a while.", rel == "peace",
             "propose_truce", [fid](Game& gm) { return diplo::propose_truce(gm, fid); });
    deal("Propose Alliance", "Allies never attack you and help in your wars. They must like you.",
         rel != "alliance" && rel != "vassal" && rel != "war", "propose_alliance",
         [fid](Game& gm) { return diplo::propose_alliance(gm, fid); });
    deal("Demand Tribute", "Demand gold. Only works if you are far stronger. They will hate it.",
         rel != "vassal", "demand_tribute", [fid](Game& gm) { return diplo::demand_tribute(gm, fid); });
    deal("Demand They Kneel", "Make them your vassal. They pay you tribute. Needs overwhelming strength.",
         rel != "vassal", "demand_vassal", [fid](Game& gm) { return diplo::demand_vassal(gm, fid); });
    if (rel == "vassal") {
        // Annexing has conditions of its own for this lord. They are asked here to enable the
        // button, and the general check inside deal still applies.
        const diplo::Can ok = diplo::can_annex(g, fid);
        KButton* b = deal(
            "Absorb Their Lands",
            "After a time as your vassal, a friendly lord can join your realm peacefully.", ok.ok, "annex",
            [fid](Game& gm) { return diplo::annex(gm, fid); }, K::C_GOOD);
        // deal keeps the usual tip for a button the window closes, so the lord's particular reason
        // has to be set afterwards.
        if (!ok.ok && !ok.why.empty()) b->setToolTip(qs(ok.why));
    }
    if (rel != "war") {
        const QString house = qs(f.name);
        auto done = std::make_shared<bool>(false);
        KButton* b = K::accent_button("Declare War", [screen, fid, house, say, done] {
            // This press only opens the question. The flag is set in the confirmed branch, so a
            // player who cancels can press the button again.
            if (!screen || *done) return;
            Dialogs::confirm(screen, "Declare war?", QString("Declare war on %1?").arg(house),
                             [screen, fid, say, done] {
                                 if (!screen || *done) return;
                                 *done = true;
                                 const diplo::Said r = diplo::declare_war(screen->game(), fid);
                                 // The horn sounds for a war actually declared, before say stores
                                 // the result, plays its own sound and redraws the page. The
                                 // redraw must come after the declaration, as the page depends on
                                 // the new relation.
                                 if (r.ok) K::play("horn");
                                 say(r);
                             });
        });
        b->setObjectName("Deal_Declare War");
        b->setToolTip("Attack them! Breaking a truce or alliance angers every lord.");
        if (const diplo::Can can = diplo::can(g, "declare_war"); !can.ok) {
            b->setEnabled(false);
            b->setToolTip(qs(can.why));
        }
        put(b);
    }
    page->add(host);
}

// Builds the chosen lord's page from top to bottom from the game's present state. It is made anew
// on each redraw, so nothing here needs updating in place. The id must be in g.F; lords_tab has
// checked that the lord lives.
void lord_page(Box* page, Game& g, const std::string& fid, const Ctx& c) {
    const Faction& f = g.F.at(fid);
    Letters* lt = g.ai ? g.ai->letters.get() : nullptr;
    const DiploState& st = *c.st;
    // 5. The head.
    Box* head = K::hbox(14);
    head->add(K::shield(arms_of(f), QSize(84, 98)));
    Box* who = K::vbox(3);
    QLabel* house = K::title(qs(f.name), 28);
    house->setObjectName("LordHouse");
    who->add(house);
    who->add(K::label(qs(f.ruler), 19, K::C_INK, "bold"));
    // A lord without a known personality, or a house without a motto, simply has no such line.
    if (const Defs::PersonalityDef* p = Defs::personality(f.pers))
        who->add(dlg::icon_line(pers_icon(p->icon), QString("%1 - %2").arg(qs(p->name), qs(p->desc)), 16,
                                K::C_INK2, 22));
    if (const Defs::HouseDef* h = Defs::house(fid); h && !h->motto.empty())
        who->add(K::label(QString("\"%1\"").arg(qs(h->motto)), 16, K::C_RED, "bold"));
    head->add(who, 1);
    head->box()->setAlignment(Qt::AlignTop);
    page->add(head);
    // 6. Temper.
    if (lt) {
        const double mood = lt->mood(fid);
        // Wildness is asked before temper, so an unpredictable lord is described as such whatever
        // his temper value. Otherwise 0.45 and above reads as moody. The colour follows today's
        // mood instead, staying neutral from -0.35 to 0.35.
        const QString temper = lt->wild(fid)
                                   ? "Unpredictable: his moods swing, and he may take anything the wrong way."
                               : lt->temper(fid) >= 0.45 ? "Moody at times."
                                                         : "Steady: you know where you stand with him.";
        page->add(K::wrap_label(QString("Today %1.  %2").arg(qs(lt->mood_name(fid)), temper), 17,
                                mood < -0.35  ? K::C_BAD
                                : mood > 0.35 ? K::C_GOOD
                                              : K::C_INK2,
                                PAGE_W - 60));
    }
    // 7. Relation and strength.
    const std::string rel = g.get_rel(g.me, fid);
    // The player's power counts as at least 1, which prevents a division by zero for a realm with
    // nothing left. A lord of 900 against 0 gives 900 and reads "MUCH stronger than you".
    const double ratio = g.faction_power(fid) / std::max(1.0, g.faction_power(g.me));
    page->add(K::label(QString("Relation: %1   |   %2, %3")
                           .arg(cap_first(rel),
                                dlg::counted(qsizetype(g.regions_of(fid).size()), "shire", "shires"),
                                strength_words(ratio)),
                       17, K::C_INK));
    // 8. The lord's own wars.
    QStringList foes;
    // Collects living lords at war with this one. The player's own war with him is shown in the
    // relation line above.
    for (std::string_view id : Defs::LORD_IDS) {
        const std::string o(id);
        if (o == fid) continue;
        if (const Faction* of = lord_of(g, o); of && g.get_rel(fid, o) == "war") foes << qs(of->name);
    }
    if (!foes.isEmpty())
        page->add(K::wrap_label("At war with: " + foes.join(", "), 16, K::C_BAD, PAGE_W - 60));
    // 9. Opinion and its parts.
    const double op = g.opinion(fid);
    const QColor opc = op >= 0 ? K::C_GOOD : K::C_BAD;
    Box* orow = K::hbox(10);
    orow->add(K::label("Opinion of you:", 17, K::C_INK, "bold"));
    orow->add(meter(op));
    // Rounded to a whole number with its sign: 12.6 reads "+13". The mood word is taken from the
    // unrounded value.
    QLabel* opl = K::label(
        QString("%1 (%2)").arg(qs(Game::mood_word(op))).arg(QString::asprintf("%+d", int(std::lround(op)))),
        17, opc, "bold");
    opl->setObjectName("Opinion");
    orow->add(opl);
    orow->box()->addStretch(1);
    page->add(orow);
    for (const auto& [why, v] : g.opinion_parts(fid)) {
        const int n = int(std::lround(v));
        page->add(K::label(QString::asprintf("%+d   ", n) + qs(why), 15,
                           v > 0   ? K::C_GOOD
                           : v < 0 ? K::C_BAD
                                   : K::C_INK2));
    }
    page->add(K::sep_line());
    // 10. Lies and favours.
    if (lt) {
        if (const std::string lied = lt->lied_text(fid); !lied.empty())
            page->add(K::wrap_label(qs(lied) + QString("  Weigh %1 words with care.").arg(qs(lt->his(fid))),
                                    17, K::C_BAD, PAGE_W - 60));
    }
    if (diplo::owes(g, fid) > 0)
        page->add(K::label("Owes you a favour - you can call it in by letter.", 17, K::C_GOOD, "bold"));
    // 11. The reply.
    if (!st.reply.empty()) {
        auto* rp = K::panel(QColor("#f6efdc"), K::C_GOLD, 2, 10, 0);
        rp->setObjectName("ReplyPanel");
        // A notice is shown as it stands. The lord's own words are quoted after his name.
        const QString text = st.later ? qs(st.reply) : QString("%1: \"%2\"").arg(qs(f.ruler), qs(st.reply));
        rp->inner()->add(K::wrap_label(text, 17, K::C_INK, PAGE_W - 90));
        page->add(rp);
    }
    // 12.
    letter_row(page, g, fid, c);
    question_row(page, g, fid, c);
    // Created before the grid because the Trade button needs its pointer, but added after it so
    // that it opens below the buttons.
    QWidget* trade = trade_panel(g, fid, c);
    action_grid(page, g, fid, c, trade);
    page->add(trade);
}

// Puts the list of lords beside the chosen lord's page. It first settles the choice, since both
// the marked row and the page depend on it.
void lords_tab(Box* content, Game& g, const Ctx& c) {
    DiploState& st = *c.st;
    const std::vector<std::string> order = Dialogs::_lord_order(g);
    // The chosen lord may have fallen since the last redraw. Clearing first and choosing
    // afterwards moves the window on to the first living lord, and keeps lord_page from being
    // called for a dead one.
    if (!st.sel.empty() && !lord_of(g, st.sel)) st.sel.clear();
    if (st.sel.empty() && !order.empty()) st.sel = order.front();
    Box* cols = K::hbox(16);
    // The list, with its search.
    Box* left = K::vbox(6);
    auto* search = new QLineEdit;
    search->setObjectName("LordSearch");
    search->setMaxLength(SEARCH_MAX);
    search->setPlaceholderText("Search lords");
    // Set before the signal is connected below, so refilling the field after a redraw doesn't run
    // the search handler.
    search->setText(st.search);
    search->setFont(K::font_px("body", 17));
    search->setFixedWidth(K::u(LIST_W));
    left->add(search);
    Box* list = K::vbox(6);
    std::vector<QPointer<KButton>> rows;
    for (const std::string& fid : order) {
        KButton* b = lord_row(g, fid, fid == st.sel, c);
        // Rows that don't match are hidden, not left out. The search can then show them again
        // without a redraw, which would replace the field while the player is typing in it.
        b->setVisible(Dialogs::_lord_matches(g, fid, st.search));
        rows.push_back(b);
        list->add(b);
    }
    QLabel* none = K::label("No lord of that name.", 16, K::C_INK2);
    none->setObjectName("NoLordFound");
    list->add(none);
    list->box()->addStretch(1);
    // isHidden tells what the search has set. isVisible would be false for the rows while the
    // window is still being built, and the "No lord" line would show wrongly.
    const auto any_shown = [rows] {
        for (const auto& r : rows)
            if (r && !r->isHidden()) return true;
        return false;
    };
    none->setVisible(!any_shown());
    // The list and its search stand as high as the page beside them.
    QScrollArea* lords = area(list, "LordsList", LIST_W, st.area_h);
    // area() has just fixed the height. Giving it a range again lets the list shrink to make room
    // for the search field inside the column's fixed height.
    lords->setMinimumHeight(K::u(120));
    lords->setMaximumHeight(QWIDGETSIZE_MAX);
    left->add(lords, 1);
    left->setFixedHeight(st.area_h);
    QPointer<QLabel> nl(none);
    auto stp = c.st;
    Game* gp = &g;
    QPointer<GameScreen> screen = c.screen;
    QObject::connect(
        search, &QLineEdit::textChanged, search, [stp, rows, nl, gp, screen, any_shown](const QString& q) {
            // The game is reached through a plain pointer, so this test of the screen must come
            // before its use.
            if (!screen) return;
            stp->search = q;
            for (const auto& r : rows)
                if (r)
                    r->setVisible(
                        Dialogs::_lord_matches(*gp, r->property("fid").toString().toStdString(), q));
            if (nl) nl->setVisible(!any_shown());
        });
    cols->add(left);
    // The chosen lord.
    Box* page = K::vbox(8);
    if (!st.sel.empty())
        lord_page(page, g, st.sel, c);
    else
        page->add(K::label("No lord remains in the realm.", 18, K::C_INK2));
    page->box()->addStretch(1);
    cols->add(area(page, "LordPage", PAGE_W, st.area_h), 1);
    content->add(cols);
}

// --- the letters tab ---------------------------------------------------------------------------------

QString waits_text(const Game& g, double exp);

// Builds one letter with its sender, its text and either the possible answers or a button to put
// it away. fill_letters keeps the card as long as letter_mark gives the same string, so what is
// shown here should also be reflected in that mark.
QWidget* letter_card(Game& g, const Var& o, const Ctx& c) {
    Letters* lt = g.ai ? g.ai->letters.get() : nullptr;
    const std::string id = dlg::str(o, "id"), from = dlg::str(o, "from");
    // A lord's reply note is a letter of the type "note".
    const bool note = dlg::str(o, "type") == "note", sent = dlg::flag(o, "sent");
    auto* card =
        note ? K::panel(QColor("#f6efdc"), K::C_GOLD, 2, 12, 0) : K::panel(K::C_PARCH2, K::C_WOOD3, 2, 12, 0);
    card->setObjectName("Letter");
    card->setProperty("letter", qs(id));
    Box* row = K::hbox(12);
    // The sender may be missing from the game's factions. The card then shows the raw id in place
    // of the names and a shield without arms.
    const auto fit = g.F.find(from);
    const Faction* f = fit != g.F.end() ? &fit->second : nullptr;
    row->add(K::shield(f ? f->arms : std::vector<std::string>{}, QSize(48, 56)));
    row->box()->setAlignment(Qt::AlignTop);
    Box* col = K::vbox(4);
    const QString ruler = qs(f ? f->ruler : from), house = qs(f ? f->name : from);
    QString headt =
        sent ? QString("Your answer to %1, %2").arg(ruler, house) : QString("%1, %2").arg(ruler, house);
    // A note is a lord's reply, so the heading reads as an answer, unless it is a letter the
    // player sent.
    if (note && !sent) headt += "  answers";
    Box* head = K::hbox(10);
    head->add(K::label(headt, 18, K::C_INK, "bold"));
    if (lt && f)
        if (const std::string lied = lt->lied_text(from); !lied.empty())
            head->add(K::label(qs(lied), 16, K::C_BAD, "bold"));
    head->box()->addStretch(1);
    col->add(head);
    // Reminds the player what the note replies to. Text that already begins with "You wrote"
    // stands alone, other text is introduced as the choice made.
    if (note)
        if (const std::string you = dlg::str(o, "you"); !you.empty())
            col->add(K::wrap_label(qs(you).startsWith("You wrote") ? qs(you)
                                                                   : QString("You chose: %1").arg(qs(you)),
                                   16, K::C_INK2, WIN_W - 360));
    const QString text = qs(dlg::str(o, "text"));
    QLabel* body = K::wrap_label(sent ? text : QString("\"%1\"").arg(text), 17, K::C_INK, WIN_W - 360);
    body->setObjectName("LetterText");
    col->add(body);
    Box* btns = K::hbox(8);
    QPointer<GameScreen> screen = c.screen;
    auto again = c.again;
    // One flag for the whole card, so after one answer is pressed the other choices do nothing
    // either.
    auto done = std::make_shared<bool>(false);
    if (dlg::flag(o, "needs_answer", false)) {
        const std::vector<diplo::Choice> menu = diplo::choices(g, o);
        // What the player can pay with: gold from the whole realm, other goods from the trading
        // town. The loop starts at 1 because gold has been set already. Without a trading town the
        // other goods keep their starting value.
        Goods have;
        have.gold() = g.total_res(g.me, "gold");
        if (const std::string town = g.trade_town(); !town.empty())
            for (std::size_t i = 1; i < Goods::N; ++i)
                have[i] = g.stock_of(town, Defs::RES[i]);
        bool first = true;
        for (const diplo::Choice& ch : menu) {
            const std::string cid = ch.id;
            const auto press = [screen, id, cid, again, done] {
                if (!screen || *done) return;
                *done = true;
                // The result has three forms: text beginning with "!" is a refusal with its
                // reason, other text is a success message, and an empty string gives no message at
                // all.
                const std::string r = diplo::answer(screen->game(), id, cid);
                if (!r.empty() && r[0] == '!') {
                    // Refused: nothing was done, so the card may be answered again.
                    *done = false;
                    // Drops the leading "!" so the player sees just the reason.
                    screen->show_toast(qs(r.substr(1)), "bad");
                    K::play("deny");
                } else if (!r.empty()) {
                    screen->show_toast(qs(r), "diplo");
                    K::play("letter");
                }
                // Online the answer is not run here first: the letter leaves the list at once.
                if (r.empty() || r[0] != '!') WorldUI::letter_answered(screen->game(), id);
                // Redraws after a refusal too. An unchanged card is then kept, which is why the
                // flag had to be released above.
                redraw(again);
            };
            KButton* b = first ? K::accent_button(qs(ch.text), press, 0, K::C_GREEN)
                               : K::button(qs(ch.text), press, 0, 17);
            first = false;
            b->setObjectName("Choice");
            b->setToolTip(qs(ch.tip));
            // A choice that is closed for lack of goods tells what is missing. If nothing is
            // missing, the reason lies elsewhere and the button is just disabled.
            if (!ch.ok) {
                const QString miss = K::short_of(ch.cost, have);
                if (!miss.isEmpty())
                    K::cant_pay(b, miss, qs(ch.tip));
                else
                    b->setEnabled(false);
            }
            btns->add(b);
        }
        // A letter without a numeric "exp" has no time limit, so no waiting line is added.
        if (o.contains("exp") && o["exp"].is_number()) {
            const double exp = o["exp"].get<double>();
            QLabel* waits = K::label(waits_text(g, exp), 15, K::C_INK2);
            waits->setObjectName("Waits");
            // The time left moves with the clock while the window stands; once it is up the answers
            // are no longer taken, until the letter leaves the list.
            QPointer<Box> row_btns(btns);
            Follow::live(waits, [screen, exp, row_btns] {
                if (!screen) return QString();
                // The test is written as "not before", so the answers close at the very moment the
                // time is up. The search goes by the object name "Choice", which the answer
                // buttons above must therefore keep.
                if (row_btns && !(screen->game().clock < exp))
                    for (KButton* b : row_btns->findChildren<KButton*>("Choice"))
                        b->setEnabled(false);
                return waits_text(screen->game(), exp);
            });
            btns->add(waits);
        }
    } else {
        // A letter that wants no answer is dismissed instead. The redraw then finds it gone from
        // the offers and removes its card.
        KButton* b = K::button(
            "Put it away",
            [screen, id, again, done] {
                if (!screen || *done) return;
                *done = true;
                diplo::dismiss_letter(screen->game(), id);
                redraw(again);
            },
            0, 17);
        b->setObjectName("PutAway");
        btns->add(b);
    }
    btns->box()->addStretch(1);
    col->add(btns);
    row->add(col, 1);
    card->inner()->add(row);
    return card;
}

QString waits_text(const Game& g, double exp) {
    // Divides the clock time left by the game's pace: 120 left at a pace of 2 is shown as 60. A
    // pace of zero or less counts as 1, and a time already past shows as 0.
    const double pace = g.pace > 0 ? g.pace : 1.0;
    return QString("waits %1 for an answer").arg(qs(Game::fmt_time(std::max(0.0, exp - g.clock) / pace)));
}

// What a letter's card shows, but for the time it waits: a card whose mark is unchanged is kept.
QString letter_mark(Game& g, const Var& o) {
    // The whole letter goes into the mark, so a change in its text or fields makes a new card. The
    // parts below add what the card takes from the game instead of from the letter.
    QString mark = qs(o.dump());
    const std::string from = dlg::str(o, "from");
    if (g.ai && g.ai->letters) mark += qs(g.ai->letters->lied_text(from));
    const auto f = g.F.find(from);
    mark += f != g.F.end() && f->second.alive ? "|alive" : "|gone";
    if (dlg::flag(o, "needs_answer", false)) {
        // Gold decides which choices can be paid and what is reported missing, so a change of gold
        // rebuilds a card that wants an answer. A letter already settled is not affected.
        mark += QString("|%1").arg(g.total_res(g.me, "gold"));
        for (const diplo::Choice& ch : diplo::choices(g, o))
            mark += qs("|" + ch.id + "|" + ch.text + "|" + ch.tip) + (ch.ok ? "1" : "0");
    }
    return mark;
}

// Builds the part above the letters. It has no mark and is made anew on each redraw, so its
// checkbox and explanation follow the profile's present setting.
QWidget* letters_head(Game& g, const Ctx& c, bool none) {
    Box* head = K::vbox(10);
    head->setObjectName("LettersHead");
    const Profile& P = g.P();
    // Online, the letters of the other players come first.
    WorldUI::post_section(c.screen, head, c.st->online);
    auto* quiet = new QCheckBox("Do not trouble me with the lords' letters");
    quiet->setObjectName("NoLetters");
    quiet->setFont(K::font_px("body", 17));
    // Set before the signal is connected, so showing the stored setting doesn't count as the
    // player changing it.
    quiet->setChecked(P.no_letters);
    quiet->setToolTip(
        "Their small talk, invitations, offers of trade and news are no longer brought to you.\nOffers "
        "of peace or a truce, declarations of war, threats, demands and warnings still are.\nA lord "
        "whose letter wanted an answer takes your silence ill.");
    QPointer<GameScreen> screen = c.screen;
    auto again = c.again;
    QObject::connect(quiet, &QCheckBox::toggled, quiet, [screen, again](bool on) {
        if (!screen) return;
        screen->game().set_no_letters(on);
        screen->show_toast(
            on ? "The lords' letters will not be brought to you - only peace, war, threats and "
                 "demands. They will think the less of you for your silence."
               : "The lords' letters will be brought to you again.",
            "info");
        // The redraw throws away the head in which this checkbox sits, so it waits for the next
        // turn of the event loop, when the toggled signal has finished.
        QTimer::singleShot(0, [again] { redraw(again); });
    });
    head->add(quiet);
    if (P.no_letters)
        head->add(K::wrap_label(
            "You have asked not to be troubled with the lords' letters. Offers of peace or a "
            "truce, declarations of war, threats, demands and warnings still reach you. Each "
            "letter that wanted an answer and got none makes its lord think a little less of you.",
            16, K::C_INK2, WIN_W - 260));
    if (none) {
        head->add(K::label("No letters await you.", 19, K::C_INK, "bold"));
        head->add(K::wrap_label(
            "The lords write when they have something to say: offers, demands, news, invitations "
            "and insults. You can also write to them first - pick a lord under \"Lords of the "
            "Realm\".",
            17, K::C_INK2, WIN_W - 260));
    }
    return head;
}

// Fills the letters' column, keeping the cards of letters that have not changed: a redraw of the
// tab after one letter is answered or put away makes only what differs.
void fill_letters(Box* list, Game& g, const Ctx& c) {
    // Pointers into the game's own offers, so the list of offers must not change until the cards
    // have been made below.
    std::vector<const Var*> order;
    const Var& offers = g.offers();
    if (offers.is_array()) {
        // The letter the window was opened on comes first, once; then the others, newest first.
        const std::string first = c.st->letter;
        // Cleared after copying, so the opened letter leads on the first drawing alone and later
        // redraws use the usual order. With offers A, B, C and B opened, the first order is B, C,
        // A and the next is C, B, A.
        c.st->letter.clear();
        if (!first.empty())
            for (const Var& o : offers)
                if (o.is_object() && dlg::str(o, "id") == first) order.push_back(&o);
        for (auto it = offers.rbegin(); it != offers.rend(); ++it)
            if (it->is_object() && (first.empty() || dlg::str(*it, "id") != first)) order.push_back(&*it);
    }
    QBoxLayout* box = list->box();
    std::map<QString, QWidget*> kept;
    // Looks at direct children only, since the cards contain many widgets of their own.
    for (QWidget* w : list->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (w->objectName() == "LettersHead") {
            box->removeWidget(w);
            w->hide();
            // Deletion is deferred because this may run from a handler of a widget inside the part
            // being removed. Hiding it makes it vanish at once.
            w->deleteLater();
        } else if (w->objectName() == "Letter" && !w->isHidden()) {
            // Cards thrown out by an earlier pass stay children until Qt deletes them. They were
            // hidden then, so this test keeps them from being taken up again.
            box->removeWidget(w);
            kept[w->property("letter").toString()] = w;
        }
    }
    // The head takes place 0 and the cards follow from 1. Inserting by index keeps the closing
    // stretch, added by letters_tab, at the end.
    box->insertWidget(0, letters_head(g, c, order.empty()));
    int at = 1;
    for (const Var* o : order) {
        const QString id = qs(dlg::str(*o, "id"));
        const QString mark = letter_mark(g, *o);
        QWidget* card = nullptr;
        // A card is reused when both its id and its mark match, and leaves kept so that the
        // clean-up below spares it. A reused card keeps its buttons and its live waiting line.
        if (auto it = kept.find(id); it != kept.end() && it->second->property("mark").toString() == mark) {
            card = it->second;
            kept.erase(it);
        } else {
            card = letter_card(g, *o, c);
            card->setProperty("mark", mark);
        }
        box->insertWidget(at++, card);
    }
    // What is still in kept belongs to a letter that has gone or has been replaced by a new card.
    for (auto& [id, w] : kept) {
        w->hide();
        w->deleteLater();
    }
}

void letters_tab(Box* content, Game& g, const Ctx& c) {
    Box* list = K::vbox(10);
    // The redraw looks for this name to refill the column instead of building the tab again. The
    // name therefore has to match the one sought in diplomacy().
    list->setObjectName("LettersBody");
    // The stretch goes in first, and fill_letters then inserts in front of it, so the cards stay
    // packed at the top.
    list->box()->addStretch(1);
    fill_letters(list, g, c);
    content->add(area(list, "LettersList", 0, c.st->area_h));
}

// Offers that are not an array count as none, so the tab title and the choice of the opening tab
// work before there are letters.
int letters_count(const Game& g) {
    return g.offers().is_array() ? int(g.offers().size()) : 0;
}

// What the window shows of the world online, in short: the tab titles and the open tab's content.
std::string diplo_key(const Game& g, const DiploState& st) {
    // Begins with what the tab titles show, then adds the content of the open tab alone. Changes
    // on a tab that is not open therefore cause no redraw unless they alter a count.
    std::string k =
        st.tab + "|" + std::to_string(letters_count(g)) + "|" + std::to_string(g.unread_messages());
    if (st.tab == "players") {
        k += WorldUI::players_key(g);
    } else if (st.tab == "messages") {
        k += save_value(g.P().msgs).dump();
    } else if (st.tab == "letters") {
        k += g.offers().dump() + save_value(g.P().hmail).dump();
    } else {
        // Uses the mood word, not the exact opinion, so small drifts within one mood don't redraw
        // the page under the player's hands.
        for (const auto& fid : Dialogs::_lord_order(g))
            k += fid + ":" + g.get_rel(g.me, fid) + ":" + std::string(Game::mood_word(g.opinion(fid))) + ":" +
                 std::to_string(g.regions_of(fid).size()) + ";";
    }
    return std::to_string(std::hash<std::string>{}(k));
}

} // namespace

// Opens the window, chooses the first tab and sets up a redraw that the controls call after each
// change. State, redraw and widgets are tied to the window's root, so closing the window ends them
// together.
void Dialogs::diplomacy(GameScreen* gs, const std::string& fid, const std::string& tab,
                        const std::string& letter) {
    if (!gs) return;
    Game& g = gs->game();
    // Another human lord has a house window of their own instead.
    if (WorldUI::is_other(g, fid)) {
        WorldUI::house(gs, fid);
        return;
    }
    auto st = std::make_shared<DiploState>();
    // The order of these tests is the order of preference. A living lord's id wins over a letter
    // given with it, so the window then opens on his page and the letter is not remembered.
    if (g.multi && (tab == "players" || tab == "messages")) {
        st->tab = tab;
    } else if (lord_of(g, fid)) {
        st->tab = "lords";
        st->sel = fid;
    } else if (!letter.empty() || tab == "letters") {
        st->tab = "letters";
        st->letter = letter;
    } else if (tab == "lords") {
        st->tab = "lords";
    } else {
        // With nothing asked for, letters or mail bring up the letters tab. Unread messages from
        // other players are tested last and override that choice.
        st->tab =
            letters_count(g) > 0 || WorldUI::open_mail(g) > 0 || WorldUI::alarm_mail(g) ? "letters" : "lords";
        if (g.multi && g.unread_messages() > 0) st->tab = "messages";
    }
    // One width for every tab: the window keeps its size and place as the tabs change.
    Window w = _win(gs, "Diplomacy", WIN_W);
    // The window stands centred, clear of the top bar above it and as far from the foot: where the
    // room is short, the lists of every tab give up the height.
    st->area_h = K::u(AREA_H);
    // Without a top bar or modal layer to measure, the lists keep their full height.
    if (gs->top && gs->modal_layer) {
        // QRect::bottom() is one less than the first free row, hence the + 1. The gap is taken off
        // twice below, above and under the window. At a scale of 1, a layer of 1000 with a gap of
        // 60 leaves 1000 - 120 - 236 = 644, which lies between 300 and 700 and is used as it is.
        const int clear = gs->top->geometry().bottom() + 1 + K::u(TouchLayer::EDGE);
        const int room = gs->modal_layer->height() - 2 * clear - K::u(CHROME_H);
        st->area_h = std::clamp(room, K::u(AREA_FLOOR), K::u(AREA_H));
    }
    w.root->setObjectName("DiplomacyWindow");
    Box* tabs = K::hbox(8);
    Box* content = K::vbox(0);
    w.body->add(tabs);
    w.body->add(content, 1);
    auto holder = std::make_shared<Redraw>();
    // The window's root keeps the redraw alive; the controls hold it weakly.
    auto* keeper = new QObject(w.root);
    // This connection holds the lasting strong reference. Without it the holder would die when
    // this method returns, and the weak pointers in the buttons would find nothing to call.
    QObject::connect(keeper, &QObject::destroyed, [holder] { holder->fn = nullptr; });
    RedrawRef again = holder;
    QPointer<GameScreen> screen(gs);
    QPointer<Box> tp(tabs), cp(content);
    QPointer<QWidget> root(w.root);
    // Captures the weak reference, not holder itself: a function stored in the holder that also
    // owned it would keep both alive for good.
    holder->fn = [screen, st, tp, cp, root, again] {
        if (!screen || !tp || !cp || !root) return;
        Game& g = screen->game();
        // Scroll positions survive a redraw of the same tab.
        std::vector<std::pair<QString, int>> kept;
        // Read before anything is cleared, as the scroll areas are about to be replaced. After a
        // change of tab the new one starts at the top.
        if (st->drawn == st->tab)
            for (auto* sa : cp->findChildren<QScrollArea*>())
                kept.push_back({sa->objectName(), sa->verticalScrollBar()->value()});
        Ctx c{screen, st, again};
        // Set only when the letters tab was already showing. The content is then left standing and
        // fill_letters renews the cards that differ; in other cases the content is cleared and
        // built from the start.
        auto* body =
            st->tab == "letters" && st->drawn == "letters" ? cp->findChild<Box*>("LettersBody") : nullptr;
        // The tab buttons are remade on each redraw, which brings their counts and the marked tab
        // up to date.
        K::clear(tp);
        if (!body) K::clear(cp);
        const auto tab_btn = [&](const QString& text, const std::string& id) {
            // The tab shown redraws itself afresh when pressed again.
            KButton* b = K::button(text, [st, again, id] {
                st->tab = id;
                redraw(again);
            });
            b->setObjectName(QString("Tab_%1").arg(qs(id)));
            dlg::mark_choice(b, st->tab == id);
            tp->add(b);
        };
        tab_btn("Lords of the Realm", "lords");
        const int n = letters_count(g);
        tab_btn(QString("Letters (%1)").arg(n), "letters");
        if (g.multi) {
            tab_btn("Other Players", "players");
            const int unread = g.unread_messages();
            tab_btn(unread > 0 ? QString("Messages (%1)").arg(unread) : QString("Messages"), "messages");
        }
        tp->box()->addStretch(1);
        tp->add(Guide::info_button(screen, "lords"));
        // Gives the players' post and messages a way back to this redraw. The same object is kept
        // in the state and just receives a new function each time.
        st->online->fn = [again] { redraw(again); };
        if (st->tab == "players" || st->tab == "messages") {
            K::clear(cp);
            // A tab of less leaves the window as large as the others.
            Box* pad = K::vbox(0);
            pad->setMinimumHeight(st->area_h);
            cp->add(pad);
            if (st->tab == "players")
                WorldUI::players_tab(screen, pad);
            else
                MessageUI::tab(screen, pad, st->online);
        } else if (body)
            fill_letters(body, g, c);
        else if (st->tab == "letters")
            letters_tab(cp, g, c);
        else
            lords_tab(cp, g, c);
        // Set after the tab is built, because the tests above still needed to know what the
        // previous redraw had shown.
        st->drawn = st->tab;
        if (kept.empty()) return;
        // Matches by name, since a rebuilt tab has new scroll areas under the old names. It
        // carries its own copy of the positions for the second, delayed call.
        const auto restore = [cp, kept] {
            if (!cp) return;
            for (auto* sa : cp->findChildren<QScrollArea*>())
                for (const auto& [name, v] : kept)
                    if (sa->objectName() == name) sa->verticalScrollBar()->setValue(v);
        };
        restore();
        // The areas learn their full height once laid out: once more on the next frame.
        QTimer::singleShot(0, cp, restore);
    };
    // The first drawing. It must come after the state, the height and the holder are ready; drawn
    // is still empty, so there are no positions to restore.
    holder->fn();
    // The window follows the world: online every tab, and every answer to the player's deeds draws
    // it anew; in a game of one's own the letters, which come and lapse with the clock (the lords'
    // page changes only by its own buttons, which would lose a deal being put together).
    Follow* follow = Follow::on(
        w.root, gs,
        [screen, st] {
            if (!screen) return std::string();
            const Game& g = screen->game();
            // In a game of one's own, outside the letters tab, the key is just the tab's name and
            // doesn't change with the clock.
            return g.multi || st->tab == "letters" ? diplo_key(g, *st) : st->tab;
        },
        [again] { redraw(again); });
    if (g.multi && follow) follow->on_every_sync();
    auto* close = K::button("Close", [screen, root] {
        if (screen && root) screen->close_modal(root);
    });
    close->setObjectName("DiplomacyClose");
    w.footer->add(close);
}

} // namespace zz
