// The flat unit figure: frame, colours, legs, body, head, helmet and shield. The weapon arm, the
// horse and the engines are in unit_art_gear.cpp.
#include "art/unit_art.h"

#include <cmath>

#include <QPainterPath>

#include "core/defs.h"
#include "core/hash.h"

namespace zz {

const QColor Art::OUT = QColor::fromRgbF(0.09f, 0.06f, 0.04f, 0.85f);
const QColor Art::MAIL("#8b9198"), Art::STEEL("#c6ccd2"), Art::LEATHER("#7a5233"), Art::WOODC("#8a5f36");
// The array sizes are repeated as multipliers and remainders where Figure picks a skin and a hair
// colour, so a longer palette needs those changed too.
const QColor Art::SKINS[5] = {QColor("#f0c8a0"), QColor("#e2b48a"), QColor("#c99470"), QColor("#a8744f"),
                              QColor("#f3d2b5")};
const QColor Art::HAIRS[7] = {QColor("#3b2a1a"), QColor("#6b4423"), QColor("#a5743a"), QColor("#d8b86a"),
                              QColor("#8c3b1c"), QColor("#222222"), QColor("#9a9a9a")};

// A repeatable draw in 0..1, both ends included, from bits 4 to 19 of a linear mix. The key k
// separates the draws of one figure: 1 for skin, 2 for hair, 3 for peasant cloth and 5 for the
// beard. Reusing a key would tie two features together. Seed 0 with key 1 gives 12352, shifted to
// 772, or about 0.012.
double Art::_rng(int seed, int k) {
    // Worked in 64 bits, because the product would overflow an int for seeds as small as 2.
    const std::int64_t v = std::int64_t(seed) * 1103515245LL + std::int64_t(k) * 12345LL + 7;
    return double((v >> 4) & 0xffff) / 65535.0;
}

QColor Art::darkened(QColor c, double f) {
    return QColor::fromRgbF(float(c.redF() * (1 - f)), float(c.greenF() * (1 - f)),
                            float(c.blueF() * (1 - f)), c.alphaF());
}

QColor Art::lightened(QColor c, double f) {
    return QColor::fromRgbF(float(c.redF() + (1 - c.redF()) * f), float(c.greenF() + (1 - c.greenF()) * f),
                            float(c.blueF() + (1 - c.blueF()) * f), c.alphaF());
}

// Blends alpha along with the colour, unlike darkened and lightened, which keep it.
QColor Art::mixed(QColor a, QColor b, double f) {
    auto m = [f](double x, double y) { return float(x + (y - x) * f); };
    return QColor::fromRgbF(m(a.redF(), b.redF()), m(a.greenF(), b.greenF()), m(a.blueF(), b.blueF()),
                            m(a.alphaF(), b.alphaF()));
}

// Width is in the painter's current units, so strokes grow with the figure's scale. The round caps
// reach half a width beyond each end, which closes the joints between limb parts. Pen and
// smoothing stay set afterwards.
void Art::_lw(QPainter& p, QPointF a, QPointF b, double width, QColor col) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(col, width, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(a, b);
}

// The fill is drawn unsmoothed and the outline smoothed over it; an outline of 0 gives the fill
// alone. Pen and brush are left changed, so code that draws directly after this has to set its
// own.
void Art::_poly(QPainter& p, const QPolygonF& pts, QColor col, double outline) {
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(col);
    p.drawPolygon(pts);
    if (outline > 0) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(OUT, outline, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
        p.drawPolygon(pts);
    }
}

QPolygonF Art::_ell(QPointF c, double rx, double ry, int n) {
    QPolygonF out;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        out << QPointF(c.x() + rx * std::cos(a), c.y() + ry * std::sin(a));
    }
    return out;
}

namespace {

// One figure in its own frame, feet at the origin: the pose and colours that every part of it
// reads, fixed before the first stroke. It derives from Art for the painting helpers.
struct Figure : Art {
    // Keeps references to the painter, look, state and colour filter, so a figure must not outlive
    // the call that supplies them. The overrides run after the member initialisers, and royal
    // colours win when both flags are set.
    Figure(QPainter& p_, const Defs::UnitLook& look_, QColor c1_, QColor c2_, const ArtState& st_,
           const Mod& mod_, bool mounted_)
        : p(p_), look(look_), c1(c1_), c2(c2_), st(st_), mod(mod_), mounted(mounted_) {
        if (look.templar) cloth = QColor("#f2efe6"), trim = QColor("#b3121f");
        if (look.royal) cloth = QColor("#9e1b1b"), trim = QColor("#e5b00e");
    }

