// UIKit: the factory of controls and windows.
#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QRegularExpression>
#include <QScrollArea>

#include "art/unit_art.h"
#include "core/defs.h"
#include "ui/custom_draw.h"
#include "ui/icon_rect.h"
#include "ui/kit.h"
#include "ui/portrait_picture.h"
#include "ui/shield_rect.h"
#include "ui/touch.h"
#include "ui/touch_layer.h"

namespace zz {

namespace {

// Two palette roles are set because widgets differ in which one they draw text with: a QLabel uses
// WindowText, entry-like widgets use Text.
void set_color(QWidget* w, const QColor& c) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, c);
    pal.setColor(QPalette::Text, c);
    w->setPalette(pal);
}

// Starts from the font the widget already has, so face and weight stay and only the size changes;
// window() relies on this when it shrinks a "head" title to 26. The size is in units, and at least
// 1 pixel is asked for because Qt rejects a pixel size of 0.
void set_size(QWidget* w, int px) {
    QFont f = w->font();
    f.setPixelSize(std::max(1, K::u(px)));
    w->setFont(f);
}

// Weighted sum of the channels as stored, without gamma correction: 0 for black, 1 for white,
// alpha ignored. The thresholds in panel() are set against this scale.
double luminance(const QColor& c) {
    return 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF();
}

// Sum of the channel differences, from 0 for equal colours to 3 for black against white. Alpha
// does not count.
double colour_distance(const QColor& a, const QColor& b) {
    return std::abs(a.redF() - b.redF()) + std::abs(a.greenF() - b.greenF()) +
           std::abs(a.blueF() - b.blueF());
}

// Starts a window's fade and pop the first time its root is shown.
class OpenAnim : public QObject {
public:
    // The parent is the window's root, so the object needs no owner of its own: it goes when the
    // window goes.
    OpenAnim(QWidget* root, CentreBox* centre) : QObject(root), root_(root), centre_(centre) {
        root->installEventFilter(this);
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == root_ && e->type() == QEvent::Show) {
            // The filter goes first, so hiding and showing the window again does not replay the
            // animation. The event itself is passed on, since the filter returns false.
            root_->removeEventFilter(this);
            start();
        }
        return false;
    }

private:
    void start() {
        auto* fx = new QGraphicsOpacityEffect(root_);
        // Opacity is 0 before the first paint, otherwise the finished window could flash up for a
        // frame before the fade begins.
        fx->setOpacity(0.0);
        root_->setGraphicsEffect(fx);
        auto* group = new QParallelAnimationGroup(root_);
        auto* fade = new QPropertyAnimation(fx, "opacity");
        fade->setDuration(160);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        auto* pop = new QPropertyAnimation(centre_, "pop");
        pop->setDuration(220);
        pop->setStartValue(0.94);
        pop->setEndValue(1.0);
        // OutBack runs a little past 1.0 and then settles, which gives the pop its bounce.
        pop->setEasingCurve(QEasingCurve::OutBack);
        group->addAnimation(fade);
        group->addAnimation(pop);
        QWidget* root = root_;
        // The effect is only needed during the fade; while it is set, Qt draws the whole window
        // through an offscreen picture. Removing it also deletes it. The group ends with its
        // longer part, so this runs after 220 ms, when the 160 ms fade is already complete.
        QObject::connect(group, &QAbstractAnimation::finished, root,
                         [root] { root->setGraphicsEffect(nullptr); });
        group->start(QAbstractAnimation::DeleteWhenStopped);
    }
    QWidget* root_;
    CentreBox* centre_;
};

