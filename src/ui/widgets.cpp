#include "ui/widgets.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include <QAbstractScrollArea>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>
#include <QStylePainter>

#include "ui/kit.h"

namespace zz {

// --- Box ------------------------------------------------------------------------------------

Box::Box(QBoxLayout::Direction dir, int sep, QWidget* parent)
    : QWidget(parent), box_(new QBoxLayout(dir, this)) {
    box_->setContentsMargins(0, 0, 0, 0);
    box_->setSpacing(sep);
}

Box* Box::add(QWidget* w, int stretch) {
    box_->addWidget(w, stretch);
    return this;
}

void Box::align_end() {
    // The stretch goes in at index 0, so it pushes the controls already added toward the end as
    // well as later ones.
    box_->insertStretch(0, 1);
}

// --- KPanel ---------------------------------------------------------------------------------

KPanel::KPanel(const StyleBox& sb, QWidget* parent)
    : QFrame(parent), inner_(new zz::Box(QBoxLayout::TopToBottom, 0)) {
    auto* lay = new QVBoxLayout(this);
    lay->setSpacing(0);
    // inner_ was made without a parent; adding it to this panel's layout makes the panel its
    // owner. The layout must exist before set_box, which writes its margins.
    lay->addWidget(inner_);
    set_box(sb);
}

void KPanel::set_box(const StyleBox& sb) {
    sb_ = sb;
    layout()->setContentsMargins(sb_.margins() + shadow_insets());
    update();
}

// The shadow falls downward, so the bottom gets more room than the top. A shadow of 8 gives 8 at
// each side, 4 above (4.8 cut down) and 12 below (11.2 rounded up).
QMargins KPanel::shadow_insets() const {
    if (sb_.kind != StyleBox::Kind::Flat || sb_.shadow <= 0) return {};
    const int s = sb_.shadow;
    return QMargins(s, int(s * 0.6), s, int(std::ceil(s * 1.4)));
}

void KPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The same insets are part of the layout's margins, so the painted box and the content inside
    // it stay in step.
    sb_.paint(p, QRectF(rect()).marginsRemoved(QMarginsF(shadow_insets())));
}

void KPanel::mousePressEvent(QMouseEvent* e) {
    e->accept();
}
void KPanel::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
}
void KPanel::wheelEvent(QWheelEvent* e) {
    // Inside a scrolled page the wheel goes on to the page; elsewhere the panel keeps it.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (qobject_cast<QAbstractScrollArea*>(w)) {
            e->ignore();
            return;
        }
    e->accept();
}

// --- KButton --------------------------------------------------------------------------------

KButton::KButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

// Each of these setters rebuilds the sheet through restyle, which stops early when the string
// comes out unchanged.
void KButton::set_box(Slot s, const StyleBox& b) {
    boxes_[s] = b;
    restyle();
}

void KButton::set_color(Slot s, const QColor& c) {
    colors_[s] = c;
    restyle();
}

void KButton::clear_color(Slot s) {
    colors_.erase(s);
    restyle();
}

std::optional<QColor> KButton::color(Slot s) const {
    auto it = colors_.find(s);
    if (it == colors_.end()) return std::nullopt;
    return it->second;
}

void KButton::set_font_px(int px) {
    font_px_ = K::u(px);
    restyle();
}

void KButton::set_outline(const QColor& c, int width) {
    outline_ = c;
    outline_w_ = width;
    update();
}

void KButton::restyle() {
    // Later rules win among equal selectors, so the states go from weakest to strongest.
    static constexpr std::array<std::pair<Slot, const char*>, 5> order{
        {{NORMAL, ""}, {FOCUS, ":focus"}, {HOVER, ":hover"}, {PRESSED, ":pressed"}, {DISABLED, ":disabled"}}};
    QString s;
    // A slot without overrides writes no rule. A colour for NORMAL and HOVER with a font of 18
    // gives two rules: a plain one with the colour and the font size, and a hover one with its
    // colour alone. The size stands in the plain rule, so it holds in every state.
    for (const auto& [slot, pseudo] : order) {
        QString decl;
        if (auto it = boxes_.find(slot); it != boxes_.end()) decl += it->second.qss();
        if (auto it = colors_.find(slot); it != colors_.end()) decl += " color: " + css(it->second) + ";";
        if (slot == NORMAL && font_px_ > 0) decl += QString(" font-size: %1px;").arg(font_px_);
        if (!decl.isEmpty()) s += QString("QPushButton%1 { %2 }\n").arg(pseudo, decl);
    }
    if (s == sheet_) return;
    sheet_ = s;
    hint_text_.clear();
    hint_ = QSize();
    updateGeometry();
    update();
}

