/*
 * Draws icons by name into fresh transparent images and judges them by their pixels. Whole
 * pictures are compared as raw bytes, which shows which names share a drawing, fall back or ignore
 * the tint; single pixels are compared with a tolerance where only a colour or an extent matters.
 * A name outside the set supplies the fallback picture the others are measured against.
 */
#include "art/icons.h"

#include <set>
#include <string>

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace zz;

namespace {

QImage paint(std::string_view name, QSize sz = QSize(48, 48), QColor tint = Qt::white) {
    QImage img(sz, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    Icons::draw(p, name, QRectF(QPointF(0, 0), QSizeF(sz)), tint);
    // The return value is made before the locals are destroyed, so the painter must let go of the
    // image here.
    p.end();
    return img;
}

// Copies the pixels, so the result outlives a temporary image. At four bytes a pixel the rows have
// no padding, and equal pictures give equal bytes.
QByteArray bytes(const QImage& img) {
    return QByteArray(reinterpret_cast<const char*>(img.constBits()), img.sizeInBytes());
}

// Alpha is not compared; the tolerance is inclusive and holds for each channel separately.
bool near(const QColor& a, const QColor& b, int tol = 8) {
    return std::abs(a.red() - b.red()) <= tol && std::abs(a.green() - b.green()) <= tol &&
           std::abs(a.blue() - b.blue()) <= tol;
}

} // namespace

TEST(Icons, NinetyTwoNamesReachSeventyDistinctDrawings) {
    const auto& names = Icons::names();
    EXPECT_EQ(names.size(), 92u);
    const QByteArray fallback = bytes(paint("no such icon"));
    std::set<QByteArray> drawings;
    for (auto n : names) {
        const QByteArray b = bytes(paint(n));
        EXPECT_NE(b, fallback) << std::string(n) << " paints the fallback";
        drawings.insert(b);
    }
    // 92 names less 70 drawings leaves 22 that repeat another's, as book and chronicle do. A new
    // alias changes only the first count, a new drawing both.
    EXPECT_EQ(drawings.size(), 70u);
    EXPECT_EQ(bytes(paint("book")), bytes(paint("chronicle")));
    EXPECT_NE(bytes(paint("research")), bytes(paint("chronicle")));
}

TEST(Icons, NamesOutsideTheSetPaintTheFallbackDisc) {
    const QByteArray fallback = bytes(paint("no such icon"));
    for (const char* n : {"info", "tower", "moat", "pits", "oil", "Gold", ""}) {
        EXPECT_FALSE(Icons::has(n)) << n;
        EXPECT_EQ(bytes(paint(n)), fallback) << n;
    }
    const QImage img = paint("x", QSize(64, 64));
    EXPECT_TRUE(near(img.pixelColor(32, 32), Icons::INK)) << "the ink dot";
    // 18 pixels above the centre is 0.28 of the width, clear of the dot's 0.12 radius.
    EXPECT_TRUE(near(img.pixelColor(32, 14), Icons::PARCH)) << "the parchment disc";
    EXPECT_EQ(img.pixelColor(2, 2).alpha(), 0);
}

TEST(Icons, OnlyTheThreeMarksTakeTheTint) {
    const QColor half_white = QColor::fromRgbF(1, 1, 1, 0.5f);
    for (const char* n : {"plus", "minus", "close"}) {
        const QImage plain = paint(n), tinted = paint(n, QSize(48, 48), QColor("#2080ff"));
        const QPoint mid(24, 24);
        EXPECT_TRUE(near(plain.pixelColor(mid), Icons::INK)) << n;
        EXPECT_TRUE(near(tinted.pixelColor(mid), QColor("#2080ff"))) << n;
        // White means untinted and yields ink, but only at full opacity: a check of red, green and
        // blue alone would miss this case.
        EXPECT_NE(bytes(paint(n, QSize(48, 48), half_white)), bytes(plain)) << n << ": half white is a tint";
    }
    EXPECT_EQ(bytes(paint("war", QSize(48, 48), QColor("#00ff00"))), bytes(paint("war")));
    EXPECT_EQ(bytes(paint("zzz", QSize(48, 48), QColor("#ff0000"))), bytes(paint("zzz")));
}

TEST(Icons, DiscsFollowTheWidthInAWideRectangle) {
    // The fallback dot has radius 0.12 of the width: in 128 by 64 it is 15 pixels round, not 7.7.
    const QImage wide = paint("x", QSize(128, 64));
    // 12 pixels from the centre lies between the two radii, so a dot sized by the height would
    // miss both points.
    EXPECT_TRUE(near(wide.pixelColor(64, 32 + 12), Icons::INK));
    EXPECT_TRUE(near(wide.pixelColor(64 + 12, 32), Icons::INK));
    // Shapes double with the square: the same point of a 32 and a 64 icon holds the same colour.
    const QImage small = paint("star", QSize(32, 32)), big = paint("star", QSize(64, 64));
    for (QPoint p32 : {QPoint(16, 17), QPoint(16, 28), QPoint(3, 3)})
        EXPECT_TRUE(near(small.pixelColor(p32), big.pixelColor(p32 * 2), 24)) << p32.x() << "," << p32.y();
}

TEST(Icons, ColoursOfTheGoods) {
    // A point inside each good's main shape shows its own colour.
    struct Case {
        const char* name;
        QPointF at;
        QColor colour;
    };
    const Case cases[] = {
        {"gold", {0.5, 0.5}, Icons::GOLD},          {"stone", {0.5, 0.45}, QColor("#b7b3aa")},
        {"iron", {0.5, 0.6}, QColor("#6f7d8c")},    {"shield", {0.3, 0.3}, QColor("#2b4f86")},
        {"warning", {0.3, 0.8}, QColor("#e2b33a")}, {"check", {0.4, 0.76}, QColor("#2f6b25")},
    };
    for (const auto& c : cases) {
        const QImage img = paint(c.name, QSize(100, 100));
        const QColor got = img.pixelColor(int(c.at.x() * 100), int(c.at.y() * 100));
        EXPECT_TRUE(near(got, c.colour)) << c.name << ": " << got.name().toStdString();
    }
}
