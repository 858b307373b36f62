// PlacePanel: the frame — showing and hiding, the rebuild and its dispatch, the postponed
// rebuild, the refreshers, the double-click guard and the pieces every view shares.
#include "ui/place_panel.h"

#include <algorithm>
#include <cmath>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimer>

#include "core/defs.h"
#include "core/game.h"
#include "sim/wilds.h"
#include "ui/custom_draw.h"
#include "ui/dialogs.h"
#include "ui/game_screen.h"
#include "ui/guide.h"
#include "ui/icon_rect.h"
#include "ui/kit.h"
#include "ui/panel_text.h"
#include "ui/shield_rect.h"
#include "ui/world_ui.h"

namespace zz {

// The panel starts hidden and shows no place until show_place names one. The screen may be null,
// and then the actions set here do nothing.
PlacePanel::PlacePanel(Game& game, GameScreen* screen, QWidget* parent)
    : KPanel(K::parch_sb(14), parent), gs(screen), g_(game) {
    setObjectName("PlacePanel");
    // One clock serves all panels and starts with the first one built. It counts elapsed time, so
    // setting the system clock does not upset the click guard.
    static QElapsedTimer since_start = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    now_ms = [] { return static_cast<long long>(since_start.elapsed()); };
    left_held = [] { return (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0; };

    body = K::vbox(8);
    body->setObjectName("PanelBody");
    body->box()->setAlignment(Qt::AlignTop);
    _scroll = K::scroll(body, 100);
    _scroll->setObjectName("PanelScroll");
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    inner()->add(_scroll, 1);
    // Puts back the scroll position a rebuild has saved, once the new view is tall enough to hold
    // it. With 300 saved, a range up to 120 is passed over; one up to 500 scrolls to 300 and sets
    // -1, so later range changes leave the player's scrolling alone.
    connect(_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int mx) {
        if (keep_scroll_ < 0 || mx < keep_scroll_) return;
        _scroll->verticalScrollBar()->setValue(keep_scroll_);
        keep_scroll_ = -1;
    });

    // The windows that already have a way in open through it; the dialogs fill in the rest.
    actions.build_menu = [this](const std::string& sid, int idx) {
        if (gs) Dlg::build_menu(gs, sid, idx);
    };
    actions.march = [this](const std::string& from, const std::string& to, const std::string& mode) {
        if (gs) Dlg::march(gs, from, to, mode);
    };
    actions.diplomacy = [this](const std::string& fid) {
        if (gs) Dlg::diplomacy(gs, fid);
    };
    actions.guide = [this](const std::string& topic) {
        if (gs) Dlg::guide(gs, topic);
    };

    // A change of the shown place may come in the middle of an order or a press of the mouse, so
    // it only asks for a rebuild. New rank or intelligence rebuilds at once.
    on_region_ = Connection(g_.region_changed, [this](const std::string& sid) {
        if (sid == pid && isVisible()) _rebuild_soon();
    });
    on_rank_ = Connection(g_.rank_up, [this](int) {
        if (isVisible()) rebuild();
    });
    on_intel_ = Connection(g_.intel_received, [this](const std::string& sid) {
        if (sid == pid && isVisible()) rebuild();
    });
    hide();
}

void PlacePanel::resizeEvent(QResizeEvent* e) {
    // Built at the screen's own scale, whatever window stands over it.
    const K::ScreenScale at_screen;
    KPanel::resizeEvent(e);
}

// Never below 0.01, so a pace of zero cannot become a zero divisor.
double PlacePanel::_pace() const {
    return std::max(g_.pace, 0.01);
}

// --- showing and rebuilding ----------------------------------------------------------------------

void PlacePanel::show_place(const std::string& id, const std::string& tab_name) {
    // Another place starts at the top. Both resets are needed: rebuild would otherwise read the
    // old place's scroll value and keep it.
    if (id != pid) {
        keep_scroll_ = -1;
        _scroll->verticalScrollBar()->setValue(0);
    }
    pid = id;
    // An empty tab name leaves the tab that was last chosen.
    if (!tab_name.empty()) tab = tab_name;
    if (id.empty()) {
        hide();
        return;
    }
    show();
    rebuild();
}

// Makes the whole view anew from the game's state. The old view's parts are set aside first, the
// builders take back through _part those whose inputs are unchanged, and what is left over is
// freed at the end. The scale is held throughout, so the part keys and the new widgets agree on
// it.
void PlacePanel::rebuild() {
    const K::ScreenScale at_screen;
    if (g_.multi && gs && !gs->_mine()) {
        // Another lord's perspective is current: try again at the end of the frame.
        QTimer::singleShot(0, this, [self = QPointer<PlacePanel>(this)] {
            if (self) self->rebuild();
        });
        return;
    }
    // This rebuild answers a request left waiting for the mouse button.
    _want_rebuild = false;
    const long long now = now_ms();
    // A rebuild close behind an accepted click may put a different button under the pointer, so
    // _rushed refuses clicks until the calm ends. Time or frames alone is enough: when one slow
    // frame outlasts GUARD_MS, the frame count still catches it.
    if (now - _deed_ms < GUARD_MS || frames <= _deed_frame + GUARD_FRAMES) _calm_ms = now + CALM_MS;
    // The same place rebuilt keeps its scroll position.
    const int at = _scroll->verticalScrollBar()->value();
    keep_scroll_ = at > 0 ? at : -1;
    // The view is built into a hidden body and shown once complete, so it is polished and laid
    // out once rather than once for every row shown.
    body->hide();
    // Must come before the builders run, since _part looks for reusable parts in what this leaves
    // in spare_.
    _set_aside();
    _dyn.clear();
    // Tells a _refresh pass that is still running that its list of refreshers has been replaced.
    ++gen_;
    ++rebuilds;
    const Game& g = g_;
    const bool find = g.wilds && g.wilds->is_find(pid);
    // A place that no longer exists, or an empty id, closes the panel. The parts set aside are
    // freed here too, as no builder will claim them.
    if (pid.empty() || (!find && !g.SET.contains(pid) && !g.SITES.contains(pid))) {
        _free_spare();
        body->show();
        hide();
        return;
    }
    // The order decides: a ruin is tested before its owner, so it gets the ruin view whoever
    // place_owner names.
    if (find)
        _build_find();
    else if (g.SITES.contains(pid))
        _build_site();
    else if (g.is_ruin(pid))
        _build_ruin();
    else if (g.place_owner(pid) == g.me)
        _build_town();
    else
        _build_foreign();
    // Added outside any part, so no part's record takes in the stretch; _set_aside drops it with
    // the other layout items.
    body->box()->addStretch(1);
    _free_spare();
    // Shown now rather than on the next pass of the loop, so the view's size is known at once.
    body->show();
    _fit();
}

// Empties the layout but keeps the widgets of recorded parts alive as children of the hidden body,
// filed by signature. Everything else is deleted. Parts with equal signatures share a list, so two
// identical headings are both kept.
void PlacePanel::_set_aside() {
    spare_.clear();
    QSet<QWidget*> kept;
    for (Part& part : parts_) {
        for (const auto& [w, stretch] : part.widgets)
            kept.insert(w);
        spare_[part.sig].push_back(std::move(part));
    }
    parts_.clear();
    QLayout* lay = body->layout();
    while (QLayoutItem* item = lay->takeAt(0)) {
        // Deletion is deferred because a rebuild often runs inside the click of a button that is
        // being removed.
        if (QWidget* w = item->widget(); w && !kept.contains(w)) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // Catches children that were in no layout item, and takes the ones dropped above out of the
    // body at once, ahead of their deferred deletion.
    for (QWidget* w : body->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!kept.contains(w)) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
}

// Frees the parts the new view did not claim. They leave the body before it is shown again, and
// are deleted only when control is back in the event loop.
void PlacePanel::_free_spare() {
    for (auto& [sig, list] : spare_)
        for (Part& part : list)
            for (const auto& [w, stretch] : part.widgets) {
                w->hide();
                w->setParent(nullptr);
                w->deleteLater();
            }
    spare_.clear();
}

// Adds one piece of the view, reusing the old widgets when sig matches. The signature must
// therefore hold every input that make builds in, except values its refreshers update; an input
// left out would keep showing its old value after a rebuild.
void PlacePanel::_part(const QString& sig, const std::function<void()>& make) {
    // A part asked for inside another is built in place and belongs to the outer one, so its
    // widgets are not recorded twice.
    if (in_part_) {
        make();
        return;
    }
    // The scale is part of every part's inputs: sizes are fixed when a widget is made.
    const QString key = QString::number(K::scale()) + '|' + sig;
    if (const auto it = spare_.find(key); it != spare_.end() && !it->second.empty()) {
        Part part = std::move(it->second.back());
        it->second.pop_back();
        for (const auto& [w, stretch] : part.widgets)
            body->add(w, stretch);
        // The refreshers run at once, since the values in a reused part date from the view before.
        for (const auto& fn : part.dyn) {
            _dyn.push_back(fn);
            fn();
        }
        ++parts_reused;
        parts_.push_back(std::move(part));
        return;
    }
    QBoxLayout* lay = body->box();
    // The layout and refresher counts before make mark where this part begins; whatever is added
    // past them belongs to it.
    const int n0 = lay->count();
    const std::size_t d0 = _dyn.size();
    in_part_ = true;
    make();
    in_part_ = false;
    Part part;
    part.sig = key;
    for (int i = n0; i < lay->count(); ++i) {
        QWidget* w = lay->itemAt(i)->widget();
        // A part that lays out spacing of its own is made afresh every time.
        if (!w) return;
        // The stretch is kept as well, so a reused widget goes back into the layout with the same
        // share of space.
        part.widgets.emplace_back(w, lay->stretch(i));
    }
    // The part holds copies, so its refreshers outlive the clearing of _dyn in rebuild.
    part.dyn.assign(_dyn.begin() + std::ptrdiff_t(d0), _dyn.end());
    parts_.push_back(std::move(part));
}

// At least 472 scaled units, more when the view needs it. At a scale of 1, a view needing 500 with
// 30 around it asks for 500 + 30 + 2 = 532.
int PlacePanel::wanted_width() const {
    // Around the view: the panel's own margins, the scroll area's frame and its scroll bar.
    const int around = (width() - _scroll->width()) + 2 * _scroll->frameWidth() +
                       _scroll->verticalScrollBar()->sizeHint().width();
    const int need = body->minimumSizeHint().width() + around + K::u(2);
    return std::max(K::u(472), need);
}

// Sets the width with the right edge held in place, and never wider than the parent. A panel at x
// 1400 and 520 wide that needs 600 moves to x 1320, so its right edge stays at 1920.
void PlacePanel::_fit() {
    const K::ScreenScale at_screen;
    QWidget* host = parentWidget();
    if (!host) return;
    const int w = std::min(host->width(), wanted_width());
    if (w == width()) return;
    const int right = x() + width();
    setGeometry(right - w, y(), w, height());
}

// Merges a burst of change signals into one rebuild on the next pass of the event loop.
void PlacePanel::_rebuild_soon() {
    // While the left button is down the request waits for _frame, so the button being pressed is
    // not replaced before its release.
    if (left_held()) {
        _want_rebuild = true;
        return;
    }
    // A view built after the last change asked for is current already (an order's button
    // rebuilds at once after the order has changed the town).
    soon_after_ = rebuilds;
    // A timer already on its way serves this request too, as it compares against the count just
    // stored.
    if (soon_queued_) return;
    soon_queued_ = true;
    QTimer::singleShot(0, this, [self = QPointer<PlacePanel>(this)] {
        if (!self) return;
        self->soon_queued_ = false;
        // If the last request came at rebuild 7 and an order's button has since made rebuild 8,
        // the view is current and nothing is done.
        if (!self->isVisible() || self->rebuilds != self->soon_after_) return;
        if (self->left_held())
            self->_want_rebuild = true;
        else
            self->rebuild();
    });
}

// Driven once a frame with the seconds since the last. The frame count goes on while the panel is
// hidden, because the click guard measures by it.
void PlacePanel::_frame(double dt) {
    ++frames;
    // A hidden panel can drop the request, since show_place rebuilds on showing.
    if (!isVisible()) {
        _want_rebuild = false;
        return;
    }
    if (_want_rebuild && !left_held()) {
        _want_rebuild = false;
        rebuild();
    }
    _t += dt;
    // Starts again from zero rather than carrying the rest over, so one long frame causes one
    // refresh, not several.
    if (_t > REFRESH_S) {
        _t = 0.0;
        _refresh();
    }
}

// Updates changing values in the standing view by running the refreshers its parts registered,
// without remaking the parts.
void PlacePanel::_refresh() {
    const K::ScreenScale at_screen;
    ++refresh_runs;
    const unsigned gen = gen_;
    // A refresher may rebuild the view; the pass stops with the view it began on.
    for (std::size_t i = 0; i < _dyn.size() && gen == gen_; ++i) {
        // Run from a copy: a refresher that rebuilds clears _dyn, which would destroy the function
        // while it is still running.
        auto fn = _dyn[i];
        fn();
    }
}

// True when a click must be ignored. An accepted click is recorded here, before its order runs, so
// that the rebuild after the order sees it and begins the calm. An ignored click records nothing
// and does not prolong the calm.
bool PlacePanel::_rushed() {
    const long long now = now_ms();
    if (now < _calm_ms) return true;
    _deed_ms = now;
    _deed_frame = frames;
    return false;
}

// What an order in this settlement can draw on: gold from the lord's own purse, the other goods
// from the settlement's store. A lord or settlement that is not found leaves its goods at their
// initial values.
Goods PlacePanel::_have(const std::string& sid) const {
    const Game& g = g_;
    Goods have;
    if (const auto f = g.F.find(g.me); f != g.F.end()) have.gold() = f->second.res.gold();
    // Starting at 1 leaves slot 0 of the settlement's store out of the result.
    if (const auto s = g.S.find(sid); s != g.S.end())
        for (std::size_t i = 1; i < Goods::N; ++i)
            have[i] = s->second.res[i];
    return have;
}

void PlacePanel::_toast_err(const std::string& e) {
    if (e.empty()) return;
    if (gs) gs->show_toast(qs(e), "bad");
    K::play("deny");
}

// A button for an order that returns an error text, or an empty one on success. Success rebuilds
// the view; an error shows a toast, plays a sound and leaves the view standing.
KButton* PlacePanel::_guarded(const QString& text, std::function<std::string()> order, int min_w) {
    return K::small_button(
        text,
        [this, order = std::move(order)] {
            if (_rushed()) return;
            const std::string e = order();
            if (!e.empty())
                _toast_err(e);
            else
                rebuild();
        },
        min_w);
}

// Uses the painted red button where that texture exists, else a plain red box with a gold edge.
// The property lets other code find the chosen button.
void PlacePanel::_mark_chosen(KButton* b) {
    if (K::ui_tex("btn_red"))
        b->set_box(KButton::NORMAL, K::btn_sb("btn_red", 9, 3));
    else
        b->set_box(KButton::NORMAL, K::sb(K::C_RED, K::C_GOLD, 1, 5, 2, 8).with_pad_y(2));
    b->set_color(KButton::NORMAL, QColor("#fff6dc"));
    b->setProperty("chosen", true);
}

// Fills area with the row of costs, and does nothing while the row would come out the same, so it
// can be called again and again.
void PlacePanel::_cost_into(zz::Box* area, const Goods& cost, const Goods& have) const {
    QString sig;
    // The signature holds each good's cost and whether there is enough of it, not the stock
    // itself. The 0.001 allows for rounding: with a cost of 20, a stock of 19.9995 counts as
    // enough.
    for (std::size_t i = 0; i < Goods::N; ++i)
        if (cost[i] > 0) sig += QString("%1:%2:%3;").arg(i).arg(cost[i]).arg(have[i] >= cost[i] - 0.001);
    // The validity test matters for a first call without costs: an unset property also reads as an
    // empty text.
    if (area->property("sig").isValid() && area->property("sig").toString() == sig) return;
    area->setProperty("sig", sig);
    K::clear(area);
    if (sig.isEmpty()) return;
    QWidget* row = K::cost_row(cost, have, 14);
    area->add(row);
    area->box()->addStretch(1);
    // A row added to a shown area is shown at once; one built into a hidden view shows with it.
    if (area->isVisible()) row->show();
}

// --- shared pieces ---------------------------------------------------------------------------------

QLabel* PlacePanel::_text(const QString& t, QColor col, int size) const {
    // An invalid colour stands for the standard ink.
    QLabel* l = K::wrap_label(t, size, col.isValid() ? col : K::C_INK, TEXT_W);
    l->setMinimumWidth(0);
    return l;
}

void PlacePanel::_add_text(const QString& t, QColor col, int size) {
    // The text is joined on after the arg calls, so a percent sign with a digit in it is not taken
    // for a placeholder.
    _part(QString("text|%1|%2|").arg(col.name(QColor::HexArgb)).arg(size) + t,
          [&] { body->add(_text(t, col, size)); });
}

void PlacePanel::_heading(const QString& t) {
    _part("head|" + t, [&] { body->add(K::label(t, 17, K::C_INK2, "head")); });
}

// The header's words beside its picture: title, the line under it, the owner, then the end buttons.
void PlacePanel::_header_words(zz::Box* row, const QString& title, const QString& sub, const QString& who,
                               QColor who_col, const std::string& topic) {
    zz::Box* col = K::vbox(2);
    QLabel* t = K::title(title, 25);
    t->setObjectName("PanelTitle");
    t->setWordWrap(true);
    col->add(t);
    if (!sub.isEmpty()) {
        QLabel* s = K::label(sub, 16, K::C_INK2);
        s->setWordWrap(true);
        col->add(s);
    }
    if (!who.isEmpty()) {
        QLabel* w = K::label(who, 16, who_col.isValid() ? who_col : K::C_INK2, "bold");
        w->setObjectName("OwnerLine");
        w->setWordWrap(true);
        col->add(w);
    }
    row->add(col, 1);
    _end_buttons(row, topic);
    body->add(row);
}

// Builds the header as one part. The tab itself is not in the signature, only the topic it leads
// to: going from army to recruit keeps the header, going from army to trade makes a new one with
// another handbook button.
void PlacePanel::_header(const std::vector<std::string>& arms, const QString& title, const QString& sub,
                         const QString& who, QColor who_col) {
    // The handbook topic follows what is shown.
    const Game& g = g_;
    // Finds and ruins keep this topic, as neither branch below applies to them.
    std::string topic = "map";
    if (g.SITES.contains(pid)) {
        topic = "sites";
    } else if (g.SET.contains(pid) && !g.is_ruin(pid)) {
        if (g.place_owner(pid) == g.me)
            topic = tab == "army" || tab == "recruit"     ? "soldiers"
                    : tab == "research" || tab == "trade" ? "goods"
                                                          : "town";
        else
            topic = "battles";
    }
    QStringList sig{"header", title, sub, who, who_col.isValid() ? who_col.name() : "", qs(topic)};
    for (const std::string& a : arms)
        sig << qs(a);
    _part(sig.join('|'), [&] {
        zz::Box* row = K::hbox(10);
        row->setObjectName("PanelHeader");
        ShieldRect* sh = K::shield(arms, QSize(52, 60));
        row->add(sh);
        row->box()->setAlignment(sh, Qt::AlignTop);
        _header_words(row, title, sub, who, who_col, topic);
    });
}

// Adds the handbook and close buttons, held to the top so that a title of several lines does not
// pull them down.
void PlacePanel::_end_buttons(zz::Box* row, const std::string& topic) {
    KButton* info = Guide::info_button(gs, topic);
    info->setObjectName("InfoButton");
    row->add(info);
    row->box()->setAlignment(info, Qt::AlignTop);
    // The map's selection is cleared along with the panel, so no place stays marked without its
    // window.
    KButton* close = K::small_button("X", [this] {
        if (gs && gs->map) gs->map->set_selected("");
        show_place("");
    });
    close->setObjectName("PanelClose");
    close->setToolTip("Close");
    row->add(close);
    row->box()->setAlignment(close, Qt::AlignTop);
}

// The shire's name, or "the shire of York" when a settlement called York lies in a shire of the
// same name. Case is ignored in the comparison. An unknown settlement or region gives an empty
// text.
std::string PlacePanel::shire_words(const Game& g, const std::string& sid) {
    const auto s = g.SET.find(sid);
    if (s == g.SET.end()) return "";
    const auto r = g.MAP.find(s->second.region);
    if (r == g.MAP.end()) return "";
    const std::string& shire = r->second.name;
    return QString::fromStdString(shire).compare(QString::fromStdString(s->second.name),
                                                 Qt::CaseInsensitive) == 0
               ? "the shire of " + shire
               : shire;
}

// The line under a settlement's title. A real name takes precedence and puts the kind on a second
// line; next a capital names its country; any other settlement names its shire through
// shire_words.
QString PlacePanel::_seat_sub(const std::string& sid, const QString& kind, const QString& extra) const {
    const Game& g = g_;
    std::string shire;
    if (const auto s = g.SET.find(sid); s != g.SET.end())
        if (const auto r = g.MAP.find(s->second.region); r != g.MAP.end()) shire = r->second.name;
    const std::string real = g.real_name(sid);
    // Passing all the texts to one arg call fills the places in a single pass, so a percent sign
    // in a name is not expanded again.
    if (!real.empty()) return QString("at %1, %2\n%3%4").arg(qs(real), qs(shire), kind, extra);
    // The capital is the capital of its country, not of its shire.
    if (const auto s = g.SET.find(sid); s != g.SET.end() && s->second.tier == "capital")
        if (const auto r = g.MAP.find(s->second.region); r != g.MAP.end())
            return QString("%1 of %2%3").arg(kind, qs(Defs::country_name(r->second.country)), extra);
    return QString("%1 of %2%3").arg(kind, qs(shire_words(g, sid)), extra);
}

// The owner line for o, tested from the most particular case down: the player, nobody or an
// unknown id, a lord with his relation to the player, another power that WorldUI has words for,
// and last the bare name.
QString PlacePanel::_rel_text(const std::string& o) const {
    const Game& g = g_;
    if (o == g.me) return "Your lands";
    const auto f = g.F.find(o);
    if (o.empty() || f == g.F.end()) return "Unclaimed";
    const QString name = qs(f->second.name);
    if (f->second.kind == "lord") {
        const std::string r = g.get_rel(g.me, o);
        // A relation not listed here is shown by its own id.
        const QString word = r == "war"        ? "AT WAR"
                             : r == "peace"    ? "Peace"
                             : r == "truce"    ? "Truce"
                             : r == "alliance" ? "Your ally"
                             : r == "vassal"   ? "Your vassal"
                                               : qs(r);
        return name + "  -  " + word;
    }
    if (WorldUI::is_other(g, o)) return name + "  -  " + qs(WorldUI::rel_word(g, o, true));
    return name;
}

// The chosen tab is part of the signature, so switching tabs remakes the row and moves the mark to
// the new button.
void PlacePanel::_tabs(const std::vector<std::pair<std::string, QString>>& list) {
    QString sig = "tabs|" + qs(tab);
    for (const auto& [key, text] : list)
        sig += '|' + qs(key) + '=' + text;
    _part(sig, [&] {
        zz::Box* row = K::hbox(4);
        row->setObjectName("PanelTabs");
        for (const auto& [key, text] : list) {
            // The key is copied into the callback, because the click comes after list may be gone.
            KButton* b = K::small_button(text, [this, key = key] {
                tab = key;
                rebuild();
            });
            b->setObjectName(qs("Tab_" + key));
            if (key == tab) _mark_chosen(b);
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            row->add(b, 1);
        }
        body->add(row);
    });
}

// The player's places that can attack id, settlements first and then sites. The result is empty
// when no place has both men and a route.
std::vector<std::string> PlacePanel::attack_sources(const std::string& id) const {
    const Game& g = g_;
    std::vector<std::string> out;
    // The target itself and places without men are passed over before the route is asked for.
    const auto consider = [&](const std::string& src) {
        if (src == id || Game::men(g.place_gar(src)) <= 0) return;
        if (g.attack_route(g.me, src, id) != "no") out.push_back(src);
    };
    for (const auto& sid : g.settlements_of(g.me))
        consider(sid);
    for (const auto& oid : g.sites_of(g.me))
        consider(oid);
    return out;
}

QWidget* PlacePanel::_portrait(const std::string& u, int side, QColor c1, QColor c2, int tier) const {
    QWidget* p = K::unit_portrait(u, QSize(K::u(side), K::u(side)), c1, c2, tier);
    if (p->objectName() != "DrawnPortrait") return p;
    // No painted figure: the card with the icon of the soldier's arm and a band of the lord's colours.
    K::clear(p);
    delete p;
    const Defs::UnitDef* d = Defs::unit(u);
    // An unknown unit counts as "inf" and gets the sword, as does any class other than rng, cav
    // and siege.
    const std::string cls = d ? std::string(d->cls) : "inf";
    const std::string ic = cls == "rng" ? "bow" : cls == "cav" ? "horse" : cls == "siege" ? "ram" : "sword";
    auto* card =
        K::custom([ic, c1, c2](QPainter& painter, QSize s) { paint_portrait(painter, s, ic, c1, c2); },
                  QSize(side, side));
    card->setObjectName("UnitPortrait");
    return card;
}

} // namespace zz
