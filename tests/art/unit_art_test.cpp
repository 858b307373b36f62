// The painted unit figures: every kind paints, an unknown kind paints nothing, a figure facing
// left is the mirror of one facing right, the templar keeps his white whatever the house, and the
// seed is stable.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "art/unit_art.h"
#include "core/defs.h"

using namespace zz;

namespace {

QImage blank() {
    QImage img(120, 120, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    return img;
}

int count_near(const QImage& img, QColor c, int tol = 12) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor p = img.pixelColor(x, y);
            if (p.alpha() > 200 && std::abs(p.red() - c.red()) < tol &&
                std::abs(p.green() - c.green()) < tol && std::abs(p.blue() - c.blue()) < tol)
                ++n;
        }
    return n;
}

} // namespace

TEST(UnitArt, EveryKindPaintsAndAnUnknownKindPaintsNothing) {
    for (std::string_view u : Defs::UNIT_ORDER) {
        QImage img = blank();
        {
            QPainter p(&img);
            Art::portrait(p, u, QRectF(0, 0, 120, 120), QColor("#00c000"), QColor("#0000d0"));
        }
        EXPECT_NE(img, blank()) << u;
        // The owner's colour shows, but on the templar and the royal guard, who wear their own; every
        // engine, the ballista too, bears it on its frame.
        if (u != "templar" && u != "royal_guard") {
            EXPECT_GT(count_near(img, QColor("#00c000"), 30), 20) << u;
        }
    }
    QImage img = blank();
    {
        QPainter p(&img);
        Art::portrait(p, "dragon", QRectF(0, 0, 120, 120), Qt::green, Qt::blue);
    }
    EXPECT_EQ(img, blank());
}

TEST(UnitArt, FacingLeftMirrorsAndTheTemplarKeepsHisWhite) {
    const Defs::UnitDef* man = Defs::unit("man_at_arms");
    ASSERT_TRUE(man);
    ArtState st;
    st.seed = 5;
    QImage right = blank(), left = blank();
    {
        QPainter p(&right);
        Art::soldier(p, {60, 110}, 90, man->look, Qt::red, Qt::yellow, 1.0, st);
    }
    {
        QPainter p(&left);
        Art::soldier(p, {60, 110}, 90, man->look, Qt::red, Qt::yellow, -1.0, st);
    }
    auto mass = [](const QImage& img) {
        double n = 0, sx = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixelColor(x, y).alpha() > 128) ++n, sx += x;
        return std::pair{n, n > 0 ? sx / n : 0.0};
    };
    const auto [nr, xr] = mass(right);
    const auto [nl, xl] = mass(left);
    EXPECT_NEAR(nl, nr, 0.03 * nr);
    EXPECT_NEAR(xl, 119.0 - xr, 1.5); // the same figure, turned about its foot
    EXPECT_GT(xr, 60.5);              // it leans the way it faces

    const Defs::UnitDef* tem = Defs::unit("templar");
    QImage img = blank();
    {
        QPainter p(&img);
        Art::soldier(p, {60, 115}, 70, tem->look, QColor("#00c000"), QColor("#0000d0"), 1.0, st);
    }
    EXPECT_GT(count_near(img, QColor("#f2efe6")), 30);
    EXPECT_EQ(Art::_rng(7, 1), Art::_rng(7, 1));
    EXPECT_GE(Art::_rng(123, 5), 0.0);
    EXPECT_LE(Art::_rng(123, 5), 1.0);
}
