#pragma once
// BannerMan: a plain drawn banner man of a unit kind in a house's two colours, on a parchment
// card: a stand-in until the unit figures are painted.
#include <string_view>

#include <QColor>
#include <QPainter>
#include <QSizeF>

namespace zz {

class BannerMan {
public:
    // The card fills sz; horsemen ("hobelar", "knight") stand on a horse in a caparison of c1.
    static void paint(QPainter& p, QSizeF sz, std::string_view unit, QColor c1, QColor c2);
};

} // namespace zz
