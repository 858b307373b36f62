/*
 * Shows the title over a view of the saved realm and leads on from its menu. Construction runs in
 * order: read the save's summary, put a realm in memory, try to show its seat in 3D, then build
 * the column above it. If town_ is set, the 3D view and its dress fill the screen; if not, a frame
 * timer drives the painted backdrop, whose still layers are kept as images. summary_ decides which
 * menu entries appear, and the choices leave as signals or open windows over the screen.
 */
#include "ui/title_screen.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTimerEvent>

#include "art/scenery.h"
#include "core/bounded.h"
#include "core/clock.h"
#include "core/defs.h"
#include "core/game.h"
#include "media/audio.h"
#include "ui/credits.h"
#include "ui/custom_draw.h"
#include "ui/gl_port.h"
#include "ui/guide.h"
#include "ui/kit.h"
#include "ui/shield_rect.h"
#include "ui/touch.h"
#include "ui/town_view.h"

namespace zz {

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// Reads one field of data that may be missing or damaged: no object, no key or a value of another
// kind all give def. A number kept as text is not converted, so "3" read as a double gives def.
template <class T> T get_or(const Var& d, const char* key, T def) {
    if (!d.is_object() || !d.contains(key)) return def;
    const Var& v = d[key];
    if constexpr (std::is_same_v<T, std::string>) {
        return v.is_string() ? v.get<std::string>() : def;
    } else if constexpr (std::is_same_v<T, bool>) {
        return v.is_boolean() ? v.get<bool>() : def;
    } else {
        return v.is_number() ? v.get<T>() : def;
    }
}

// A kit button whose text is lettered in the heading font with a dark outline; the kit paints its
// box, plays its sounds and keeps its states.
class MenuButton : public KButton {
public:
    explicit MenuButton(const QString& text) : KButton(text) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter sp(this);
        paint_box(sp);
        // The lettering is kept as a picture per look (at rest, under the pointer, pressed).
        const int look = isDown() ? 2 : underMouse() ? 1 : 0;
        const qreal dpr = devicePixelRatioF();
        const QSize px = (QSizeF(size()) * dpr).toSize();
        QPixmap& pic = looks_[look];
        if (pic.size() != px || pic.devicePixelRatio() != dpr || lettered_ != text()) {
            // lettered_ is shared by the three looks. Once it holds the new text, an old picture
            // of the right size would pass as current, so all are dropped together.
            if (lettered_ != text())
                for (QPixmap& other : looks_)
                    other = {};
            lettered_ = text();
            pic = QPixmap(px);
            pic.setDevicePixelRatio(dpr);
            pic.fill(Qt::transparent);
            QPainter p(&pic);
            p.setRenderHint(QPainter::Antialiasing);
            const QFont f = K::font_px("head", 26);
            const QFontMetricsF fm(f);
            QPainterPath path;
            const double x = (width() - fm.horizontalAdvance(text())) / 2;
            // The line's height is centred and the baseline lies its ascent below the top; pressed
            // letters sit one lower. In a button 52 high, a height of 36 and an ascent of 28 put
            // it at 36, or 37 when pressed.
            const double y = (height() - fm.height()) / 2 + fm.ascent() + (look == 2 ? 1 : 0);
            path.addText(QPointF(x, y), f, text());
            p.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.55f), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPath(path);
            p.setPen(Qt::NoPen);
            p.setBrush(look == 2 ? K::C_GOLD2 : (look == 1 ? QColor("#fff3d0") : K::C_PARCH));
            p.drawPath(path);
        }
        sp.drawPixmap(0, 0, pic);
    }

private:
    QPixmap looks_[3];
    QString lettered_;
};

// Menu buttons: 360 wide, 26-unit heading text, wood at rest and red under the pointer when the
// packaged pictures exist; flat brown and red boxes with gold borders when they do not.
KButton* menu_button(const QString& text, std::function<void()> cb) {
    // Made without a parent, so it belongs to the caller until it is added to a box.
    auto* b = new MenuButton(text);
    QObject::connect(b, &QPushButton::clicked, b, [cb = std::move(cb)] {
        if (cb) cb();
        K::play("click");
    });
    b->setFixedSize(K::u(QSize(360, 52)));
    b->set_font_px(26);
    if (K::ui_tex("btn_wood")) {
        b->set_box(KButton::NORMAL, K::btn_sb("btn_wood", 22, 8));
        b->set_box(KButton::HOVER, K::btn_sb("btn_red_hover", 22, 8));
        b->set_box(KButton::PRESSED, K::btn_sb("btn_red_pressed", 22, 8));
    } else {
        b->set_box(KButton::NORMAL, K::sb(QColor("#3a2414"), K::C_GOLD, 2, 6, 4, 22).with_pad_y(8));
        b->set_box(KButton::HOVER, K::sb(QColor("#7a1d16"), K::C_GOLD2, 2, 6, 5, 22).with_pad_y(8));
        b->set_box(KButton::PRESSED, K::sb(QColor("#541109"), K::C_GOLD2, 2, 6, 1, 22).with_pad_y(8));
    }
    return b;
}

