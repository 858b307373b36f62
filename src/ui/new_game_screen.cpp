/*
 * Builds the form that starts a new game and keeps its answers in opts_, the one state that the
 * handlers write and the drawing reads. The constructor turns the map into painter paths, lays out
 * the two panels, and only then calls the refresh methods, which need the widgets the panels
 * create. Handlers change opts_ and then rebuild the buttons concerned or ask the shield,
 * portraits and small map to repaint. The accept button reads both text fields once more and emits
 * begin with the answers as a Var; the Back button emits back without passing them on.
 */
#include "ui/new_game_screen.h"

#include <algorithm>
#include <cmath>

#include <QAbstractButton>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QValidator>

#include "art/scenery.h"
#include "art/unit_art.h"
#include "core/defs.h"
#include "core/names.h"
#include "core/world_map.h"
#include "ui/colour_swatch.h"
#include "ui/custom_draw.h"
#include "ui/kit.h"
#include "ui/shield_rect.h"
#include "ui/title_screen.h"

namespace zz {

namespace {

// The length is passed along because a string_view need not end in a zero byte.
QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Moves each channel, alpha included, the fraction f of the way from a to b: 0 gives a, 1 gives b.
// With f at 0.4, a channel of 0.2 going toward 0.7 becomes 0.2 + 0.5 * 0.4 = 0.4.
QColor mix_toward(const QColor& a, const QColor& b, double f) {
    const auto m = [f](float x, float y) { return float(x + (y - x) * f); };
    return QColor::fromRgbF(m(a.redF(), b.redF()), m(a.greenF(), b.greenF()), m(a.blueF(), b.blueF()),
                            m(a.alphaF(), b.alphaF()));
}

// Text that Qt cannot read as a colour gives the fallback, so callers always paint with something
// valid. The small map passes its parchment colour here, which makes a house with an unreadable
// colour blend into the land instead of showing grey.
QColor colour_of(const std::string& s, QColor fallback = QColor("#808080")) {
    const QColor c(QString::fromStdString(s));
    return c.isValid() ? c : fallback;
}

// Refuses an edit that would leave more than n letters in the field.
class LetterLimit : public QValidator {
public:
    LetterLimit(int n, QObject* parent) : QValidator(parent), n_(n) {}
    State validate(QString& input, int&) const override {
        // Invalid, not Intermediate, is what makes QLineEdit refuse the keystroke or paste
        // outright. The limit itself is allowed: with n at 3, a third letter is taken and a fourth
        // is not.
        return NewGameScreen::char_count(input) <= n_ ? Acceptable : Invalid;
    }

private:
    int n_;
};

// One starting shire: its name in the heading font and its blurb under it.
class StartButton : public QAbstractButton {
public:
    // The chosen look is fixed at construction, so a change of choice needs new buttons;
    // rebuild_starts makes them.
    StartButton(const QString& name, const QString& blurb, bool chosen, QWidget* parent = nullptr)
        : QAbstractButton(parent), name_(name), blurb_(blurb), chosen_(chosen) {
        setFixedSize(K::u(QSize(440, 74)));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setToolTip(blurb);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Painted in units, so the fonts are set at their sizes in units.
        const double k = K::scale();
        // Sets the pixel size again after K::font_px, because the painter's own scale enlarges the
        // text; a font already sized for the screen would be scaled twice.
        const auto unit_font = [](const std::string& kind, int px) {
            QFont f = K::font_px(kind, px);
            f.setPixelSize(px);
            return f;
        };
        p.scale(k, k);
        // Dividing by k brings the widget's pixel size back to units, to match the painter's
        // scale. The inset of 1 leaves room for the outline's pen at the edges.
        const QRectF r = QRectF(0, 0, width() / k, height() / k).adjusted(1, 1, -1, -1);
        p.setPen(chosen_ ? QPen(K::C_RED, 2.5) : QPen(QColor(90, 66, 39, 90), 1));
        p.setBrush(chosen_ ? K::C_PARCH3 : (underMouse() ? QColor("#f6eed8") : QColor("#f1e8d0")));
        p.drawRoundedRect(r, 6, 6);
        p.setFont(unit_font("head", 20));
        p.setPen(chosen_ ? K::C_RED : K::C_INK);
        const QRectF text = r.adjusted(12, 4, -10, -4);
        // The name stays on one line and is cut with an ellipsis, measured in the same unit font
        // it is drawn with. The blurb starts 26 units lower: at a height of 74 the text area runs
        // from 5 to 69, which leaves the blurb 38 units to wrap in.
        p.drawText(text, Qt::AlignLeft | Qt::AlignTop,
                   QFontMetrics(p.font()).elidedText(name_, Qt::ElideRight, int(text.width())));
        p.setFont(unit_font("body", 15));
        p.setPen(K::C_INK2);
        p.drawText(text.adjusted(0, 26, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, blurb_);
    }
    // The fill depends on underMouse(), so entering and leaving must both ask for a repaint or the
    // hover colour would lag behind the pointer.
    void enterEvent(QEnterEvent* e) override {
        update();
        QAbstractButton::enterEvent(e);
    }
    void leaveEvent(QEvent* e) override {
        update();
        QAbstractButton::leaveEvent(e);
    }

private:
    QString name_, blurb_;
    bool chosen_;
};

// A button of a row of choices: the chosen one takes the red look, the others the kit's own.
KButton* choice_button(const QString& text, bool chosen, std::function<void()> cb, int min_w) {
    // The look is settled here once and does not follow later changes of state, which is why
    // refresh_choices throws the rows away and makes them anew.
    KButton* b = K::button(text, std::move(cb), min_w);
    if (!chosen) return b;
    // Without the red texture the button falls back to flat boxes drawn from colours, so the
    // chosen one still stands out.
    if (K::ui_tex("btn_red")) {
        b->set_box(KButton::NORMAL, K::btn_sb("btn_red"));
        b->set_box(KButton::HOVER, K::btn_sb("btn_red_hover"));
        b->set_box(KButton::PRESSED, K::btn_sb("btn_red_pressed"));
    } else {
        b->set_box(KButton::NORMAL, K::sb(K::C_RED, K::C_GOLD, 2, 6, 3, 12).with_pad_y(6));
        b->set_box(KButton::HOVER, K::sb(QColor("#b02a20"), K::C_GOLD2, 2, 6, 4, 12).with_pad_y(6));
        b->set_box(KButton::PRESSED, K::sb(QColor("#70170f"), K::C_GOLD2, 2, 6, 1, 12).with_pad_y(6));
    }
    b->set_color(KButton::NORMAL, QColor("#fff3d0"));
    b->set_color(KButton::HOVER, QColor("#fff3d0"));
    b->setProperty("chosen", true);
    return b;
}

QLabel* section(const QString& text) {
    return K::label(text, 22, K::C_INK, "head");
}

} // namespace

// --- the options ---------------------------------------------------------------------------------

Var NewGameOpts::to_var() const {
    // These keys are what receivers of begin read, so renaming one here means changing them as
    // well.
    Var v = Var::object();
    v["name"] = name;
    v["female"] = female;
    v["house"] = house;
    v["arms"] = arms;
    v["start"] = start;
    v["pace"] = pace;
    return v;
}

// --- the rules of the form ---------------------------------------------------------------------

// The rules live in the world's names; these read and give the fields' texts.
int NewGameScreen::char_count(const QString& s) {
    return int(Names::char_count(s.toStdString()));
}

QString NewGameScreen::cut_to(const QString& s, int n) {
    // A negative n is raised to 0 first; cast straight to size_t, -1 would become the largest
    // possible length and cut nothing.
    return QString::fromStdString(Names::cut_to(s.toStdString(), std::size_t(std::max(n, 0))));
}

QString NewGameScreen::clean_text(const QString& s) {
    return QString::fromStdString(Names::clean_text(s.toStdString()));
}

std::string NewGameScreen::name_from(const QString& field) {
    // Used on each edit and again in raise_banner, so the stored name follows one rule whichever
    // way it was reached.
    return Names::or_default(field.toStdString(), DEFAULT_NAME);
}

std::string NewGameScreen::house_from(const QString& field) {
    return Names::or_default(field.toStdString(), DEFAULT_HOUSE);
}

QString NewGameScreen::house_for(const std::string& name) {
    return QString::fromStdString(Names::house_for(name, HOUSE_LIMIT));
}

std::vector<std::string> NewGameScreen::random_arms(Rng& rng) {
    return Names::random_arms(rng);
}

// Makes a readable label from an id: "old_mill" becomes "Old Mill". Skipping empty parts matters
// for safety as well as looks, since w[0] needs a word of at least one letter; "old__mill" gives
// the same two words.
QString NewGameScreen::entry_label(std::string_view id) {
    QStringList words = qs(id).split('_', Qt::SkipEmptyParts);
    for (auto& w : words)
        w[0] = w[0].toUpper();
    return words.join(' ');
}

// Takes entries 0 and 2 of the arms, the field and the second colour of the form's swatch rows.
// When both come out equal, the second is lightened so that the portraits keep two distinct tones.
std::pair<QColor, QColor> NewGameScreen::banner_colours(const std::vector<std::string>& arms) {
    const QColor c1 = colour_of(arms.size() > 0 ? arms[0] : "");
    QColor c2 = colour_of(arms.size() > 2 ? arms[2] : "");
    if (c1 == c2) c2 = lightened(c1, 0.5);
    return {c1, c2};
}

// The chosen start shows the player's field colour at full strength, ahead of any lord's claim.
// Other shires where a lord's house starts are tinted 0.4 of the way from parchment to that
// house's colour: a red of 226 going toward 26 gives 146. There is no early exit, so if two houses
// list the same shire, the later one in LORD_IDS decides.
QColor NewGameScreen::region_fill(const std::string& rid, const NewGameOpts& opts) {
    const QColor parch("#e2d6b2");
    if (rid == opts.start) return colour_of(opts.arms.empty() ? "" : opts.arms[0], parch);
    QColor fill = parch;
    for (auto id : Defs::LORD_IDS) {
        const Defs::HouseDef* h = Defs::house(id);
        if (!h) continue;
        if (std::find(h->start.begin(), h->start.end(), rid) != h->start.end())
            fill = mix_toward(parch, colour_of(std::string(h->c1), parch), 0.4);
    }
    return fill;
}

QString NewGameScreen::start_name(const WorldMap& map, const std::string& rid) {
    // A shire that is not on the map, or has no name there, is labelled from its id, so the start
    // list can be built even when the map did not load.
    if (auto it = map.MAP.find(rid); it != map.MAP.end() && !it->second.name.empty())
        return QString::fromStdString(it->second.name);
    return entry_label(rid);
}

// --- the screen ----------------------------------------------------------------------------------

NewGameScreen::NewGameScreen(const WorldMap& map, QWidget* parent) : QWidget(parent), wmap_(map) {
    setObjectName("NewGameScreen");
    if (parent) setGeometry(parent->rect());
    rng_.seed_from_time();

    // The paths are made once, in map coordinates, and draw_map scales them at each paint. The
    // fill comes from the region's triangles and the outline from its polygons, so the borders
    // show no inner triangle edges.
    if (wmap_.map_ok) {
        for (const auto& rid : wmap_.region_ids) {
            const auto it = wmap_.MAP.find(rid);
            if (it == wmap_.MAP.end()) continue;
            const Region& r = it->second;
            QPainterPath path;
            // Under Qt's default odd-even rule, a spot covered by two triangles would come out as
            // a hole.
            path.setFillRule(Qt::WindingFill);
            // Indices are taken in threes and an incomplete last triangle is dropped: with 7
            // indices the loop runs for 0 and 3, then stops. Writing i + 2 < size also avoids the
            // unsigned wrap that size - 2 would give on an empty list.
            for (std::size_t i = 0; i + 2 < r.idx.size(); i += 3) {
                const auto at = [&](std::size_t k) {
                    const auto& v = r.verts[static_cast<std::size_t>(r.idx[k])];
                    return QPointF(v[0], v[1]);
                };
                path.moveTo(at(i));
                path.lineTo(at(i + 1));
                path.lineTo(at(i + 2));
                path.closeSubpath();
            }
            QPainterPath outline;
            for (const auto& poly : r.polys) {
                if (poly.size() < 3) continue;
                outline.moveTo(poly[0][0], poly[0][1]);
                for (std::size_t i = 1; i < poly.size(); ++i)
                    outline.lineTo(poly[i][0], poly[i][1]);
                outline.closeSubpath();
            }
            shapes_.push_back({path, outline, rid});
        }
    }

    // The form needs a room of 1760 by 1010; a smaller window scrolls over it rather than crushing it.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroller = new QScrollArea;
    // Lets the content grow with a large window, while its minimum size still brings up scroll
    // bars in a small one.
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    scroller->setWidget(content);
    outer->addWidget(scroller);

    auto* root = new QVBoxLayout(content);
    root->setContentsMargins(K::u(40), K::u(12), K::u(40), K::u(16));
    root->setSpacing(K::u(10));
    root->addWidget(
        new OutlineText("Found Your House", K::font_px("deco", 40), K::C_GOLD2, QColor("#1a0f08"), 3, true));

    auto* panels = new QHBoxLayout;
    panels->setSpacing(K::u(20));
    panels->addWidget(build_left());
    panels->addWidget(build_right(), 1);
    root->addLayout(panels, 1);

    auto* foot = new QHBoxLayout;
    foot->addStretch(1);
    KButton* backb = K::button(
        "Back", [this] { Q_EMIT back(); }, 140, 20);
    foot->addWidget(backb);
    KButton* go = K::accent_button(
        "Raise My Banner!", [this] { raise_banner(); }, 320);
    go->set_font_px(24);
    go->setObjectName("RaiseBanner");
    foot->addWidget(go);
    root->addLayout(foot);

    // Must come after both panels are built: these fill the empty rows for title and pace, and set
    // the shield and pickers from opts_.
    refresh_choices();
    refresh_arms();
}

QWidget* NewGameScreen::build_left() {
    KPanel* panel = K::panel(K::C_PARCH, K::C_WOOD, 2, 18, 10);
    panel->setMinimumWidth(K::u(760));
    Box* col = K::vbox(10);
    panel->inner()->add(col);

    col->add(section("Your Name"));
    Box* name_row = K::hbox(10);
    name_ = new QLineEdit(QString::fromStdString(opts_.name));
    name_->setObjectName("NameField");
    name_->setValidator(new LetterLimit(NAME_LIMIT, name_));
    name_->setFont(K::font_px("body", 22));
    name_->setFixedWidth(K::u(400));
    connect(name_, &QLineEdit::textEdited, this, &NewGameScreen::on_name_edited);
    name_row->add(name_);
    // Left empty here; refresh_choices puts the two title buttons in.
    sex_row_ = K::hbox(10);
    name_row->add(sex_row_);
    name_row->add(K::spacer(0, 0, true), 1);
    col->add(name_row);

    col->add(K::spacer(0, 18));
    col->add(section("Your House"));
    house_ = new QLineEdit(QString::fromStdString(opts_.house));
    house_->setObjectName("HouseField");
    house_->setValidator(new LetterLimit(HOUSE_LIMIT, house_));
    house_->setFont(K::font_px("body", 22));
    house_->setFixedWidth(K::u(520));
    // textEdited fires only for the user's own edits, not for setText. So when on_name_edited
    // fills this field, on_house_edited does not run and the house goes on following the name.
    connect(house_, &QLineEdit::textEdited, this, &NewGameScreen::on_house_edited);
    col->add(house_);

    col->add(K::spacer(0, 18));
    col->add(section("Your Coat of Arms"));
    Box* arms_row = K::hbox(18);
    shield_ = K::shield(opts_.arms, QSize(190, 220));
    shield_->setFixedSize(K::u(QSize(190, 220)));
    arms_row->add(shield_);
    Box* rows = K::vbox(7);
    // Here and in list_row, element is the index into opts_.arms that the row's choice is written
    // to. It must agree with the readers elsewhere, such as banner_colours, which takes 0 and 2.
    const auto swatch_row = [this, rows](const QString& label, int element) {
        Box* r = K::hbox(6);
        QLabel* l = K::label(label, 18, K::C_INK, "bold");
        l->setFixedWidth(K::u(130));
        r->add(l);
        for (auto c : Defs::ARMS_COLOURS) {
            auto* s = new ColourSwatch(QColor(qs(c)));
            s->setToolTip(qs(c));
            connect(s, &QAbstractButton::clicked, this, [this, element, c] {
                K::play("click");
                set_arm(element, std::string(c));
            });
            r->add(s);
        }
        r->add(K::spacer(0, 0, true), 1);
        rows->add(r);
    };
    const auto list_row = [this, rows](const QString& label, int element, const auto& table) {
        Box* r = K::hbox(6);
        QLabel* l = K::label(label, 18, K::C_INK, "bold");
        l->setFixedWidth(K::u(130));
        r->add(l);
        auto* box = new QComboBox;
        box->setFont(K::font_px("body", 18));
        box->setMinimumWidth(K::u(220));
        for (auto e : table)
            box->addItem(entry_label(e), qs(e));
        // activated is sent for a user's pick only. A signal that also answers setCurrentIndex
        // would lead from refresh_arms back into set_arm.
        connect(box, &QComboBox::activated, this,
                [this, box, element](int i) { set_arm(element, box->itemData(i).toString().toStdString()); });
        r->add(box);
        r->add(K::spacer(0, 0, true), 1);
        rows->add(r);
        return box;
    };
    swatch_row("Field", 0);
    division_ = list_row("Pattern", 1, Defs::ARMS_DIVISIONS);
    swatch_row("Second colour", 2);
    charge_ = list_row("Emblem", 3, Defs::ARMS_CHARGES);
    swatch_row("Emblem colour", 4);
    KButton* rnd = K::small_button("Random arms", [this] { randomise_arms(); });
    rnd->setObjectName("RandomArms");
    Box* rnd_row = K::hbox(0);
    rnd_row->add(rnd);
    rnd_row->add(K::spacer(0, 0, true), 1);
    rows->add(rnd_row);
    arms_row->add(rows, 1);
    col->add(arms_row);

    col->add(K::spacer(0, 18));
    col->add(section("Your Banner Men"));
    Box* men = K::hbox(8);
    for (const char* u : BANNER_MEN) {
        // The colours are read from opts_ at paint time, so a change of arms needs only an
        // update() on these widgets, which is why banner_ keeps them.
        auto* d = K::custom(
            [this, u](QPainter& p, QSize s) {
                const auto [c1, c2] = banner_colours(opts_.arms);
                p.setClipRect(QRect(QPoint(0, 0), s));
                p.fillRect(QRect(QPoint(0, 0), s), QColor::fromRgbF(0.83f, 0.77f, 0.62f, 0.6f));
                Art::portrait(p, u, QRectF(0, 0, s.width(), s.height()), c1, c2);
                p.setRenderHint(QPainter::Antialiasing, false);
                p.setBrush(Qt::NoBrush);
                p.setPen(QPen(QColor::fromRgbF(0.3f, 0.2f, 0.1f, 0.6f), 1));
                p.drawRect(QRectF(0.5, 0.5, s.width() - 1, s.height() - 1));
            },
            QSize(92, 118));
        d->setFixedSize(K::u(QSize(92, 118)));
        d->setToolTip(qs(Defs::unit_name(u)));
        banner_.push_back(d);
        men->add(d);
    }
    men->add(K::spacer(0, 0, true), 1);
    col->add(men);
    col->box()->addStretch(1);
    return panel;
}

QWidget* NewGameScreen::build_right() {
    KPanel* panel = K::panel(K::C_PARCH, K::C_WOOD, 2, 18, 10);
    Box* col = K::vbox(10);
    panel->inner()->add(col);

    col->add(section("Where Stands St Corvellan's Zizuze?"));
    Box* row = K::hbox(16);
    starts_ = K::vbox(4);
    row->add(starts_);
    // Without a usable map the panel holds just the start buttons, so code that repaints map_ has
    // to check it first.
    if (wmap_.map_ok && !shapes_.empty()) {
        map_ = K::custom([this](QPainter& p, QSize s) { draw_map(p, s); }, QSize(300, 420));
        map_->setFixedSize(K::u(QSize(300, 420)));
        map_->setObjectName("MiniMap");
        Box* map_col = K::vbox(0);
        map_col->add(map_);
        map_col->add(K::spacer(0, 0), 1);
        row->add(map_col);
    }
    row->add(K::spacer(0, 0, true), 1);
    col->add(row);
    // Needs starts_, created above, to hold the buttons.
    rebuild_starts();

    col->add(section("Pace of the Realm"));
    Box* pace_line = K::hbox(0);
    pace_row_ = K::hbox(10);
    pace_line->add(pace_row_);
    pace_line->add(K::spacer(0, 0, true), 1);
    col->add(pace_line);
    col->add(K::wrap_label(
        "Whatever the pace, your towns work on while the game is closed, and raiders may try your "
        "walls - so leave a garrison at home. The realm is gentle with a new lord, and grows "
        "bolder as you rise.",
        17, K::C_INK2, 760));
    col->box()->addStretch(1);
    return panel;
}

// Replaces the whole list, since a StartButton cannot change its chosen look.
void NewGameScreen::rebuild_starts() {
    K::clear(starts_);
    for (const auto& s : Defs::STARTS) {
        const std::string id(s.id);
        auto* b = new StartButton(start_name(wmap_, id), qs(s.blurb), id == opts_.start);
        b->setObjectName(QString::fromStdString("Start_" + id));
        connect(b, &QAbstractButton::clicked, this, [this, id] {
            K::play("click");
            choose_start(id);
        });
        starts_->add(b);
    }
}

// Fits the map into the area at one scale and centres what is left over. For an area of 300 by 420
// and bounds of 600 by 600 starting at (100, 50), k is min(0.5, 0.7) = 0.5, and the drawn map, 300
// high, begins 60 down.
void NewGameScreen::draw_map(QPainter& p, QSize sz) {
    const QRectF area(0, 0, sz.width(), sz.height());
    p.fillRect(area, QColor("#7f9f9c"));
    const Rect& b = wmap_.map_bounds;
    // Empty bounds would mean dividing by zero below; then only the background and the frame are
    // drawn.
    if (b.w > 0 && b.h > 0) {
        const double k = std::min(area.width() / b.w, area.height() / b.h);
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        // The painter applies the last of these calls first: a point is moved to the bounds'
        // origin, then scaled, then centred. Changing their order shifts the map.
        p.translate((area.width() - b.w * k) / 2, (area.height() - b.h * k) / 2);
        p.scale(k, k);
        p.translate(-b.x, -b.y);
        p.setPen(Qt::NoPen);
        for (const auto& s : shapes_) {
            p.setBrush(region_fill(s.rid, opts_));
            p.drawPath(s.fill);
        }
        p.setBrush(Qt::NoBrush);
        // Dividing by k cancels the painter's scale, so borders stay 0.7 wide at any map size.
        // They are drawn after all the fills, or a neighbour's fill could cover half of a border.
        p.setPen(QPen(QColor(60, 44, 28, 120), 0.7 / k));
        for (const auto& s : shapes_)
            p.drawPath(s.outline);
        p.restore();
        if (auto it = wmap_.MAP.find(opts_.start); it != wmap_.MAP.end()) {
            // The same mapping worked out by hand, since restore() has dropped the transform; this
            // keeps the ring's radius and pens independent of the map's scale. With the bounds
            // above, a seat at (400, 350) lands at (150, 210).
            const QPointF c((it->second.seat_pos[0] - b.x) * k + (area.width() - b.w * k) / 2,
                            (it->second.seat_pos[1] - b.y) * k + (area.height() - b.h * k) / 2);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(Qt::NoBrush);
            // A dark ring 3 wide lies under the coloured one of 1.5, leaving a dark rim of 0.75 on
            // either side that sets it off from the land's fill.
            p.setPen(QPen(QColor("#1d1309"), 3));
            p.drawEllipse(c, 14, 14);
            p.setPen(QPen(colour_of(opts_.arms.size() > 2 ? opts_.arms[2] : ""), 1.5));
            p.drawEllipse(c, 14, 14);
        }
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor("#3a2614"), 3));
    // The inset is half the pen's width, so the whole frame falls inside the widget.
    p.drawRect(area.adjusted(1.5, 1.5, -1.5, -1.5));
}

void NewGameScreen::on_name_edited(const QString& text) {
    opts_.name = name_from(text);
    // The house is suggested from the name until the user edits the house field. opts_.house is
    // set here directly because setText does not trigger on_house_edited.
    if (!house_typed_) {
        const QString h = house_for(opts_.name);
        house_->setText(h);
        opts_.house = house_from(h);
    }
}

void NewGameScreen::on_house_edited(const QString& text) {
    // Any edit counts, even one that empties the field; from then on, typing a name leaves the
    // house alone.
    house_typed_ = true;
    opts_.house = house_from(text);
}

void NewGameScreen::set_female(bool female) {
    opts_.female = female;
    refresh_choices();
}

void NewGameScreen::set_pace(double pace) {
    opts_.pace = pace;
    refresh_choices();
}

void NewGameScreen::refresh_choices() {
    K::clear(sex_row_);
    sex_row_->add(choice_button(
        "Lord", !opts_.female, [this] { set_female(false); }, 110));
    sex_row_->add(choice_button(
        "Lady", opts_.female, [this] { set_female(true); }, 110));
    struct Pace {
        const char* name;
        double pace;
        const char* tip;
    };
    static const Pace PACES[] = {
        {"Normal", 1.0, "Real time. Building and marching take real minutes and hours - a long campaign."},
        {"Brisk", 2.0, "Everything twice as fast."},
        {"Swift", 4.0, "Four times as fast. Good for short sessions."},
    };
    K::clear(pace_row_);
    for (const Pace& p : PACES) {
        // Comparing doubles exactly works because set_pace is given these same table values, and
        // 1, 2 and 4 have exact binary forms. A pace outside the table would leave no button
        // marked.
        KButton* b = choice_button(
            p.name, opts_.pace == p.pace, [this, pace = p.pace] { set_pace(pace); }, 130);
        b->setToolTip(p.tip);
        pace_row_->add(b);
    }
}

void NewGameScreen::set_arm(int element, const std::string& value) {
    // An index outside the arms is ignored, with no repaint.
    if (element < 0 || element >= int(opts_.arms.size())) return;
    opts_.arms[std::size_t(element)] = value;
    refresh_arms();
}

void NewGameScreen::randomise_arms() {
    opts_.arms = random_arms(rng_);
    refresh_arms();
    rebuild_starts();
}

void NewGameScreen::choose_start(const std::string& rid) {
    opts_.start = rid;
    rebuild_starts();
    if (map_) map_->update();
}

// Brings the shield, both pickers, the portraits and the map into line with opts_.arms. The arms
// must hold at least four entries, since 1 and 3 are read without a check.
void NewGameScreen::refresh_arms() {
    shield_->set_arms(opts_.arms);
    const auto show = [](QComboBox* box, const std::string& v) {
        const int i = box->findData(QString::fromStdString(v));
        // findData gives -1 for an id the list lacks; the box then shows its first entry, while
        // opts_.arms keeps its own value.
        box->setCurrentIndex(i < 0 ? 0 : i);
    };
    show(division_, opts_.arms[1]);
    show(charge_, opts_.arms[3]);
    for (QWidget* w : banner_)
        w->update();
    if (map_) map_->update();
}

void NewGameScreen::raise_banner() {
    // Both fields are read afresh, so their present texts go through the default rules even if the
    // user never edited them.
    opts_.name = name_from(name_->text());
    opts_.house = house_from(house_->text());
    Q_EMIT begin(opts_.to_var());
}

void NewGameScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const double w = width(), h = height();
    Scenery::sky(p, QRectF(0, 0, w, h), QColor("#2a1a0e"), QColor("#3d2614"), QColor("#1c120a"));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(1.0f, 0.82f, 0.55f, 0.012f));
    // Taking fmod by a zero width or height would give NaN positions, hence the check. The spots
    // follow from i alone, so repaints at one size look the same: at 1760 by 1010, spot 10 sits at
    // 1970 - 1760 = 210 across and 1310 - 1010 = 300 down. Each is nearly transparent, and
    // overlaps build up the glow.
    if (w >= 1 && h >= 1)
        for (int i = 0; i < 40; ++i)
            p.drawEllipse(QPointF(std::fmod(197.0 * i, w), std::fmod(131.0 * i, h)), 120, 120);
}

} // namespace zz
