#include "ui/map_view.h"
#include "zz_paths.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QTimer>
#include <QTouchEvent>
#include <QWheelEvent>

#include "art/map_icons.h"
#include "core/game.h"
#include "core/log.h"
#include "core/safe_parse.h"
#include "media/res.h"
#include "sim/wilds.h"
#include "ui/kit.h"
#include "ui/map_layers.h"
#include "ui/map_tip.h"
#include "ui/map_world.h"
#include "ui/touch.h"
#include "ui/widgets.h"

namespace zz {

namespace {

// A 64-bit FNV-1a hash fed piece by piece: the keys that tell whether a kept picture is still good.
struct Fnv64 {
    std::uint64_t h = 0xcbf29ce484222325ull;
    void bytes(const void* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            h = (h ^ static_cast<const std::uint8_t*>(p)[i]) * 0x100000001b3ull;
    }
    // A text and its end, so that "ab","c" and "a","bc" differ.
    void text(std::string_view s) {
        bytes(s.data(), s.size());
        bytes("", 1);
    }
};

// Reads an icon index: name to base size; empty for a missing file or one that is not an object.
std::unordered_map<std::string, double> read_index(const std::string& rel) {
    std::unordered_map<std::string, double> out;
    std::string root = Res::root();
#ifdef ZZ_SOURCE_DIR
    if (root.empty()) root = ZZ_SOURCE_DIR; // the source tree, in a development build
#endif
    std::ifstream in(root + "/" + rel, std::ios::binary);
    if (!in) return out;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ParseLimits lim;
    auto doc = parse_json(text, lim, nullptr);
    if (!doc || !doc->is_object()) return out;
    for (const auto& [k, v] : doc->items())
        if (v.is_object() && v.contains("ortho") && v["ortho"].is_number()) out[k] = v["ortho"].get<double>();
    return out;
}

// The packaged picture of an icon name, else the drawn one.
QImage icon_image(const std::string& name) {
    if (auto img = Res::image("art/map/" + name + ".png"); img && !img->isNull()) return *img;
    return MapIcons::draw(name);
}

} // namespace

MapView::MapView(Game& g, QWidget* parent) : GlPane(parent), g_(g) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_AcceptTouchEvents);

    cam.bounds = g.map_bounds;
    layers_ = std::make_unique<MapLayers>(g);
    load_icons();
    for (std::size_t i = 0; i < g.map_trees.size(); ++i)
        trees_.add(Game::_cell(g.map_trees[i]), int(i));

    land_sig_ = land_signature();
    // A settlement's own changes (its queues, people, stores) leave the land as it is: drawn afresh
    // for each of them, the land took most of every frame once the lords' realms had grown.
    links_.emplace_back(g.region_changed, [this](const std::string& id) {
        world_stale_ = true;
        const std::uint64_t sig = land_signature();
        if (sig != land_sig_) {
            land_sig_ = sig;
            _land_dirty = true;
        }
        tier_.clear();
        // The names are laid out again when this place's name or icon changed.
        const std::uint64_t name_sig = name_signature(id);
        auto [at, fresh] = name_sig_.try_emplace(id, name_sig);
        if (fresh || at->second != name_sig) {
            at->second = name_sig;
            ++names_ver_;
        }
    });
    // Sites and camps come and go, finds too: shown at the next frame, their names laid out anew.
    const auto places_changed = [this] {
        world_stale_ = true;
        ++names_ver_;
    };
    links_.emplace_back(g.sites_changed, places_changed);
    if (g.wilds) links_.emplace_back(g.wilds->changed, places_changed);
    // Armies come and go all the time; the land is drawn afresh only when one took a region.
    links_.emplace_back(g.army_changed, [this] {
        world_stale_ = true;
        const std::uint64_t sig = land_signature();
        if (sig == land_sig_) return;
        land_sig_ = sig;
        _land_dirty = true;
    });
    // The world's own pulse while its clock runs: a place's look may have changed.
    links_.emplace_back(g.changed, [this] { world_stale_ = true; });

    cam.zoom = MapZoom::HOME_ZOOM;
    const std::string seat = g.P().seat.empty() ? "london" : g.P().seat;
    cam.size = QSizeF(width(), height());
    if (g.SET.contains(seat)) center_on(MapWorld::place_pos(g, seat), MapZoom::HOME_ZOOM);

    clock_.start();
    zoom_moved_.start();
    frame_ = new QTimer(this);
    frame_->setInterval(16);
    connect(frame_, &QTimer::timeout, this, [this] {
        const double dt = std::min(clock_.restart() / 1000.0, 0.25);
        step(dt);
    });
    frame_->start();
}

