/*
 * Answers, from static state and saved settings, whether texts speak of tapping, how large the
 * interface is drawn, which margins it keeps and how much 3D detail it shows. Values set in
 * test_screen are consulted before the platform's, so what is derived from them follows the
 * pretended phone. Sizes flow from screen_px and screen_dpi through auto_scale, ui_scale and
 * layout_scale to apply_scale, which hands the result to K. Detail flows from detail() to a list
 * of registered 3D views: ease adds a view and applies the level at once, and detail_changed goes
 * through the list again.
 */
#include "ui/touch.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QGuiApplication>
#include <QInputDevice>
#include <QMouseEvent>
#include <QScreen>
#include <QSysInfo>
#include <QWindow>

#include "core/bounded.h"
#include "three/gl/scene.h"
#include "three/mats.h"
#include "ui/kit.h"
#include "ui/touch_layer.h"

namespace zz {

// Whole sentences come before single words, because an early "click" to "tap" would stop the
// longer entries from matching. Likewise "clicked" must precede "click", or it would turn into
// "taped".
const std::array<std::pair<const char*, const char*>, 17> Touch::WORDS{{
    {"Click a soldier to pick his squad. Right-click to send them.",
     "Tap a company, then tap where to send it."},
    {"Click to pick this company; hold Shift to pick several.",
     "Tap to pick this company. Press Add first to pick several."},
    {"Drag to move the view, right-drag to turn it, wheel to zoom.",
     "Drag to move the view, turn two fingers to turn it, pinch to zoom."},
    {"Drag to move the view. Right-drag turns it, the wheel zooms.",
     "Drag to move the view. Two fingers turn it, a pinch zooms."},
    {"(right-click a square to take your men off it)", "(the Remove tool takes your men off it again)"},
    {"Right-click to cancel.", "Press Cancel to stop."},
    {" (so does a right-click)", ""},
    {"A right-click clears a square.", "The Remove tool clears a square."},
    {"Full screen (F11)", "Full screen"},
    {"Centre on St Corvellan's Zizuze (Space)", "Centre on St Corvellan's Zizuze"},
    {"Shift-click", "Add, then tap,"},
    {"clicking", "tapping"},
    {"Clicking", "Tapping"},
    {"clicked", "tapped"},
    {"Clicked", "Tapped"},
    {"click", "tap"},
    {"Click", "Tap"},
}};

bool Touch::mobile() {
    if (test_screen.mobile) return *test_screen.mobile;
    const QString os = QSysInfo::productType();
    return os == "android" || os == "ios";
}

// A forced mode wins over everything. Otherwise a desktop turns to touch wording at its first
// screen touch, since seen then stays set until reset().
bool Touch::on() {
    if (force >= 0) return force == 1;
    return seen || mobile();
}

bool Touch::is_finger(const QEvent* e) {
    switch (e->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        const auto* m = static_cast<const QMouseEvent*>(e);
        const QInputDevice* dev = m->device();
        // Mouse events made from a touch name a touch screen as their device, and so do those
        // TouchLayer::push sends, so both count as a finger.
        return dev && dev->type() == QInputDevice::DeviceType::TouchScreen;
    }
    default:
        return false;
    }
}

QString Touch::words(const QString& text) {
    if (!on()) return text;
    QString out = text;
    for (const auto& [mouse, touch] : WORDS)
        if (out.contains(QLatin1String(mouse))) out.replace(QLatin1String(mouse), QLatin1String(touch));
    return out;
}

QSize Touch::screen_px() {
    if (test_screen.size) return *test_screen.size;
    // Widget sizes are device-independent, so the ratio turns them into real pixels, the unit that
    // auto_scale compares with dots per inch.
    if (window) return window->size() * window->devicePixelRatioF();
    if (!qGuiApp) return {};
    if (QScreen* s = QGuiApplication::primaryScreen()) return s->size() * s->devicePixelRatio();
    return {};
}

double Touch::screen_dpi() {
    if (test_screen.dpi) return *test_screen.dpi;
    if (!qGuiApp) return 96.0;
    if (QScreen* s = QGuiApplication::primaryScreen()) return s->physicalDotsPerInch();
    return 96.0;
}

double Touch::auto_scale(QSize px, double dpi, bool is_mobile) {
    if (!is_mobile || px.width() <= 0 || px.height() <= 0) return 1.0;
    // Written as a negated range so that a NaN is replaced as well as a value out of range.
    if (!(dpi >= 100 && dpi <= 1200)) dpi = 400;
    const double long_side = std::max(px.width(), px.height());
    const double short_side = std::min(px.width(), px.height());
    const double stretch = std::min(long_side / 1920.0, short_side / 1080.0);
    // The height in millimetres of 19 interface units on this screen. For 2400 by 1080 at 400 dpi
    // the stretch is 1, so mm is 1.21; 1.7 / 1.21 is 1.41, which snaps to 1.40 in steps of 0.05.
    const double mm = 19.0 * stretch * 25.4 / dpi;
    const double snapped = std::round(TEXT_MM / mm / 0.05) * 0.05;
    return std::clamp(snapped, 1.0, MAX_AUTO);
}

double Touch::ui_scale() {
    double s = 0.0;
    if (const auto v = K::setting_number("ui_scale")) s = *v;
    // Zero, a negative number and NaN all fail this test and mean automatic.
    if (!(s > 0)) s = auto_scale(screen_px(), screen_dpi(), mobile());
    return std::clamp(s, 0.75, 2.0);
}

