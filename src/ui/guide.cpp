// The handbook's window, its info button, the first-steps checklist, the page builders and the
// pages of keys and credits. The reference pages are in guide_pages.cpp.
#include "ui/guide.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QScrollArea>
#include <QShortcut>

#include "core/defs.h"
#include "core/game.h"
#include "media/res.h"
#include "ui/credits.h"
#include "ui/dlg_util.h"
#include "ui/game_screen.h"
#include "ui/icon_rect.h"
#include "ui/kit.h"
#include "ui/touch.h"
#include "ui/widgets.h"

namespace zz {

using dlg::qs;

namespace {

constexpr int SIDE_W = 290;
constexpr int PAGE_H = 760;
constexpr int TABLE_GAP = 12;

// The round "i": the packaged face when there is one, else a blue disc with a gold ring.
class InfoButton : public KButton {
public:
    explicit InfoButton(int px) : KButton("") { setFixedSize(px, px); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        const bool down = isDown(), over = underMouse();
        if (auto face = IconRect::texture_for("info_blank")) {
            const QRectF src = IconRect::fit_of(*face);
            p.drawPixmap(r, *face, src.isEmpty() ? QRectF(face->rect()) : src);
            if (down || over) {
                p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
                p.fillRect(r, down ? QColor(0, 0, 0, 70) : QColor(255, 255, 255, 50));
                p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            }
        } else {
            const QColor fill = down ? K::C_BLUE.darker(130) : over ? K::C_BLUE.lighter(125) : K::C_BLUE;
            p.setPen(QPen(K::C_GOLD, std::max(1.5, width() * 0.07)));
            p.setBrush(fill);
            p.drawEllipse(r.adjusted(1, 1, -1, -1));
        }
        QFont f = K::font_px("bold", 10);
        // The letter follows the button's height: 40 pixels give a 24 pixel letter, and a tiny
        // button still gets 6.
        f.setPixelSize(std::max(6, int(std::round(height() * 0.6))));
        QPainterPath path;
        const QFontMetricsF fm(f);
        const double tx = (width() - fm.horizontalAdvance("i")) / 2.0;
        // addText places text by its baseline, not its top, so the ascent is added and the descent
        // taken off to centre the line. A height of 40 with ascent 20 and descent 6 puts the
        // baseline at 27.
        const double ty = (height() + fm.ascent() - fm.descent()) / 2.0;
        path.addText(QPointF(tx, ty), f, "i");
        // The dark outline is drawn before the fill, which then covers the inner half of the
        // stroke and leaves a rim outside the letter. The other way round the stroke would eat
        // into the strokes of the "i".
        p.setPen(QPen(QColor("#14264a"), std::max(2.0, width() * 0.09), Qt::SolidLine, Qt::RoundCap,
                      Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor("#f6e2a0"));
        p.drawPath(path);
    }
};

// Gives null for an id that is not in TOPICS; callers use that to fall back to "start" or to leave
// a topic out.
const Guide::Topic* topic_of(std::string_view id) {
    for (const Guide::Topic& t : Guide::TOPICS)
        if (t.id == id) return &t;
    return nullptr;
}

} // namespace

// --- hosts and entry points -----------------------------------------------------------------------

GuideHost Guide::host_of(GameScreen* gs) {
    GuideHost h;
    if (!gs) return h;
    // The callbacks hold a guarded pointer, so calling one after the screen is destroyed does
    // nothing. The game is passed on by its address and has to outlive the use of the host.
    // Without a screen the host stays empty, and open() turns such a host away.
    QPointer<GameScreen> screen(gs);
    h.screen = gs;
    h.game = &gs->game();
    h.open_modal = [screen](QWidget* root, bool closable) {
        if (screen) screen->open_modal(root, closable);
    };
    h.close_modal = [screen](QWidget* root) {
        if (screen) screen->close_modal(root);
    };
    return h;
}

GuideHost Guide::host_on(QWidget* screen, Game* game) {
    GuideHost h;
    QPointer<QWidget> s(screen);
    h.screen = screen;
    h.game = game;
    h.open_modal = [s](QWidget* root, bool closable) {
        if (!s || !root) return;
        // setParent hides a widget, so show() has to follow it; raise() then puts the window above
        // the screen's other children.
        root->setParent(s);
        root->setGeometry(s->rect());
        root->show();
        root->raise();
        if (closable) {
            auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), root);
            esc->setContext(Qt::WindowShortcut);
            QPointer<QWidget> r(root);
            // The shortcut is a child of root and its signal is still running here, so root is
            // deleted later, from the event loop, and not on the spot.
            QObject::connect(esc, &QShortcut::activated, root, [r] {
                if (r) r->deleteLater();
            });
        }
    };
    h.close_modal = [](QWidget* root) {
        if (root) root->deleteLater();
    };
    return h;
}