namespace {

// A stand-in: a plain button carrying the overrides as its style sheet.
class Stamp : public QPushButton {
public:
    using QPushButton::initStyleOption;
    using QPushButton::QPushButton;
};

// The hidden stand-ins, one per distinct set of overrides, under one hidden host.
Stamp* stamp_for(const QString& sheet) {
    static QPointer<QWidget> host;
    static std::map<QString, QPointer<Stamp>> stamps;
    if (!host) {
        stamps.clear();
        host = new QWidget;
        host->setAttribute(Qt::WA_DontShowOnScreen, true);
    }
    QPointer<Stamp>& b = stamps[sheet];
    if (!b) {
        b = new Stamp(host);
        b->setFocusPolicy(Qt::NoFocus);
        b->setStyleSheet(sheet);
        b->ensurePolished();
    }
    return b;
}

} // namespace

QPushButton* KButton::stamp(const QString& text) const {
    if (sheet_.isEmpty()) return nullptr;
    QPushButton* b = stamp_for(sheet_);
    if (b->text() != text) b->setText(text);
    return b;
}

QSize KButton::sizeHint() const {
    if (sheet_.isEmpty()) return QPushButton::sizeHint();
    // Comparing the text catches a setText on this button, which does not pass through restyle.
    if (hint_.isValid() && hint_text_ == text()) return hint_;
    hint_text_ = text();
    hint_ = stamp(hint_text_)->sizeHint();
    return hint_;
}

QSize KButton::minimumSizeHint() const {
    // With overrides the minimum equals the hint, so a layout does not squeeze the button below
    // its text.
    return sheet_.isEmpty() ? QPushButton::minimumSizeHint() : sizeHint();
}

void KButton::enterEvent(QEnterEvent* e) {
    QPushButton::enterEvent(e);
    if (!isEnabled()) return;
    if (play_hover) K::play("hover", -16.0);
    if (on_hover) on_hover(true);
}

void KButton::leaveEvent(QEvent* e) {
    QPushButton::leaveEvent(e);
    // Sent even when the button is disabled, so one disabled under the pointer still reports that
    // the pointer left. A listener may therefore get false without a true before it.
    if (on_hover) on_hover(false);
}

void KButton::mousePressEvent(QMouseEvent* e) {
    QPushButton::mousePressEvent(e);
    if (on_down && isEnabled() && e->button() == Qt::LeftButton) on_down(true);
}

void KButton::mouseReleaseEvent(QMouseEvent* e) {
    // The release may run the click handler, which may free the button's window: keep a guard.
    QPointer<KButton> self(this);
    QPushButton::mouseReleaseEvent(e);
    // Enabled is not asked here as it is on the press: the click handler may have disabled the
    // button, and the listener still needs its release.
    if (self && on_down && e->button() == Qt::LeftButton) on_down(false);
}

void KButton::changeEvent(QEvent* e) {
    // A new theme or font changes the stand-in's size.
    if (e->type() == QEvent::StyleChange || e->type() == QEvent::FontChange) {
        hint_text_.clear();
        hint_ = QSize();
    }
    QPushButton::changeEvent(e);
}

bool KButton::paint_stamp(QPainter& p, bool with_text) const {
    if (sheet_.isEmpty()) return false;
    // The stand-in's style draws with the stand-in's rules, at this button's place and state.
    Stamp* look = stamp_for(sheet_);
    QStyleOptionButton opt;
    look->initStyleOption(&opt);
    QStyleOptionButton own;
    initStyleOption(&own);
    opt.rect = own.rect;
    opt.state = own.state;
    opt.text = with_text ? text() : QString();
    p.setFont(look->font());
    look->style()->drawControl(QStyle::CE_PushButton, &opt, &p, look);
    return true;
}

void KButton::paint_box(QPainter& p) {
    if (paint_stamp(p, false)) return;
    QStyleOptionButton opt;
    initStyleOption(&opt);
    opt.text.clear();
    style()->drawControl(QStyle::CE_PushButton, &opt, &p, this);
}

