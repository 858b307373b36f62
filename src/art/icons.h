#pragma once
// Icons: the painter of the game's small pictures (goods, buildings, people, war, diplomacy and
// interface marks), built from filled polygons, discs and strokes in unit coordinates of the
// target rectangle. It stands in wherever no icon image is packaged. Any name outside the set
// paints a parchment disc with an ink dot. Stateless.
#include <string_view>
#include <vector>

#include <QColor>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace zz {

class Icons {
public:
    static inline const QColor INK{0x22, 0x16, 0x0a};
    static inline const QColor GOLD{0xe0, 0xad, 0x2c};
    static inline const QColor STEEL{0x9a, 0xa7, 0xb4};
    static inline const QColor WOOD{0x8a, 0x5a, 0x2b};
    static inline const QColor RED{0xb3, 0x26, 0x1e};
    static inline const QColor GREEN{0x5e, 0x8f, 0x30};
    static inline const QColor PARCH{0xef, 0xe2, 0xc0};

    // Paints the drawing of name into rect. Only "plus", "minus" and "close" take the tint, and
    // only when it is not opaque white.
    static void draw(QPainter& p, std::string_view name, const QRectF& rect, QColor tint = Qt::white);
    // Whether a name reaches a drawing of the set.
    static bool has(std::string_view name);
    // Every name of the set, grouped by theme.
    static const std::vector<std::string_view>& names();

    // The primitives, in unit coordinates of r; widths in thirty-seconds of r's width.
    static QPointF _p(const QRectF& r, double x, double y);
    static void _poly(QPainter& p, const QRectF& r, const std::vector<QPointF>& pts, const QColor& fill,
                      bool outline = true, double width = 1.4);
    static void _line(QPainter& p, const QRectF& r, QPointF a, QPointF b, const QColor& colour, double width);
    static void _circle(QPainter& p, const QRectF& r, double cx, double cy, double radius, const QColor& fill,
                        bool outline = true, double width = 1.4);
    static void _ellipse(QPainter& p, const QRectF& r, double cx, double cy, double rx, double ry,
                         const QColor& fill, bool outline = true);
    static std::vector<QPointF> _arcpts(double cx, double cy, double rx, double ry, double a0, double a1,
                                        int n);
};

} // namespace zz