// A kit window whose close button, and the returned close function, free it.
Window closable(const QString& title, int width, std::function<void()>& close) {
    // The close function is needed to make the window that it closes, so it holds a shared slot
    // which is filled once the window exists. The QPointer turns null when the window dies, which
    // makes a second close do nothing.
    auto holder = std::make_shared<QPointer<QWidget>>();
    close = [holder] {
        // Deferred, since close is called from the click of a button inside the very window.
        if (*holder) (*holder)->deleteLater();
    };
    Window w = K::window(title, width, close);
    *holder = w.root;
    return w;
}

void add_window(QWidget* host, const Window& w) {
    w.root->setParent(host);
    w.root->setGeometry(host->rect());
    w.root->show();
    w.root->raise();
}

} // namespace

// The cache holds the finished lettering. A setter that alters the look has to empty it, since
// paintEvent itself compares only size and pixel ratio.
OutlineText::OutlineText(const QString& text, const QFont& font, QColor fill, QColor outline,
                         double outline_w, bool shadow, QWidget* parent)
    : QWidget(parent), text_(text), font_(font), fill_(fill), outline_(outline), outline_w_(outline_w),
      shadow_(shadow) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void OutlineText::set_text(const QString& t) {
    text_ = t;
    cache_ = {};
    updateGeometry();
    update();
}

void OutlineText::set_font(const QFont& f) {
    font_ = f;
    cache_ = {};
    updateGeometry();
    update();
}

// The spacing lives in font_, so a later set_font replaces it. place_column sets new fonts on the
// two title lines alone, which is why the line below them keeps its spacing.
void OutlineText::set_spacing(double px) {
    font_.setLetterSpacing(QFont::AbsoluteSpacing, px);
    cache_ = {};
    updateGeometry();
    update();
}

// With an outline of 4 and a shadow the pad is 8, so the hint is 16 wider and higher than the bare
// text. The text starts only the outline's width in, which leaves the rest of the room at the
// right and bottom, where the shadow falls.
QSize OutlineText::sizeHint() const {
    const QFontMetricsF fm(font_);
    const double pad = outline_w_ + (shadow_ ? 4 : 0);
    return QSize(int(std::ceil(fm.horizontalAdvance(text_) + 2 * pad)),
                 int(std::ceil(fm.height() + 2 * pad)));
}

