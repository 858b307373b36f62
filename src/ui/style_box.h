#pragma once
// StyleBox: how a panel or a button state is drawn. Either a flat box (fill, border, rounded
// corners, drop shadow) or a nine-slice of an interface image, each with its content margins.
// The same box is painted directly by panels and written as style-sheet declarations for the
// theme; style sheets draw no shadows, so a shadow shows only where the box is painted.
#include <QColor>
#include <QMarginsF>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

namespace zz {

struct StyleBox {
    enum class Kind { Empty, Flat, Slice };
    Kind kind = Kind::Empty;

    // Flat
    QColor bg = Qt::transparent;
    QColor border = Qt::transparent;
    int bw = 0;
    int radius = 0;
    int shadow = 0;

    // Nine-slice
    QString file;  // the image file, for style sheets
    QPixmap image; // the image, for painting
    int margin = 0;
    bool tile = false;

    QMarginsF content; // left, top, right, bottom
    double k = 1.0;    // the interface scale the box was made at (pixels per unit)

    // The kit's flat box: content margin pad in full left and right, 0.6 of it top and bottom.
    static StyleBox flat(QColor bg, QColor border = Qt::transparent, int bw = 0, int radius = 6,
                         int shadow = 0, double pad = 8);
    static StyleBox empty() { return {}; }

    // Top and bottom content margins, in units.
    StyleBox& with_pad_y(double y) {
        content.setTop(y * k);
        content.setBottom(y * k);
        return *this;
    }

    bool is_empty() const { return kind == Kind::Empty; }
    QMargins margins() const;
    // Style-sheet declarations (no selector, no braces).
    QString qss() const;
    void paint(QPainter& p, const QRectF& r) const;
};

// Colours as the rules describe them: darkened moves red, green and blue toward black by f,
// lightened toward white; alpha stays.
QColor darkened(const QColor& c, double f);
QColor lightened(const QColor& c, double f);
QString css(const QColor& c);

} // namespace zz