void KButton::paintEvent(QPaintEvent* e) {
    const bool outlined = outline_w_ > 0 && !text().isEmpty();
    if (!outlined) {
        QPainter p(this);
        if (!paint_stamp(p, true)) {
            // A widget takes one active painter at a time, and the base class opens its own, so
            // this one has to end first.
            p.end();
            QPushButton::paintEvent(e);
        }
        return;
    }
    // The look without its text, then the text with an outline, which style sheets cannot draw.
    QPainter p(this);
    paint_box(p);
    const QPushButton* look = stamp(QString());
    const QPushButton* by = look ? look : this;
    QStyleOptionButton opt;
    initStyleOption(&opt);
    opt.palette = by->palette();
    opt.palette.setCurrentColorGroup(isEnabled() ? QPalette::Active : QPalette::Disabled);
    const QRect area = by->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, by);
    const QColor fill = opt.palette.color(QPalette::ButtonText);
    const QFont f = by->font();
    QPainterPath path;
    const QFontMetricsF fm(f);
    const double x = area.center().x() - fm.horizontalAdvance(text()) / 2.0;
    // addText wants the baseline, not the top. With the centre at 20, an ascent of 15 and a
    // descent of 5, the baseline is 25 and the text spans 10 to 30.
    const double y = area.center().y() + (fm.ascent() - fm.descent()) / 2.0;
    path.addText(QPointF(x, y), f, text());
    p.setRenderHint(QPainter::Antialiasing, true);
    // The pen runs along the middle of the glyph's edge, and the fill drawn afterwards covers its
    // inner half. A width of 4 thus shows about 2 pixels around the letters.
    p.strokePath(path, QPen(outline_, outline_w_, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.fillPath(path, fill);
}

// --- KLabel ---------------------------------------------------------------------------------

namespace {

// An invalid hint or an hfw of -1 means not measured yet. _hint fills the two sizes and
// heightForWidth fills hfw, under keys with different widths.
struct LabelHints {
    QSize hint, min_hint;
    int hfw = -1;
};

// Everything a text label's measure depends on.
struct LabelKey {
    QString text, family;
    // Values are compared by position, so the array's length and order go with the list in
    // label_key.
    std::array<int, 24> n{};
    bool operator==(const LabelKey& o) const = default;
};

struct LabelKeyHash {
    std::size_t operator()(const LabelKey& k) const {
        std::size_t h = qHash(k.text) ^ (qHash(k.family) << 1);
        // The mix depends on order, so swapped margins tend to hash apart. A collision costs time
        // only, as equality decides the match.
        for (int v : k.n)
            h = h * 1000003u ^ std::size_t(unsigned(v));
        return h;
    }
};

std::unordered_map<LabelKey, LabelHints, LabelKeyHash>& label_hints() {
    static std::unordered_map<LabelKey, LabelHints, LabelKeyHash> c;
    return c;
}

// Counted in entries. The call that goes past it empties the whole table, and labels measure again
// as they are asked.
constexpr std::size_t LABEL_HINTS_MAX = 4000;

// Any setting that changes a label's measure must be in this key, or two different labels would
// share one size. Fractions are kept to hundredths: a point size of 10.5 becomes 1050.
LabelKey label_key(const QLabel& l, int width) {
    const QMargins m = l.contentsMargins();
    const QFont f = l.font();
    LabelKey k{l.text(), f.family(), {}};
    k.n = {int(l.textFormat()),
           int(l.wordWrap()),
           int(l.alignment()),
           l.margin(),
           l.indent(),
           l.frameWidth(),
           m.left(),
           m.top(),
           m.right(),
           m.bottom(),
           l.maximumWidth(),
           l.minimumHeight(),
           int(l.sizePolicy().hasHeightForWidth()),
           width,
           f.pixelSize(),
           int(std::lround(f.pointSizeF() * 100)),
           int(f.weight()),
           int(f.style()),
           f.stretch(),
           int(std::lround(f.letterSpacing() * 100)),
           int(f.capitalization()),
           int(f.styleStrategy()),
           int(f.hintingPreference()),
           int(f.resolveMask())};
    return k;
}

} // namespace

void KLabel::reset_cache() {
    label_hints().clear();
}

QSize KLabel::sizeHint() const {
    // The key says nothing about a picture, so labels with a pixmap go straight to QLabel.
    if (!pixmap().isNull()) return QLabel::sizeHint();
    return _hint(false);
}

QSize KLabel::minimumSizeHint() const {
    if (!pixmap().isNull()) return QLabel::minimumSizeHint();
    return _hint(true);
}

// Both size hints are measured together once per text, font and width rule.
QSize KLabel::_hint(bool min) const {
    // Polishing can change the font, which is part of the key, so it comes before the lookup.
    ensurePolished();
    auto& c = label_hints();
    LabelHints& h = c[label_key(*this, -1)];
    if (!h.hint.isValid()) {
        h.hint = QLabel::sizeHint();
        h.min_hint = QLabel::minimumSizeHint();
    }
    // Copied out first, because clearing the table destroys the entry h refers to.
    const QSize out = min ? h.min_hint : h.hint;
    if (c.size() > LABEL_HINTS_MAX) c.clear();
    return out;
}

int KLabel::heightForWidth(int w) const {
    if (!pixmap().isNull()) return QLabel::heightForWidth(w);
    ensurePolished();
    auto& c = label_hints();
    // Each width asked for has an entry of its own; -1 is the key width of the size hints.
    LabelHints& h = c[label_key(*this, w)];
    if (h.hfw < 0) h.hfw = QLabel::heightForWidth(w);
    const int out = h.hfw;
    if (c.size() > LABEL_HINTS_MAX) c.clear();
    return out;
}

// --- FullRect -------------------------------------------------------------------------------

FullRect::FullRect(QWidget* parent) : QWidget(parent) {
    follow();
}

void FullRect::follow() {
    // watched_ is a QPointer, so a parent already destroyed reads as null here. Taking the filter
    // off the old parent keeps its resizes from moving this widget.
    if (watched_) watched_->removeEventFilter(this);
    watched_ = parentWidget();
    if (watched_) {
        watched_->installEventFilter(this);
        setGeometry(watched_->rect());
    }
}

bool FullRect::eventFilter(QObject* o, QEvent* e) {
    if (o == watched_ && e->type() == QEvent::Resize) setGeometry(watched_->rect());
    return QWidget::eventFilter(o, e);
}

bool FullRect::event(QEvent* e) {
    if (e->type() == QEvent::ParentChange) follow();
    return QWidget::event(e);
}

// --- DimRect --------------------------------------------------------------------------------

DimRect::DimRect(std::function<void()> cb, QWidget* parent) : FullRect(parent), cb_(std::move(cb)) {}

void DimRect::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // An alpha of 0.62 lets 38 percent of what lies beneath show through.
    p.fillRect(rect(), QColor::fromRgbF(0.03f, 0.02f, 0.01f, 0.62f));
}