// Two topics depend on the kind of game and are decided before the table is looked at: "online"
// needs a multi game, "away" is for the rest. With no game at all "away" is listed and "online" is
// not.
bool Guide::listed(const Game* g, std::string_view topic) {
    const bool online = g && g->multi;
    if (topic == "away") return !online;
    if (topic == "online") return online;
    return topic_of(topic) != nullptr;
}

KButton* Guide::info_button(GameScreen* gs, const std::string& topic, int size) {
    QPointer<GameScreen> screen(gs);
    KButton* b = info_button(host_of(gs), topic, size);
    return b;
}

KButton* Guide::info_button(const GuideHost& host, const std::string& topic, int size) {
    auto* b = new InfoButton(K::u(size));
    b->setObjectName(QString("Info_%1").arg(qs(topic)));
    b->setProperty("topic", qs(topic));
    b->setToolTip("What is this? Open the handbook.");
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::NoFocus);
    // The host and the topic are captured by value, since the button is used long after the
    // caller's own copies may be gone. Naming the button as context ends the connection together
    // with it.
    QObject::connect(b, &QPushButton::clicked, b, [host, topic] {
        K::play("click");
        open(host, topic);
    });
    return b;
}

void Guide::open(GameScreen* gs, const std::string& topic) {
    if (gs) open(host_of(gs), topic);
}

// Builds the window around a function that fills in the topic list and the page. That function and
// the current topic live on the heap, because each click on a topic runs it again after open() has
// returned. An unknown topic opens "start".
void Guide::open(const GuideHost& host, const std::string& topic_in) {
    if (!host.screen || !host.open_modal) return;
    const Game* g = host.game;
    auto topic = std::make_shared<std::string>(topic_of(topic_in) ? topic_in : "start");
    auto holder = std::make_shared<std::function<void()>>();
    // The function reaches itself through a weak pointer. A strong one captured inside it would
    // make it own itself, and it would never be freed.
    std::weak_ptr<std::function<void()>> again = holder;
    // The close callback is needed before the window it closes exists, so it looks the root up
    // through this shared slot, which is filled once K::window has returned.
    auto root_ref = std::make_shared<QPointer<QWidget>>();
    const auto close = host.close_modal;
    K::Callback on_close = [close, root_ref] {
        if (*root_ref && close) close(*root_ref);
    };
    Window w = K::window("The Lord's Handbook", SIDE_W + WIDTH + 80, on_close);
    w.panel->setObjectName("DialogPanel");
    w.root->setObjectName("HandbookWindow");
    *root_ref = w.root;
    auto* keeper = new QObject(w.root);
    // This connection holds the lasting strong reference to the function, which therefore lives as
    // long as the window. When root goes, its child keeper goes too, and the function is emptied
    // along with all it captured.
    QObject::connect(keeper, &QObject::destroyed, [holder] { *holder = nullptr; });
    Box* cols = K::hbox(16);
    Box* side = K::vbox(4);
    side->setFixedWidth(K::u(SIDE_W));
    Box* holder_box = K::vbox(0);
    cols->add(side);
    cols->add(holder_box, 1);
    w.body->add(cols, 1);
    QPointer<Box> sp(side), hp(holder_box);
    QPointer<QWidget> root(w.root);
    *holder = [g, topic, sp, hp, root, again] {
        // Guards against a run after the window or one of its two columns has been destroyed.
        if (!sp || !hp || !root) return;
        K::clear(sp);
        K::clear(hp);
        root->setProperty("topic", qs(*topic));
        const auto go = [topic, again](const std::string& t) {
            *topic = topic_of(t) ? t : "start";
            // Locking holds the function for the length of the call; once the window is gone the
            // lock fails or finds it empty, and the click does nothing.
            if (auto f = again.lock(); f && *f) (*f)();
        };
        for (const Topic& t : TOPICS) {
            if (!listed(g, t.id)) continue;
            const std::string id(t.id);
            // Qt takes a single & in a button's text as the mark of a shortcut letter, so it is
            // doubled to be shown as itself.
            KButton* b = K::button(
                qs(t.label).replace('&', "&&"), [go, id] { go(id); }, 0, 17);
            b->setObjectName(QString("Topic_%1").arg(qs(id)));
            dlg::mark_choice(b, *topic == id);
            sp->add(b);
        }
        sp->box()->addStretch(1);
        Box* page = K::vbox(8);
        page->setObjectName("HandbookPage");
        _page(page, *topic, g, go);
        // This stretch has to stay the last item of the page: the licence button on the credits
        // page inserts its text just before it.
        page->box()->addStretch(1);
        auto* sc = K::scroll(page, 0);
        sc->setObjectName("HandbookScroll");
        sc->setFixedHeight(K::u(PAGE_H));
        sc->setMinimumWidth(K::u(WIDTH + 30));
        hp->add(sc, 1);
    };
    (*holder)();
    // The first page is already filled in when the host gets the window. Passing true asks for a
    // closable one, which host_on answers with an Esc shortcut.
    host.open_modal(w.root, true);
}

