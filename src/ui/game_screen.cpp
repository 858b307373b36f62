#include "ui/game_screen.h"
#include "ui/world_ui.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPauseAnimation>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>
#include <QTimer>
#include <QWindow>

#include "core/defs.h"
#include "core/game.h"
#include "sim/wilds.h"
#include "ui/custom_draw.h"
#include "ui/dialogs.h"
#include "ui/icon_rect.h"
#include "ui/kit.h"
#include "ui/map_tip.h"
#include "ui/map_view_port.h"
#include "ui/place_panel.h"
#include "ui/shield_rect.h"
#include "ui/touch.h"

namespace zz {

namespace {

QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

const char* CLOSING = "zz_closing";
// On a notice's root: the count of presses when it was shown.
const char* NOTICE_SEQ = "zz_notice_seq";
// On a notice whose buttons spend: until when (ms) a click of it is swallowed.
const char* NOTICE_GUARD = "zz_notice_guard";

bool closing(const QObject* w) {
    return w->property(CLOSING).toBool();
}

} // namespace

template <class Sig, class Fn> void GameScreen::listen(Sig& sig, Fn fn) {
    const auto h = sig.connect(std::move(fn));
    disconnect_.push_back([&sig, h] { sig.disconnect(h); });
}

GameScreen::GameScreen(Game& game, QWidget* parent) : QWidget(parent), game_(game) {
    setObjectName("Game");
    setFocusPolicy(Qt::StrongFocus);
    if (parent) setGeometry(parent->rect());
    _viewer = game_.me;
    static QElapsedTimer since_start = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    now_ms = [] { return static_cast<long long>(since_start.elapsed()); };
    left_held = [] { return (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0; };
    // Every press and release of the application, to keep notices from landing under a click.
    qApp->installEventFilter(this);

    // 1. The map fills the screen.
    map = make_map ? make_map(*this, game_, this) : nullptr;
    if (!map) map = make_world_map(game_, this);
    map->widget()->setParent(this);
    map->on_place_selected = [this](const std::string& id) { _on_place_selected(id); };
    map->on_target_picked = [this](const Var& info) { _on_target_picked(info); };
    map->on_pick_given_up = [this](const Var& info) { _on_pick_given_up(info); };
    map->on_army_clicked = [this](const std::string& aid) { Dlg::army_info(this, aid); };
    map->on_cart_clicked = [this](const std::string& cid) { Dlg::cart_info(this, cid); };

    // 2. The bars and panels.
    _build_top();
    _build_left();
    place_panel = new PlacePanel(game_, this, this);
    Dlg::_panel_actions(this, place_panel->actions);
    _build_bottom();
    map_tip = new MapTip(this);
    map->set_tip_layer(map_tip);

    // 3. Toasts, then the modal layer over everything.
    toasts = K::vbox(6);
    toasts->setObjectName("Toasts");
    toasts->setParent(this);
    toasts->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    // The toasts stack from the top, one under the other; the room below stays empty.
    toasts->box()->addStretch(1);
    modal_layer = new QWidget(this);
    modal_layer->setObjectName("ModalLayer");
    modal_layer->installEventFilter(this);
    modal_layer->hide();

    // 4. The world's signals, each handle kept to be let go when the screen is freed.
    listen(game_.changed, [this] { _refresh(); });
    listen(game_.toast, [this](const std::string& text, const std::string& kind) {
        show_toast(qs(text), qs(kind));
        // A new letter's toast opens the letters on that letter when pressed.
        const Var& offers = game_.offers();
        if (kind != "diplo" || text.rfind("A letter from ", 0) != 0 || !offers.is_array() || offers.empty())
            return;
        const auto cards = toasts->findChildren<QWidget*>("Toast", Qt::FindDirectChildrenOnly);
        if (!cards.isEmpty() && offers.back().is_object())
            cards.back()->setProperty("letter", qs(offers.back().value("id", "")));
    });
    listen(game_.log_added, [this](const ChronEntry&) { _refresh_ticker(); });
    if (game_.multi) WorldUI::watch(this);
    listen(game_.battle_ready, [this](const Var&) { check_pending(); });
    listen(game_.offers_changed, [this] { _refresh_letters(); });
    listen(game_.sites_changed, [this] { _on_sites_changed(); });
    listen(game_.region_changed, [this](const std::string&) { _check_stale(); });
    listen(game_.rank_up, [this](int idx) {
        if (_mine()) _notice([this, idx] { Dlg::rank_up(this, idx); });
    });
    listen(game_.quest_done, [this](const Var& q) {
        if (_mine()) _notice([this, q] { Dlg::quest_done(this, q); });
    });
    listen(game_.event_popup, [this](const Var& e) {
        if (_mine()) _notice([this, e] { Dlg::event(this, e); }, NoticeKind::spends);
    });
    listen(game_.daily_tribute, [this](const Var& info) {
        if (_mine()) _notice([this, info] { Dlg::daily(this, info); });
    });
    listen(game_.crowned_signal, [this] {
        if (_mine()) _notice([this] { Dlg::coronation(this); });
    });
    listen(game_.game_over, [this](const Var& info) {
        if (_mine()) _notice([this, info] { Dlg::game_over(this, info); });
    });
    if (game_.wilds) {
        listen(game_.wilds->changed, [this] { _on_wilds_changed(); });
        listen(game_.wilds->demand_made, [this](const Var& d) {
            _notice([this, d] { Dlg::camp_demand(this, d); }, NoticeKind::demand, d);
        });
    }

    _layout();
    _refresh();
    _refresh_ticker();
    _refresh_letters();
}

GameSignals& GameScreen::signals() const {
    return game_;
}

GameScreen::~GameScreen() {
    for (auto& d : disconnect_)
        d();
}

bool GameScreen::_mine() const {
    return !game_.multi || game_.me == _viewer;
}

// --- layout -------------------------------------------------------------------------------------

void GameScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    _layout();
    _refresh_ticker();
}

void GameScreen::_layout() {
    // Built at the screen's own scale, whatever window stands over it.
    const K::ScreenScale at_screen;
    _fit_top();
    const int w = width(), h = height();
    map->widget()->setGeometry(rect());
    if (town_view) town_view->setGeometry(rect());
    if (castle_view) castle_view->setGeometry(rect());
    const int top_h = std::min(h, top->sizeHint().height());
    top->setGeometry(0, 0, w, top_h);
    const int below = top_h + K::u(10);
    left_->setGeometry(K::u(12), below, K::u(380), std::max(0, h - below - K::u(12)));
    _mask_left();
    // The panel hangs at the right edge under the top bar, growing leftwards when its content asks.
    const int panel_w = std::min(w, place_panel->wanted_width());
    const int panel_top = std::max(top_h, K::u(80));
    place_panel->setGeometry(w - K::u(12) - panel_w, panel_top, panel_w,
                             std::max(0, h - panel_top - K::u(12)));
    map_tools->adjustSize();
    map_tools->move(w - K::u(490) - map_tools->width(), h - K::u(16) - map_tools->height());
    _place_back_button();
    _place_toasts();
    modal_layer->setGeometry(rect());
    for (QWidget* c : modal_layer->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        c->setGeometry(modal_layer->rect());
    if (threat_panel->isVisible()) _fit_threats();
    _update_modal_mask();
}

void GameScreen::_place_back_button() {
    const K::ScreenScale at_screen;
    // The way back to the map stands centred at the foot of the town, unless the place panel
    // reaches over that spot (a large interface size): then it moves left of the panel, between
    // it and the news lines, narrowed to the room there if need be but never below its words.
    const int w = width(), h = height();
    const int back_h = map_btn->sizeHint().height();
    const int words = map_btn->sizeHint().width();
    int back_w = std::max(K::u(340), words), back_x = (w - back_w) / 2;
    const int hi = place_panel->geometry().left() - K::u(12);
    if (back_x + back_w > hi) {
        const int lo = ticker ? ticker->geometry().right() + K::u(12) : 0;
        back_w = std::clamp(hi - lo, words, back_w);
        back_x = std::max(0, lo + (hi - lo - back_w) / 2);
    }
    map_btn->setGeometry(back_x, h - K::u(20) - back_h, back_w, back_h);
}

void GameScreen::_place_toasts() {
    const K::ScreenScale at_screen;
    // The toasts stand centred below the top bar. Where the place panel or the quest column reaches
    // over that spot (a large interface size), the column moves into the room between them,
    // narrowed to it if need be, but no narrower than its words stay readable at.
    if (!toasts || !top) return;
    const int w = width(), h = height();
    const int below = top->geometry().bottom() + 1 + K::u(10);
    int lo = 0, hi = w;
    if (place_panel && place_panel->isVisible()) hi = place_panel->geometry().left() - K::u(12);
    if (left_)
        if (const QRect used = left_->childrenRect(); !used.isEmpty())
            lo = left_->geometry().left() + used.right() + 1 + K::u(12);
    int toast_w = std::min(w, K::u(560)), toast_x = (w - toast_w) / 2;
    if (toast_x < lo || toast_x + toast_w > hi) {
        toast_w = std::clamp(hi - lo, std::min(w, K::u(300)), toast_w);
        toast_x = std::clamp(lo + (hi - lo - toast_w) / 2, 0, w - toast_w);
    }
    toasts->setGeometry(toast_x, below, toast_w, std::max(0, h - below));
}

// --- the modal layer ------------------------------------------------------------------------------

void GameScreen::open_modal(QWidget* root, bool closable) {
    if (!root) return;
    // A window over the map hides what the pointer was over on it.
    if (map) map->hide_tooltip();
    root->setProperty("closable", closable);
    root->setParent(modal_layer);
    root->setGeometry(modal_layer->rect());
    root->show();
    root->raise();
    modal_layer->show();
    modal_layer->raise();
    _update_modal_mask();
}

void GameScreen::_raise_toasts() {
    // The toasts stand above every window: what the world says while one is open is read at once.
    if (toasts) toasts->raise();
}

void GameScreen::close_modal(QWidget* root) {
    if (!root || closing(root) || root->parentWidget() != modal_layer) return;
    root->setProperty(CLOSING, true);
    window_closed_ms_ = now_ms();
    root->hide();
    root->deleteLater();
    _update_modal_mask();
}

void GameScreen::close_all_modals() {
    for (QWidget* w : windows())
        close_modal(w);
}

std::vector<QWidget*> GameScreen::windows() const {
    std::vector<QWidget*> out;
    for (QObject* o : modal_layer->children())
        if (auto* w = qobject_cast<QWidget*>(o); w && !closing(w)) out.push_back(w);
    return out;
}

bool GameScreen::eventFilter(QObject* o, QEvent* e) {
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
        ++press_seq_;
        last_touch_ms_ = now_ms();
        for (auto* w = qobject_cast<QWidget*>(o); w; w = w->parentWidget())
            if (w->parentWidget() == modal_layer && _guarded(w)) return true;
        if (e->type() == QEvent::MouseButtonPress && isVisible() && windows().empty())
            if (const std::string letter =
                    _letter_toast_at(static_cast<QMouseEvent*>(e)->globalPosition().toPoint());
                !letter.empty()) {
                _letter_press = press_seq_;
                Dlg::diplomacy(this, "", "letters", letter);
                return true;
            }
        break;
    case QEvent::MouseButtonRelease:
    case QEvent::TouchEnd: {
        last_touch_ms_ = now_ms();
        // The release of a press that opened a letter belongs to nothing beneath.
        if (_letter_press == press_seq_ && e->type() == QEvent::MouseButtonRelease) {
            _letter_press = -1;
            return true;
        }
        // A release over a notice whose press came before the notice was shown is no click of it,
        // nor one that comes at once after the window that stood there closed.
        for (auto* w = qobject_cast<QWidget*>(o); w; w = w->parentWidget())
            if (const QVariant seen = w->property(NOTICE_SEQ);
                seen.isValid() && w->parentWidget() == modal_layer) {
                if (seen.toLongLong() == press_seq_) return true;
                if (_guarded(w)) return true;
            }
        break;
    }
    default:
        break;
    }
    // The place panel widens to its content: the town's way back to the map moves clear of it.
    if (o == place_panel && (e->type() == QEvent::Resize || e->type() == QEvent::Move) && map_btn &&
        map_btn->isVisible())
        _place_back_button();
    // The toasts keep clear of the place panel and the quest column as they come, go and grow.
    if (left_ && (o == place_panel || o->parent() == left_) &&
        (e->type() == QEvent::Resize || e->type() == QEvent::Move || e->type() == QEvent::Show ||
         e->type() == QEvent::Hide))
        _place_toasts();
    // The column's panels come, go and grow: the part of it that takes the pointer follows.
    if (left_ && o->parent() == left_ &&
        (e->type() == QEvent::Resize || e->type() == QEvent::Move || e->type() == QEvent::ShowToParent ||
         e->type() == QEvent::HideToParent))
        _mask_left();
    // The top bar grows a line when its realm line takes two (a large interface size).
    if (o == this && e->type() == QEvent::LayoutRequest && top &&
        top->height() != std::min(height(), top->sizeHint().height()))
        _layout();
    if (o == modal_layer && e->type() == QEvent::ChildRemoved) window_closed_ms_ = now_ms();
    if (o == modal_layer && (e->type() == QEvent::ChildRemoved || e->type() == QEvent::ChildAdded))
        QTimer::singleShot(0, this, [self = QPointer<GameScreen>(this)] {
            if (self) self->_update_modal_mask();
        });
    return QWidget::eventFilter(o, e);
}

bool GameScreen::_guarded(const QWidget* w) const {
    const QVariant g = w->property(NOTICE_GUARD);
    return g.isValid() && now_ms() < g.toLongLong();
}

std::string GameScreen::_letter_toast_at(const QPoint& global) const {
    if (!toasts) return "";
    for (QWidget* card : toasts->findChildren<QWidget*>("Toast", Qt::FindDirectChildrenOnly)) {
        if (closing(card) || card->isHidden()) continue;
        const QString id = card->property("letter").toString();
        if (id.isEmpty()) continue;
        if (QRect(card->mapToGlobal(QPoint(0, 0)), card->size()).contains(global)) return id.toStdString();
    }
    return "";
}

void GameScreen::_mask_left() {
    QRegion shape;
    for (QWidget* c : left_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!c->isHidden()) shape += c->geometry();
    // An empty region would lift the mask: with no panel showing, a region beside the column
    // leaves none of it to take the pointer.
    if (shape.isEmpty()) shape = QRect(-1, -1, 1, 1);
    if (left_->mask() != shape) left_->setMask(shape);
}

void GameScreen::_update_modal_mask() {
    // The layer lets the pointer through except where a window lies.
    QRegion shape;
    for (QWidget* w : windows()) {
        if (!w->isVisibleTo(modal_layer)) continue;
        shape += w->mask().isEmpty() ? w->geometry() : w->mask().translated(w->pos());
    }
    if (shape.isEmpty()) {
        modal_layer->hide();
        return;
    }
    modal_layer->setMask(shape);
    modal_layer->show();
    modal_layer->raise();
    _raise_toasts();
}

// --- toasts -----------------------------------------------------------------------------------------

int GameScreen::toast_count() const {
    int n = 0;
    for (QObject* o : toasts->children())
        if (auto* w = qobject_cast<QWidget*>(o); w && !closing(w)) ++n;
    return n;
}

void GameScreen::show_toast(const QString& text, const QString& kind) {
    const K::ScreenScale at_screen;
    if (!_mine()) return;
    static const std::map<QString, std::string> ICONS{
        {"info", "quest"}, {"good", "star"}, {"bad", "warning"}, {"war", "war"}, {"diplo", "letter"}};
    const auto it = ICONS.find(kind);
    auto* card = K::dark_panel(10);
    card->setObjectName("Toast");
    card->setProperty("kind", kind);
    card->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    Box* row = K::hbox(10);
    row->add(K::icon(it == ICONS.end() ? "quest" : it->second, 30));
    QLabel* l = K::label(text, 18, K::C_PARCH);
    l->setWordWrap(true);
    row->add(l, 1);
    card->inner()->add(row);
    toasts->box()->insertWidget(toasts->box()->count() - 1, card);
    _raise_toasts();
    // At most four show: the oldest goes at once.
    while (toast_count() > TOASTS_MAX) {
        for (QObject* o : toasts->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (!w || closing(w)) continue;
            w->setProperty(CLOSING, true);
            toasts->box()->removeWidget(w);
            w->hide();
            w->deleteLater();
            break;
        }
    }
    auto* fx = new QGraphicsOpacityEffect(card);
    fx->setOpacity(0.0);
    card->setGraphicsEffect(fx);
    auto* seq = new QSequentialAnimationGroup(card);
    auto* in = new QPropertyAnimation(fx, "opacity");
    in->setDuration(TOAST_IN_MS);
    in->setEndValue(1.0);
    seq->addAnimation(in);
    seq->addPause(TOAST_STAY_MS);
    auto* out = new QPropertyAnimation(fx, "opacity");
    out->setDuration(TOAST_OUT_MS);
    out->setEndValue(0.0);
    seq->addAnimation(out);
    QPointer<KPanel> guard(card);
    connect(seq, &QAbstractAnimation::finished, card, [guard] {
        if (!guard) return;
        guard->setProperty(CLOSING, true);
        guard->hide();
        guard->deleteLater();
    });
    seq->start(QAbstractAnimation::DeleteWhenStopped);
}

// --- waiting battles and stale windows -------------------------------------------------------------

void GameScreen::check_pending() {
    if (prompt_open || !game_.running || !_mine()) return;
    if (!game_.pending_battles.is_array() || game_.pending_battles.empty()) return;
    prompt_open = true;
    _notice(
        [this] {
            // Offered when its turn comes: the first battle still waiting then.
            if (!game_.pending_battles.is_array() || game_.pending_battles.empty() || !game_.running) {
                prompt_open = false;
                return;
            }
            Dlg::battle_prompt(this, game_.pending_battles[0]);
        },
        NoticeKind::battle);
}

void GameScreen::_check_stale() {
    if (!_mine()) {
        if (_stale_later) return;
        _stale_later = true;
        QTimer::singleShot(0, this, [self = QPointer<GameScreen>(this)] {
            if (!self) return;
            self->_stale_later = false;
            if (self->_mine()) self->_stale_pass();
        });
        return;
    }
    _stale_pass();
}

void GameScreen::_stale_pass() {
    for (QWidget* w : windows()) {
        const QVariant marked = w->property("places");
        if (!marked.isValid()) continue;
        for (const QString& qid : marked.toStringList()) {
            const std::string id = qid.toStdString();
            const bool exists = game_.S.contains(id) || game_.SITES.contains(id);
            if (exists && game_.place_owner(id) == game_.me) continue;
            if (exists) show_toast(QString("%1 is no longer yours.").arg(qs(game_.place_name(id))), "bad");
            close_modal(w);
            break;
        }
    }
}

// --- keys -------------------------------------------------------------------------------------------

void GameScreen::keyPressEvent(QKeyEvent* e) {
    if (e->isAutoRepeat()) {
        e->accept();
        return;
    }
    const int key = e->key();
    if (key == Qt::Key_F11) {
        const Var& was = game_.settings.contains("fullscreen") ? game_.settings["fullscreen"] : Var(false);
        const bool full = !(was.is_boolean() && was.get<bool>());
        game_.settings["fullscreen"] = full;
        game_.save_settings();
        if (QWidget* win = window()) {
            if (full)
                win->showFullScreen();
            else
                win->showMaximized();
        }
        e->accept();
        return;
    }
    if (!isVisible()) {
        e->accept();
        return;
    }
    const bool any_window = !windows().empty();
    switch (key) {
    case Qt::Key_Escape: {
        if (in_castle() && !any_window) {
            close_castle();
        } else if (any_window) {
            QWidget* top_w = windows().back();
            if (top_w->property("closable").toBool()) close_modal(top_w);
        } else if (in_town()) {
            leave_town();
        } else if (map->picking()) {
            map->cancel_pick();
        } else if (!map->selected().empty()) {
            map->set_selected("");
            show_place("");
        } else {
            Dlg::settings(this);
        }
        break;
    }
    case Qt::Key_Space: {
        const std::string& seat = game_.P().seat;
        if (!seat.empty() && game_.S.contains(seat)) select_place(qs(seat));
        break;
    }
    case Qt::Key_H:
    case Qt::Key_F1:
        if (!any_window) Dlg::guide(this, in_castle() ? "castle" : in_town() ? "town" : "start");
        break;
    case Qt::Key_R:
        if (!any_window) Dlg::reports(this);
        break;
    case Qt::Key_L:
        if (!any_window) Dlg::diplomacy(this, "");
        break;
    case Qt::Key_K:
        if (!any_window) Dlg::kingdom(this);
        break;
    case Qt::Key_C:
        if (!any_window) Dlg::chronicle(this);
        break;
    default:
        QWidget::keyPressEvent(e);
        return;
    }
    e->accept();
}

// --- notices ------------------------------------------------------------------------------------

bool GameScreen::_notice_calm() const {
    return !left_held() && now_ms() - last_touch_ms_ >= NOTICE_CALM_MS;
}

void GameScreen::_notice(std::function<void()> open, NoticeKind kind, const Var& d) {
    if (!open) return;
    HeldNotice n{std::move(open), kind, {}, 0.0};
    if (kind == NoticeKind::demand && d.is_object()) {
        n.oid = d.value("oid", std::string());
        const auto e = d.find("exp");
        if (e != d.end() && e->is_number()) n.left = std::max(0.0, e->get<double>() - game_.clock);
    }
    // Battle prompts go before every other notice, in the order they came.
    auto at = held_notices_.end();
    if (kind == NoticeKind::battle)
        at = std::find_if(held_notices_.begin(), held_notices_.end(),
                          [](const HeldNotice& h) { return h.kind != NoticeKind::battle; });
    held_notices_.insert(at, std::move(n));
    _open_held_notices();
}

void GameScreen::_hold_demands() {
    // A single-player demand waiting its turn keeps the time it had left; online the world's
    // server keeps the demand's time.
    if (game_.multi || !game_.wilds) return;
    for (const HeldNotice& n : held_notices_) {
        if (n.kind != NoticeKind::demand || n.oid.empty()) continue;
        Var d = game_.wilds->demand();
        if (!d.is_object() || d.value("oid", std::string()) != n.oid) continue;
        d["exp"] = game_.clock + n.left;
        game_.wilds->set_demand(d);
    }
}

void GameScreen::_open_held_notices() {
    _hold_demands();
    while (!held_notices_.empty() && !notice_shown_ && _notice_calm()) {
        HeldNotice n = std::move(held_notices_.front());
        held_notices_.erase(held_notices_.begin());
        const std::vector<QWidget*> before = windows();
        n.open();
        for (QWidget* w : windows())
            if (std::find(before.begin(), before.end(), w) == before.end()) {
                w->setProperty(NOTICE_SEQ, press_seq_);
                // Shown where a window has just closed: its spending buttons take no click yet.
                if (n.kind >= NoticeKind::spends)
                    w->setProperty(NOTICE_GUARD, window_closed_ms_ + NOTICE_CALM_MS);
                notice_shown_ = w;
            }
    }
}

// --- every frame ----------------------------------------------------------------------------------

void GameScreen::_frame(double dt) {
    _open_held_notices();
    _refresh_threats();
    place_panel->_frame(dt);
}

} // namespace zz