std::uint64_t MapView::land_signature() const {
    // Over the parts the land's fills and borders read.
    Fnv64 h;
    const auto bytes = [&h](const void* p, std::size_t n) { h.bytes(p, n); };
    const auto add = [&h](std::string_view s) { h.text(s); };
    const auto colour = [&](const Colour& c) {
        const double v[4] = {c.r, c.g, c.b, c.a};
        bytes(v, sizeof v);
    };
    add(g_.me);
    for (const auto& rid : g_.region_ids) {
        const std::string o = g_.owner_of(rid);
        add(o);
        colour(g_.faction_color(o));
        if (auto f = g_.F.find(o); f != g_.F.end()) add(f->second.kind);
    }
    colour(g_.faction_color(g_.me));
    return h.h;
}

void MapView::load_icons() {
    icon_ortho = read_index("art/map/icons.json");
    for (const auto& n : MapIcons::names())
        if (!MapIcons::is_wild(n))
            if (QImage img = icon_image(n); !img.isNull()) {
                icons[n] = std::move(img);
                measure_icon(n);
            }
}

void MapView::load_wild_icons() {
    if (wild_loaded_) return;
    wild_loaded_ = true;
    const auto idx = read_index("art/map/wilds.json");
    for (const auto& n : MapIcons::names()) {
        if (!MapIcons::is_wild(n)) continue;
        if (auto it = idx.find(n); it != idx.end()) wild_ortho_[n] = it->second;
        if (QImage img = icon_image(n); !img.isNull()) {
            icons[n] = std::move(img);
            measure_icon(n);
        }
    }
    ++names_ver_;
}

// --- camera ------------------------------------------------------------------------------------

void MapView::sync_size() {
    // A hidden control gets its resize event only when shown: follow the size it already has.
    if (cam.size != QSizeF(size())) {
        cam.resize(QSizeF(size()));
        shore_cache_.valid = lines_cache_.valid = false;
    }
}

void MapView::apply_camera() {
    sync_size();
    if (cam.apply()) on_zoom_changed();
    // What stood under the pointer has moved away from it.
    hide_tooltip();
    update();
}

void MapView::on_zoom_changed() {
    zoom_moved_.restart();
    update();
}

void MapView::center_on(QPointF world, std::optional<double> z) {
    sync_size();
    const double before = cam.zoom;
    cam.center_on(world, z);
    // A jump of the camera (not a wheel turn) draws the layers afresh at once.
    if (std::abs(cam.zoom - before) > 1e-4) shore_cache_.valid = lines_cache_.valid = false;
    apply_camera();
}

void MapView::focus_place(const std::string& id, std::optional<double> z) {
    if (id.empty()) return;
    std::optional<double> want;
    if (z) want = std::max(cam.zoom, *z);
    center_on(MapWorld::place_pos(g_, id), want);
}

void MapView::zoom_at(QPointF screen, double factor) {
    sync_size();
    cam.zoom_at(screen, factor);
    apply_camera();
}

void MapView::resizeEvent(QResizeEvent* e) {
    cam.resize(QSizeF(e->size()));
    shore_cache_.valid = lines_cache_.valid = false;
    apply_camera();
    GlPane::resizeEvent(e);
}

// --- selection and picks -----------------------------------------------------------------------

void MapView::set_selected(const std::string& id) {
    selected = id;
    redraw_hl();
}

void MapView::start_pick(const std::string& from, const std::vector<std::string>& targets,
                         const std::string& mode) {
    pick = MapPickRecord{from, targets, mode, false};
    redraw_hl();
    show_cancel(true);
}

void MapView::start_pick_any(const std::string& mode) {
    pick = MapPickRecord{"", {}, mode, true};
    redraw_hl();
    show_cancel(true);
}

void MapView::cancel_pick() {
    const MapPickRecord old = pick;
    pick = MapPickRecord{};
    redraw_hl();
    show_cancel(false);
    if (!old.active()) return;
    QStringList targets;
    for (const auto& t : old.targets)
        targets << QString::fromStdString(t);
    Q_EMIT pick_given_up(QString::fromStdString(old.from), targets, QString::fromStdString(old.mode));
}

void MapView::show_cancel(bool on) {
    if (on && Touch::on() && !cancel_) {
        cancel_ = K::accent_button(
            "Cancel", [this] { cancel_pick(); }, 220, K::C_RED);
        cancel_->setParent(host ? host : static_cast<QWidget*>(this)); // on the control that shows the map
        cancel_->setFixedSize(220, 54);
    }
    if (!cancel_) return;
    cancel_->move((width() - 220) / 2, height() - 24 - 54);
    cancel_->setVisible(on && Touch::on());
}

