#pragma once
// Art: a unit of the game painted in code as a small flat figure (a soldier on foot with helmet,
// clothing, weapon and shield; a rider on his horse; or a siege engine) in its owner's two colours,
// still or in motion: walking, attacking, drawing, reloading, charging, hit, dying, fading. The unit
// portraits of the interface are these figures standing in a card.
#include <functional>
#include <string_view>

#include <QColor>
#include <QPainter>
#include <QPointF>
#include <QRectF>

#include "core/defs_units.h"

namespace zz {

// How the figure moves this moment.
struct ArtState {
    double dead = 0;  // 0 alive, 1 fallen
    double alpha = 1; // opacity
    int seed = 0;     // skin, hair, a peasant's tunic, the beard, the torch's flicker
    double hit = 0;   // hit flash
    double walk = 0;  // walk cycle, one per unit
    bool moving = false;
    double atk = -1; // attack progress 0 to 1; below 0 not attacking
    double draw = 0; // bow draw 0 to 1
    bool charge = false;
    double reload = 0; // above 0 while reloading
};

class Art {
public:
    static const QColor OUT, MAIL, STEEL, LEATHER, WOODC;
    static const QColor SKINS[5], HAIRS[7];

    // Paints one figure with its feet at pos, scale pixels a figure unit, facing +1 right or -1 left.
    static void soldier(QPainter& p, QPointF pos, double scale, const Defs::UnitLook& look, QColor c1,
                        QColor c2, double facing, const ArtState& st);
    // The unit standing in the rectangle; nothing for a kind the unit table does not hold.
    static void portrait(QPainter& p, std::string_view unit, const QRectF& r, QColor c1, QColor c2);

    // A number from 0 to 1 for a seed and a key.
    static double _rng(int seed, int k);
    static QColor darkened(QColor c, double f);
    static QColor lightened(QColor c, double f);
    static QColor mixed(QColor a, QColor b, double f);

    using Mod = std::function<QColor(QColor)>;
    static void _weapon_arm(QPainter& p, std::string_view weapon, QPointF shoulder, QColor cloth,
                            std::string_view body, const ArtState& st, const Mod& mod, QColor c1);
    static void _horse(QPainter& p, const Defs::UnitLook& look, QColor c1, QColor c2, const ArtState& st,
                       const Mod& mod);
    static void _engine(QPainter& p, std::string_view kind, QColor c1, QColor c2, const ArtState& st,
                        const Mod& mod);

    static void _lw(QPainter& p, QPointF a, QPointF b, double width, QColor col);
    static void _poly(QPainter& p, const QPolygonF& pts, QColor col, double outline);
    static QPolygonF _ell(QPointF c, double rx, double ry, int n = 14);
};

} // namespace zz