// --- the checklist ------------------------------------------------------------------------------------

std::vector<Guide::Step> Guide::steps(const Game& g) {
    // Nothing about the checklist is stored: each call works the ticks out from the game as it
    // stands. Steps that look at present holdings, such as sites, walls, market and shires, lose
    // their tick again when the holding is lost.
    const Profile& P = g.P();
    const Stats& s = P.stats;
    // One settlement is enough to set each flag, and they need not come from the same one: walls
    // in one town and a market in another tick both steps.
    bool walls = false, manned = false, market = false;
    for (const std::string& sid : g.settlements_of(g.me)) {
        if (g.lvl(sid, "walls") > 0) {
            walls = true;
            // Asked only where there are walls. A custom castle counts as manned whatever its
            // garrison; elsewhere 9 men are too few and 10 will do.
            if (g.castle_is_custom(sid) || Game::men(g.place_gar(sid)) >= 10) manned = true;
        }
        if (g.count_of(sid, "market") > 0 && g.lvl(sid, "market") > 0) market = true;
    }
    // The order matters: _start numbers the steps by it and highlights the first one not done. A
    // later step can still be ticked before an earlier one.
    return {
        {"Enter your town and build or upgrade something.", s.built >= 1,
         "Click your castle, press Enter Town, then click an empty plot or a building."},
        {"Train 10 soldiers.", s.trained >= 10,
         "Recruit tab of your town. Soldiers need food: keep your farms growing."},
        {"Claim a resource site near your castle.", !g.sites_of(g.me).empty(),
         "Click a forest, quarry or mine on the map, then Claim."},
        {"Send a scout to a village before you attack it.", s.scouts >= 1,
         "Army tab, Scout - or click the village and Send a scout."},
        {"Take a village.", s.conquered >= 1, "Army tab, Attack..., then click a glowing place."},
        {"Build Walls, then post archers on them.", walls && manned,
         "Town tab: Walls, then Build the Zizuze & Post Troops."},
        {"Build a Market: sell what you have too much of, buy what you lack.", market,
         "Carts tab of a town with a Market."},
        {"Answer a letter from another lord.", s.answered >= 1, "The letter button at the top (or L)."},
        {"Win 120 honour and pay the heralds to become a Baron.", P.rank >= 1,
         "Honour comes from victories, quests, churches and good deeds."},
        {"Claim a vein of gold and send miners.", s.veins >= 1,
         "Gold veins are rare. Watch the chronicle for news of one."},
        {"Take the main town of a second shire.", g.regions_of(g.me).size() >= 2,
         "Take a village in that shire first, then attack its town from there."},
        {"Win the Crown of England.", P.crowned, "Hold the shires of England. It is a long road."},
    };
}