    QPainter& p;
    const Defs::UnitLook& look;
    const QColor c1, c2;
    const ArtState& st;
    const Mod& mod;
    const bool mounted;
    // Members are initialised in the order they are declared, and many below read earlier ones: up
    // needs bob, hip needs up, hem needs hip and low_hem. Moving one above what it reads would use
    // an unset value.
    QColor cloth = c1, trim = c2;
    // Mixed from c1 rather than cloth, so the legs keep a trace of it even when the garment
    // colours are overridden.
    const QColor hose = mixed(QColor("#4b3d2c"), darkened(c1, 0.5), 0.3);
    const double phi = 2 * M_PI * st.walk;
    // The absolute sine gives two rises in a walk cycle, one for each step, of at most 0.025.
    const double bob = (!mounted && st.moving) ? std::abs(std::sin(phi)) * 0.025 : 0.0;
    // Up is negative y. A rider sits half a unit higher, which moves the hip from -0.46 to -0.96;
    // the parts placed from up, hip, sh and head follow.
    const double up = bob + (mounted ? 0.5 : 0.0);
    const QPointF hip{0, -0.46 - up}, sh{0.01, -0.77 - up}, head{0.025, -0.895 - up};
    // The remainder catches a draw of exactly 1, which would otherwise index one past the end of
    // the palette.
    const QColor skin = SKINS[int(_rng(st.seed, 1) * 5) % 5], hair = HAIRS[int(_rng(st.seed, 2) * 7) % 7];
    const std::string_view body = look.body.empty() ? "tunic" : look.body;
    const std::string_view helm = look.helm.empty() ? "none" : look.helm;
    static constexpr double OL = 0.035;
    const bool low_hem = body == "mail" || body == "plate" || body == "gambeson" || body == "brigandine";
    // On foot the hem is fixed to the ground frame and does not bob; for a rider it hangs from the
    // hip, at -0.84.
    const double hem = mounted ? hip.y() + 0.12 : (low_hem ? -0.24 : -0.33);

