#pragma once
// MapArt: the small pictures of the world map, painted in code: the player's pennant, terrain
// glyphs of the far map, army tokens, ships, carts, scouts and the compass rose. Stateless: each
// call paints from its arguments in the painter's coordinates; moving parts follow sines of t.
#include <span>
#include <string>
#include <string_view>

#include <QColor>
#include <QPointF>

class QPainter;

namespace zz {

class MapArt {
public:
    static inline const QColor INK{0x2a, 0x1c, 0x0e};

    static void own_flag(QPainter& p, QPointF base, double h, const QColor& c1, const QColor& c2, double t);
    // kind: "tree", "hill", "mountain", "moor", "marsh" or "field"; any other paints nothing.
    static void glyph(QPainter& p, std::string_view kind, QPointF c, double s, double lw);
    static void army_token(QPainter& p, QPointF pos, double s, std::span<const std::string> arms,
                           const QColor& c1, int men, bool at_sea, double t, bool hostile);
    // The two halves of a token: the banner on its pole with the shield (or the ship), and the
    // box with the men count under it.
    static void army_banner(QPainter& p, QPointF pos, double s, std::span<const std::string> arms,
                            const QColor& c1, bool at_sea, double t);
    static void men_box(QPainter& p, QPointF pos, double s, int men, bool hostile);
    static void ship(QPainter& p, QPointF pos, double s, const QColor& c1, const QColor& c2, double t);
    static void compass(QPainter& p, QPointF c, double r);
    static void cart(QPainter& p, QPointF pos, double s, QPointF dir, const QColor& c1, bool loaded,
                     double t);
    static void scout(QPainter& p, QPointF pos, double s, const QColor& c1, double t);

    // The men-count font size for a token of size s: int(0.62 s) held within 11..18.
    static int men_font_px(double s);
    // A colour lightened by f: each of red, green and blue moved f of the way to full.
    static QColor lighten(const QColor& c, double f);
};

} // namespace zz