std::string MapView::selected_region() const {
    if (selected.empty()) return "";
    if (g_.MAP.contains(selected)) return selected;
    return g_.place_region(selected);
}

void MapView::click_at(QPointF p) {
    const std::string place = place_at(p);
    if (pick.active()) {
        const bool any_ok = pick.any && (g_.SET.contains(place) || g_.SITES.contains(place));
        const bool listed = std::find(pick.targets.begin(), pick.targets.end(), place) != pick.targets.end();
        if (!place.empty() && (any_ok || listed)) {
            const MapPickRecord was = pick;
            pick = MapPickRecord{};
            redraw_hl();
            show_cancel(false);
            Q_EMIT target_picked(QString::fromStdString(was.from), QString::fromStdString(place),
                                 QString::fromStdString(was.mode));
        } else {
            K::play("deny");
        }
        return;
    }
    std::string result = place;
    if (result.empty()) {
        if (const std::string a = army_at(p); !a.empty()) {
            Q_EMIT army_clicked(QString::fromStdString(a));
            return;
        }
        if (const std::string c = cart_at(p); !c.empty()) {
            Q_EMIT cart_clicked(QString::fromStdString(c));
            return;
        }
        if (cam.zoom < 1.3) {
            const QPointF w = cam.to_world(p);
            result = g_.region_at({w.x(), w.y()});
        }
    }
    set_selected(result);
    Q_EMIT place_selected(QString::fromStdString(result));
}

std::string MapView::army_at(QPointF p) const {
    std::vector<MapMover> list;
    list.reserve(g_.A.size());
    for (const auto& [aid, a] : g_.A)
        list.push_back({aid, cam.to_screen(MapWorld::army_pos(g_, aid)), a.owner == g_.me});
    return MapPick::army_at(list, p, reach_);
}

std::string MapView::cart_at(QPointF p) const {
    if (cam.zoom < 0.9) return "";
    std::vector<MapMover> list;
    list.reserve(g_.C.size());
    for (const auto& [cid, c] : g_.C)
        list.push_back({cid, cam.to_screen(MapWorld::cart_pos(g_, cid)), false});
    return MapPick::cart_at(list, p, reach_, cam.zoom);
}

bool MapView::touch_hold(QPointF p) {
    reach_ = MapZoom::FINGER_REACH;
    const std::string place = place_at(p);
    const std::string army = place.empty() ? army_at(p) : "";
    reach_ = 0;
    if (place.empty() && army.empty()) return false;
    fingers_.held = true; // lifting this finger makes no tap
    hovered_place = place;
    hovered_army = army;
    mouse_point = QPointF(p.x() - 8, std::max(p.y() - 150, 74.0));
    const int mine = ++holds_;
    QTimer::singleShot(4000, this, [this, mine] {
        if (holds_ == mine) drop_hold();
    });
    update();
    return true;
}

void MapView::hide_tooltip() {
    if (tip_layer) tip_layer->clear();
    if (hovered_place.empty() && hovered_army.empty() && hovered.empty()) return;
    hovered_place.clear();
    hovered_army.clear();
    hovered.clear();
    update();
}

void MapView::drop_hold() {
    ++holds_;
    hovered_place.clear();
    hovered_army.clear();
    update();
}

// --- places --------------------------------------------------------------------------------------

int MapView::place_tier(const std::string& sid) {
    auto it = tier_.find(sid);
    if (it != tier_.end() && _t - it->second.second < 3.0) return it->second.first;
    const int t = MapWorld::look_tier(g_, sid);
    tier_[sid] = {t, _t};
    return t;
}

std::string MapView::icon_key(const std::string& id) {
    const bool settlement = g_.S.contains(id) && !g_.SITES.contains(id);
    return MapWorld::icon_key(g_, id, settlement ? place_tier(id) : 0);
}

double MapView::icon_px(const std::string& id) {
    return icon_px(id, icon_key(id));
}

double MapView::icon_px(const std::string& id, const std::string& key) const {
    return icon_px_at(id, key, cam.zoom);
}

double MapView::icon_px_at(const std::string& id, const std::string& key, double zoom) const {
    auto it = icon_ortho.find(key);
    const double base = it == icon_ortho.end() ? 40.0 : it->second;
    const bool main = MapWorld::is_main_seat(g_, id);
    double px = base * zoom * MapZoom::ICON_SCALE * (main ? 1.15 : 1.0);
    const double floor = main ? 22.0 : (zoom < MapZoom::Z_VILLAGES ? 9.0 : 14.0);
    return std::clamp(px, floor, 320.0);
}