    void pavise();
    void legs();
    void far_arm();
    void dress();
    void cloak();
    void face();
    void helmet();
    void near_arm();
    void shield();
};

// 7. The pavise behind.
void Figure::pavise() {
    // Painted before all other parts of the figure, so the body hides whatever it overlaps.
    if (look.shield == "pavise") {
        QPolygonF pv{{-0.24, -0.84 - up}, {-0.06, -0.82 - up}, {-0.05, -0.34 - up}, {-0.23, -0.34 - up}};
        _poly(p, pv, mod(darkened(c1, 0.1)), OL);
        _lw(p, {-0.145, -0.8 - up}, {-0.14, -0.37 - up}, 0.05, mod(c2));
    }
}

// 8. Legs.
void Figure::legs() {
    if (mounted) {
        // A rider gets one bent leg, thigh then boot, ending 0.34 below the hip.
        _lw(p, hip, hip + QPointF(0.1, 0.2), 0.08, mod(hose));
        _lw(p, hip + QPointF(0.1, 0.2), hip + QPointF(0.06, 0.34), 0.07, mod(QColor("#2a1d12")));
    } else {
        // The far leg comes first so the near one covers it. Their phases are half a cycle apart,
        // so one swings forward while the other swings back.
        for (int leg = 0; leg < 2; ++leg) {
            const bool near = leg == 1;
            const double ph = near ? phi : phi + M_PI;
            // The swing angle peaks at 0.5 radians, which puts the foot 0.44 * sin(0.5) = 0.21
            // ahead or behind. Standing still, both feet rest at the origin.
            const double s = st.moving ? 0.5 * std::sin(ph) : 0.0;
            // The foot leaves the ground in the half cycle where it is behind the body, by up to
            // 0.09, and the same value pushes the knee forward. On the other half it stays at y =
            // 0 while the hip bobs above it.
            const double lift = st.moving ? std::max(0.0, -std::sin(ph)) * 0.09 : 0.0;
            const QPointF top = hip + QPointF(near ? 0.02 : -0.02, 0);
            const QPointF knee = hip + QPointF(0.23 * std::sin(s) + 0.02 + 0.6 * lift, 0.23);
            const QPointF foot(0.44 * std::sin(s), -lift);
            const QColor hc = near ? hose : darkened(hose, 0.25);
            _lw(p, top, knee, 0.088, mod(hc));
            _lw(p, knee, foot, 0.075, mod(hc));
            _lw(p, foot + QPointF(-0.02, 0), foot + QPointF(0.065, 0), 0.06,
                mod(QColor(near ? "#33241a" : "#2a1d12")));
        }
    }
}

// 9. The far arm.
void Figure::far_arm() {
    _lw(p, sh, sh + QPointF(0.12, 0.18), 0.07,
        mod(body == "plate" ? darkened(STEEL, 0.25) : darkened(cloth, 0.3)));
}

// 10. Body.
void Figure::dress() {
    // A four-cornered shape from shoulders 0.22 wide to a hem 0.24 wide plus twice widen; top and
    // bottom are y values, so top is the smaller.
    auto garment = [&](double top, double bottom, double widen) {
        return QPolygonF{
            {sh.x() - 0.1, top}, {sh.x() + 0.12, top}, {0.12 + widen, bottom}, {-0.12 - widen, bottom}};
    };
    const QColor belt = darkened(LEATHER, 0.25);
    if (body == "mail" || body == "plate") {
        const QColor arm = body == "mail" ? MAIL : STEEL;
        // The armour goes down first and the surcoat over it. The surcoat starts 0.06 lower, ends
        // slightly lower and is wider at the hem, so the armour shows as a strip at the neck.
        _poly(p, garment(sh.y() - 0.01, hip.y() + (mounted ? 0.1 : 0.2), 0.0), mod(arm), OL);
        _poly(p, garment(sh.y() + 0.05, hem, 0.02), mod(cloth), OL);
        if (look.templar) {
            _lw(p, {0.005, -0.72 - up}, {0.005, -0.5 - up}, 0.05, mod(trim));
            _lw(p, {-0.06, -0.64 - up}, {0.07, -0.64 - up}, 0.05, mod(trim));
        } else {
            _lw(p, {0.005, sh.y() + 0.06}, {0.0, hem - 0.01}, 0.035, mod(trim));
        }
        _lw(p, hip + QPointF(-0.12, 0), hip + QPointF(0.13, 0), 0.03, mod(darkened(LEATHER, 0.2)));
    } else {
        QColor gc = cloth;
        if (body == "peasant") {
            // Peasants take one of four drab cloths by seed in place of the figure's cloth colour.
            static const QColor T[4] = {QColor("#8b7355"), QColor("#6f6a4a"), QColor("#7d5d44"),
                                        QColor("#5f6f6a")};
            gc = T[int(_rng(st.seed, 3) * 4) % 4];
        } else if (body == "gambeson") {
            gc = QColor("#cdbb92");
        } else if (body == "brigandine") {
            gc = darkened(cloth, 0.15);
        }
        _poly(p, garment(sh.y(), hem, 0.01), mod(gc), OL);
        if (body == "gambeson") {
            // The padding has its own fixed colour, so a broad band down the front carries the
            // cloth colour; the three quilting lines are drawn across it.
            _lw(p, {0.0, sh.y() + 0.02}, {0.0, hem - 0.01}, 0.08, mod(cloth));
            for (int k = 0; k < 3; ++k) {
                const double y = sh.y() + 0.08 + 0.08 * k;
                _lw(p, {-0.095, y}, {0.115, y}, 0.012, mod(darkened(gc, 0.2)));
            }
        } else if (body == "brigandine") {
            // Two rows of three studs. The pen is cleared because the garment's outline has just
            // left one set.
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(Qt::NoPen);
            p.setBrush(mod(QColor("#d8c48a")));
            for (double dy : {0.1, 0.22})
                for (int k = -1; k <= 1; ++k)
                    p.drawEllipse(QPointF(0.01 + 0.07 * k, sh.y() + dy), 0.012, 0.012);
        } else if (body == "plaid") {
            for (double x : {-0.08, 0.0, 0.08})
                _lw(p, {x + 0.01, sh.y() + 0.03}, {x, hem - 0.01}, 0.018, mod(darkened(trim, 0.2)));
            _lw(p, sh + QPointF(-0.09, 0.01), hip + QPointF(0.1, 0), 0.03, mod(trim));
        } else if (body == "tunic") {
            _lw(p, {-0.125, hem - 0.02}, {0.125, hem - 0.02}, 0.025, mod(trim));
        }
        // Drawn after the garment and its trimmings, so the belt crosses over stripes and bands.
        _lw(p, hip + QPointF(-0.115, 0), hip + QPointF(0.125, 0), 0.028, mod(belt));
    }
}

// 11. Cloak down the back.
void Figure::cloak() {
    // Drawn after the garment so that it overlaps the back edge, and 0.03 longer so that it shows
    // below the hem.
    if (look.cloak) {
        QPolygonF ck{{sh.x() - 0.07, sh.y() - 0.01},
                     {sh.x() - 0.15, sh.y() + 0.03},
                     {-0.17, hem + 0.03},
                     {-0.08, hem + 0.03}};
        _poly(p, ck, mod(mixed(darkened(trim, 0.3), QColor("#4a5a3a"), 0.5)), OL);
    }
}

// 12. Head.
void Figure::face() {
    // These two helmets cover the whole face, so neck, eye and beard are skipped for them.
    const bool closed = helm == "greathelm" || helm == "crowned";
    if (!closed) {
        p.setPen(Qt::NoPen);
        p.setBrush(mod(darkened(skin, 0.1)));
        p.setRenderHint(QPainter::Antialiasing, false);
        p.drawRect(QRectF(head.x() - 0.025, head.y() + 0.06, 0.05, 0.05));
    }
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setBrush(mod(skin));
    QColor ring = OUT;
    // The outline colour does not pass through mod, so the figure's fade has to be applied here by
    // hand.
    ring.setAlphaF(float(ring.alphaF() * st.alpha));
    p.setPen(QPen(ring, 0.028));
    p.drawEllipse(head, 0.085, 0.085);
    if (!closed) {
        p.setPen(Qt::NoPen);
        p.setBrush(mod(QColor("#1b120a")));
        p.drawEllipse(head + QPointF(0.045, -0.01), 0.012, 0.012);
        // Roughly 45 percent of seeds get a beard; it is tied to the seed, so a figure keeps it
        // from frame to frame.
        if (_rng(st.seed, 5) > 0.55)
            _poly(p,
                  QPolygonF{head + QPointF(0.01, 0.05), head + QPointF(0.085, 0.035),
                            head + QPointF(0.06, 0.1), head + QPointF(0.015, 0.085)},
                  mod(darkened(hair, 0.1)), 0);
    }
}

// 13. Helmet.
void Figure::helmet() {
    // Helmet points are offsets from the head's centre, with the face towards positive x and the
    // crown towards negative y. The head's radius is 0.085, so shapes reaching about 0.09 just
    // cover it.
    const QPointF H = head;
    auto P = [&](double x, double y) { return H + QPointF(x, y); };
    // Hair is drawn for bare heads alone. A name that matches no branch leaves the plain head with
    // neither hair nor helmet.
    if (helm == "none") {
        _poly(p,
              QPolygonF{P(-0.09, 0.03), P(-0.095, -0.03), P(-0.06, -0.08), P(0.0, -0.1), P(0.06, -0.085),
                        P(0.085, -0.045), P(0.03, -0.05), P(-0.03, -0.03), P(-0.05, 0.04)},
              mod(hair), 0);
    } else if (helm == "cap") {
        _poly(p, QPolygonF{P(-0.09, -0.01), P(-0.07, -0.07), P(0.0, -0.1), P(0.07, -0.07), P(0.09, -0.01)},
              mod(LEATHER), OL);
    } else if (helm == "hood") {
        // The outline is notched on the face side to leave the eye clear, and its point trails
        // back to x = -0.2.
        _poly(p,
              QPolygonF{P(0.07, 0.06), P(0.03, 0.13), P(-0.07, 0.13), P(-0.2, 0.02), P(-0.1, -0.05),
                        P(-0.07, -0.09), P(0.02, -0.11), P(0.09, -0.06), P(0.05, -0.04), P(-0.02, 0.0),
                        P(0.0, 0.06)},
              mod(QColor("#3f5a2a")), OL);
    } else if (helm == "kettle") {
        _poly(p,
              QPolygonF{P(-0.09, -0.02), P(-0.075, -0.09), P(0.0, -0.115), P(0.075, -0.09), P(0.09, -0.025)},
              mod(lightened(MAIL, 0.15)), OL);
        _lw(p, P(-0.13, -0.015), P(0.13, -0.025), 0.03, mod(MAIL));
    } else if (helm == "nasal" || helm == "conical") {
        // Both share one shape and differ in the height of the point.
        const double tip = helm == "nasal" ? 0.13 : 0.17;
        // The mail behind the neck goes first, so the metal cap overlaps its upper edge.
        _poly(p, QPolygonF{P(-0.1, -0.04), P(-0.1, 0.11), P(-0.03, 0.13), P(-0.02, 0.0), P(0.0, -0.03)},
              mod(MAIL), OL);
        _poly(p, QPolygonF{P(-0.09, -0.02), P(0.09, -0.02), P(0.0, -tip)}, mod(lightened(MAIL, 0.2)), OL);
        _lw(p, P(0.06, -0.02), P(0.075, 0.05), 0.022, mod(lightened(MAIL, 0.1)));
    } else if (helm == "viking") {
        _poly(p, QPolygonF{P(-0.09, -0.01), P(-0.07, -0.08), P(0.0, -0.11), P(0.07, -0.08), P(0.09, -0.01)},
              mod(lightened(MAIL, 0.15)), OL);
        _lw(p, P(0.03, -0.005), P(0.09, -0.005), 0.022, mod(MAIL));
        // Without clearing the brush the ring would be filled and hide the eye drawn by face().
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(mod(MAIL), 0.012));
        p.drawEllipse(P(0.06, 0.02), 0.025, 0.025);
    } else if (helm == "greathelm" || helm == "crowned") {
        // A box 0.2 across, larger than the head's disc of 0.17, so no skin shows round it. The
        // slits sit towards positive x, the way the figure looks.
        _poly(p, QPolygonF{P(-0.1, -0.1), P(0.1, -0.1), P(0.1, 0.1), P(-0.1, 0.1)}, mod(STEEL), OL);
        _lw(p, P(0.02, -0.01), P(0.105, -0.01), 0.022, mod(QColor("#1a1a1a")));
        _lw(p, P(0.04, 0.04), P(0.1, 0.04), 0.01, mod(QColor::fromRgbF(0, 0, 0, 0.6f)));
        _lw(p, P(-0.1, -0.1), P(0.1, -0.1), 0.02, mod(darkened(STEEL, 0.2)));
        if (helm == "greathelm") {
            // The crest uses c1 directly, so it still shows that colour when the cloth has been
            // overridden.
            _poly(p, QPolygonF{P(-0.06, -0.1), P(0.06, -0.1), P(0.03, -0.17), P(-0.03, -0.17)}, mod(c1), OL);
        } else {
            _poly(p,
                  QPolygonF{P(-0.09, -0.1), P(-0.08, -0.16), P(-0.04, -0.12), P(0.0, -0.17), P(0.04, -0.12),
                            P(0.08, -0.16), P(0.09, -0.1)},
                  mod(QColor("#e5b00e")), OL);
        }
    } else if (helm == "sallet") {
        _poly(p,
              QPolygonF{P(0.09, 0.0), P(0.08, -0.07), P(0.0, -0.105), P(-0.08, -0.08), P(-0.17, 0.04),
                        P(-0.09, 0.03), P(-0.07, 0.0)},
              mod(darkened(STEEL, 0.05)), OL);
        _lw(p, P(0.02, -0.01), P(0.1, -0.01), 0.02, mod(QColor("#1a1a1a")));
    } else if (helm == "bonnet") {
        _poly(p, QPolygonF{P(-0.1, -0.04), P(-0.08, -0.1), P(0.02, -0.12), P(0.1, -0.08), P(0.09, -0.04)},
              mod(QColor("#2b3f78")), OL);
        p.setPen(Qt::NoPen);
        p.setBrush(mod(QColor("#b3121f")));
        p.drawEllipse(P(0.0, -0.125), 0.025, 0.025);
        _lw(p, P(-0.06, -0.08), P(-0.14, -0.2), 0.012, mod(QColor("#e8e2d0")));
    }
}

