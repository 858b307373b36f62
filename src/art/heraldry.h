#pragma once
// Heraldry: paints a coat of arms on a heater-shaped shield, entirely in code. Stateless: every
// shape is computed afresh from the rectangle and the arms, in the painter's own coordinates.
#include <span>
#include <string>
#include <string_view>

#include <QColor>
#include <QPolygonF>
#include <QRectF>

class QPainter;

namespace zz {

class Heraldry {
public:
    // Colour of the shield's outline.
    static constexpr std::string_view INK = "#1d1309";

    // Paints the whole coat of arms into r. The arms are five texts: field colour, division, second
    // colour, charge, charge colour; fewer than five give a plain grey shield, extra ones are ignored.
    // A colour text that cannot be read paints as the grey shield's colour ("#888888" for the field,
    // "#dddddd" for the others). An outline of 0 or less draws none; shade adds light and shade.
    static void draw_shield(QPainter& p, const QRectF& r, std::span<const std::string_view> arms,
                            double outline = 2.0, bool shade = true);
    // The same for arms held as strings (the records' arms, the screens' edited arms).
    static void draw_shield(QPainter& p, const QRectF& r, std::span<const std::string> arms,
                            double outline = 2.0, bool shade = true);

    // The shield outline in r: a flat top, straight sides to 42% of the height, then two curves
    // of n points each meeting at the tip; 3 + 2n points in all.
    static QPolygonF shield_points(const QRectF& r, int n = 14);

    // Paints one charge into its box. "none" and "" paint nothing; a name not known paints a disc.
    static void draw_charge(QPainter& p, std::string_view charge, const QRectF& box, const QColor& colour);

    // A colour text "#rrggbb" as a colour; fallback for any other text.
    static QColor colour(std::string_view text, const QColor& fallback);
};

} // namespace zz
