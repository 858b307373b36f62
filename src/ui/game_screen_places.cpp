// GameScreen: the town and castle views, selecting places, picking targets and the map tools.
#include <cmath>

#include <QLabel>
#include <QPainter>

#include "core/game.h"
#include "sim/wilds.h"
#include "ui/castle_view.h"
#include "ui/dialogs.h"
#include "ui/game_screen.h"
#include "ui/guide.h"
#include "ui/kit.h"
#include "ui/map_tip.h"
#include "ui/map_view_port.h"
#include "ui/place_panel.h"
#include "ui/touch.h"
#include "ui/touch_layer.h"
#include "ui/town_view.h"

namespace zz {

namespace {

QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

} // namespace

// Makes the pieces that lie over the map. They are direct children of the screen, outside any
// layout, so their positions are set by hand elsewhere.
void GameScreen::_build_bottom() {
    ticker = K::vbox(4);
    ticker->setObjectName("Ticker");
    ticker->setParent(this);
    // The lines lie over the map, so clicks on them must go through to it.
    ticker->setAttribute(Qt::WA_TransparentForMouseEvents, true);

    map_tools = K::hbox(6);
    map_tools->setObjectName("MapTools");
    map_tools->setParent(this);
    KButton* home = K::button("Home", [this] {
        const std::string& seat = game_.P().seat;
        // The seat may be unset or no longer among the settlements, and then the button does
        // nothing.
        if (seat.empty() || !game_.S.contains(seat)) return;
        select_place(qs(seat));
        // select_place moves the map at a zoom of its own, so the home zoom has to be applied
        // after it.
        map->center_on(seat, MapPort::HOME_ZOOM);
    });
    home->setToolTip(Touch::words("Centre on St Corvellan's Zizuze (Space)"));
    map_tools->add(home);
    // 1.25 and 0.8 multiply to 1, so one step in and one step out cancel each other.
    map_tools->add(K::button(" + ", [this] { map->zoom_at(1.25); }));
    map_tools->add(K::button(" - ", [this] { map->zoom_at(0.8); }));

    // Its width is set where it is placed: as narrow as its words where the room is short.
    map_btn = K::accent_button(
        "Back to the World Map", [this] { leave_town(); }, 0, K::C_BLUE);
    map_btn->setParent(this);
    map_btn->hide();
}

// Asks whether the view would show if the screen did, so the answer holds while the screen itself
// is hidden. A town view hidden under the castle editor does not count. The const_cast is there
// only because isVisibleTo takes a non-const pointer.
bool GameScreen::in_town() const {
    return town_view && town_view->isVisibleTo(const_cast<GameScreen*>(this));
}

void GameScreen::enter_town(const QString& sid_q) {
    const std::string sid = sid_q.toStdString();
    if (!game_.S.contains(sid)) return;
    // A town view already open is reused for the next town, so its signals are connected only
    // once.
    auto* tv = qobject_cast<TownView*>(town_view);
    if (!tv) {
        tv = new TownView(game_, this);
        town_view = tv;
        tv->stackUnder(top);
        connect(tv, &TownView::plot_clicked, this, [this](const QString& s, const QString& k, int i) {
            _on_plot_clicked(s.toStdString(), k.toStdString(), i);
        });
        // Lost while shown: back to the map with the words the windows use.
        connect(tv, &TownView::lost, this, [this](const QString& name) {
            show_toast(QString("%1 is no longer yours.").arg(name), "bad");
            // The editor goes first, because _show_views keeps the map hidden for as long as one
            // is open.
            if (castle_view) close_castle();
            leave_town();
        });
    }
    tv->setGeometry(rect());
    tv->open(sid);
    town_sid_ = sid;
    _show_views();
    show_place(sid, "town");
    K::play("select", -6);
}

// This may run from the town view's own lost signal, so the view is hidden now and deleted later
// from the event loop. The pointer is cleared before _show_views, which decides by it.
void GameScreen::leave_town() {
    if (town_view) {
        town_view->hide();
        town_view->deleteLater();
        town_view = nullptr;
    }
    town_sid_.clear();
    _show_views();
    if (place_panel->isVisible()) place_panel->rebuild();
}

void GameScreen::_show_views() {
    // One of three faces, from what is open: the castle editor over everything, else the town,
    // else the map. The map is drawn whenever neither 3D view covers it, whatever order they
    // were opened and left in.
    const bool castle = castle_view != nullptr;
    const bool town = town_view != nullptr;
    if (town) town_view->setVisible(!castle);
    map->widget()->setVisible(!castle && !town);
    if (castle || town) map->hide_tooltip();
    map_btn->setVisible(town && !castle);
    // Placed and raised each time, since a town view may just have been opened over it.
    if (map_btn->isVisible()) {
        _place_back_button();
        map_btn->raise();
    }
    map_tools->setVisible(!castle && !town);
}

// Opens the editor in place of one already open, if there is one. The old one is only marked for
// deletion, so its base_scale can still be read below.
void GameScreen::open_castle(const QString& sid) {
    if (castle_view) castle_view->deleteLater();
    // On a screen too small for the editor it is laid out smaller, until it closes.
    const double base = castle_view ? castle_view->property("base_scale").toDouble() : K::scale();
    const double fit = Touch::layer ? Touch::layer->screen_fit("zz::CastleView") : 1.0;
    if (fit < 0.999) {
        // Set before the editor is made, because its pieces take their sizes from the scale in
        // force at that moment.
        K::set_scale(base * fit);
        K::apply_theme();
    }
    auto* v = new CastleView(game_, this);
    v->setProperty("base_scale", base);
    v->setGeometry(rect());
    v->stackUnder(modal_layer);
    castle_view = v;
    connect(v, &CastleView::closed, this, [this] { close_castle(); });
    v->open(sid.toStdString());
    // The handbook's page on castles, at the editor's top right.
    KButton* info = Guide::info_button(this, "castle", 40);
    info->setParent(v);
    // Starting 64 from the right edge and being 40 wide, it leaves a gap of 24.
    info->setGeometry(v->width() - K::u(64), K::u(78), K::u(40), K::u(40));
    // Read before the panel is hidden below, so that close_castle knows whether to bring it back.
    _panel_under_castle = place_panel->isVisible();
    v->show();
    place_panel->hide();
    _show_views();
    K::play("select");
}

// Call this only with an editor open: without one _panel_under_castle is false and the place panel
// would be hidden. The lost handler and pick_place both check first.
void GameScreen::close_castle() {
    if (castle_view) {
        // The scale goes back before the place panel is rebuilt at the end, so that the panel
        // comes out at the ordinary size. The theme is applied again only if the scale had really
        // changed.
        if (const double base = castle_view->property("base_scale").toDouble();
            base > 0 && std::abs(base - K::scale()) > 1e-9) {
            K::set_scale(base);
            K::apply_theme();
        }
        castle_view->hide();
        castle_view->deleteLater();
        castle_view = nullptr;
    }
    _show_views();
    place_panel->setVisible(_panel_under_castle && !place_panel->pid.empty());
    _panel_under_castle = false;
    if (place_panel->isVisible()) place_panel->rebuild();
}

namespace {

// Gives null for any other kind of port, and for null itself. standing() and restore() then leave
// the camera out.
MapView* view_of(MapPort* p) {
    if (auto* v = dynamic_cast<MapViewPort*>(p)) return v->view();
    if (auto* f = dynamic_cast<MapFlatPort*>(p)) return f->view();
    return nullptr;
}

} // namespace

// Takes down what is open and where the map looks, in the form that restore() reads back.
GameScreen::Standing GameScreen::standing() const {
    Standing s;
    s.selected = map->selected();
    // The open editor hides the panel, so the panel's place is taken down in that case too.
    if (place_panel->isVisibleTo(this) || castle_view) {
        s.panel = place_panel->pid;
        s.tab = place_panel->tab;
    }
    s.town = town_sid_;
    if (MapView* v = view_of(map)) {
        // The camera is kept as the world point in the middle of the view: for a view of 800 by
        // 600, the one under (400, 300).
        const QPointF c = v->to_world(QPointF(v->width() / 2.0, v->height() / 2.0));
        s.camera = true;
        s.cx = c.x();
        s.cy = c.y();
        s.zoom = v->zoom();
    }
    for (QWidget* w : windows())
        if (w->objectName() == "SettingsWindow") s.settings = true;
    return s;
}

// Each id is checked again, since a place may have gone in the meantime. The order matters:
// enter_town opens the panel on its town tab, so the saved panel and tab come after it.
void GameScreen::restore(const Standing& s) {
    if (!s.selected.empty() && _place_there(s.selected)) map->set_selected(s.selected);
    if (MapView* v = view_of(map); v && s.camera && s.zoom > 0) v->center_on(QPointF(s.cx, s.cy), s.zoom);
    if (!s.town.empty() && game_.S.contains(s.town)) enter_town(qs(s.town));
    if (!s.panel.empty() && _place_there(s.panel)) show_place(s.panel, s.tab);
    if (s.settings) Dlg::settings(this);
    setFocus();
}

const std::string& GameScreen::panel_place() const {
    return place_panel->pid;
}

void GameScreen::show_place(const std::string& id, const std::string& tab) {
    place_panel->show_place(id, tab);
    if (id.empty()) return;
    // Each raise puts a widget above those raised before it, so this order is the stacking: the
    // panel, the map's tip, an open window, then the toasts.
    place_panel->raise();
    if (map_tip) map_tip->raise();
    if (modal_layer->isVisible()) modal_layer->raise();
    _raise_toasts();
}

void GameScreen::rebuild_panel() {
    if (place_panel->isVisible()) place_panel->rebuild();
}

void GameScreen::select_place(const QString& id_q) {
    const std::string id = id_q.toStdString();
    if (id.empty()) return;
    // The map is hidden while a town is shown, so the town is left before the map is moved.
    if (in_town()) leave_town();
    const auto s = game_.SET.find(id);
    // Main settlements are viewed at zoom 3. Everything else, including ids not found in SET, is
    // viewed closer, at 6.
    map->focus_place(id, s != game_.SET.end() && s->second.main ? 3.0 : 6.0);
    map->set_selected(id);
    show_place(id);
}

void GameScreen::_on_place_selected(const std::string& id) {
    show_place(id);
    if (!id.empty()) K::play("select", -10);
}

bool GameScreen::_place_there(const std::string& id) const {
    return !id.empty() &&
           (game_.SET.contains(id) || game_.SITES.contains(id) || (game_.wilds && game_.wilds->is_find(id)));
}

// Gathers the places that suit the mode and hands them to the map; the choice comes back through
// _on_target_picked. The answer "no" rules a target out and any other answer lets it in. An
// unknown mode gathers nothing and ends in the toast.
void GameScreen::begin_pick(const std::string& from, const std::string& mode) {
    const std::string& me = game_.me;
    std::vector<std::string> targets;
    if (mode == "attack") {
        for (const auto& sid : game_.settlement_ids)
            if (!game_.is_ruin(sid) && game_.place_owner(sid) != me &&
                game_.attack_route(me, from, sid) != "no")
                targets.push_back(sid);
        for (const auto& oid : game_.site_ids) {
            const std::string o = game_.place_owner(oid);
            // A site without an owner is not a target, either here or for a scout.
            if (!o.empty() && o != me && game_.attack_route(me, from, oid) != "no") targets.push_back(oid);
        }
    } else if (mode == "move") {
        for (const auto& sid : game_.settlements_of(me))
            if (sid != from && game_.can_move(me, from, sid) != "no") targets.push_back(sid);
        for (const auto& oid : game_.sites_of(me))
            if (oid != from && game_.can_move(me, from, oid) != "no") targets.push_back(oid);
    } else if (mode == "scout") {
        const Point at = game_.place_pos(from);
        const auto near = [&](const std::string& id) {
            const Point p = game_.place_pos(id);
            // Straight-line distance, with 420 itself left out: 300 by 290 is about 417 and
            // counts, 300 by 300 is about 424 and does not.
            return std::hypot(p[0] - at[0], p[1] - at[1]) < 420;
        };
        for (const auto& sid : game_.settlement_ids)
            if (!game_.is_ruin(sid) && game_.place_owner(sid) != me && near(sid)) targets.push_back(sid);
        for (const auto& oid : game_.site_ids) {
            const std::string o = game_.place_owner(oid);
            if (!o.empty() && o != me && near(oid)) targets.push_back(oid);
        }
    }
    if (targets.empty()) {
        const QString why = mode == "move" ? "None of your other towns or sites can be reached."
                            : mode == "scout"
                                ? "Nothing nearby to scout."
                                : "There is nothing to attack from here. Main towns can only be "
                                  "attacked from a village in their own shire.";
        show_toast(why, "bad");
        return;
    }
    map->start_pick(from, targets, mode);
    const QString verb = mode == "attack"  ? "attack"
                         : mode == "move"  ? "send soldiers to"
                         : mode == "scout" ? "scout"
                                           : qs(mode);
    // The verb goes in after Touch::words has seen the sentence, so that call gets the same words
    // for each mode.
    show_toast(Touch::words("Click a glowing place to %s. Right-click to cancel.").replace("%s", verb),
               "info");
}

void GameScreen::pick_place(std::function<void(const std::string&)> cb) {
    // The editor, the town view and open windows all cover the map, so they go before the pick
    // begins.
    if (in_castle()) close_castle();
    if (in_town()) leave_town();
    close_all_modals();
    if (map->picking()) {
        // Dropped before the cancel, so that if this reaches _on_pick_given_up, the earlier caller
        // gets no answer.
        _say_cb = nullptr;
        map->cancel_pick();
    }
    _say_cb = std::move(cb);
    map->start_pick_any("say");
    show_toast(Touch::words("Click the place you mean, anywhere on the map. Right-click to cancel."), "info");
}

void GameScreen::_on_target_picked(const Var& info) {
    // A missing or non-string entry reads as an empty string.
    const auto text = [&info](const char* k) {
        return info.contains(k) && info[k].is_string() ? info[k].get<std::string>() : std::string();
    };
    const std::string mode = text("mode"), from = text("from"), to = text("to");
    if (mode == "say") {
        // Moved out and cleared before the call, because the callback may itself start a new pick
        // and store another one.
        auto cb = std::move(_say_cb);
        _say_cb = nullptr;
        if (cb) cb(to);
    } else if (mode == "scout") {
        const std::string why = game_.send_scout(from, to);
        if (!why.empty()) {
            show_toast(qs(why), "bad");
            K::play("deny");
        } else {
            show_toast(QString("A scout rides out to %1.").arg(qs(game_.place_name(to))), "info");
        }
    } else {
        Dlg::march(this, from, to, mode == "move" ? "move" : "attack");
    }
}

void GameScreen::_on_pick_given_up(const Var& info) {
    const bool say = info.contains("mode") && info["mode"] == "say";
    if (say && _say_cb) {
        auto cb = std::move(_say_cb);
        _say_cb = nullptr;
        // An empty id tells the caller that no place was chosen.
        cb("");
    }
}

void GameScreen::_on_plot_clicked(const std::string& sid, const std::string& key, int idx) {
    if (game_.place_owner(sid) != game_.me) return;
    const auto s = game_.S.find(sid);
    // A number outside the list of slots counts as an empty plot: with 4 slots, index 4 opens the
    // build menu. The range is tested before the slot is read.
    const bool empty_plot =
        key == "slot" && s != game_.S.end() &&
        (idx < 0 || idx >= int(s->second.slots.size()) || s->second.slots[std::size_t(idx)].b.empty());
    if (empty_plot)
        Dlg::build_menu(this, sid, idx);
    else
        Dlg::building_info(this, sid, key, idx);
}

// Clears away what refers to places that are gone: the selection, the targets of a pick under way
// and the panel.
void GameScreen::_on_sites_changed() {
    if (!map->selected().empty() && !_place_there(map->selected())) map->set_selected("");
    if (map->picking() && !map->pick().any) {
        // A copy, since cancelling or setting new targets changes the map's own record. With five
        // targets and two gone the pick goes on with three; with none left, or its starting place
        // gone, it is cancelled.
        const PickRec rec = map->pick();
        std::vector<std::string> keep;
        for (const auto& t : rec.targets)
            if (_place_there(t)) keep.push_back(t);
        if (keep.empty() || !_place_there(rec.from))
            map->cancel_pick();
        else if (keep.size() != rec.targets.size())
            map->set_pick_targets(keep);
    }
    const std::string& pid = place_panel->pid;
    // A panel on a settlement that still exists is left alone. One on any other place is shown
    // again, or given an empty id if the place is gone.
    if (place_panel->isVisible() && (!game_.SET.contains(pid) || !_place_there(pid)))
        show_place(_place_there(pid) ? pid : "");
    map->mark_land_dirty();
}

void GameScreen::_on_wilds_changed() {
    const std::string sel = map->selected();
    if (!sel.empty() && !_place_there(sel)) map->set_selected("");
    const std::string& pid = place_panel->pid;
    // Only a panel on a wild place, or on an id that is neither a settlement nor a site, is
    // touched here, so an open town panel is not rebuilt when the wilds change.
    if (place_panel->isVisible() && !pid.empty() &&
        ((game_.wilds && game_.wilds->is_wild(pid)) ||
         (!game_.SET.contains(pid) && !game_.SITES.contains(pid))))
        show_place(_place_there(pid) ? pid : "");
}

} // namespace zz