// 14. Weapon and near arm.
void Figure::near_arm() {
    // An empty weapon name falls back to a sword. The arm comes after body and head so that it
    // lies in front of them, and before the shield.
    _weapon_arm(p, look.weapon.empty() ? std::string_view("sword") : look.weapon, sh, cloth, body, st, mod,
                c1);
}

// 15. Shield on the near arm.
void Figure::shield() {
    // Shield points are offsets from this spot in front of the chest; it moves with the shoulder,
    // so the shield bobs and rides along. An empty or unmatched shield name draws nothing.
    const QPointF c = sh + QPointF(0.15, 0.2);
    auto S = [&](double x, double y) { return c + QPointF(x, y); };
    if (look.shield == "kite") {
        _poly(p,
              QPolygonF{S(-0.1, -0.18), S(0.0, -0.22), S(0.1, -0.18), S(0.08, 0.02), S(0.0, 0.24),
                        S(-0.08, 0.02)},
              mod(cloth), OL);
        _lw(p, S(0, -0.2), S(0, 0.2), 0.035, mod(trim));
        _lw(p, S(-0.085, -0.07), S(0.085, -0.07), 0.035, mod(trim));
        p.setPen(Qt::NoPen);
        p.setBrush(mod(darkened(STEEL, 0.2)));
        // The boss follows both bars because it sits on their crossing.
        p.drawEllipse(S(0, -0.07), 0.025, 0.025);
    } else if (look.shield == "heater") {
        const QPolygonF hs{S(-0.1, -0.15), S(0.1, -0.15), S(0.095, 0.0), S(0.0, 0.14), S(-0.095, 0.0)};
        _poly(p, hs, mod(cloth), OL);
        if (look.templar) {
            _lw(p, S(0, -0.13), S(0, 0.1), 0.035, mod(trim));
            _lw(p, S(-0.08, -0.05), S(0.08, -0.05), 0.035, mod(trim));
        } else {
            _poly(p, QPolygonF{S(-0.1, -0.15), S(0.1, -0.15), S(0.099, -0.08), S(-0.099, -0.08)}, mod(trim),
                  0);
        }
    } else if (look.shield == "round") {
        _poly(p, _ell(c + QPointF(0.01, -0.02), 0.12, 0.15, 18), mod(cloth), OL);
        QPolygonF half;
        // Ten points from the top round the front to the bottom; closing the polygon adds the
        // straight diameter, so the trim fills the front half.
        for (int i = 0; i <= 9; ++i) {
            const double a = -M_PI / 2 + M_PI * i / 9;
            half << c + QPointF(0.01 + 0.12 * std::cos(a), -0.02 + 0.15 * std::sin(a));
        }
        _poly(p, half, mod(trim), 0);
        p.setPen(Qt::NoPen);
        p.setBrush(mod(darkened(STEEL, 0.2)));
        p.drawEllipse(c + QPointF(0.01, -0.02), 0.035, 0.035);
    } else if (look.shield == "buckler") {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setBrush(mod(darkened(STEEL, 0.1)));
        QColor rim = OUT;
        // Like the head's ring, this rim bypasses mod and has to take the fade itself.
        rim.setAlphaF(0.8f * float(st.alpha));
        p.setPen(QPen(rim, 0.015));
        p.drawEllipse(c, 0.05, 0.05);
    }
}

} // namespace