// --- page builders ----------------------------------------------------------------------------------

void Guide::_h(Box* page, const QString& text) {
    QLabel* t = K::title(text, 30, K::C_INK);
    t->setObjectName("PageTitle");
    page->add(t);
    page->add(K::rule(true));
}

void Guide::_sub(Box* page, const QString& text) {
    page->add(K::spacer(0, 8));
    page->add(K::label(text.toUpper(), 18, K::C_RED, "head"));
}

void Guide::_p(Box* page, const QString& text) {
    page->add(K::wrap_label(text, 17, K::C_INK, WIDTH));
}

// The dash and the icon are both given a width of 22, so the text of all bullets starts at the
// same place. The text is wrapped 40 short of WIDTH, which covers the mark and the gap of 10.
void Guide::_b(Box* page, const QString& text, const std::string& icon) {
    Box* row = K::hbox(10);
    QWidget* mark = nullptr;
    if (icon.empty()) {
        QLabel* dash = K::label("-", 18, K::C_RED, "bold");
        dash->setFixedWidth(K::u(22));
        mark = dash;
    } else {
        mark = K::icon(icon, 22);
    }
    row->add(mark);
    // Keeps the mark beside the first line when the text wraps over several.
    row->box()->setAlignment(mark, Qt::AlignTop);
    QLabel* l = K::wrap_label(text, 17, K::C_INK, WIDTH - 40);
    row->add(l, 1);
    page->add(row);
}

void Guide::_tip(Box* page, const QString& text) {
    auto* panel = K::panel(QColor("#dcebc8"), QColor("#6b8f4e"), 1, 10, 0);
    panel->setObjectName("Tip");
    panel->inner()->add(K::wrap_label("Tip: " + text, 17, QColor("#24451a"), WIDTH - 30));
    page->add(panel);
}

// A width of zero or less marks an open column. Open columns share equally what the fixed ones and
// the gaps leave of WIDTH, but get no less than 120: with 500 left, two of them get 250 each; with
// 100 left they get 120 each, and the table grows wider than WIDTH.
std::vector<int> Guide::_widths(const std::vector<Col>& cols) {
    std::vector<int> widths;
    int used = 0, open = 0;
    for (const Col& c : cols) {
        widths.push_back(c.width);
        // A gap is counted for every column, the last one included.
        used += c.width + TABLE_GAP;
        if (c.width <= 0) ++open;
    }
    for (int& w : widths)
        if (w <= 0) w = std::max(120, (WIDTH - used) / std::max(1, open));
    return widths;
}

void Guide::_table(Box* page, const std::vector<Col>& cols, const std::vector<std::vector<Cell>>& rows,
                   int size) {
    auto* host = new QWidget;
    host->setObjectName("GuideTable");
    auto* grid = new QGridLayout(host);
    grid->setContentsMargins(0, K::u(4), 0, K::u(4));
    grid->setHorizontalSpacing(K::u(TABLE_GAP));
    grid->setVerticalSpacing(K::u(6));
    // Every column has its width. Text is wrapped at its column's width and given the height that
    // takes, as a grid does not ask for it.
    const std::vector<int> widths = _widths(cols);
    const auto text_cell = [&](const QString& t, int c, int sz, QColor col, const std::string& kind) {
        QLabel* l = K::label(t, sz, col, kind);
        l->setWordWrap(true);
        const int px = K::u(widths[std::size_t(c)]);
        l->setFixedWidth(px);
        // Wrapping and width are set first because the height depends on both. The lower bound of
        // 0 catches the -1 that Qt gives when a widget has no height for a width.
        l->setMinimumHeight(std::max(0, l->heightForWidth(px)));
        return l;
    };
    for (int c = 0; c < int(cols.size()); ++c) {
        grid->addWidget(text_cell(cols[std::size_t(c)].head.toUpper(), c, size, K::C_RED, "bold"), 0, c,
                        Qt::AlignLeft | Qt::AlignBottom);
        // Holds the column at its width even where its cells are narrower, such as a small widget.
        grid->setColumnMinimumWidth(c, K::u(widths[std::size_t(c)]));
    }
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < int(rows[std::size_t(r)].size()) && c < int(cols.size()); ++c) {
            // A row may be shorter than the header, which leaves its last places empty; cells
            // beyond the last column are dropped. A cell is either text or a ready widget, and a
            // null widget leaves a blank. Adding a widget to the grid makes the table its parent,
            // so one widget cannot serve two tables.
            const Cell& cell = rows[std::size_t(r)][std::size_t(c)];
            QWidget* w = nullptr;
            if (const QString* t = std::get_if<QString>(&cell))
                w = text_cell(*t, c, size, K::C_INK, "body");
            else
                w = std::get<QWidget*>(cell);
            if (w) grid->addWidget(w, r + 1, c, Qt::AlignLeft | Qt::AlignTop);
        }
    // The empty column after the last takes up any spare width, so the real columns are not pulled
    // apart.
    grid->setColumnStretch(int(cols.size()), 1);
    page->add(host);
}

