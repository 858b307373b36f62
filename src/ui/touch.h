#pragma once
// Touch: process-wide answers to four questions every screen asks. Is this a touch device (and
// should texts speak of tapping), how large is the interface drawn, how much of the screen may
// it use (the safe area), and how much 3D detail is drawn. It can pretend to be a given phone
// screen (the `phone` and `safe` arguments), so phone layouts can be tried on a desktop.
#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include <QMarginsF>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

class QEvent;

namespace zz {

namespace gl {
struct Node;
struct View;
struct World;
} // namespace gl
class TouchLayer;

class Touch {
public:
    // A pretended screen: each fact that is set replaces the platform's answer.
    struct TestScreen {
        std::optional<QSize> size;  // the window's size in pixels
        std::optional<double> dpi;  // dots per inch
        std::optional<bool> mobile; // a phone or tablet
        std::optional<QRect> safe;  // the safe area in pixels
        std::optional<int> kb;      // the on-screen keyboard's height in pixels
        std::optional<bool> touchscreen;
    };

    static inline bool seen = false; // a screen touch came in this run
    static inline int force = -1;    // -1: follow the device; 1: touch mode on; 0: off
    static inline TestScreen test_screen;
    static inline QPointer<TouchLayer> layer; // the touch layer, once it exists
    static inline QPointer<QWidget> window;   // the program's window

    static constexpr std::array<std::pair<const char*, double>, 5> UI_SIZES{
        {{"Automatic", 0.0}, {"Small", 1.0}, {"Medium", 1.2}, {"Large", 1.4}, {"Largest", 1.6}}};
    static constexpr double TEXT_MM = 1.7;
    static constexpr double MAX_AUTO = 1.5;
    static constexpr std::array<const char*, 3> DETAIL_NAMES{"Low", "Medium", "High"};
    // Mouse wording and its touch wording, applied in this order.
    static const std::array<std::pair<const char*, const char*>, 17> WORDS;

    // --- touch mode and wording ---
    static bool mobile();
    static bool on();
    static bool is_finger(const QEvent* e);
    static QString words(const QString& text);

    // --- scale and safe area ---
    static QSize screen_px();
    static double screen_dpi();
    static double auto_scale(QSize px, double dpi, bool mobile);
    // The setting "ui_scale" (automatic when 0 or absent), kept between 0.75 and 2.0.
    static double ui_scale();
    // The interface is laid out at 1920 by 1080 units: the stretch is the window's size over
    // that, keeping the aspect (the long side's extra room goes to the layout).
    static double stretch(QSize window);
    // Pixels per unit for a window: the stretch times ui_scale, kept between 0.25 and 4.
    static double layout_scale(QSize window);
    // Sets the kit's scale for the root window's size; true when it changed (the caller then
    // rebuilds what it shows). A change of less than half a percent is no change.
    static bool apply_scale(const QWidget* root);
    static void refit();
    // Left, top, right, bottom, in interface units.
    static QMarginsF safe_margins(const QWidget* root);

    // --- detail level ---
    // The 3D is drawn by a software rasteriser (asked of the GL once at start).
    static inline bool software_gl = false;
    // The detail a player starts at who has chosen none: the lowest on a phone or tablet and
    // where the processor draws the 3D, the highest otherwise.
    static int default_detail(bool mobile, bool software);
    static int default_detail();
    static int detail();
    static int folk_cap(int full);
    // The share of a large instanced mesh shown at a detail level: instances left visible.
    // Meshes of fewer than 12 instances, lower than 3 units, or carrying custom data stay whole.
    static int thin_count(int instances, double mesh_height, bool custom_data, int level);
    // Shows only the detail level's share of the large instanced meshes under the node (figures,
    // which carry custom data or are folk, stay whole). Set from the full count each time, so a
    // higher level later shows the hidden instances again.
    static void thin(gl::Node& node);
    // Registers a 3D view (its owner, the picture's settings if it keeps them, and its world) and
    // applies the detail level to it; a view registers once however often it calls.
    static void ease(QObject* owner, gl::View* view, gl::World* world);
    // Applies the detail level again to every registered view still alive, dropping the others, and
    // gives it to the 3D kit for the scenes made from now on (the program calls it once at start).
    static void detail_changed();
    static int eased_count(); // views registered (tests)

    // Forgets the pretended screen and the touch state (tests).
    static void reset();
};

} // namespace zz