double MapView::find_px(const std::string& id) const {
    // Finds of the wilds: their icon's base size, 20 without an entry.
    double base = 20.0;
    if (g_.wilds)
        if (auto it = wild_ortho_.find(g_.wilds->icon(id)); it != wild_ortho_.end()) base = it->second;
    return std::clamp(cam.zoom * base * MapZoom::ICON_SCALE, 24.0, 170.0);
}

// --- frames --------------------------------------------------------------------------------------

void MapView::step(double dt) {
    // While the game is paused the world stands still on the map too.
    if (!g_.paused) _t += dt;
    // Held keys pan the map at the full frame rate; else the clock is read twenty times a second,
    // more often than anything on the map steps (input draws at once by itself).
    if (frame_) {
        const int every = keys_.empty() ? 50 : 16;
        if (frame_->interval() != every) frame_->setInterval(every);
    }
    if (!(host ? host : static_cast<QWidget*>(this))->isVisible()) return;
    QWidget* focus = QApplication::focusWidget();
    const bool typing = focus && focus != this && focus->inherits("QLineEdit");
    if (!typing && !keys_.empty()) {
        double dx = 0, dy = 0;
        if (keys_.count(Qt::Key_Left) || keys_.count(Qt::Key_A)) dx -= 1;
        if (keys_.count(Qt::Key_Right) || keys_.count(Qt::Key_D)) dx += 1;
        if (keys_.count(Qt::Key_Up) || keys_.count(Qt::Key_W)) dy -= 1;
        if (keys_.count(Qt::Key_Down) || keys_.count(Qt::Key_S)) dy += 1;
        if (dx != 0 || dy != 0) {
            cam.offset -= QPointF(dx, dy) * 700.0 * dt;
            apply_camera();
        }
    }
    // A hosted map is drawn by its host, which asks frame_due() itself.
    if (host) return;
    if (const Due d = due(); d != Due::none) {
        if (d == Due::sea) sea_tick_ = true;
        update();
    }
}

MapView::Due MapView::due() const {
    if (painted_t_ < 0 || _t < painted_t_) return Due::all;
    // A layer stretched by a wheel turn is drawn afresh once the zoom has rested.
    const auto stretched = [this](const LayerCache& c) { return c.valid && c.zoom != cam.zoom; };
    if ((stretched(shore_cache_) || stretched(lines_cache_)) && zoom_moved_.elapsed() > 150) return Due::all;
    // The world's changes (an order given while paused too) are shown four times a second: with
    // many armies and carts about the world reports some change nearly every frame.
    if (world_stale_ && painted_clock_.elapsed() >= WORLD_MS) return Due::all;
    // The sea's crests, left out while the map panned, come back once it has stopped.
    if (gl_ok_ && composed_ && !crests_shown_ && !panning() && MapZoom::detail_fade(cam.zoom) > 0.01)
        return Due::sea;
    const double since = _t - painted_t_;
    if (since <= 0) return Due::none; // map time stands still: nothing moves
    // Marching armies, carts, pulses and waving flags step ten times a second: a token moves a
    // pixel or two a step at most, and every frame drawn on a software GL costs the processor.
    if (motion_ != Motion::none && since >= MOTION_STEP) return Due::all;
    // The shaded sea's crests from close in, at the same pace.
    const bool ripples = gl_ok_ && MapZoom::detail_fade(cam.zoom) > 0.01;
    if (ripples && since >= SEA_STEP) return Due::sea;
    // The shaded sea's slow drift.
    return gl_ok_ && since >= 1.5 ? Due::sea : Due::none;
}

std::uint64_t MapView::overlay_key() const {
    Fnv64 h;
    const auto bytes = [&h](const void* p, std::size_t n) { h.bytes(p, n); };
    const auto add = [&h](std::string_view s) { h.text(s); };
    const double nums[] = {cam.offset.x(),      cam.offset.y(),         cam.zoom,         double(width()),
                           double(height()),    devicePixelRatioF(),    mouse_point.x(),  mouse_point.y(),
                           double(K::u(100)),   double(drag_.dragging), double(pick.any), double(g_.A.size()),
                           double(g_.C.size()), double(g_.SC.size())};
    bytes(nums, sizeof nums);
    for (const std::string* s :
         {&hovered, &hovered_place, &hovered_army, &selected, &pick.from, &pick.mode, &g_.me})
        add(*s);
    for (const auto& t : pick.targets)
        add(t);
    return h.h;
}