// The sign is set aside first, or -100000 would come out as "-,100,000". Commas go in from the
// right, so one already placed does not shift the places still to come: 1234567 becomes 1234,567
// and then 1,234,567, while 999 gets none.
QString Guide::_thousands(long long n) {
    const bool neg = n < 0;
    QString digits = QString::number(neg ? -n : n);
    for (int i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, ',');
    return neg ? "-" + digits : digits;
}

void Guide::_page(Box* page, const std::string& topic, const Game* g,
                  const std::function<void(const std::string&)>& go) {
    // Picks the builder by topic id. "start" has no line of its own and falls through to the last
    // call, as would a topic added to TOPICS without a line here.
    if (topic == "map") return _map(page);
    if (topic == "town") return _town(page);
    if (topic == "buildings") return _buildings(page);
    if (topic == "goods") return _goods(page);
    if (topic == "sites") return _sites(page);
    if (topic == "wilds") return _wilds(page);
    if (topic == "soldiers") return _soldiers(page, g);
    if (topic == "castle") return _castle(page);
    if (topic == "battles") return _battles(page);
    if (topic == "lords") return _lords(page, g);
    if (topic == "ranks") return _ranks(page, g);
    if (topic == "away") return _away(page);
    if (topic == "online") return _online(page, g);
    if (topic == "keys") return _keys(page);
    if (topic == "credits") return _credits(page);
    _start(page, g, go);
}

// --- first steps, keys and credits ---------------------------------------------------------------------