// Draws one unit with its feet at pos, where scale is the length of one figure unit; a standing
// figure's head ends at about 0.98 units. Facing is 1 for right and -1 for left. Parts are painted
// from back to front, so the order of the calls is the depth order, and the painter is restored on
// both ways out.
void Art::soldier(QPainter& p, QPointF pos, double scale, const Defs::UnitLook& look, QColor c1, QColor c2,
                  double facing, const ArtState& st) {
    p.save();
    // Applied to the figure's colours in a fixed order: up to 60 percent towards white for a hit,
    // up to 35 percent towards a dull brown for death, then the fade. The fade comes last so that
    // the brown's full opacity cannot undo it.
    const Mod mod = [&st](QColor c) {
        c = mixed(c, QColor(255, 255, 255, c.alpha()), 0.6 * st.hit);
        if (st.dead > 0) c = mixed(c, QColor::fromRgbF(0.35f, 0.3f, 0.25f, 1.0f), 0.35 * st.dead);
        c.setAlphaF(float(c.alphaF() * st.alpha));
        return c;
    };
    // An engine is not treated as mounted even when its look sets that flag, so it gets the
    // narrower shadow.
    const bool mounted = look.mounted && !look.is_engine();
    // 1. The ground shadow, flat on the ground.
    if (st.dead < 0.5) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgbF(0, 0, 0, float(0.25 * st.alpha)));
        // Drawn before the frame is set up, so the shadow does not tip over with a falling figure;
        // it is dropped once dead reaches 0.5.
        const double rx = (mounted ? 0.5 : 0.24) * scale, ry = 0.06 * scale;
        p.drawEllipse(pos, rx, ry);
    }
    // 2. The figure's frame.
    p.translate(pos + QPointF(-0.15 * st.dead * scale * facing, 0));
    // Points are scaled, then turned, then moved. A full fall turns 1.45 radians, about 83
    // degrees, and the factor facing makes the figure drop backwards whichever way it looks.
    p.rotate(-1.45 * st.dead * facing * 180.0 / M_PI);
    // A negative horizontal scale mirrors the figure, so all parts can be drawn as if facing
    // right.
    p.scale(scale * facing, scale);
    if (look.is_engine()) {
        _engine(p, look.engine, c1, c2, st, mod);
        p.restore();
        return;
    }
    // The horse goes under the rider, whose leg then lies across its side.
    if (mounted) _horse(p, look, c1, c2, st, mod);
    Figure fig(p, look, c1, c2, st, mod, mounted);
    fig.pavise();
    fig.legs();
    fig.far_arm();
    fig.dress();
    fig.cloak();
    fig.face();
    fig.helmet();
    fig.near_arm();
    fig.shield();
    p.restore();
}

