#pragma once
// UIKit (K): the widget kit every screen and dialog is built from. The palette, the font kinds,
// style boxes and the interface images, the theme (one style sheet for the whole program), and
// the factory of labels, buttons, boxes, panels, icons, shields, price rows and windows.
// Static functions only; the kit keeps nothing but its caches of fonts and images.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

#include "core/goods.h"
#include "ui/style_box.h"
#include "ui/widgets.h"

class QLabel;
class QProgressBar;
class QScrollArea;
class QPainter;

namespace zz {

class Game;
class IconRect;
class ShieldRect;
class CustomDraw;

// What `window` returns: the parts of one modal window.
struct Window {
    FullRect* root = nullptr; // add to a host; delete it (deleteLater) to close the window
    KPanel* panel = nullptr;  // the outer frame
    Box* body = nullptr;      // the column for the window's content (separation 8)
    Box* footer = nullptr;    // the row for its buttons, aligned right (separation 10)
    KButton* close = nullptr; // none unless a close callback was given
    QLabel* title = nullptr;
};

class UIKit {
public:
    using Callback = std::function<void()>;
    using DrawFn = std::function<void(QPainter&, QSize)>;

    // --- palette ---------------------------------------------------------------------------
    static inline const QColor C_PARCH{0xea, 0xdf, 0xc2};
    static inline const QColor C_PARCH2{0xdc, 0xcc, 0xa4};
    static inline const QColor C_PARCH3{0xc9, 0xb5, 0x85};
    static inline const QColor C_INK{0x2a, 0x1c, 0x0e};
    static inline const QColor C_INK2{0x5a, 0x42, 0x27};
    static inline const QColor C_WOOD{0x3a, 0x26, 0x14};
    static inline const QColor C_WOOD2{0x52, 0x37, 0x20};
    static inline const QColor C_WOOD3{0x6b, 0x4a, 0x2b};
    static inline const QColor C_GOLD{0xd4, 0xab, 0x45};
    static inline const QColor C_GOLD2{0xf1, 0xd6, 0x8a};
    static inline const QColor C_RED{0x96, 0x22, 0x19};
    static inline const QColor C_GREEN{0x3d, 0x6e, 0x2c};
    static inline const QColor C_BLUE{0x2b, 0x4f, 0x86};
    static inline const QColor C_GOOD{0x2f, 0x6b, 0x25};
    static inline const QColor C_BAD{0x9c, 0x24, 0x18};
    static inline const QColor C_BAD_L{0xff, 0x8f, 0x78};

    // --- the world the kit reads (the current lord's gold) and plays sounds through -----------
    static void bind(Game* game);
    static Game* game();
    // A number the bound world's settings hold under key; nothing when there is no world or number.
    static std::optional<double> setting_number(const std::string& key);
    // Plays a sound effect through the game's sound player; silent when there is none.
    static void play(std::string_view name, double db = 0.0);

    // --- the interface scale ------------------------------------------------------------------
    // Screens are laid out in units of a 1920 by 1080 window; every size and font the kit makes
    // is multiplied by the scale (pixels per unit). Set by the entry scene from the window's size
    // and the "ui_scale" setting; a screen built before a change keeps its old sizes.
    static double scale();
    static void set_scale(double k);
    // A length in units as whole pixels at the current scale (0 stays 0, any other length at least 1).
    static int u(double units);
    static QSize u(QSize units);
    // The scale of the screen under the windows: the interface scale before a window too wide for
    // the room narrowed it (see `window`). What the screen builds of its own while such a window
    // stands (its panel, bars, ticker and toasts) is built at it, under a ScreenScale.
    static double screen_scale();
    class ScreenScale {
    public:
        ScreenScale();
        ~ScreenScale();
        ScreenScale(const ScreenScale&) = delete;
        ScreenScale& operator=(const ScreenScale&) = delete;

    private:
        double was_;
    };

    // --- fonts, images and style boxes --------------------------------------------------------
    // "body", "bold", "head", "head_light", "deco" (also "black"); any other kind is "body".
    // None when the font file cannot be had.
    static std::optional<QFont> font(const std::string& kind);
    // The font of a kind at a size in units; the platform's font when the file is missing.
    static QFont font_px(const std::string& kind, int px);
    static StyleBox sb(QColor bg, QColor border = Qt::transparent, int bw = 0, int radius = 6, int shadow = 0,
                       double pad = 8);
    // "art/ui/<name>.png", cached by name (missing ones too).
    static std::optional<QPixmap> ui_tex(const std::string& name);
    // The file an interface image was read from ("" when missing), for style sheets.
    static QString ui_file(const std::string& name);
    // The image resized to px by px, cached by name and side; none when missing.
    static std::optional<QImage> sized_tex(const std::string& name, int px);
    static StyleBox tsb(const std::string& name, int margin, double pad_x = 12, double pad_y = 8,
                        bool tile = false, std::optional<StyleBox> fallback = std::nullopt);
    static StyleBox parch_sb(double pad = 16);
    static StyleBox dark_sb(double pad = 10);
    static StyleBox btn_sb(const std::string& kind, double pad_x = 14, double pad_y = 6);
    // The theme: one style sheet for the whole program.
    static QString build_theme();
    // Sets the theme and the default font ("body" at 19) on the application.
    static void apply_theme();
    // Forgets every cached font and image (tests that change the packaged data).
    static void reset_caches();