void Guide::_start(Box* page, const Game* g, const std::function<void(const std::string&)>& go) {
    _h(page, "First Steps");
    _p(page,
       "You begin as a knight with one castle and the lands about it. The road runs from the villages "
       "around you to a shire of your own, from one shire to many, and at last to the Crown of England. "
       "These steps tick themselves off as you go.");
    std::vector<Step> list;
    // Without a game there is nothing to tick: the list stays empty, the count reads 0 of 0 and no
    // step panels are made.
    if (g) list = steps(*g);
    const int done = int(std::count_if(list.begin(), list.end(), [](const Step& s) { return s.done; }));
    Box* bar = K::hbox(12);
    // The upper end is held at 1 or more, so an empty list does not give the bar a range of
    // nothing.
    QProgressBar* pb = K::progress(done, std::max<double>(1, double(list.size())), 16, K::C_GOLD);
    pb->setFixedWidth(K::u(520));
    bar->add(pb);
    QLabel* count = K::label(QString("%1 of %2 done").arg(done).arg(list.size()), 18, K::C_INK, "bold");
    count->setObjectName("StepsDone");
    bar->add(count);
    bar->box()->addStretch(1);
    page->add(bar);
    bool next_found = false;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Step& s = list[i];
        // Just one step is marked as next, the first that is not done: with steps 1 and 3 done, 2
        // is highlighted and 4 stays plain.
        const bool next = !s.done && !next_found;
        if (next) next_found = true;
        KPanel* panel = s.done ? K::panel(QColor("#d8e8c4"), QColor("#7a9a5c"), 1, 10, 0)
                        : next ? K::panel(QColor("#f6e7b8"), K::C_GOLD, 3, 10, 0)
                               : K::panel(K::C_PARCH2, K::C_PARCH3, 1, 10, 0);
        panel->setObjectName(s.done ? "StepDone" : next ? "StepNext" : "Step");
        Box* row = K::hbox(12);
        row->add(K::icon(s.done ? "check" : next ? "star" : "quest", 30));
        Box* col = K::vbox(2);
        col->add(
            K::label(QString("%1.  %2").arg(i + 1).arg(s.goal), 18, s.done ? K::C_INK2 : K::C_INK, "bold"));
        QLabel* hint =
            K::wrap_label((s.done ? "Done!  " : "") + Touch::words(s.hint), 16, K::C_INK2, WIDTH - 80);
        hint->setObjectName("StepHint");
        col->add(hint);
        row->add(col, 1);
        panel->inner()->add(row);
        page->add(panel);
    }
    _tip(page, "The Quest box at the top left of the map always holds a small task with a reward. Follow it "
               "when you do not know what to do next.");
    Box* links = K::hbox(10);
    // The second of each pair has to be an id from TOPICS, as go() sends any other to "start". The
    // buttons change the topic within this same window.
    for (const auto& [text, id] :
         {std::pair{"How towns work", "town"}, std::pair{"All the soldiers", "soldiers"},
          std::pair{"How to fight", "battles"}, std::pair{"Dealing with lords", "lords"}}) {
        const std::string t = id;
        KButton* b = K::button(
            text, [go, t] { go(t); }, 0, 17);
        b->setObjectName(QString("Go_%1").arg(id));
        links->add(b);
    }
    links->box()->addStretch(1);
    page->add(links);
}

void Guide::_keys(Box* page) {
    _h(page, "Keys");
    // These rows are text for the reader: changing one binds no key, so they have to be kept in
    // step with the real shortcuts by hand.
    static constexpr std::pair<const char*, const char*> KEYS[] = {
        {"Space", "Jump to your castle"},
        {"L", "Diplomacy and letters"},
        {"R", "Battle reports"},
        {"K", "Your realm"},
        {"C", "The chronicle (everything that has happened)"},
        {"H or F1", "This handbook"},
        {"Esc", "Close a window, leave the town, cancel - or open the settings"},
        {"F11", "Full screen"},
        {"W A S D / arrows", "Move the map or the camera"},
        {"Q / E", "Turn the camera in a town"},
        {"Mouse wheel", "Zoom"},
        {"Left drag", "Move the map; pan in a town"},
        {"Right drag", "Turn the camera in a town or a battle"},
        {"Right click", "In battle: send the picked companies. In the castle designer: clear a square"},
        {"H or F1 in battle", "Opens this handbook; the fight waits while you read"},
    };
    std::vector<std::vector<Cell>> rows;
    for (const auto& [k, what] : KEYS)
        rows.push_back({QString(k), QString(what)});
    // Both columns have a fixed width, so _widths hands them back unchanged.
    _table(page, {{"Key", 260}, {"What it does", 820}}, rows, 17);
    _sub(page, "On a phone or tablet");
    _b(page, "A tap is a click. Drag with one finger to move the map or a town.");
    _b(page,
       "Pinch to zoom. Twist two fingers to turn the view and slide them up or down to tilt it - in towns, "
       "in the castle designer and in battles.");
    _b(page, "Hold a finger still on a button to read its note.");
    _b(page, "Tap a place on the map twice to fly to it. While you choose where to send soldiers, the Cancel "
             "button gives up the choice.");
    _b(page,
       "In battle, tap a company's card to pick it and tap the field to send it; None lets go of them all "
       "and Add picks more than one.");
    _b(page, "In the castle designer the Remove tool clears a square, and Look Around turns the view without "
             "building.");
    _b(page, "The buttons of the top bar stand for the keys, and the Back button stands for Esc.");
    _b(page,
       "If the buttons are too small or too large, change Interface size in the settings; if the game runs "
       "slowly, lower Detail.");
}