// The close stud: a square button whose look is a picture that follows hover and press.
void make_stud(KButton* b, const std::string& kind, int side) {
    b->setFixedSize(side, side);
    // Blanks the box and the text colour of all five slots, so the button's own "X" stays in place
    // as text but is not seen under the picture.
    for (int s = 0; s < 5; ++s) {
        b->set_box(KButton::Slot(s), StyleBox::empty());
        b->set_color(KButton::Slot(s), Qt::transparent);
    }
    auto* stud = new QLabel(b);
    stud->setObjectName("Stud");
    stud->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    stud->setAlignment(Qt::AlignCenter);
    stud->setGeometry(0, 0, side, side);
    // Fits the named picture into the square, keeping its proportions. When the picture is
    // missing, the one on show stays, so the stud does not go blank.
    auto show = [stud, side](const std::string& name) {
        if (auto t = K::ui_tex(name))
            stud->setPixmap(t->scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    };
    show(kind);
    QPointer<KButton> guard(b);
    b->on_hover = [show, kind](bool in) { show(in && K::ui_tex(kind + "_hover") ? kind + "_hover" : kind); };
    // On release the look depends on where the pointer is: the hover picture if it is still over
    // the button and that picture exists, else the plain one. The guard is null once the button is
    // gone, and then counts as not hovered.
    b->on_down = [show, kind, guard](bool down) {
        if (down) {
            if (K::ui_tex(kind + "_pressed")) show(kind + "_pressed");
            return;
        }
        const bool over = guard && guard->underMouse();
        show(over && K::ui_tex(kind + "_hover") ? kind + "_hover" : kind);
    };
}

void animate_scale(IconRect* pic, double to, int ms) {
    if (ms <= 0) {
        pic->set_scale(to);
        return;
    }
    // No start value is set, so Qt takes the scale the picture has at the start; a hover that ends
    // halfway shrinks from there instead of jumping to full size first.
    auto* a = new QPropertyAnimation(pic, "scale", pic);
    a->setDuration(ms);
    a->setEndValue(to);
    a->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

// --- text -------------------------------------------------------------------------------------

QLabel* UIKit::label(const QString& text, int size, QColor color, const std::string& kind) {
    auto* l = new KLabel(text);
    // Plain text is forced so that a string holding angle brackets is shown as written; markup
    // goes through rich().
    l->setTextFormat(Qt::PlainText);
    if (kind != "body")
        l->setFont(font_px(kind, size));
    else
        set_size(l, size);
    // The label lets the mouse through, so a label lying on a button or a row does not swallow its
    // clicks.
    set_color(l, color);
    l->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    return l;
}

QLabel* UIKit::title(const QString& text, int size, QColor color) {
    return label(text, size, color, "head");
}

QLabel* UIKit::wrap_label(const QString& text, int size, QColor color, int width) {
    QLabel* l = label(text, size, color);
    l->setWordWrap(true);
    l->setMinimumWidth(u(width));
    return l;
}

QString UIKit::bbcode_to_html(const QString& markup) {
    // Escaping has to come first: it turns angle brackets in the text into entities and leaves
    // square brackets alone, so only the tags put in below act as HTML. For example "[b]a<c[/b]"
    // becomes "<b>a&lt;c</b>". Done last, it would escape the inserted tags too.
    QString s = markup.toHtmlEscaped();
    static const std::array<std::pair<const char*, const char*>, 8> plain{
        {{"[b]", "<b>"},
         {"[/b]", "</b>"},
         {"[i]", "<i>"},
         {"[/i]", "</i>"},
         {"[u]", "<u>"},
         {"[/u]", "</u>"},
         {"[center]", "<div align=\"center\">"},
         {"[/center]", "</div>"}}};
    for (const auto& [from, to] : plain)
        s.replace(from, to);
    // Takes a # with 3 to 8 hex digits, or a colour name made of letters. Anything else does not
    // match, and the opening tag stays visible as text.
    static const QRegularExpression colour(R"(\[color=(#[0-9A-Fa-f]{3,8}|[A-Za-z]+)\])");
    s.replace(colour, "<span style=\"color:\\1\">");
    s.replace("[/color]", "</span>");
    static const QRegularExpression fsize(R"(\[font_size=(\d{1,3})\])");
    s.replace(fsize, "<span style=\"font-size:\\1px\">");
    s.replace("[/font_size]", "</span>");
    s.replace("\n", "<br>");
    return s;
}

QLabel* UIKit::rich(const QString& markup, int size, int width) {
    auto* l = new KLabel;
    l->setTextFormat(Qt::RichText);
    l->setText(bbcode_to_html(markup));
    l->setWordWrap(true);
    l->setMinimumWidth(u(width));
    set_size(l, size);
    set_color(l, C_INK);
    l->setTextInteractionFlags(Qt::NoTextInteraction);
    return l;
}

QString UIKit::fmt_rate(double v) {
    const double a = std::abs(v);
    // Written as a negated test so that NaN also ends here and reads "0/min". Beyond it, 3.14
    // gives "+3.1/min" and -12.7 gives "-12/min": one decimal below 10, cut toward zero from 10
    // up. A negative number brings its own minus, so only the plus is added by hand.
    if (!(a >= 0.05)) return "0/min";
    const QString sign = v > 0 ? "+" : "";
    if (a < 10) return sign + QString::number(v, 'f', 1) + "/min";
    return sign + QString::number(static_cast<long long>(std::trunc(v))) + "/min";
}

// --- buttons ----------------------------------------------------------------------------------

KButton* UIKit::button(const QString& text, Callback cb, int min_w, int size) {
    auto* b = new KButton(text);
    if (min_w > 0) b->setMinimumWidth(u(min_w));
    if (size != 18) b->set_font_px(size);
    // The callback may be empty; the click sound plays either way, after the callback has
    // returned. The button is the connection's context, so the connection ends with it.
    QObject::connect(b, &QPushButton::clicked, b, [cb = std::move(cb)] {
        if (cb) cb();
        play("click");
    });
    return b;
}

KButton* UIKit::small_button(const QString& text, Callback cb, int min_w) {
    KButton* b = button(text, std::move(cb), min_w, 15);
    // A text of just "X" or "x" turns into a picture stud, each with its own picture, at least 24
    // units wide. If "btn_close" is missing, both fall through and are styled like other small
    // buttons. "btn_close" decides for both letters.
    if ((text == "X" || text == "x") && ui_tex("btn_close")) {
        make_stud(b, text == "X" ? "btn_close" : "btn_x", u(std::max(min_w, 24)));
    } else if (ui_tex("btn_wood")) {
        b->set_box(KButton::NORMAL, btn_sb("btn_wood", 9, 3));
        b->set_box(KButton::HOVER, btn_sb("btn_wood_hover", 9, 3));
        b->set_box(KButton::PRESSED, btn_sb("btn_wood_pressed", 9, 3));
        b->set_box(KButton::DISABLED, btn_sb("btn_wood_disabled", 9, 3));
    } else {
        b->set_box(KButton::NORMAL, sb(C_WOOD2, darkened(C_GOLD, 0.3), 1, 5, 2, 8).with_pad_y(2));
        b->set_box(KButton::HOVER, sb(C_WOOD3, C_GOLD, 1, 5, 2, 8).with_pad_y(2));
        b->set_box(KButton::DISABLED, sb(QColor("#5b5249"), QColor("#7a7064"), 1, 5, 0, 8).with_pad_y(2));
    }
    return b;
}

KButton* UIKit::icon_button(const std::string& ic, int size, Callback cb, const QString& tip) {
    KButton* b = button("", std::move(cb));
    // From here on size is in pixels, no longer in units, and everything below is worked out from
    // it.
    size = u(size);
    b->setFixedSize(size, size);
    b->setToolTip(tip);
    if (ui_tex("btn_icon")) {
        StyleBox n = tsb("btn_icon", 14, 0, 0), h = tsb("btn_icon_hover", 14, 0, 0),
                 p = tsb("btn_icon_pressed", 14, 0, 0);
        b->set_box(KButton::NORMAL, n);
        b->set_box(KButton::HOVER, h);
        b->set_box(KButton::PRESSED, p);
        b->set_box(KButton::DISABLED, p);
    }
    for (int s = 0; s < 5; ++s)
        b->set_color(KButton::Slot(s), Qt::transparent);
    // Leaves a rim of 5.8 percent of the side, at least 2 pixels, around the picture. For size 52
    // at scale 1 the rim is 3.016, half is 22.984 and the picture is 46 pixels wide, placed at x 3
    // and y 2, one pixel above centre.
    const double half = size / 2.0 - std::max(2.0, 0.058 * size);
    const int side = std::max(1, int(std::lround(half * 2)));
    auto* pic = new IconRect(ic, side, Qt::white, b);
    pic->setObjectName("Pic");
    pic->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    pic->setGeometry((size - side) / 2, (size - side) / 2 - 1, side, side);
    QPointer<KButton> guard(b);
    b->on_hover = [pic](bool in) { animate_scale(pic, in ? 1.1 : 1.0, in ? 90 : 120); };
    // Press and release pass 0 ms and so set the scale at once, while hover glides. On release the
    // picture goes back to the hover scale if the pointer is still over the button.
    b->on_down = [pic, guard](bool down) {
        if (down)
            animate_scale(pic, 0.94, 0);
        else
            animate_scale(pic, guard && guard->underMouse() ? 1.1 : 1.0, 0);
    };
    return b;
}

KButton* UIKit::accent_button(const QString& text, Callback cb, int min_w, QColor col) {
    KButton* b = button(text, std::move(cb), min_w, 19);
    const std::array<std::pair<const char*, QColor>, 4> refs{
        {{"btn_red", C_RED}, {"btn_green", C_GREEN}, {"btn_blue", C_BLUE}, {"btn_green", C_GOOD}}};
    const char* pick = nullptr;
    // Picks the nearest reference colour, but only within a distance of 0.3. C_BAD differs from
    // C_RED by 9/255, about 0.04, and gets "btn_red"; C_GOLD is more than 0.9 from each reference,
    // so pick stays null and the button gets flat boxes in its own colour.
    double best = 0.3;
    for (const auto& [name, ref] : refs) {
        const double d = colour_distance(col, ref);
        if (d < best) {
            best = d;
            pick = name;
        }
    }
    const bool image = pick && ui_tex(pick);
    // The button's own boxes would hide the theme's disabled look: a refused accent button must
    // not look like one that can be pressed, so it takes the theme's disabled box in its own size.
    const StyleBox off = ui_tex("btn_wood") ? btn_sb("btn_wood_disabled", 18, 8)
                                            : sb(QColor("#5b5249"), QColor("#7a7064"), 2, 6, 0, 14);
    b->set_box(KButton::DISABLED, off);
    if (image) {
        const std::string n = pick;
        b->set_box(KButton::NORMAL, btn_sb(n, 18, 8));
        b->set_box(KButton::HOVER, btn_sb(n + "_hover", 18, 8));
        b->set_box(KButton::PRESSED, btn_sb(n + "_pressed", 18, 8));
        b->set_color(KButton::NORMAL, QColor("#fff6dc"));
        b->set_outline(QColor::fromRgbF(0, 0, 0, 0.45f), 3);
    } else {
        b->set_box(KButton::NORMAL, sb(col, C_GOLD, 2, 6, 4, 14));
        b->set_box(KButton::HOVER, sb(lightened(col, 0.15), C_GOLD2, 2, 6, 5, 14));
        b->set_box(KButton::PRESSED, sb(darkened(col, 0.2), C_GOLD2, 2, 6, 1, 14));
    }
    // Records which look was chosen: the image's name, or "flat" when no reference was near enough
    // or its image is missing.
    b->setProperty("accent", image ? QString(pick) : QString("flat"));
    return b;
}

// --- boxes and pieces -------------------------------------------------------------------------

Box* UIKit::hbox(int sep) {
    return new Box(QBoxLayout::LeftToRight, u(sep));
}
Box* UIKit::vbox(int sep) {
    return new Box(QBoxLayout::TopToBottom, u(sep));
}

QWidget* UIKit::spacer(int w, int h, bool expand) {
    auto* s = new QWidget;
    s->setMinimumSize(u(w), u(h));
    s->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    // Expanding applies to the width only; the height is fixed at h in both cases.
    s->setSizePolicy(expand ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    return s;
}

KPanel* UIKit::panel(QColor bg, QColor border, int bw, int pad, int shadow) {
    StyleBox box;
    const double lum = luminance(bg);
    // C_PARCH must be tested first: its luminance is about 0.87, so the card branch would take it
    // otherwise. Border, bw and shadow count only in the last branch, as the image styles bring
    // their own frame. C_INK, at about 0.12, gets the dark panel, while C_WOOD, at about 0.16, is
    // just too light and gets a plain box.
    if (bg == C_PARCH)
        box = parch_sb(pad);
    else if (lum > 0.7 && bg.alphaF() > 0.9 && ui_tex("card"))
        box = tsb("card", 7, pad + 2, pad, true);
    else if (lum < 0.15 && bg.alphaF() > 0.8 && ui_tex("panel_dark"))
        box = dark_sb(pad);
    else
        box = sb(bg, border, bw, 8, shadow, pad);
    return new KPanel(box);
}

KPanel* UIKit::dark_panel(int pad) {
    return new KPanel(dark_sb(pad));
}

QWidget* UIKit::sep_line(QColor col) {
    // The caller's alpha is replaced, so a line is drawn at 45 percent whatever colour is passed
    // in.
    col.setAlphaF(0.45f);
    auto* line = new CustomDraw([col](QPainter& p, QSize s) { p.fillRect(QRect(QPoint(0, 0), s), col); });
    line->setFixedHeight(u(2));
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return line;
}

QWidget* UIKit::rule(bool gilt, int h) {
    const auto tex = ui_tex(gilt ? "rule" : "rule_ink");
    if (!tex) return sep_line(gilt ? C_GOLD : C_INK2);
    const QPixmap pix = *tex;
    const int orn = 32 * h / 16;
    auto* r = new CustomDraw(
        [pix, orn](QPainter& p, QSize s) {
            p.setRenderHint(QPainter::SmoothPixmapTransform, true);
            // The picture is read as 256 columns whatever its real resolution: 112 for the left
            // line, 32 for the ornament, 112 for the right line. Only the two lines stretch with
            // the width; the ornament keeps the width orn. The right part takes what is left over,
            // so an odd width leaves no gap.
            const double sx = pix.width() / 256.0;
            const int side = std::max(8, (s.width() - orn) / 2);
            const int hh = s.height();
            p.drawPixmap(QRectF(0, 0, side, hh), pix, QRectF(0, 0, 112 * sx, pix.height()));
            p.drawPixmap(QRectF(side, 0, orn, hh), pix, QRectF(112 * sx, 0, 32 * sx, pix.height()));
            p.drawPixmap(QRectF(side + orn, 0, s.width() - side - orn, hh), pix,
                         QRectF(144 * sx, 0, 112 * sx, pix.height()));
        },
        QSize(16 + orn, h));
    r->setFixedHeight(u(h));
    r->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return r;
}

QProgressBar* UIKit::progress(double v, double maxv, int h, QColor fill) {
    auto* bar = new QProgressBar;
    constexpr int STEPS = 1000;
    bar->setRange(0, STEPS);
    // QProgressBar counts in integers, so the fraction is mapped onto 1000 steps: 0.25 of 1 gives
    // 250. A maximum of zero or less gives an empty bar and overfull values stop at 1. NaN passes
    // through the clamp, which is why the next line tests for it.
    const double frac = maxv > 0 ? std::clamp(v / maxv, 0.0, 1.0) : 0.0;
    bar->setValue(std::isfinite(frac) ? int(std::lround(frac * STEPS)) : 0);
    bar->setTextVisible(false);
    bar->setMinimumHeight(u(h));
    bar->setStyleSheet("QProgressBar::chunk { " + sb(fill, Qt::transparent, 0, 4, 0, 0).qss() + " }");
    bar->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    return bar;
}

QScrollArea* UIKit::scroll(QWidget* child, int min_h) {
    auto* sa = new QScrollArea;
    // The child is resized to the width of the viewport. With the horizontal bar off, content
    // whose minimum width is larger than that is cut off at the side, so it has to be able to wrap
    // or shrink.
    sa->setWidgetResizable(true);
    sa->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sa->setFrameShape(QFrame::NoFrame);
    sa->setMinimumHeight(u(min_h));
    sa->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    sa->viewport()->setAutoFillBackground(false);
    child->setAutoFillBackground(false);
    // The scroll area takes ownership of the child here and deletes it along with itself.
    sa->setWidget(child);
    return sa;
}

void UIKit::clear(QWidget* node) {
    if (!node) return;
    // The layout is emptied first, because deleting a layout item does not delete its widget.
    // Widgets are hidden at once but freed by deleteLater, so clear can be called from a click
    // handler of one of the very buttons it removes.
    if (QLayout* lay = node->layout()) {
        while (QLayoutItem* item = lay->takeAt(0)) {
            if (QWidget* w = item->widget()) {
                w->hide();
                w->deleteLater();
            }
            delete item;
        }
    }
    // Catches children the layout did not hold directly, such as those in nested layouts or placed
    // by hand. Detaching them means that a search of the node's children no longer finds the old
    // ones before the event loop frees them.
    for (QWidget* w : node->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        w->hide();
        w->setParent(nullptr);
        w->deleteLater();
    }
}

QColor UIKit::res_color(std::string_view good) {
    if (good == "gold") return QColor("#d9a21b");
    if (good == "food") return QColor("#7aa03a");
    if (good == "wood") return QColor("#8a5a2b");
    if (good == "stone") return QColor("#8d8a84");
    if (good == "iron") return QColor("#5d6b7a");
    if (good == "coal") return QColor("#2b2926");
    return C_INK;
}

IconRect* UIKit::icon(const std::string& name, int sz, QColor tint) {
    return new IconRect(name, u(sz), tint);
}

ShieldRect* UIKit::shield(const std::vector<std::string>& arms, QSize sz) {
    return new ShieldRect(arms, u(sz));
}

CustomDraw* UIKit::custom(DrawFn fn, QSize sz, bool anim) {
    auto* d = new CustomDraw(std::move(fn), u(sz), anim);
    d->units = scale();
    return d;
}

Box* UIKit::icon_label(const std::string& ic, const QString& text, int size, QColor col, int isz,
                       const std::string& kind) {
    Box* row = hbox(4);
    row->add(icon(ic, isz));
    row->add(label(text, size, col, kind));
    return row;
}

// --- prices -----------------------------------------------------------------------------------

Box* UIKit::cost_row(const Goods& cost, const std::optional<Goods>& have, int size) {
    Box* row = hbox(10);
    for (std::size_t i = 0; i < Goods::N; ++i) {
        const double amt = cost[i];
        // Goods that cost nothing get no cell; the negated test drops NaN as well.
        if (!(amt > 0)) continue;
        const std::string good(Defs::RES[i]);
        // Without a stock to compare with, each price counts as payable. The tolerance of 0.001 is
        // the one short_of uses, so a red number and the "You are short of" line agree: 19.9995
        // held against a price of 20 is enough for both.
        const bool ok = !have || (*have)[i] >= amt - 0.001;
        Box* cell = hbox(3);
        cell->setObjectName(QString::fromStdString(good));
        cell->add(icon(good, size + 4));
        cell->add(label(QString::number(static_cast<long long>(std::trunc(amt))), size, ok ? C_INK : C_BAD,
                        "bold"));
        row->add(cell);
    }
    return row;
}

QString UIKit::short_of(const Goods& cost, const Goods& have) {
    QStringList parts;
    for (std::size_t i = 0; i < Goods::N; ++i) {
        const double gap = cost[i] - have[i];
        if (!(gap > 0.001)) continue;
        // Rounds up so that the amount named is really enough: a price of 50 with 30.4 held leaves
        // 19.6 and reads 20. Taking off 1e-9 first keeps floating-point noise, such as
        // 20.0000000001, from reading 21.
        const auto whole = static_cast<long long>(std::ceil(gap - 1e-9));
        // The shortfall is read inside a sentence ("You are short of 20 gold."): goods in lower case.
        parts << QString("%1 %2").arg(whole).arg(
            QString::fromUtf8(Defs::res_name(Defs::RES[i]).data(), int(Defs::res_name(Defs::RES[i]).size()))
                .toLower());
    }
    return parts.join(", ");
}

Box* UIKit::price_box(const QString& lead, const Goods& cost, const std::optional<Goods>& have, int size,
                      const QString& tail) {
    Box* col = vbox(1);
    Box* row = hbox(8);
    if (!lead.isEmpty()) row->add(label(lead, size - 1, C_INK2));
    row->add(cost_row(cost, have, size));
    if (!tail.isEmpty()) row->add(label(tail, size - 1, C_INK2));
    // The stretch takes up the spare width, which keeps lead, price and tail together at the left.
    row->box()->addStretch(1);
    col->add(row);
    if (have) {
        const QString miss = short_of(cost, *have);
        if (!miss.isEmpty())
            col->add(label(QString("You are short of %1.").arg(miss), size - 1, C_BAD, "bold"));
    }
    return col;
}

void UIKit::cant_pay(KButton* b, const QString& miss, const QString& tip) {
    if (!b) return;
    // Only slots carrying a "red_" mark are cleared, so colours the button had of its own are not
    // touched. Setting an invalid QVariant removes a dynamic property. The enabled state is left
    // as it is here; the caller decides that.
    if (miss.isEmpty()) {
        for (int s = 0; s < 5; ++s) {
            const QByteArray mark = QByteArray("red_") + KButton::SLOT_NAMES[s];
            if (!b->property(mark).toBool()) continue;
            b->clear_color(KButton::Slot(s));
            b->setProperty(mark, QVariant());
        }
        const QVariant kept = b->property("pay_tip");
        if (kept.isValid()) {
            b->setToolTip(kept.toString());
            b->setProperty("pay_tip", QVariant());
        }
        return;
    }
    b->setEnabled(false);
    for (int s = 0; s < 5; ++s) {
        // A slot that already has a colour is skipped, be it the button's own or the red from an
        // earlier call. Only slots coloured here get the mark, and that mark is what the unmarking
        // above goes by.
        if (b->has_color(KButton::Slot(s))) continue;
        b->setProperty(QByteArray("red_") + KButton::SLOT_NAMES[s], true);
        b->set_color(KButton::Slot(s), C_BAD_L);
    }
    // The tooltip is kept on the first call only. A second call would otherwise store the "You are
    // short of" text as the button's own and bring that back later. An empty tooltip is stored too
    // and still counts as valid.
    if (!b->property("pay_tip").isValid()) b->setProperty("pay_tip", b->toolTip());
    QString t = QString("You are short of %1.").arg(miss);
    if (!tip.isEmpty()) t += "\n" + tip;
    b->setToolTip(t);
}

// --- windows and portraits --------------------------------------------------------------------

DimRect* UIKit::dim_bg(Callback cb) {
    return new DimRect(std::move(cb));
}

namespace {

// The windows laid out at a smaller interface scale than the screen around them, oldest first, each
// with the scale it was built at, and the scale before the first of them.
std::vector<std::pair<const QObject*, double>>& narrowed() {
    static std::vector<std::pair<const QObject*, double>> list;
    return list;
}
double& narrowed_base() {
    static double base = 0.0;
    return base;
}

double& next_window_k() {
    static double k = 0.0;
    return k;
}

// A window wider than the room it opens in is laid out at the interface scale that fits it (or at
// the one asked for the next window, when smaller), and what opens while it stands is laid out at
// that scale too; when it closes the scale goes back.
void narrow_for(QWidget* root, int width) {
    double k = UIKit::scale();
    if (Touch::layer) {
        const QRect room = Touch::layer->room();
        // The room the window asks for in pixels, at the scale now in force, which may already be
        // narrowed by a window beneath. If 2000 pixels are needed at scale 1 and the room has
        // 1600, k becomes 0.8 and the window just fits.
        const double need = (width + 2 * TouchLayer::EDGE + 48) * UIKit::scale();
        if (room.width() > 0 && need > room.width()) k = UIKit::scale() * room.width() / need;
    }
    if (next_window_k() > 0) k = std::min(k, next_window_k());
    // The request is used up by this window even when it was not the smaller limit, so it cannot
    // shrink a later one.
    next_window_k() = 0.0;
    // A reduction of less than a tenth of a percent is not worth building the theme again for;
    // such a window is not listed and changes nothing when it closes.
    if (k >= UIKit::scale() * 0.999) return;
    auto& list = narrowed();
    // Only the first narrowed window saves the base; later ones see a scale that is already
    // reduced.
    if (list.empty()) narrowed_base() = UIKit::scale();
    list.emplace_back(root, k);
    UIKit::set_scale(k);
    UIKit::apply_theme();
    // Root is used only as a key to compare, since the object is being destroyed when this runs.
    // With a base of 1.0 and windows at 0.8 and then 0.6, closing the second returns to 0.8.
    // Closing the first while the second stands keeps 0.6, and the last one to go brings back 1.0.
    QObject::connect(root, &QObject::destroyed, [root] {
        auto& l = narrowed();
        l.erase(std::remove_if(l.begin(), l.end(), [root](const auto& e) { return e.first == root; }),
                l.end());
        const double back = l.empty() ? narrowed_base() : l.back().second;
        if (back > 0 && std::abs(back - UIKit::scale()) > 1e-9) {
            UIKit::set_scale(back);
            UIKit::apply_theme();
        }
    });
}

} // namespace

double UIKit::screen_scale() {
    return narrowed().empty() || !(narrowed_base() > 0) ? scale() : narrowed_base();
}

UIKit::ScreenScale::ScreenScale() : was_(scale()) {
    // Only the scale is swapped, without apply_theme as in narrow_for. The old value returns when
    // the object leaves its scope, so it belongs on the stack around the code that builds the
    // screen's widgets.
    set_scale(screen_scale());
}

UIKit::ScreenScale::~ScreenScale() {
    set_scale(was_);
}

void UIKit::next_window_at(double k) {
    // Zero means that nothing was asked for, so zero, negative and non-finite values are ignored
    // and an earlier request stays. A request waits until the next call of window().
    if (std::isfinite(k) && k > 0) next_window_k() = k;
}

Window UIKit::window(const QString& title_text, int width, Callback on_close, bool dim) {
    Window w;
    w.root = new FullRect;
    w.root->setObjectName("Window");
    // Must come before anything is built: each u() and font below reads the scale at the moment it
    // is called, and parts made earlier would keep the larger size.
    narrow_for(w.root, width);
    // Created before the centre box, so it lies beneath it; siblings stack in the order they are
    // made. Its callback is empty, so a click on the dimmed area closes nothing.
    if (dim) new DimRect({}, w.root);
    auto* centre = new CentreBox(w.root);
    centre->mask_to_child = !dim;

    QWidget* content_host = nullptr;
    if (ui_tex("panel_parch")) {
        w.panel = new KPanel(parch_sb(18));
        content_host = w.panel->inner();
    } else {
        w.panel = new KPanel(sb(C_WOOD, darkened(C_GOLD, 0.2), 2, 10, 24, 7));
        auto* inner = new KPanel(sb(C_PARCH, darkened(C_GOLD, 0.35), 1, 7, 0, 18));
        w.panel->inner()->add(inner);
        content_host = inner->inner();
    }
    const QMargins ins = w.panel->shadow_insets();
    // The width is that of the visible frame; the room for the shadow at both sides is added on
    // top.
    centre->set_child(w.panel, u(width) + ins.left() + ins.right());

    Box* column = vbox(10);
    static_cast<Box*>(content_host)->add(column);

    Box* head = hbox(8);
    w.title = title(title_text, 28, C_INK);
    if (ui_tex("ribbon")) {
        auto* ribbon = new KPanel(tsb("ribbon", 8, 18, 4));
        ribbon->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        set_size(w.title, 26);
        set_color(w.title, QColor("#fff1cc"));
        ribbon->inner()->add(w.title);
        head->add(ribbon, 1);
    } else {
        head->add(w.title, 1);
    }
    // Without a callback there is no stud and w.close stays null. The stud only runs the callback:
    // nothing here deletes the root, so closing the window is the callback's job.
    if (on_close) {
        w.close = small_button("X", std::move(on_close), 34);
        w.close->setToolTip("Close");
        head->add(w.close);
        head->box()->setAlignment(w.close, Qt::AlignVCenter);
    }
    column->add(head);
    column->add(rule());
    w.body = vbox(8);
    column->add(w.body, 1);
    w.footer = hbox(10);
    w.footer->align_end();
    column->add(w.footer);

    // Not stored anywhere: it belongs to the root and waits for the window's first show, so the
    // caller can still fill body and footer before the animation starts.
    new OpenAnim(w.root, centre);
    return w;
}

std::string UIKit::grade_suffix(int tier) {
    // Whole-number division groups the tiers by three: tier 4 gives 1, tier 13 gives 4, and tier
    // 20 gives 6, which is cut to 4. Tier 0 or below gives 0, the plain picture.
    const int grade = std::clamp((tier - 1) / 3, 0, 4);
    return grade > 0 ? "_g" + std::to_string(grade) : "";
}

QWidget* UIKit::unit_portrait(const std::string& u, QSize sz, QColor c1, QColor c2, int tier) {
    const std::string suffix = grade_suffix(tier);
    std::string name = "u_" + u + suffix;
    auto pic = IconRect::texture_for(name);
    auto mask = IconRect::texture_for(name + "_m");
    // Picture and mask are replaced as a pair, so a graded picture is not combined with the mask
    // of the plain one. At tier 5 "_g1" is tried first; if either file is missing, both are looked
    // up again without the suffix.
    if (!suffix.empty() && (!pic || !mask)) {
        name = "u_" + u;
        pic = IconRect::texture_for(name);
        mask = IconRect::texture_for(name + "_m");
    }
    if (!pic || !mask) {
        // No packaged picture: the unit painted in code, standing on a parchment card.
        auto* d = new CustomDraw(
            [u, c1, c2](QPainter& p, QSize s) {
                p.setClipRect(QRect(QPoint(0, 0), s));
                p.fillRect(QRect(QPoint(0, 0), s), QColor::fromRgbF(0.83f, 0.77f, 0.62f, 0.6f));
                Art::portrait(p, u, QRectF(0, 0, s.width(), s.height()), c1, c2);
                p.setRenderHint(QPainter::Antialiasing, false);
                p.setBrush(Qt::NoBrush);
                p.setPen(QPen(QColor::fromRgbF(0.3f, 0.2f, 0.1f, 0.6f), 1));
                p.drawRect(QRectF(0.5, 0.5, s.width() - 1, s.height() - 1));
            },
            sz);
        d->setObjectName("DrawnPortrait");
        return d;
    }
    auto* card =
        new KPanel(tsb("slot", 7, 2, 2, false,
                       sb(QColor::fromRgbF(0.16f, 0.11f, 0.07f, 0.9f), darkened(C_GOLD, 0.25), 1, 3, 0, 1)));
    card->setMinimumSize(sz);
    auto* picture = new PortraitPicture(pic->toImage(), mask->toImage(), c1, c2);
    card->inner()->add(picture, 1);
    return card;
}

} // namespace zz