double Touch::stretch(QSize window) {
    if (window.width() <= 0 || window.height() <= 0) return 1.0;
    return std::min(window.width() / 1920.0, window.height() / 1080.0);
}

double Touch::layout_scale(QSize window) {
    return std::clamp(stretch(window) * ui_scale(), 0.25, 4.0);
}

bool Touch::apply_scale(const QWidget* root) {
    if (!root) return false;
    const double k = layout_scale(root->size());
    // The tolerance is relative to the scale in force, which stays as it is when false is
    // returned.
    if (std::abs(k - K::scale()) <= 0.005 * K::scale()) return false;
    K::set_scale(k);
    return true;
}

void Touch::refit() {
    if (layer) layer->refit();
}

QMarginsF Touch::safe_margins(const QWidget* root) {
    if (!mobile() || !root) return {};
    const QSize win = screen_px();
    QRect safe;
    if (test_screen.safe)
        safe = *test_screen.safe;
    else if (const QScreen* s = root->screen())
        safe = s->availableGeometry();
    if (win.width() <= 0 || win.height() <= 0 || safe.width() <= 0 || safe.height() <= 0) return {};
    const double ppu = double(win.width()) / std::max(1, root->width());
    // No margin may take more than a fifth of the window's short side, whatever safe area is
    // reported: at 2400 by 1080 the cap is 216 pixels.
    const double cap = std::min(win.width(), win.height()) / 5.0;
    // Clamps in pixels first, then divides by pixels per widget unit: with ppu 2, a 100 pixel
    // inset becomes 50.
    auto conv = [&](double px) { return std::clamp(px, 0.0, cap) / ppu; };
    const double right_edge = safe.x() + safe.width(), bottom_edge = safe.y() + safe.height();
    return QMarginsF(conv(safe.x()), conv(safe.y()), conv(win.width() - right_edge),
                     conv(win.height() - bottom_edge));
}

int Touch::default_detail(bool mobile, bool software) {
    if (mobile || software) return 0;
    return 2; // browser builds would answer 1; none is made here
}

int Touch::default_detail() {
    return default_detail(mobile(), software_gl);
}

int Touch::detail() {
    // A stored value that is infinite or NaN counts as no choice.
    if (const auto d = K::setting_number("detail"))
        return std::isfinite(*d) ? clamp_cast(*d, 0, 2) : default_detail();
    return default_detail();
}

int Touch::folk_cap(int full) {
    switch (detail()) {
    case 0:
        return std::min(full, 60);
    case 1:
        return std::min(full, 120);
    default:
        return full;
    }
}

int Touch::thin_count(int instances, double mesh_height, bool custom_data, int level) {
    if (instances < 12 || mesh_height < 3.0 || custom_data || level >= 2) return instances;
    const double share = level <= 0 ? 0.4 : 0.7;
    // Rounds up, so 12 instances at level 0 give 4.8 and show 5. The small subtraction keeps a
    // product that lands just above a whole number through rounding error from gaining an
    // instance.
    return int(std::ceil(instances * share - 1e-9));
}

namespace {
// The view and world are plain pointers, either of which may be null. They are used only while
// owner is alive, so they must live at least as long as it does.
struct Eased {
    QPointer<QObject> owner;
    gl::View* view;
    gl::World* world;
};
std::vector<Eased>& eased() {
    static std::vector<Eased> list;
    return list;
}
void apply_detail(const Eased& e) {
    if (e.view) e.view->ease_by_detail(Touch::detail());
    if (e.world) Touch::thin(e.world->root);
    if (auto* w = qobject_cast<QWidget*>(e.owner.data())) w->update();
}
} // namespace

void Touch::thin(gl::Node& node) {
    const int lvl = detail();
    node.walk([&](gl::Node& n, const QMatrix4x4&) {
        if (!n.multi || n.folk || !n.multi->mesh) return;
        // Positions lie flat as x, y, z, so starting at 1 and stepping by 3 reads the heights. A
        // mesh without vertices leaves hi below lo and counts as height 0, which keeps it whole.
        float lo = 1e30f, hi = -1e30f;
        for (const auto& s : n.multi->mesh->surfaces)
            for (std::size_t k = 1; k < s.pos.size(); k += 3) {
                lo = std::min(lo, s.pos[k]);
                hi = std::max(hi, s.pos[k]);
            }
        const int all = int(n.multi->instances.size());
        const int shown = thin_count(all, hi >= lo ? hi - lo : 0.0, n.multi->custom_data, lvl);
        n.multi->visible = shown >= all ? -1 : shown;
    });
}

void Touch::ease(QObject* owner, gl::View* view, gl::World* world) {
    auto& list = eased();
    // Removes this owner's earlier entry along with those whose owner has died, so a null owner
    // only tidies the list.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [owner](const Eased& e) { return !e.owner || e.owner == owner; }),
               list.end());
    if (!owner) return;
    list.push_back({owner, view, world});
    apply_detail(list.back());
}

void Touch::detail_changed() {
    // The 3D scenes build their grounds, dressing and figures for the kit's detail: a scene made
    // from now on is made at the setting's.
    Mats::set_detail(detail());
    auto& list = eased();
    list.erase(std::remove_if(list.begin(), list.end(), [](const Eased& e) { return !e.owner; }), list.end());
    for (const Eased& e : list)
        apply_detail(e);
}

// Owners that died since the last ease or detail_changed are still counted.
int Touch::eased_count() {
    return int(eased().size());
}

// The layer, the window and the registered views are left as they are.
void Touch::reset() {
    seen = false;
    software_gl = false;
    force = -1;
    test_screen = {};
}

} // namespace zz