    // --- text ---------------------------------------------------------------------------------
    static QLabel* label(const QString& text, int size = 19, QColor color = C_INK,
                         const std::string& kind = "body");
    static QLabel* title(const QString& text, int size = 26, QColor color = C_INK);
    static QLabel* wrap_label(const QString& text, int size = 18, QColor color = C_INK, int width = 300);
    // Square-bracket markup: [b] [i] [u] [color=#rrggbb] [center] [font_size=N].
    static QLabel* rich(const QString& markup, int size = 18, int width = 300);
    static QString bbcode_to_html(const QString& markup);
    static QString fmt_rate(double v);

    // --- buttons ------------------------------------------------------------------------------
    static KButton* button(const QString& text, Callback cb = {}, int min_w = 0, int size = 18);
    static KButton* small_button(const QString& text, Callback cb = {}, int min_w = 0);
    static KButton* icon_button(const std::string& ic, int size = 52, Callback cb = {},
                                const QString& tip = "");
    static KButton* accent_button(const QString& text, Callback cb = {}, int min_w = 0, QColor col = C_RED);

    // --- boxes and pieces ---------------------------------------------------------------------
    static Box* hbox(int sep = 8);
    static Box* vbox(int sep = 6);
    static QWidget* spacer(int w = 0, int h = 0, bool expand = false);
    static KPanel* panel(QColor bg = C_PARCH, QColor border = C_WOOD, int bw = 2, int pad = 12,
                         int shadow = 10);
    static KPanel* dark_panel(int pad = 10);
    static QWidget* sep_line(QColor col = C_INK2);
    static QWidget* rule(bool gilt = false, int h = 14);
    static QProgressBar* progress(double v, double maxv = 1.0, int h = 12, QColor fill = C_GOLD);
    static QScrollArea* scroll(QWidget* child, int min_h = 200);
    // Removes every child control of the node and frees each once control returns to the loop.
    static void clear(QWidget* node);
    static QColor res_color(std::string_view good);
    static IconRect* icon(const std::string& name, int sz = 24, QColor tint = Qt::white);
    static ShieldRect* shield(const std::vector<std::string>& arms, QSize sz = QSize(36, 42));
    static CustomDraw* custom(DrawFn fn, QSize sz = QSize(), bool anim = false);
    static Box* icon_label(const std::string& ic, const QString& text, int size = 18, QColor col = C_INK,
                           int isz = 22, const std::string& kind = "body");

    // --- prices -------------------------------------------------------------------------------
    static Box* cost_row(const Goods& cost, const std::optional<Goods>& have = std::nullopt, int size = 16);
    // "20 gold, 1 wood": what is missing, each shortfall raised to a whole number; "" when none.
    static QString short_of(const Goods& cost, const Goods& have);
    static Box* price_box(const QString& lead, const Goods& cost, const std::optional<Goods>& have,
                          int size = 15, const QString& tail = "");
    // Marks a button whose price cannot be paid (miss: the short_of text), or unmarks it (miss
    // empty). Idempotent; colours and the tooltip the button had of its own survive.
    static void cant_pay(KButton* b, const QString& miss, const QString& tip = "");
    static void cant_pay_gold(KButton* b, double price, const QString& tip = "");

    // --- windows ------------------------------------------------------------------------------
    static DimRect* dim_bg(Callback cb = {});
    // A window wider than the room is laid out at the interface scale that fits it, and so is what
    // opens while it stands; the scale goes back when it closes.
    static Window window(const QString& title, int width, Callback on_close = {}, bool dim = true);
    // The next window is laid out at no more than the interface scale k (a window built once and
    // found too tall for the room is built again smaller).
    static void next_window_at(double k);
    static QWidget* unit_portrait(const std::string& u, QSize sz, QColor c1, QColor c2, int tier = 1);
    // The portrait's grade suffix for a tier: "" for tiers 1-3, "_g1" for 4-6 ... "_g4" from 13.
    static std::string grade_suffix(int tier);
};

using K = UIKit;

} // namespace zz