void DimRect::mousePressEvent(QMouseEvent* e) {
    e->accept();
    if (cb_ && e->button() == Qt::LeftButton) cb_();
}

void DimRect::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
}

// --- CentreBox ------------------------------------------------------------------------------

CentreBox::CentreBox(QWidget* parent) : FullRect(parent) {}

// w must not be null. The former child only loses its filter; it keeps its parent and is not
// deleted.
void CentreBox::set_child(QWidget* w, int min_w) {
    if (child_) child_->removeEventFilter(this);
    child_ = w;
    min_w_ = min_w;
    w->setParent(this);
    w->installEventFilter(this);
    place();
}

void CentreBox::set_pop(double p) {
    pop_ = p;
    place();
}

void CentreBox::resizeEvent(QResizeEvent*) {
    place();
}

bool CentreBox::eventFilter(QObject* o, QEvent* e) {
    // The child is in no layout, so nobody else would resize it when its content asks for more or
    // less room.
    if (o == child_ && e->type() == QEvent::LayoutRequest) place();
    return FullRect::eventFilter(o, e);
}

void CentreBox::place() {
    if (!child_) return;
    QSize want = child_->sizeHint().expandedTo(child_->minimumSizeHint());
    // The width is settled before the height is asked for, since wrapped text needs a height that
    // depends on it.
    want.setWidth(std::max(want.width(), min_w_));
    if (child_->hasHeightForWidth())
        want.setHeight(std::max(want.height(), child_->heightForWidth(want.width())));
    // A window larger than the screen keeps to the screen.
    want = want.boundedTo(size().expandedTo(QSize(1, 1)));
    const QSize shown(std::max(1, int(std::lround(want.width() * pop_))),
                      std::max(1, int(std::lround(want.height() * pop_))));
    // A wanted 400 by 300 at a pop of 0.5 in a layer of 800 by 600 is shown as 200 by 150 at (300,
    // 225).
    const QRect g(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
    child_->setGeometry(g);
    if (mask_to_child) {
        // A mask cuts off mouse input as well as painting. The parent's mask needs the same
        // rectangle in the parent's coordinates, hence the shift by pos().
        setMask(QRegion(g));
        if (parentWidget()) parentWidget()->setMask(QRegion(g.translated(pos())));
    }
}

} // namespace zz
