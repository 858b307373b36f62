// UIKit: fonts, interface images, style boxes and the theme.
#include "ui/kit.h"

#include <map>

#include <QApplication>
#include <QFile>
#include <QStyleFactory>

#include "core/audio_port.h"
#include "core/game.h"
#include "media/res.h"
#include "ui/icon_rect.h"

namespace zz {

namespace {

// Null until bind is called, so the methods here test it before use. Nothing here deletes the
// game; it must outlive the binding or be replaced through bind.
Game*& bound_game() {
    static Game* g = nullptr;
    return g;
}

// Pixels per theme unit. Only set_scale writes it, and that keeps it finite and above zero.
double& scale_k() {
    static double k = 1.0;
    return k;
}

struct FontKind {
    const char* file;     // the static weight we package
    const char* fallback; // the family's default file, shown at the weight when the first is missing
    QFont::Weight weight;
};

// Unknown kinds get the body font. An empty fallback means there is no second file to try.
const FontKind& font_kind(const std::string& kind) {
    static const FontKind BODY{"fonts/EBGaramond.ttf", "", QFont::Normal};
    static const FontKind BOLD{"fonts/EBGaramond-SemiBold.ttf", "fonts/EBGaramond.ttf", QFont::DemiBold};
    static const FontKind HEAD{"fonts/Cinzel-Bold.ttf", "fonts/Cinzel.ttf", QFont::Bold};
    static const FontKind HEAD_LIGHT{"fonts/Cinzel.ttf", "", QFont::Normal};
    static const FontKind DECO{"fonts/CinzelDecorative-Bold.ttf", "", QFont::Bold};
    if (kind == "bold") return BOLD;
    if (kind == "head") return HEAD;
    if (kind == "head_light") return HEAD_LIGHT;
    if (kind == "deco" || kind == "black") return DECO;
    return BODY;
}

// Painting code needs the pixmap, while a style sheet can only name a file, so both are kept
// together.
struct UiImage {
    QPixmap pix;
    QString file;
};

std::map<std::string, std::optional<QFont>>& font_cache() {
    static std::map<std::string, std::optional<QFont>> c;
    return c;
}
// ui_image hands out references into this map. Adding entries to a std::map leaves them valid, but
// reset_caches ends them, so don't hold one across that call.
std::map<std::string, std::optional<UiImage>>& tex_cache() {
    static std::map<std::string, std::optional<UiImage>> c;
    return c;
}
std::map<std::pair<std::string, int>, std::optional<QImage>>& sized_cache() {
    static std::map<std::pair<std::string, int>, std::optional<QImage>> c;
    return c;
}

const std::optional<UiImage>& ui_image(const std::string& name) {
    auto& c = tex_cache();
    if (auto it = c.find(name); it != c.end()) return it->second;
    const std::string path = "art/ui/" + name + ".png";
    std::optional<UiImage> out;
    if (auto pix = Res::texture(path, false)) {
        const QString res = ":/" + QString::fromStdString(path);
        // A compiled-in resource wins: "knob" becomes ":/art/ui/knob.png" if that exists.
        // Otherwise it is "art/ui/knob.png", with the data root in front when one is set.
        QString file = QFile::exists(res) ? res : QString::fromStdString(path);
        if (!QFile::exists(res) && !Res::root().empty())
            file = QString::fromStdString(Res::root()) + "/" + file;
        out = UiImage{*pix, file};
    }
    // The assignment yields the map's element, not the local, so the returned reference stays
    // valid after the call. A failed load is stored as well and is not tried again until the
    // caches are reset.
    return c[name] = out;
}

// The size is written in either case; family and weight are added only when the font loads, which
// leaves the inherited family in use otherwise.
QString font_decl(const std::string& kind, int px) {
    QString s = QString("font-size: %1px;").arg(K::u(px));
    if (auto f = K::font(kind))
        s = QString("font-family: \"%1\"; font-weight: %2; ").arg(f->family()).arg(int(f->weight())) + s;
    return s;
}

// A length of the theme in units, as pixels at the current scale.
QString px(int units) {
    return QString::number(K::u(units)) + "px";
}

QString qss_rule(const QString& sel, const QString& decl) {
    return sel + " { " + decl + " }\n";
}

QColor alpha(QColor c, double a) {
    c.setAlphaF(float(a));
    return c;
}

} // namespace

double UIKit::scale() {
    return scale_k();
}

// A zero, negative or non-finite factor is ignored and the former scale stays. The style sheet
// holds finished pixel values, so a new scale reaches it only when build_theme runs again.
void UIKit::set_scale(double k) {
    if (std::isfinite(k) && k > 0) scale_k() = k;
}

// Rounds to whole pixels but never lets a non-zero length vanish: at scale 0.4 a border of 1 gives
// 0.4, rounds to 0 and is returned as 1, and -1 gives -1. Halves round away from zero, so -5 at
// scale 1.5 becomes -8.
int UIKit::u(double units) {
    if (!(units != 0) || !std::isfinite(units)) return 0;
    const double px = units * scale_k();
    const long r = std::lround(px);
    if (r == 0) return px > 0 ? 1 : -1;
    return int(r);
}

QSize UIKit::u(QSize units) {
    return QSize(u(units.width()), u(units.height()));
}

void UIKit::bind(Game* game) {
    bound_game() = game;
}
Game* UIKit::game() {
    return bound_game();
}

// No bound game, no such key and a value that isn't a number all give an empty result, so a caller
// can tell an unset value from a stored zero.
std::optional<double> UIKit::setting_number(const std::string& key) {
    if (Game* g = bound_game())
        if (auto it = g->settings.find(key); it != g->settings.end() && it->is_number())
            return it->get<double>();
    return std::nullopt;
}

// The price is measured against the gold of the lord being played in the bound world.
void UIKit::cant_pay_gold(KButton* b, double price, const QString& tip) {
    Goods cost, have;
    cost.gold() = price;
    if (Game* g = game())
        if (auto it = g->F.find(g->me); it != g->F.end()) have.gold() = it->second.res.gold();
    cant_pay(b, short_of(cost, have), tip);
}

// Does nothing when no game is bound or the game has no audio, so callers need no check of their
// own.
void UIKit::play(std::string_view name, double db) {
    if (Game* g = bound_game(); g && g->audio) g->audio->play(name, db);
}

std::optional<QFont> UIKit::font(const std::string& kind) {
    // Both names share one cache entry.
    const std::string key = (kind == "black") ? "deco" : kind;
    auto& c = font_cache();
    if (auto it = c.find(key); it != c.end()) return it->second;
    const FontKind& k = font_kind(key);
    std::optional<QFont> f = Res::font(k.file);
    if (!f && *k.fallback) f = Res::font(k.fallback);
    // Set on the main file and the fallback alike: when "head" has to use Cinzel.ttf, the font
    // still asks for bold.
    if (f) f->setWeight(k.weight);
    return c[key] = f;
}

// Sets the size on a copy, so the cached font carries none and serves every scale. Qt rejects a
// pixel size of zero, hence the lower limit of 1.
QFont UIKit::font_px(const std::string& kind, int px) {
    QFont f = font(kind).value_or(QApplication::font());
    f.setPixelSize(std::max(1, u(px)));
    return f;
}

// Takes theme units. Border, radius and shadow become whole pixels through u, while the padding
// stays fractional: at scale 1.25 a border of 2 becomes 3 and a padding of 10 becomes 12.5.
StyleBox UIKit::sb(QColor bg, QColor border, int bw, int radius, int shadow, double pad) {
    StyleBox b = StyleBox::flat(bg, border, u(bw), u(radius), u(shadow), pad * scale());
    b.k = scale();
    return b;
}

std::optional<QPixmap> UIKit::ui_tex(const std::string& name) {
    const auto& img = ui_image(name);
    if (!img) return std::nullopt;
    return img->pix;
}

// Empty when the picture can't be loaded, so build_theme tests ui_tex before it puts the result
// into a url.
QString UIKit::ui_file(const std::string& name) {
    const auto& img = ui_image(name);
    return img ? img->file : QString();
}

// Here px means real pixels, not theme units, and each size is cached separately. The result is a
// square whatever the picture's shape; a px of zero or less gives none.
std::optional<QImage> UIKit::sized_tex(const std::string& name, int px) {
    auto& c = sized_cache();
    const auto key = std::make_pair(name, px);
    if (auto it = c.find(key); it != c.end()) return it->second;
    std::optional<QImage> out;
    QImage src;
    if (auto raw = Res::image("art/ui/" + name + ".png"))
        src = *raw;
    else if (auto t = ui_tex(name))
        src = t->toImage();
    // Qt's smooth scaling stands in for a Lanczos filter.
    if (!src.isNull() && px > 0)
        out = src.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                  .scaled(px, px, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return c[key] = out;
}

StyleBox UIKit::tsb(const std::string& name, int margin, double pad_x, double pad_y, bool tile,
                    std::optional<StyleBox> fallback) {
    // Without the picture the caller's flat box is used as it stands, or a parchment box with a
    // wooden border if none was given. Only the picture path applies pad_x, pad_y and margin to a
    // caller's box.
    const auto& img = ui_image(name);
    if (!img) return fallback ? *fallback : sb(C_PARCH, C_WOOD, 2, 6, 0, pad_x);
    StyleBox b;
    b.kind = StyleBox::Kind::Slice;
    b.image = img->pix;
    b.file = img->file;
    b.margin = margin;
    b.tile = tile;
    b.k = scale();
    b.content = QMarginsF(pad_x, pad_y, pad_x, pad_y) * scale();
    return b;
}

// The extra padding keeps content clear of the picture's frame and is left out of the flat box: a
// pad of 6 gives 16 across and 14 down with the picture, but 6 without.
StyleBox UIKit::parch_sb(double pad) {
    return tsb("panel_parch", 30, pad + 10, pad + 8, true, sb(C_PARCH, C_WOOD, 2, 8, 10, pad));
}

StyleBox UIKit::dark_sb(double pad) {
    return tsb("panel_dark", 16, pad + 4, pad + 2, true,
               sb(QColor::fromRgbF(0.13f, 0.09f, 0.05f, 0.92f), darkened(C_GOLD, 0.3), 2, 8, 10, pad));
}

StyleBox UIKit::btn_sb(const std::string& kind, double pad_x, double pad_y) {
    return tsb(kind, 11, pad_x, pad_y, false);
}

// Rules are joined in order, and of two equally specific ones Qt applies the later. A control's
// plain rule therefore comes before its states, and moving one can change which look wins. All
// lengths are fixed at the current scale.
QString UIKit::build_theme() {
    QString s;
    // Labels and rich text.
    // Label colours come from the palette, so that a label can take its own cheaply.
    s += qss_rule("QLabel", "background: transparent;");

    // Buttons.
    const bool wood = ui_tex("btn_wood").has_value();
    StyleBox bn, bh, bp, bd;
    if (wood) {
        bn = btn_sb("btn_wood");
        bh = btn_sb("btn_wood_hover");
        bp = btn_sb("btn_wood_pressed");
        bd = btn_sb("btn_wood_disabled");
    } else {
        // In the flat set the shadow shows the state: 3 at rest, 4 under the pointer, 1 when
        // pressed and 0 when disabled.
        bn = sb(C_WOOD2, darkened(C_GOLD, 0.25), 2, 6, 3, 12).with_pad_y(6);
        bh = sb(C_WOOD3, C_GOLD, 2, 6, 4, 12).with_pad_y(6);
        bp = sb(C_WOOD, C_GOLD2, 2, 6, 1, 12).with_pad_y(6);
        bd = sb(QColor("#5b5249"), QColor("#7a7064"), 2, 6, 0, 12).with_pad_y(6);
    }
    s += qss_rule("QPushButton", bn.qss() + " color: " + css(C_PARCH) + "; " + font_decl("bold", 18));
    s += qss_rule("QPushButton:focus", "color: #fff3d0; outline: none;");
    s += qss_rule("QPushButton:hover", bh.qss() + " color: #fff3d0;");
    // Has to follow the hover rule, because a button pressed with the mouse is usually hovered too
    // and matches both.
    s += qss_rule("QPushButton:pressed", bp.qss() + " color: " + css(C_GOLD2) + ";");
    s += qss_rule("QPushButton:disabled", bd.qss() + " color: #b4aa9c;");

    // Line edits.
    const QString edit_colors = "color: " + css(C_INK) +
                                "; selection-background-color: " + css(alpha(C_GOLD, 0.5)) +
                                "; selection-color: " + css(C_INK) + ";";
    s += qss_rule("QLineEdit", sb(QColor("#f6efdc"), C_WOOD3, 2, 5, 0, 10).qss() + " " + edit_colors);
    // Border width, radius and padding equal those of the plain rule, so the text doesn't shift on
    // focus. The text colours carry over from that rule.
    s += qss_rule("QLineEdit:focus", sb(QColor("#fffaf0"), C_GOLD, 2, 5, 0, 10).qss());

    // Tooltips.
    s += qss_rule("QToolTip", dark_sb(8).qss() + " color: " + css(C_PARCH) + "; " + font_decl("body", 17));

    // Progress bars.
    StyleBox bar_bg = tsb("bar_bg", 6, 0, 0, false, sb(QColor("#3a2a18"), C_WOOD, 1, 4, 0, 0));
    StyleBox bar_fill = tsb("bar_gold", 6, 0, 0, false, sb(C_GOLD, Qt::transparent, 0, 4, 0, 0));
    s += qss_rule("QProgressBar", bar_bg.qss() + " color: " + css(C_PARCH) + "; text-align: center; " +
                                      font_decl("body", 13));
    s += qss_rule("QProgressBar::chunk", bar_fill.qss());

    // Vertical scroll bars; the grabber reaches a little further right than its area.
    const QString groove = sb(QColor::fromRgbF(0.16f, 0.1f, 0.05f, 0.22f),
                              QColor::fromRgbF(0.2f, 0.13f, 0.06f, 0.3f), 1, 5, 0, 2)
                               .qss();
    // Margins run top, right, bottom, left, so the negative one is on the right.
    s += qss_rule("QScrollBar:vertical", groove + " width: " + px(14) + "; margin: " + px(0) + " " + px(-5) +
                                             " " + px(0) + " " + px(0) + ";");
    // The minimum height keeps the handle large enough to grab when the content is very long.
    s += qss_rule("QScrollBar::handle:vertical",
                  sb(C_WOOD3, darkened(C_GOLD, 0.15), 1, 5, 0, 2).qss() + " min-height: " + px(24) + ";");
    s += qss_rule("QScrollBar::handle:vertical:hover",
                  sb(lightened(C_WOOD3, 0.12), C_GOLD2, 1, 5, 0, 2).qss());
    s += qss_rule("QScrollBar::handle:vertical:pressed", sb(C_WOOD2, C_GOLD2, 1, 5, 0, 2).qss());
    s += qss_rule("QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical",
                  "height: " + px(0) + "; border: none;");
    s += qss_rule("QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical", "background: none;");
    s += qss_rule("QScrollArea", "background: transparent; border: none;");
    // Matches the content widget, which is a child of the viewport, which is a child of the scroll
    // area.
    s += qss_rule("QScrollArea > QWidget > QWidget", "background: transparent;");

    // Horizontal sliders.
    StyleBox sl_groove = tsb("groove", 5, 0, 5, false, sb(QColor("#3a2a18"), C_WOOD, 1, 3, 0, 2));
    StyleBox sl_fill =
        tsb("groove_fill", 5, 0, 5, false, sb(darkened(C_GOLD, 0.15), Qt::transparent, 0, 3, 0, 2));
    // Names the same picture as sl_fill, so hovering brightens the filled part only when the flat
    // box is in use.
    StyleBox sl_fill_hi = tsb("groove_fill", 5, 0, 5, false, sb(C_GOLD, Qt::transparent, 0, 3, 0, 2));
    s += qss_rule("QSlider::groove:horizontal", sl_groove.qss() + " height: " + px(10) + ";");
    s += qss_rule("QSlider::sub-page:horizontal", sl_fill.qss() + " height: " + px(10) + ";");
    s += qss_rule("QSlider::sub-page:horizontal:hover", sl_fill_hi.qss());
    if (ui_tex("knob")) {
        // The negative margins let the knob stand out of the groove: 10 for the groove plus 8
        // above and 8 below make its height of 26.
        s += qss_rule("QSlider::handle:horizontal",
                      QString("border-image: url(\"%1\") 0 0 0 0 stretch stretch; "
                              "width: " +
                              px(26) + "; height: " + px(26) + "; margin: " + px(-8) + " " + px(0) + ";")
                          .arg(ui_file("knob")));
        // Changes the picture alone; the size and margins still come from the plain handle rule.
        if (ui_tex("knob_hover"))
            s += qss_rule(
                "QSlider::handle:horizontal:hover",
                QString("border-image: url(\"%1\") 0 0 0 0 stretch stretch;").arg(ui_file("knob_hover")));
    } else {
        // A grabber is needed once the groove is styled, or none would be drawn.
        s += qss_rule("QSlider::handle:horizontal", sb(C_WOOD3, C_GOLD, 2, 9, 0, 0).qss() +
                                                        " width: " + px(18) + "; height: " + px(18) +
                                                        "; margin: " + px(-5) + " " + px(0) + ";");
    }

    // Tabs.
    s += qss_rule("QTabBar::tab:selected",
                  tsb("tab_on", 10, 14, 6, false, sb(C_PARCH, C_WOOD, 2, 6, 0, 12)).qss() +
                      " color: " + css(C_INK) + ";");
    s += qss_rule("QTabBar::tab:!selected",
                  tsb("tab_off", 10, 14, 6, false, sb(C_PARCH3, C_WOOD3, 1, 6, 0, 12)).qss() +
                      " color: " + css(C_INK2) + ";");
    // Equal to no other state rule for a selected tab, since :selected and :!selected exclude each
    // other. It is more specific than the plain unselected rule and so replaces its box and
    // colour.
    s += qss_rule("QTabBar::tab:!selected:hover",
                  tsb("tab_hover", 10, 14, 6, false, sb(C_PARCH2, C_WOOD, 1, 6, 0, 12)).qss() +
                      " color: " + css(C_INK) + ";");
    // Sets font properties only, so it adds to whichever state rule matches.
    s += qss_rule("QTabBar::tab", font_decl("head", 15));

    // Check boxes.
    s += qss_rule("QCheckBox", "color: " + css(C_INK) + "; background: transparent;");
    s += qss_rule("QCheckBox:hover", "color: " + css(C_INK2) + ";");
    s += qss_rule("QCheckBox:pressed", "color: " + css(C_INK) + ";");
    // With both states active the pressed rule would win by coming later; this more specific one
    // keeps the hover colour.
    s += qss_rule("QCheckBox:hover:pressed", "color: " + css(C_INK2) + ";");
    // Both pictures are required, so a ticked picture is never paired with a drawn empty box.
    const bool ticks = ui_tex("check_on") && ui_tex("check_off");
    if (ticks) {
        s += qss_rule("QCheckBox", "spacing: " + px(8) + ";");
        const QString on =
            QString("border-image: url(\"%1\") 0 0 0 0 stretch stretch;").arg(ui_file("check_on"));
        const QString off =
            QString("border-image: url(\"%1\") 0 0 0 0 stretch stretch;").arg(ui_file("check_off"));
        // Checkable menu entries outside an exclusive group share these pictures with the check
        // boxes.
        s += qss_rule("QCheckBox::indicator, QMenu::indicator:non-exclusive",
                      "width: " + px(28) + "; height: " + px(28) + ";");
        s += qss_rule("QCheckBox::indicator:checked, QMenu::indicator:non-exclusive:checked", on);
        s += qss_rule("QCheckBox::indicator:unchecked, QMenu::indicator:non-exclusive:unchecked", off);
    } else {
        // Without the tick pictures a box is drawn: a wooden frame on parchment, filled with ink
        // inside a narrow margin when ticked.
        s += qss_rule("QCheckBox", "spacing: " + px(8) + ";");
        // The width covers only the content: at scale 1 the box measures 16 plus 3 of padding and
        // 2 of border on each side, 26 in all.
        s += qss_rule("QCheckBox::indicator", "width: " + px(16) + "; height: " + px(16) +
                                                  "; border: " + px(2) + " solid " + css(C_WOOD) +
                                                  "; border-radius: " + px(3) + "; padding: " + px(3) +
                                                  "; background: " + css(C_PARCH) + ";");
        s += qss_rule("QCheckBox::indicator:hover", "border-color: " + css(C_RED) + ";");
        s += qss_rule("QCheckBox::indicator:checked",
                      "background: " + css(C_INK) + "; background-clip: content;");
    }

    // Popup menus.
    s += qss_rule("QMenu", parch_sb(6).qss() + " color: " + css(C_INK) + ";");
    s += qss_rule("QMenu::item:selected",
                  sb(C_PARCH2, Qt::transparent, 0, 4, 0, 4).qss() + " color: " + css(C_RED) + ";");
    if (ui_tex("knob")) {
        s += qss_rule("QMenu::indicator:exclusive", "width: " + px(18) + "; height: " + px(18) + ";");
        s += qss_rule("QMenu::indicator:exclusive:checked",
                      QString("border-image: url(\"%1\") 0 0 0 0 stretch stretch;").arg(ui_file("knob")));
        // Draws nothing for an unchosen entry, while the rule for the size still applies to it.
        s += qss_rule("QMenu::indicator:exclusive:unchecked", "border-image: none; background: transparent;");
    }
    return s;
}

// Does nothing unless a QApplication exists. The style is set first because changing it can reset
// the palette, and the palette is edited from the current one so that other roles keep their
// colours.
void UIKit::apply_theme() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        if (QStyle* st = QStyleFactory::create("Fusion")) QApplication::setStyle(st);
        QApplication::setFont(font_px("body", 19));
        QPalette pal = QApplication::palette();
        for (auto role : {QPalette::WindowText, QPalette::Text})
            pal.setColor(role, C_INK);
        pal.setColor(QPalette::ToolTipText, C_PARCH);
        QApplication::setPalette(pal);
        app->setStyleSheet(build_theme());
    }
}

// Pictures and fonts that failed to load are looked for again after this. It doesn't touch the
// style sheet, so apply_theme must follow for the theme to pick up changed files. A new scale
// alone doesn't require clearing the three caches of this file, as none of their entries depend on
// it.
void UIKit::reset_caches() {
    font_cache().clear();
    tex_cache().clear();
    sized_cache().clear();
    IconRect::reset_cache();
    KLabel::reset_cache();
}

} // namespace zz