void OutlineText::paint_text(QPainter& p) const {
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF fm(font_);
    QPainterPath path;
    path.addText(QPointF(outline_w_, outline_w_ + fm.ascent()), font_, text_);
    if (shadow_) {
        for (int i = 3; i >= 1; --i) {
            QColor c(0, 0, 0, 40);
            p.setPen(QPen(c, outline_w_ + 2 * i, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(c);
            p.drawPath(path.translated(2, 3));
        }
    }
    // Twice the width, as the inner half is covered by the fill painted last.
    p.setPen(QPen(outline_, 2 * outline_w_, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(fill_);
    p.drawPath(path);
}

void OutlineText::paintEvent(QPaintEvent*) {
    // The outlined path is costly to fill and stroke: it is painted once and kept as a picture
    // while the backdrop moves behind it.
    const qreal dpr = devicePixelRatioF();
    const QSize px = (QSizeF(size()) * dpr).toSize();
    if (cache_.size() != px || cache_.devicePixelRatio() != dpr) {
        cache_ = QPixmap(px);
        cache_.setDevicePixelRatio(dpr);
        cache_.fill(Qt::transparent);
        QPainter cp(&cache_);
        paint_text(cp);
    }
    QPainter p(this);
    p.drawPixmap(0, 0, cache_);
}

// Empty or non-object data means no save, which turns the menu to its Begin form; anything else
// gives a summary, with defaults for the fields that are missing.
std::optional<SaveSummary> SaveSummary::from(const Var& d) {
    if (!d.is_object() || d.empty()) return std::nullopt;
    SaveSummary s;
    s.name = get_or<std::string>(d, "name", "?");
    s.house = get_or<std::string>(d, "house", "?");
    s.rank = d.contains("rank") ? clamp_cast(d["rank"], 0, int(Defs::RANKS.size()) - 1, 0) : 0;
    s.female = get_or<bool>(d, "female", false);
    s.regions = d.contains("regions") ? clamp_cast(d["regions"], 0, std::numeric_limits<int>::max(), 1) : 1;
    s.last_seen = get_or<double>(d, "last_seen", 0.0);
    s.crowned = get_or<bool>(d, "crowned", false);
    if (d.contains("arms") && d["arms"].is_array())
        for (const auto& a : d["arms"])
            if (a.is_string()) s.arms.push_back(a.get<std::string>());
    // These two steer the menu: a newer version turns Continue into a notice, and unreadable takes
    // away the summary line but not Continue.
    s.newer = get_or<std::string>(d, "newer", "");
    s.unreadable = get_or<bool>(d, "unreadable", false);
    return s;
}

// A save without last_seen holds 0, so the whole of now is told as time away. One region reads "1
// shire", two read "2 shires".
QString TitleScreen::summary_line(const SaveSummary& s, double now) {
    return QString("%1 %2  -  %3 shire%4  -  away %5")
        .arg(qs(std::string(Defs::rank_title(s.rank, s.female))), qs(s.name))
        .arg(s.regions)
        .arg(s.regions == 1 ? "" : "s", qs(Game::fmt_time(now - s.last_seen)));
}

QString TitleScreen::hall_line(const Var& e) {
    QString first = get_or<bool>(e, "crowned", false)
                        ? "Reigned " + qs(Game::fmt_time(get_or<double>(e, "reign", 0.0)))
                        : QString("Never crowned");
    // Reads a whole number with a floor of the caller's choosing, and 0 when the key is missing:
    // shires cannot go below 0, while a score may be negative.
    const auto whole = [&](const char* k, long long lo) {
        return e.is_object() && e.contains(k)
                   ? clamp_cast(e[k], lo, std::numeric_limits<long long>::max(), 0LL)
                   : 0LL;
    };
    const long long most = whole("max_regions", 0);
    return first + QString("  -  %1 shire%2 at most  -  %3  -  score %4")
                       .arg(most)
                       .arg(most == 1 ? "" : "s")
                       .arg(qs(get_or<std::string>(e, "why", "")))
                       .arg(whole("score", std::numeric_limits<long long>::min()));
}

// Children made later lie above earlier ones, so the backdrop comes before the column and the
// handbook button.
TitleScreen::TitleScreen(Game& game, QWidget* parent) : QWidget(parent), game_(game) {
    setObjectName("TitleScreen");
    if (parent) setGeometry(parent->rect());
    clock_.start();
    // The world never advances behind the title.
    game_.running = false;
    // Read before _backdrop_world puts a realm in memory, so that the summary speaks of the save
    // and not of the showcase town.
    summary_ = SaveSummary::from(game_.peek_save());
    _backdrop_world();
    // Said again because a realm may have been loaded or founded since the first time.
    game_.running = false;
    _backdrop_3d();

    // The title column, at the left.
    column_ = K::vbox(0);
    column_->setParent(this);
    column_->setObjectName("TitleColumn");
    title1_ =
        new OutlineText("St Corvellan's", K::font_px("deco", 58), K::C_GOLD2, QColor("#1a0f08"), 4, true);
    title2_ = new OutlineText("Zizuze", K::font_px("deco", 112), K::C_GOLD, QColor("#1a0f08"), 6, true);
    auto* sub = new OutlineText("A TALE OF THE CROWN OF ENGLAND", K::font_px("head", 21), K::C_PARCH,
                                QColor("#1a0f08"), 3, false);
    sub->set_spacing(3.0);
    column_->add(title1_);
    column_->add(title2_);
    column_->add(K::spacer(0, 4));
    column_->add(sub);
    gap_ = K::spacer(0, 40);
    column_->add(gap_);
    menu_ = K::vbox(14);
    column_->add(menu_);

    _build_menu();
    // The handbook, at the top right, out of the menu's way.
    guide_btn_ = Guide::info_button(Guide::host_on(this, &game_), "start", 44);
    guide_btn_->setParent(this);
    guide_btn_->setObjectName("TitleHandbook");
    guide_btn_->setToolTip("The Lord's Handbook: how everything works, and your first steps");
    // Comes after the menu and the handbook button are built, as it measures the one and places
    // the other.
    place_column();

    frame_timer_ = startTimer(1000 / FPS);
    if (auto* a = dynamic_cast<Audio*>(game_.audio)) a->play_music("music_title");
}

void TitleScreen::_backdrop_world() {
    // The saved realm, or a throwaway showcase town when there is none (or it cannot be read).
    if (!game_.peek_save().empty() && game_.load_game()) return;
    Var opts = Var::object();
    opts["name"] = "Corvellan";
    opts["start"] = "cornwall";
    // Asked for because a real save that could not be loaded may still be there, and this
    // throwaway realm must not replace it.
    opts["nosave"] = true;
    if (!game_.new_game(opts).empty()) return;
    const std::string seat = game_.P().seat;
    auto it = game_.S.find(seat);
    if (it == game_.S.end()) return;
    Settlement& s = it.value();
    s.keep = 4;
    s.walls = 4;
    s.towers = 6;
    s.moat = 2;
    game_._ensure_slots(seat);
    static constexpr const char* KINDS[] = {
        "house",  "farm",    "market", "church",     "tavern", "barracks",   "house",    "orchard",
        "smithy", "stables", "range",  "storehouse", "dairy",  "woodcutter", "workshop", "house"};
    // Looked up anew instead of using s, as _ensure_slots has worked on the realm in between.
    Settlement& t = game_.S.find(seat).value();
    // The sixteen kinds repeat from plot 16 on, and the second value runs 4, 7, 6, 5 and round
    // again.
    for (std::size_t i = 0; i < t.slots.size(); ++i)
        t.slots[i] = Plot{KINDS[i % 16], 4 + int((7 * i) % 4)};
    t.pop = 170;
    t.gar = Units{{"spearman", 40}, {"archer", 30}, {"man_at_arms", 24}, {"knight", 8}};
    game_._dirty(seat);
}

void TitleScreen::_backdrop_3d() {
    // The lord's seat in 3D, turning slowly in the evening light, when a realm is in memory and GL
    // can draw it (at every detail: the lowest is built to keep its pace on a software renderer);
    // otherwise the painted backdrop stays.
    const std::string seat = game_.P().seat;
    const auto it = game_.S.find(seat);
    // town_ stays null on this way out, and that is what paintEvent, the frame timer and
    // resizeEvent go by.
    if (it == game_.S.end() || it->second.ruin || !GlPort::usable()) return;
    auto* tv = new TownView(game_, this, true);
    tv->setGeometry(rect());
    tv->open(seat);
    tv->cam_pitch = -0.25;
    // Taken from the distance the view has after open(), so open() must come first: 100 becomes
    // 80, 50 is raised to 60 and 200 is cut to 118. cam_side then follows the new distance, -15.2
    // at 80.
    tv->cam_dist = std::clamp(0.8 * tv->cam_dist, 60.0, 118.0);
    tv->cam_target = QVector3D(0, 8, 10);
    tv->cam_side = float(-0.19 * tv->cam_dist);
    tv->fov = 38;
    tv->lower();
    tv->show();
    town_ = tv;
    // Over it: a dark band behind the menu, the vignette, the version line, and a fade from black.
    QElapsedTimer since;
    since.start();
    dress_ = K::custom(
        [since](QPainter& p, QSize sz) {
            const double w = sz.width(), h = sz.height();
            QLinearGradient band(0, 0, w, 0);
            band.setColorAt(0.0, QColor::fromRgbF(0.03f, 0.02f, 0.02f, 0.86f));
            band.setColorAt(0.34, QColor::fromRgbF(0.03f, 0.02f, 0.02f, 0.5f));
            band.setColorAt(0.62, QColor::fromRgbF(0.03f, 0.02f, 0.02f, 0.0f));
            p.fillRect(QRectF(0, 0, w, h), band);
            if (auto v = K::ui_tex("vignette")) {
                p.setOpacity(0.5);
                p.drawPixmap(QRectF(0, 0, w, h), *v, QRectF(v->rect()));
                // Set back, or the version line and the fade would be drawn at half strength.
                p.setOpacity(1.0);
            }
            paint_version(p, w, h);
            // The black thins out over 900 ms: half gone at 450, and no longer painted once it
            // reaches 0.
            const double fade = 1.0 - std::clamp(since.elapsed() / 900.0, 0.0, 1.0);
            if (fade > 0) p.fillRect(QRectF(0, 0, w, h), QColor::fromRgbF(0, 0, 0, float(fade)));
        },
        QSize(), true);
    dress_->setParent(this);
    dress_->setObjectName("TitleDress");
    dress_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    dress_->setGeometry(rect());
    dress_->show();
}

void TitleScreen::paint_version(QPainter& p, double w, double h) {
    QFont small = K::font_px("body", 13);
    // Never smaller than a small print still reads at.
    if (small.pixelSize() < 11) small.setPixelSize(11);
    p.setFont(small);
    const QString line = QString("Version %1  -  made with %2  -  credits and licences: in the handbook "
                                 "(the i button), last page")
                             .arg(qs(std::string(Defs::VERSION)), qs(Credits::engine_name()));
    // The faint line stands on a dark band of its own, so that it reads over the bright
    // town and the soldiers walking its walls.
    const QRectF area(0, 0, w - K::u(20), h - K::u(14));
    // Measured with the same area and alignment as the drawing below, so that the band fits the
    // line whatever its length.
    const QRectF text = QFontMetricsF(small).boundingRect(area, Qt::AlignRight | Qt::AlignBottom, line);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(0.03f, 0.02f, 0.02f, 0.68f));
    p.setRenderHint(QPainter::Antialiasing, true);
    p.drawRoundedRect(text.adjusted(-K::u(10), -K::u(4), K::u(10), K::u(4)), K::u(6), K::u(6));
    p.setPen(QColor::fromRgbF(0, 0, 0, 0.7f));
    p.drawText(area.translated(1, 1), Qt::AlignRight | Qt::AlignBottom, line);
    p.setPen(QColor::fromRgbF(1, 1, 1, 0.4f));
    p.drawText(area, Qt::AlignRight | Qt::AlignBottom, line);
}

void TitleScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (town_) town_->setGeometry(rect());
    if (dress_) dress_->setGeometry(rect());
    place_column();
}

// The factor is the window's height against 900 units, held to 0.55..1. At scale 1 a height of 720
// gives 0.8: letters of 46 and 90, a gap of 32 and a wished top of 56.
void TitleScreen::place_column() {
    // The title letters and the gaps shrink on a short window, so that the whole menu stays in view.
    const double f = std::clamp(height() / (900.0 * K::scale()), 0.55, 1.0);
    title1_->set_font(K::font_px("deco", int(std::lround(58 * f))));
    title2_->set_font(K::font_px("deco", int(std::lround(112 * f))));
    gap_->setFixedHeight(K::u(40 * f));
    // Must follow the new fonts and gap, because the next line reads the column's height.
    column_->adjustSize();
    // Prefers the wished top, moves up to leave 12 units below the column, and stops 12 from the
    // top edge. At a height of 720 and a wished top of 56, a column of 680 goes to 28 and one of
    // 710 to 12.
    const int top = std::max(K::u(12), std::min(K::u(70 * f), height() - column_->height() - K::u(12)));
    // The left edge is 90 units in at a width of 1500 or more, 45 at 750, and at least 36.
    column_->move(K::u(90 * std::clamp(width() / (1500.0 * K::scale()), 0.4, 1.0)), top);
    _place_guide();
}

void TitleScreen::_place_guide() {
    // At the top right; below the update corner when an installed game shows one there.
    if (!guide_btn_) return;
    int top = K::u(20);
    // Searched for at each call, as the corner may come, go or change size while the title is up;
    // the frame timer calls here for that reason.
    if (const QWidget* c = findChild<QWidget*>("UpdateCorner", Qt::FindDirectChildrenOnly);
        c && c->isVisible())
        top = std::max(top, c->geometry().bottom() + K::u(12));
    const QPoint at(width() - guide_btn_->width() - K::u(20), top);
    if (guide_btn_->pos() != at) guide_btn_->move(at);
}

double TitleScreen::now() const {
    return game_.real_clock().unix_time();
}

void TitleScreen::_build_menu() {
    K::clear(menu_);
    // "Continue" follows the save itself; the summary line only describes it, when it can be read.
    if (summary_) {
        // The choice is made at the click, from the summary: a save from a newer version gets the
        // notice in place of the signal.
        menu_->add(menu_button("Continue", [this] {
            if (!summary_->newer.empty())
                newer_notice();
            else
                Q_EMIT continue_game();
        }));
    }
    if (summary_ && !summary_->unreadable) {
        // A name of very wide letters is cut short rather than pushing the line across the backdrop.
        const QFont bold = K::font_px("bold", 20);
        auto* line = new OutlineText(
            QFontMetrics(bold).elidedText(summary_line(*summary_, now()), Qt::ElideMiddle, K::u(640)), bold,
            QColor("#f3e6c4"), QColor("#1a0f08"), 3, false);
        line->setObjectName("SummaryLine");
        menu_->add(line);
        if (long_away(*summary_, now())) {
            auto* warn =
                new OutlineText("Your lands have been without their lord for a long time...",
                                K::font_px("bold", 18), QColor("#f39a3c"), QColor("#1a0f08"), 3, false);
            warn->setObjectName("AwayWarning");
            menu_->add(warn);
        }
    }
    // A new realm over any save asks first.
    if (summary_) {
        menu_->add(menu_button("New Realm", [this] { confirm_new_realm(); }));
    } else {
        menu_->add(menu_button("Begin", [this] { Q_EMIT new_game(); }));
    }
    menu_->add(menu_button("Play online", [this] { Q_EMIT play_online(); }));
    menu_->add(menu_button("Hall of Kings", [this] { open_hall(); }));
    // Desktop builds only: a browser build has no Quit.
    menu_->add(menu_button("Quit", [this] { Q_EMIT quit_game(); }));
    menu_->adjustSize();
}

void TitleScreen::confirm_new_realm() {
    std::function<void()> close;
    Window w = closable("Begin a new realm?", 560, close);
    w.body->add(K::wrap_label("Your current realm will be lost forever. Begin again?", 19, K::C_INK, 500));
    w.footer->add(K::button("No", close));
    // close only schedules the window's end, so this handler can still send the signal after it.
    w.footer->add(K::accent_button("Yes, begin anew", [this, close] {
        close();
        Q_EMIT new_game();
    }));
    w.root->setProperty("window", "ConfirmNewRealm");
    add_window(this, w);
}

// Leaves the save alone and tells why it cannot be opened. When show_newer is set it takes over
// with a longer text, and no window is made here.
void TitleScreen::newer_notice() {
    const QString text =
        QString("This realm was last played with a newer version of the game (%1). This is version "
                "%2, which cannot open it - but the realm is kept safe, just as it was.")
            .arg(qs(summary_ ? summary_->newer : std::string("a newer one")),
                 QString::fromLatin1(Defs::VERSION.data(), int(Defs::VERSION.size())));
    if (show_newer) {
        show_newer("A Realm from a Newer Version",
                   text + " Update the game, and Continue takes you back to it.");
        return;
    }
    std::function<void()> close;
    Window w = closable("A Realm from a Newer Version", 620, close);
    w.body->add(K::wrap_label(text, 19, K::C_INK, 560));
    w.footer->add(K::button("Close", close));
    w.root->setProperty("window", "NewerNotice");
    add_window(this, w);
}

void TitleScreen::open_hall() {
    std::function<void()> close;
    Window w = closable("The Hall of Kings", 860, close);
    const Var hall = game_.load_hall();
    if (hall.empty()) {
        w.body->add(
            K::wrap_label("No names are written here yet. Win the Crown of England - and hold it as long as "
                          "you can - to be remembered.",
                          19, K::C_INK, 780));
    } else {
        auto* rows = K::vbox(10);
        int place = 0;
        for (const auto& e : hall) {
            // Skipped before place goes up, so a damaged entry leaves no hole in the numbering.
            if (!e.is_object()) continue;
            auto* row = K::hbox(12);
            auto* num = K::label(QString("%1.").arg(++place), 24, K::C_RED, "head");
            num->setFixedWidth(K::u(52));
            row->add(num);
            std::vector<std::string> arms;
            if (e.contains("arms") && e["arms"].is_array())
                for (const auto& a : e["arms"])
                    if (a.is_string()) arms.push_back(a.get<std::string>());
            row->add(K::shield(arms, QSize(34, 40)));
            auto* lines = K::vbox(2);
            const auto name_or = [&](const char* k) {
                std::string s = get_or<std::string>(e, k, "");
                return qs(s.empty() ? "?" : s);
            };
            QLabel* who =
                K::label(QString("%1 %2 of %3")
                             .arg(qs(get_or<std::string>(e, "title", "")), name_or("name"), name_or("house")),
                         19, K::C_INK, "bold");
            // Cut with the font the label is made in, so the measured width matches what is shown.
            who->setText(
                QFontMetrics(K::font_px("bold", 19)).elidedText(who->text(), Qt::ElideRight, K::u(680)));
            lines->add(who);
            // A long reason wraps rather than running past the window's edge.
            QLabel* line = K::label(hall_line(e), 16, K::C_INK2);
            line->setWordWrap(true);
            lines->add(line);
            row->add(lines, 1);
            row->box()->setAlignment(Qt::AlignTop);
            rows->add(row);
        }
        rows->box()->addStretch(1);
        auto* sc = K::scroll(rows, 500);
        sc->setMinimumHeight(K::u(500));
        w.body->add(sc);
    }
    w.footer->add(K::button("Close", close));
    w.root->setProperty("window", "HallOfKings");
    add_window(this, w);
}

// A repaint is asked for only while there is no 3D view, and then just where something moves.
// Timers other than the frame timer go to the base class.
void TitleScreen::timerEvent(QTimerEvent* e) {
    if (e->timerId() == frame_timer_) {
        _place_guide();
        if (!town_) update(moving_region());
    } else
        QWidget::timerEvent(e);
}

// Where the backdrop moves, in the widget's pixels: the band of clouds and birds and the castle.
QRegion TitleScreen::moving_region() const {
    const double k = K::scale();
    const double w = width() / k, h = height() / k;
    const auto px = [k](double x, double y, double rw, double rh) {
        // Rounded outward, so that no strip of a pixel at the edge keeps an old frame.
        return QRectF(x * k, y * k, rw * k, rh * k).toAlignedRect();
    };
    QRegion r = px(0, 0, w, 480);                          // clouds (90..380 and their size)
    // Uses the same anchor as paint_castle, 0.7 of the width and 0.74 of the height less 16, so
    // the two must change together. For 1500 by 900 units it covers 740..1360 across and 240..656
    // down.
    r += px(0.7 * w - 310, 0.74 * h - 16 - 410, 620, 416); // castle, windows and flags
    return r;
}

void TitleScreen::bake_layers() {
    const double k = K::scale();
    const qreal dpr = devicePixelRatioF();
    // The images depend on size, interface scale and pixel ratio, and are made again when one of
    // them changes.
    if (baked_for_ == size() && baked_scale_ == k && sky_img_.devicePixelRatio() == dpr) return;
    baked_for_ = size();
    baked_scale_ = k;
    const double w = width() / k, h = height() / k;
    const QSize full = (QSizeF(size()) * dpr).toSize();
    const auto layer = [&](QImage& img, int top_px, QImage::Format fmt, auto&& paint) {
        // The image begins at top_px to save the empty rows above; it has at least one row even
        // when the layer starts at the bottom edge.
        img = QImage(full.width(), std::max(1, full.height() - top_px), fmt);
        img.fill(Qt::transparent);
        QPainter p(&img);
        // top_px is in device pixels, so the shift has to come before the scale.
        p.translate(0, -top_px);
        p.scale(k * dpr, k * dpr);
        paint(p);
    };
    // The hills rise at most 42 units over their base line; the front at most 40 over the bottom.
    hills_top_ = std::clamp(int(std::floor((0.72 * h - 44) * k * dpr)), 0, full.height());
    // Takes the higher of the hills' top and the small line's: at 900 units 796 against 856, so
    // the hills decide, as they do above 150 units.
    front_top_ = std::clamp(int(std::floor(std::min(0.92 * h - 32, h - 44) * k * dpr)), 0, full.height());
    layer(sky_img_, 0, QImage::Format_RGB32, [&](QPainter& p) { paint_sky(p, w, h); });
    layer(hills_img_, hills_top_, QImage::Format_ARGB32_Premultiplied,
          [&](QPainter& p) { paint_hills(p, w, h); });
    layer(front_img_, front_top_, QImage::Format_ARGB32_Premultiplied,
          [&](QPainter& p) { paint_front(p, w, h); });
}

void TitleScreen::paintEvent(QPaintEvent*) {
    if (town_) return; // the 3D backdrop covers the whole screen
    // What never moves is painted once as pictures; each frame paints over them what moves.
    bake_layers();
    const double k = K::scale();
    const double w = width() / k, h = height() / k, t = clock_.elapsed() / 1000.0;
    const qreal dpr = devicePixelRatioF();
    QPainter p(this);
    const auto image_at = [&](int top_px, const QImage& img) {
        // Image rows are device pixels and the painter works in widget pixels: at a ratio of 2, a
        // top of 1208 is drawn at 604.
        p.drawImage(QRectF(0, top_px / dpr, img.width() / dpr, img.height() / dpr), img);
    };
    image_at(0, sky_img_);
    // save and restore keep the unit scale to the moving parts, as the images are placed in widget
    // pixels.
    p.save();
    p.scale(k, k); // the backdrop is painted in units
    paint_clouds(p, w, t);
    p.restore();
    image_at(hills_top_, hills_img_);
    p.save();
    p.scale(k, k);
    paint_castle(p, w, h, t);
    p.restore();
    image_at(front_top_, front_img_);
    p.scale(k, k);
    paint_birds(p, w, t);
}

// Paints the full scene in one pass, without the kept images. Its order from back to front is the
// same as paintEvent's and must stay so for both to look alike.
void TitleScreen::paint_backdrop(QPainter& p, double w, double h, double t) {
    paint_sky(p, w, h);
    paint_clouds(p, w, t);
    paint_hills(p, w, h);
    paint_castle(p, w, h, t);
    paint_front(p, w, h);
    paint_birds(p, w, t);
}

void TitleScreen::paint_sky(QPainter& p, double w, double h) {
    // A dusk sky and a low sun.
    Scenery::sky(p, QRectF(0, 0, w, h), QColor("#1d2440"), QColor("#a5584a"), QColor("#f2b45a"));
    Scenery::sun(p, QPointF(0.72 * w, 0.62 * h), 46, QColor("#ffd27a"));
}

void TitleScreen::paint_clouds(QPainter& p, double w, double t) {
    // Six clouds drifting right, wrapping round past the edges.
    for (int i = 0; i < 6; ++i) {
        // A cloud's path starts 300 left of the view and wraps 300 past its right edge. At a width
        // of 1400 the first cloud, at 8 units a second, takes 250 seconds for a round.
        const double x = std::fmod(t * (8 + 2 * i) + 380 * i, w + 600) - 300;
        const double y = 90 + 46 * i + (i % 2 ? 30 : 0);
        QColor c("#fff4e6");
        c.setAlphaF(float(0.12 + 0.03 * (i % 3)));
        Scenery::cloud(p, QPointF(x, y), 70 + 12 * i, c);
    }
}

void TitleScreen::paint_hills(QPainter& p, double w, double h) {
    // Far hills and the castle's hill.
    Scenery::hills(p, w, 0.72 * h, 40, 0.004, 1.0, QColor("#6d4a5a"), h);
    Scenery::hills(p, w, 0.78 * h, 34, 0.006, 2.5, QColor("#4a3343"), h);
    QPolygonF hill;
    const double x0 = 0.7 * w - 900, x1 = w + 40;
    for (int i = 0; i <= 60; ++i) {
        const double x = x0 + (x1 - x0) * i / 60.0;
        // The hill is a parabola with its crest under the castle at 0.7 of the width; 760 units to
        // either side it lies 300 lower, and the min stops it just below the bottom edge.
        const double u = (x - 0.7 * w) / 760.0;
        hill << QPointF(x, std::min(h + 4, 0.74 * h - 6 + 300 * u * u + 4 * std::sin(0.02 * x)));
    }
    hill << QPointF(x1, h + 4) << QPointF(x0, h + 4);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#2e2030"));
    p.drawPolygon(hill);
}

void TitleScreen::paint_castle(QPainter& p, double w, double h, double t) {
    QColor win("#ffcf6a");
    win.setAlphaF(0.95f);
    Scenery::castle_silhouette(p, QPointF(0.7 * w, 0.74 * h - 16), 170, QColor("#231826"), win, t,
                               QColor("#9e1b1b"));
}

void TitleScreen::paint_front(QPainter& p, double w, double h) {
    // Near hills and the small line at the bottom right.
    Scenery::hills(p, w, 0.92 * h, 30, 0.008, 4.0, QColor("#1b121b"), h);
    QFont small = K::font_px("body", 13);
    // The painter's scale enlarges it: at a scale of 2 the 13 comes out as 26 pixels. A font
    // already scaled would be enlarged twice.
    small.setPixelSize(13); // the backdrop is painted in units
    p.setFont(small);
    p.setPen(QColor::fromRgbF(1, 1, 1, 0.35f));
    p.drawText(QPointF(w - 560, h - 22),
               QString("Made with %1  -  fonts: Cinzel, Cinzel Decorative, EB Garamond (OFL)")
                   .arg(qs(Credits::engine_name())));
}

void TitleScreen::paint_birds(QPainter& p, double w, double t) {
    // Seven birds.
    QColor bird("#1a1014");
    bird.setAlphaF(0.8f);
    for (int i = 0; i < 7; ++i) {
        // All fly at 40 units a second, 140 apart: at a width of 1300 a round of 1600 takes 40
        // seconds.
        const double x = std::fmod(40 * t + 140 * i, w + 300) - 150;
        const double y = 240 + 30 * std::sin(0.7 * t + i) + 18 * i;
        // Adding i keeps the birds out of step with each other.
        Scenery::bird(p, QPointF(x, y), 9, 8 * t + i, bird);
    }
}

} // namespace zz