void Art::portrait(QPainter& p, std::string_view unit, const QRectF& r, QColor c1, QColor c2) {
    const Defs::UnitDef* d = Defs::unit(unit);
    // An unknown unit name paints nothing and leaves the painter as it was.
    if (!d) return;
    ArtState st;
    // Seeding from the name gives a unit the same skin, hair and beard in every portrait; the mask
    // keeps the seed within 0..65535.
    st.seed = int(text_hash(unit) & 0xffff);
    // Bows are shown partly drawn instead of at rest.
    if (d->look.weapon == "bow" || d->look.weapon == "longbow") st.draw = 0.6;
    QPointF foot;
    double scale;
    if (d->look.is_engine()) {
        foot = {r.x() + 0.5 * r.width(), r.y() + 0.93 * r.height()};
        const std::string_view e = d->look.engine;
        // Engines differ in size, so each kind has its own share of the height; a kind not named
        // here gets 0.36.
        scale = r.height() * (e == "ram" ? 0.5 : e == "mangonel" ? 0.62 : e == "ballista" ? 0.5 : 0.36);
    } else if (d->look.mounted) {
        foot = {r.x() + 0.45 * r.width(), r.y() + 0.93 * r.height()};
        // Smaller than on foot because a rider is taller. In a frame 100 high the feet are at 93
        // and the head rises 1.48 * 62, about 92, which just fits below the top edge.
        scale = 0.62 * r.height();
    } else {
        foot = {r.x() + 0.42 * r.width(), r.y() + 0.93 * r.height()};
        scale = 0.8 * r.height();
    }
    soldier(p, foot, scale, d->look, c1, c2, 1.0, st);
}

} // namespace zz
