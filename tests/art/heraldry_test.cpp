/*
 * Draws shields and charges into small transparent images and reads single pixels back, so the
 * painter is checked by its result and not by its calls. Most tests go through render(), which
 * places the shield a few pixels in from the corner, and at(), which adds that same offset to
 * shield coordinates. A name the painter does not know falls back to a disc, and several tests use
 * that disc as the mark of a missing figure. The last test joins the painter to the random arms of
 * Names and checks the colours that meet under the emblem.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "art/heraldry.h"
#include "core/defs.h"
#include "core/defs_houses.h"
#include "core/names.h"
#include "core/rng.h"

using namespace zz;

namespace {

using Arms = std::vector<std::string>;

const QColor RED("#b3121f"), BLUE("#1e3f8c"), GOLD("#e5b00e");

// A shield 172 x 200 (the 0.86 ratio) drawn 4 pixels in from the corner of a transparent image.
constexpr double OFF = 4, W = 172, H = 200;

// Starts fully transparent, so an alpha above zero means that something was painted there.
QImage blank(int w = static_cast<int>(W + 2 * OFF), int h = static_cast<int>(H + 2 * OFF)) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// Outline and shade are off by default, because either would change the flat colours that the
// tests compare exactly.
QImage render(const Arms& arms, double outline = 0, bool shade = false, QRectF r = QRectF(OFF, OFF, W, H)) {
    QImage img = blank();
    QPainter p(&img);
    Heraldry::draw_shield(p, r, arms, outline, shade);
    return img;
}

// The colour at a point given in pixels of the shield's own rectangle.
QColor at(const QImage& img, double x, double y) {
    return img.pixelColor(static_cast<int>(OFF + x), static_cast<int>(OFF + y));
}

// One point to read, in shield pixels and not image pixels.
struct Probe {
    double x, y;
    bool second; // true: the second colour, false: the field
};

struct DivisionCase {
    const char* division;
    std::vector<Probe> probes;
};

} // namespace

TEST(Heraldry, ShieldOutlineHasFlatTopStraightSidesAndATip) {
    const QRectF r(10, 20, 86, 100);
    const QPolygonF pts = Heraldry::shield_points(r);
    // Two top corners, the start of the right side's curve, then two curves of 14 points each: 3 +
    // 2 * 14 = 31. With 5 steps it is 3 + 2 * 5 = 13.
    ASSERT_EQ(pts.size(), 31);
    EXPECT_EQ(Heraldry::shield_points(r, 5).size(), 13);
    EXPECT_EQ(pts[0], QPointF(10, 20));
    EXPECT_EQ(pts[1], QPointF(96, 20));
    // The straight sides end at 0.42 of the height: 20 + 0.42 * 100 = 62.
    EXPECT_EQ(pts[2], QPointF(96, 62));
    EXPECT_EQ(pts[16], QPointF(53, 120)); // the tip closes the first curve
    EXPECT_NEAR(pts[30].x(), 10, 1e-9);   // the second curve ends where the left side starts
    EXPECT_NEAR(pts[30].y(), 62, 1e-9);
    for (const QPointF& p : pts)
        EXPECT_TRUE(r.adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(p));
}

TEST(Heraldry, DivisionsPaintTheSecondColourWhereTheyShould) {
    const std::vector<DivisionCase> cases = {
        {"plain", {{86, 100, false}, {30, 30, false}, {140, 150, false}}},
        {"per_pale", {{40, 60, false}, {130, 60, true}, {130, 150, true}}},
        {"per_fess", {{86, 80, false}, {86, 100, true}}}, // the fess line is 0.45 of the height
        {"quarterly", {{40, 40, false}, {130, 40, true}, {40, 130, true}, {130, 130, false}}},
        {"per_bend", {{155, 20, false}, {17, 100, true}}},
        {"chevron", {{86, 40, false}, {86, 80, true}, {86, 130, false}, {43, 126, true}}},
        {"fess", {{86, 90, true}, {86, 60, false}, {86, 120, false}}}, // centred on the same line
        {"pale", {{86, 30, true}, {86, 180, true}, {40, 30, false}}},
        {"bend", {{51.6, 63, true}, {137, 20, false}, {30, 150, false}}},
        {"saltire", {{86, 100, true}, {86, 30, false}, {20, 100, false}}},
        {"cross", {{86, 30, true}, {30, 90, true}, {30, 30, false}, {140, 150, false}}},
        {"chief", {{86, 30, true}, {86, 75, false}}},
        {"bordure", {{10, 60, true}, {86, 8, true}, {86, 100, false}}},
        {"checky", {{17, 17, true}, {52, 17, false}, {17, 50, false}, {52, 50, true}}},
        {"barry", {{86, 16, false}, {86, 50, true}, {86, 83, false}}},
        {"paly", {{14, 60, false}, {43, 60, true}, {72, 60, false}, {100, 60, true}}},
        {"wavy", {{86, 100, false}, {130, 40, false}}}, // not known: a plain field
        {"", {{86, 100, false}}},
    };
    for (const DivisionCase& c : cases) {
        // The charge is "none", since an emblem in the middle would cover many of the probes.
        const QImage img =
            render({RED.name().toStdString(), c.division, BLUE.name().toStdString(), "none", "#1d1d1d"});
        // Exact equality holds only where a pixel is wholly one colour, so the probes keep clear
        // of the dividing lines. For "paly" they lie about 172 / 6 = 28.7 apart, near the middle
        // of neighbouring stripes.
        for (const Probe& p : c.probes)
            EXPECT_EQ(at(img, p.x, p.y), p.second ? BLUE : RED) << c.division << " at " << p.x << "," << p.y;
        // Nothing is painted outside the shield: the corners beside the tip stay empty.
        for (const QPointF q : {QPointF(1, H - 2), QPointF(W - 2, H - 2), QPointF(10, H - 20)})
            EXPECT_EQ(at(img, q.x(), q.y()).alpha(), 0) << c.division;
    }
}

TEST(Heraldry, UnknownChargeIsADiscInTheChargeBoxAndChiefMovesTheBoxDown) {
    // Box 0.6 w x 0.6 h from (0.2 w, 0.14 h): centre (86, 88), disc radius 0.15 w = 25.8.
    const QImage plain = render({"#b3121f", "plain", "#e5b00e", "dragon", "#1e3f8c"});
    // The centre and four points 20 pixels from it, all within the radius of 25.8.
    for (const QPointF q :
         {QPointF(86, 88), QPointF(106, 88), QPointF(66, 88), QPointF(86, 68), QPointF(86, 108)})
        EXPECT_EQ(at(plain, q.x(), q.y()), BLUE) << q.x() << "," << q.y();
    // These lie 32 or 34 pixels from the centre, so together with the points above they hold the
    // radius between 20 and 32.
    for (const QPointF q : {QPointF(118, 88), QPointF(54, 88), QPointF(86, 120), QPointF(86, 56)})
        EXPECT_EQ(at(plain, q.x(), q.y()), RED) << q.x() << "," << q.y();

    // Under a chief the box is 0.56 w x 0.5 h from (0.22 w, 0.34 h): centre (86, 118), radius 24.
    const QImage chief = render({"#b3121f", "chief", "#e5b00e", "dragon", "#1e3f8c"});
    EXPECT_EQ(at(chief, 86, 118), BLUE);
    // 21 pixels above the centre, still inside the radius of 24; the next probe is 28 above it and
    // must show the field.
    EXPECT_EQ(at(chief, 86, 97), BLUE);
    EXPECT_EQ(at(chief, 86, 90), RED); // clear space between the band (ends at 60) and the charge
    EXPECT_EQ(at(chief, 86, 30), GOLD);
    EXPECT_EQ(at(chief, 86, 59), GOLD);

    // Both spellings mean no charge, unlike an unknown name, which would paint the disc here.
    for (const char* none : {"none", ""}) {
        const QImage img = render({"#b3121f", "plain", "#e5b00e", none, "#1e3f8c"});
        EXPECT_EQ(at(img, 86, 88), RED) << none;
    }
}

TEST(Heraldry, EveryChargePaintsItsOwnFigureInsideItsBox) {
    std::vector<std::string> names(Defs::ARMS_CHARGES.begin() + 1, Defs::ARMS_CHARGES.end());
    names.insert(names.end(), Defs::LORD_ONLY_CHARGES.begin(), Defs::LORD_ONLY_CHARGES.end());
    // Adds the fallback disc to the list, so the comparison of all pairs at the end also catches a
    // listed charge that has no figure of its own.
    names.emplace_back("no_such_charge");
    // The image is 106 x 120, which leaves a margin of 10 pixels on each side where a figure that
    // spills over can be counted.
    const QRect box(10, 10, 86, 100);
    std::vector<QImage> figures;
    for (const std::string& name : names) {
        QImage img = blank(106, 120);
        {
            // The inner scope ends the painter before the pixels are read.
            QPainter p(&img);
            Heraldry::draw_charge(p, name, box, GOLD);
        }
        int inside = 0, outside = 0;
        // Even a faintly covered pixel counts. The box is widened by one pixel on each side to
        // allow for the soft edge of antialiasing.
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixelColor(x, y).alpha() > 0)
                    (box.adjusted(-1, -1, 1, 1).contains(x, y) ? inside : outside)++;
        EXPECT_GT(inside, 86 * 100 / 20) << name; // at least a twentieth of the box
        EXPECT_EQ(outside, 0) << name;
        figures.push_back(img);
    }
    // Where the parts of a figure overlap they add up, never cancel out.
    const struct {
        // A point as fractions of the box, chosen where parts of the figure overlap. For the tree
        // it is 10 + 0.5 * 86 = 53 across and 10 + 0.6 * 100 = 70 down. A fill that cancels
        // overlaps would leave a hole there.
        const char* name;
        double u, v;
    } joins[] = {{"tree", 0.5, 0.6}, {"stag", 0.72, 0.24}, {"fleur", 0.5, 0.65}, {"key", 0.52, 0.76}};
    for (const auto& j : joins) {
        const auto i =
            static_cast<std::size_t>(std::find(names.begin(), names.end(), j.name) - names.begin());
        // A name missing from the list gives an index equal to the size, which must stop the test
        // before the lookup below.
        ASSERT_LT(i, figures.size());
        EXPECT_EQ(figures[i].pixelColor(static_cast<int>(box.x() + j.u * box.width()),
                                        static_cast<int>(box.y() + j.v * box.height())),
                  GOLD)
            << j.name;
    }
    // No two names share a figure: a misspelt name would fall back to the disc.
    for (std::size_t i = 0; i < figures.size(); ++i)
        for (std::size_t j = i + 1; j < figures.size(); ++j)
            EXPECT_NE(figures[i], figures[j]) << names[i] << " and " << names[j];
}

TEST(Heraldry, EveryHouseBearsAChargeThePainterKnows) {
    const auto figure = [](std::string_view charge) {
        QImage img = blank(60, 70);
        QPainter p(&img);
        Heraldry::draw_charge(p, charge, QRectF(0, 0, 60, 70), GOLD);
        return img;
    };
    // What an unknown name paints; a house whose charge matches it has a name the painter cannot
    // draw.
    const QImage disc = figure("no_such_charge");
    for (const Defs::HouseDef& h : Defs::HOUSES) {
        if (h.arms[3] != "none") {
            EXPECT_NE(figure(h.arms[3]), disc) << h.id;
        }
        // The rules' own form of the arms paints as the strings do.
        const Arms strings(h.arms.begin(), h.arms.end());
        // Compares whole images with outline and shade on, so both forms of the arms must agree in
        // every pixel.
        EXPECT_EQ(render(strings, 2, true), [&] {
            QImage img = blank();
            QPainter p(&img);
            Heraldry::draw_shield(p, QRectF(OFF, OFF, W, H), h.arms, 2, true);
            return img;
        }()) << h.id;
    }
}

TEST(Heraldry, RoundChargesStayRoundInAStretchedShield) {
    // A shield 1.5 wide for each unit of height: the box is 144 x 96, the disc radius 36.
    QImage img = blank(250, 170);
    {
        QPainter p(&img);
        // "?" is no known charge and gives the disc, the easiest figure to measure in both
        // directions. Field and second colour are the same, leaving blue to the disc alone.
        Heraldry::draw_shield(p, QRectF(4, 4, 240, 160), Arms{"#b3121f", "plain", "#b3121f", "?", "#1e3f8c"},
                              0, false);
    }
    // The middle of the charge box: 4 + 0.14 * 160 + 96 / 2 = 74.4, cut to row 74.
    const int cx = 4 + 120, cy = static_cast<int>(4 + 0.14 * 160 + 48);
    int across = 0, down = 0;
    for (int x = 0; x < img.width(); ++x)
        across += img.pixelColor(x, cy) == BLUE;
    for (int y = 0; y < img.height(); ++y)
        down += img.pixelColor(cx, y) == BLUE;
    // Twice the radius of 36. Blended edge pixels are not exactly blue and go uncounted, hence the
    // tolerance of 2.
    EXPECT_NEAR(across, 72, 2);
    EXPECT_NEAR(down, 72, 2);
}

TEST(Heraldry, ShortArmsGiveAPlainGreyShieldStillShadedAndOutlined) {
    // Five elements are needed. The second case has four, with a valid division and charge, and
    // must still be drawn as if nothing had been given.
    for (const Arms& arms : {Arms{}, Arms{"#b3121f", "chief", "#1e3f8c", "lion"}}) {
        const QImage flat = render(arms);
        EXPECT_EQ(at(flat, 86, 88), QColor("#888888"));
        EXPECT_EQ(at(flat, 86, 30), QColor("#888888")); // no chief, no charge
        EXPECT_EQ(at(flat, 86, 0).alpha(), 255);        // the shield reaches the top edge
        const QImage lit = render(arms, 2, true);
        // Light falls on the left and shade on the right; the middle point lies in neither.
        const QColor light = at(lit, 40, 60), mid = at(lit, 100, 10), shade = at(lit, 150, 60);
        EXPECT_GT(light.red(), 0x88);
        EXPECT_EQ(mid, QColor("#888888")); // the untouched strip between light and shade
        EXPECT_LT(shade.red(), 0x88);
        const QColor ink = at(lit, 86, 0);
        EXPECT_LT(ink.red(), 0x50) << "the outline is drawn in ink";
    }
}

TEST(Heraldry, MalformedArmsAndRectanglesNeverFail) {
    // Colour texts that cannot be read paint as the default arms' colours.
    const QImage img = render({"red", "per_pale", "#12345", "dragon", "#gg0000"});
    // A colour name, five digits and a letter beyond f are all refused, even though QColor itself
    // knows "red". The field falls back to one grey and the second colour to a lighter one.
    EXPECT_EQ(at(img, 40, 60), QColor("#888888"));
    EXPECT_EQ(at(img, 150, 60), QColor("#dddddd"));
    EXPECT_EQ(Heraldry::colour("#E8C25A", Qt::black), QColor("#e8c25a"));
    // The trailing space makes the text unreadable, so the caller's fallback comes back; capital
    // digits, as above, are accepted.
    EXPECT_EQ(Heraldry::colour("#e8c25a ", Qt::black), QColor(Qt::black));
    EXPECT_EQ(Heraldry::colour("", Qt::black), QColor(Qt::black));

    // Extra elements are ignored.
    EXPECT_EQ(render({"#b3121f", "plain", "#1e3f8c", "none", "#1e3f8c", "extra", "more"}),
              render({"#b3121f", "plain", "#1e3f8c", "none", "#1e3f8c"}));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Arms arms{"#b3121f", "checky", "#1e3f8c", "lion", "#e5b00e"};
    QImage out = blank();
    QPainter p(&out);
    // Empty, negative, not-a-number, infinite, tiny and huge rectangles. No pixel is checked
    // afterwards: the test passes if every call returns.
    for (const QRectF r : {QRectF(0, 0, 0, 0), QRectF(10, 10, -40, 50), QRectF(nan, 0, 30, 30),
                           QRectF(0, 0, inf, 30), QRectF(0, 0, 1, 1), QRectF(-1e6, -1e6, 2e6, 2e6)}) {
        Heraldry::draw_shield(p, r, arms);
        Heraldry::draw_charge(p, "eagle", r, GOLD);
    }
    Heraldry::draw_shield(p, QRectF(0, 0, 40, 40), Arms{"", "", "", "", ""});
    p.end();
    SUCCEED();
}

TEST(Heraldry, PainterStateIsLeftAsFound) {
    QImage img = blank();
    QPainter p(&img);
    // Pen, brush and hint all differ from a new painter's defaults, so a painter reset to its
    // defaults would be noticed as well as one left with the shield's own settings.
    const QPen pen(Qt::green, 5);
    p.setPen(pen);
    p.setBrush(Qt::cyan);
    p.setRenderHint(QPainter::Antialiasing, true);
    Heraldry::draw_shield(p, QRectF(OFF, OFF, W, H), Arms{"#b3121f", "saltire", "#1e3f8c", "sun", "#e5b00e"});
    EXPECT_EQ(p.pen(), pen);
    EXPECT_EQ(p.brush().color(), QColor(Qt::cyan));
    EXPECT_TRUE(p.testRenderHint(QPainter::Antialiasing));
}

TEST(Heraldry, SuggestedArmsKeepTheRuleOfTinctureUnderTheEmblem) {
    // Where the emblem is drawn, found by drawing it in a colour no arms use; what lies under it,
    // read from the same shield drawn without it.
    const auto metal = [](const QColor& c) {
        // The colour text is a view with no promised terminator, so the length of 7, a hash and
        // six digits, is passed along.
        return c == QColor(QString::fromLatin1(Defs::ARMS_METALS[0].data(), 7)) ||
               c == QColor(QString::fromLatin1(Defs::ARMS_METALS[1].data(), 7));
    };
    // The listed colours serve as a filter below: a blend at an edge is not among them and is not
    // taken for a ground.
    std::vector<QColor> listed;
    for (std::string_view c : Defs::ARMS_COLOURS)
        listed.emplace_back(QString::fromLatin1(c.data(), qsizetype(c.size())));
    // A fixed seed makes each run draw the same thousand arms, so a failure can be repeated.
    Rng rng(2027);
    int divided = 0;
    for (int n = 0; n < 1000; ++n) {
        const Arms a = Names::random_arms(rng);
        if (a[3] == "none") continue;
        // Two copies that differ from the drawn arms only in the emblem: one recolours it, the
        // other leaves it out.
        Arms probe = a, bare = a;
        probe[4] = "#00ff00";
        bare[3] = "none";
        const QImage where = render(probe), under = render(bare);
        const QColor emblem(QString::fromStdString(a[4]));
        std::vector<QColor> grounds;
        for (int y = 0; y < where.height(); ++y) {
            // Both images have the same size and 32 bits a pixel, so their rows can be read side
            // by side as QRgb, far quicker than pixelColor over a thousand shields.
            const auto* w = reinterpret_cast<const QRgb*>(where.constScanLine(y));
            const auto* u = reinterpret_cast<const QRgb*>(under.constScanLine(y));
            for (int x = 0; x < where.width(); ++x) {
                // Equal pixels are untouched by the emblem; where the two differ, the bare shield
                // tells what lies beneath.
                if (w[x] == u[x]) continue;
                const QColor g = QColor::fromRgba(u[x]);
                if (std::find(listed.begin(), listed.end(), g) == listed.end()) continue;
                if (std::find(grounds.begin(), grounds.end(), g) == grounds.end()) grounds.push_back(g);
            }
        }
        // Without a ground the loop below would have nothing to compare and the arms would pass
        // unchecked.
        ASSERT_FALSE(grounds.empty()) << a[1] << " " << a[3];
        // Adds one when the emblem touches at least two listed colours.
        divided += grounds.size() > 1;
        // Exactly one of ground and emblem must be a metal, for each ground. A metal emblem over
        // two colours that are not metals passes; if one half of the shield is a metal too, it
        // fails.
        for (const QColor& g : grounds)
            ASSERT_NE(metal(g), metal(emblem))
                << "a " << a[4] << " " << a[3] << " on " << g.name().toStdString() << " (" << a[0] << " "
                << a[1] << " " << a[2] << ")";
    }
    // Guards the test itself: if nearly all the shields were plain, the harder case of an emblem
    // across a division would hardly be tried.
    EXPECT_GT(divided, 300) << "most emblems lie over both colours";
}