// --- input ---------------------------------------------------------------------------------------

void MapView::update_hover(QPointF p) {
    const std::string place_was = hovered_place, army_was = hovered_army;
    hovered_place = place_at(p);
    hovered_army = hovered_place.empty() ? army_at(p) : "";
    // A tooltip follows the pointer: the frame is drawn again when one shows, hides or moves.
    if (hovered_place != place_was || hovered_army != army_was || !hovered_place.empty() ||
        !hovered_army.empty() || (cam.zoom < 1.3 && !hovered.empty()))
        update();
    std::string region;
    if (hovered_place.empty()) {
        const QPointF w = cam.to_world(p);
        region = g_.region_at({w.x(), w.y()});
    }
    if (region != hovered) {
        hovered = region;
        redraw_hl();
    }
}

void MapView::mousePressEvent(QMouseEvent* e) {
    if (Touch::is_finger(e)) return;
    const QPointF p = e->position();
    if (e->button() == Qt::LeftButton || e->button() == Qt::MiddleButton) {
        drag_.press(p, cam.offset, e->button() == Qt::LeftButton);
    } else if (e->button() == Qt::RightButton) {
        if (pick.active())
            cancel_pick();
        else
            drag_.press(p, cam.offset, false, true);
    }
}

void MapView::mouseDoubleClickEvent(QMouseEvent* e) {
    if (Touch::is_finger(e)) return;
    mousePressEvent(e);
    if (e->button() == Qt::LeftButton) {
        const std::string place = place_at(e->position());
        if (!place.empty()) focus_place(place, 2.4);
    }
}

void MapView::mouseReleaseEvent(QMouseEvent* e) {
    if (Touch::is_finger(e)) return;
    const bool click = drag_.release() && e->button() == Qt::LeftButton;
    if (click) click_at(e->position());
}

void MapView::mouseMoveEvent(QMouseEvent* e) {
    if (Touch::is_finger(e)) return;
    const QPointF p = e->position();
    mouse_point = p;
    if (auto off = drag_.move(p)) {
        cam.offset = *off;
        apply_camera();
    }
    update_hover(p);
}

void MapView::wheelEvent(QWheelEvent* e) {
    const int d = e->angleDelta().y();
    if (d > 0)
        zoom_at(e->position(), 1.12);
    else if (d < 0)
        zoom_at(e->position(), 1.0 / 1.12);
    e->accept();
}

void MapView::keyPressEvent(QKeyEvent* e) {
    if (!e->isAutoRepeat()) keys_.insert(e->key());
    GlPane::keyPressEvent(e);
}

void MapView::keyReleaseEvent(QKeyEvent* e) {
    if (!e->isAutoRepeat()) keys_.erase(e->key());
    GlPane::keyReleaseEvent(e);
}

void MapView::leaveEvent(QEvent* e) {
    hide_tooltip();
    update();
    GlPane::leaveEvent(e);
}

void MapView::focusOutEvent(QFocusEvent* e) {
    keys_.clear();
    GlPane::focusOutEvent(e);
}

bool MapView::event(QEvent* e) {
    switch (e->type()) {
    case QEvent::NativeGesture: {
        auto* ge = static_cast<QNativeGestureEvent*>(e);
        if (ge->gestureType() == Qt::ZoomNativeGesture) {
            zoom_at(ge->position(), 1.0 + ge->value());
        } else if (ge->gestureType() == Qt::PanNativeGesture) {
            cam.offset -= 20.0 * ge->delta();
            apply_camera();
        }
        return true;
    }
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
        Touch::seen = true;
        for (const Fingers::Gesture& g : fingers_.feed(e)) {
            if (g.k == "down") {
                drop_hold();
            } else if (g.k == "drag") {
                cam.offset += g.rel;
                apply_camera();
            } else if (g.k == "two") {
                cam.offset += g.pan;
                apply_camera();
                zoom_at(g.c, g.zoom);
            } else if (g.k == "tap") {
                // A finger reaches further than the pointer; a double tap also brings the place near.
                reach_ = MapZoom::FINGER_REACH;
                if (g.double_tap)
                    if (const std::string place = place_at(g.p); !place.empty()) focus_place(place, 2.4);
                click_at(g.p);
                reach_ = 0;
            }
        }
        e->accept();
        return true;
    }
    default:
        return GlPane::event(e);
    }
}

} // namespace zz