void Guide::_credits(Box* page) {
    // The length is passed along with the data, so the conversion does not look for a closing
    // zero.
    const QString version = QString::fromLatin1(Defs::VERSION.data(), int(Defs::VERSION.size()));
    _h(page, "Credits & Licences");
    _p(page,
       QString("St Corvellan's Zizuze, version %1. Its rules, pictures, models, sounds and music were made "
               "for this game.")
           .arg(version));
    _sub(page, "New versions");
    _p(page, "The game keeps itself up to date when you let it.");
    _b(page,
       "At start, when you are online, the game asks its own server whether a newer version is out. If "
       "one is, the title screen shows it at the top right with the button Update Game; its window tells "
       "what is new and offers Update Now. The game then starts again on the new version, keeping your "
       "realm, your online lord and your settings.");
    _b(page,
       "The Version button in the same corner tells which version you have, checks when you ask, and has a "
       "switch to stop the game checking by itself.");
    _b(page,
       "Should a new version fail to start, the one before it takes its place. Nothing about you is sent, "
       "and a game played alone needs no network at all.");
    _sub(page, "Sounds and music");
    _p(page, qs(Credits::SOUNDS));
    _sub(page, "Fonts");
    _p(page, qs(Credits::FONTS));
    _sub(page, "Place names and positions");
    _p(page, "The towns and villages of the map are real places. Their names and positions come from:");
    for (std::string_view line : Credits::PLACES)
        _b(page, qs(line));
    _sub(page, "The engine");
    _p(page,
       QString("This game uses %1, available under the following licence:").arg(qs(Credits::engine_name())));
    {
        // The engine's own licence: the one its first module is under.
        std::string lic;
        // The licence is found by name, from the first part of the first component, and its text
        // is read from the file named in the licence list, under the resource root. If a list is
        // empty, no name matches or nothing can be read, lic stays empty and the label shows a
        // sentence saying so.
        const auto& comps = Credits::components();
        if (!comps.empty() && !comps.front().parts.empty())
            for (const auto& t : Credits::licences())
                if (t.name == comps.front().parts.front().licence && !t.file.empty())
                    lic = Credits::read_text(std::filesystem::path(Res::root()) / std::string(t.file));
        // Bounds the size of the label: of a text of 9000 bytes the first 8000 are shown, with "
        // ..." to mark the cut.
        if (lic.size() > 8000) lic = lic.substr(0, 8000) + " ...";
        QLabel* l = K::wrap_label(
            qs(lic.empty() ? std::string("(The licence text is not packaged with this copy.)") : lic), 13,
            K::C_INK2, WIDTH);
        l->setObjectName("EngineLicence");
        page->add(l);
    }
    _sub(page, "Every notice and licence");
    _p(page,
       "The engine includes the work of many other projects, each with its own notice. All of them, every "
       "licence text, the licences of the fonts and the list of the recordings behind the sounds can be "
       "read here.");
    // The page may be gone by the time of a click, since choosing another topic rebuilds it, so
    // page and button are both held by guarded pointers.
    QPointer<Box> pg(page);
    // Made with an empty callback and connected below, because the handler needs a pointer to the
    // button, which exists only after this call.
    auto* show = K::button("Show them all (a long read)", {}, 0, 17);
    show->setObjectName("ShowAllLicences");
    QPointer<KButton> sb(show);
    QObject::connect(show, &QPushButton::clicked, show, [pg, sb, version] {
        if (!pg || !sb) return;
        // Hidden at once, so it cannot be clicked again and add the texts twice; the deletion
        // waits for the event loop because the button's own signal is still running.
        sb->hide();
        sb->deleteLater();
        // The long texts are turned into labels on request, not each time the credits page is
        // opened.
        for (const std::string& piece : Credits::pieces(version.toStdString())) {
            QLabel* l = K::wrap_label(qs(piece), 13, K::C_INK2, WIDTH);
            l->setObjectName("LicencePiece");
            // Goes in before the page's closing stretch, which is the last item. The count is read
            // anew for each piece, so the pieces stay in order, below what the page already holds.
            pg->box()->insertWidget(pg->box()->count() - 1, l);
        }
    });
    page->add(show);
}

} // namespace zz
