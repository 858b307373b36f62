// The flat unit figure's weapon arm, its horse and the siege engines.
#include <chrono>
#include <cmath>

#include <QPainterPath>

#include "art/unit_art.h"

namespace zz {

namespace {

// The start is a function-local static, set during the first call, so the count begins near 0
// then. The steady clock never steps back when the system time is changed, so an animation fed by
// it cannot jump.
double now_ms() {
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Exact, case-sensitive match; an empty list gives false.
bool one_of(std::string_view s, std::initializer_list<std::string_view> l) {
    for (auto x : l)
        if (s == x) return true;
    return false;
}

// The angle of a swing in three linear phases.
double swing3(double t, double a0, double t1, double a1, double t2, double a2, double a3) {
    // Needs 0 < t1 < t2 < 1, since each phase divides by its own length. The phases meet at the
    // bounds, so the angle has no jump inside the swing. With the sword's numbers, t = 0.475 is
    // halfway through the second phase: -2.3 + 3.1 * 0.5 = -0.75.
    if (t < t1) return a0 + (a1 - a0) * t / t1;
    if (t < t2) return a1 + (a2 - a1) * (t - t1) / (t2 - t1);
    return a2 + (a3 - a2) * (t - t2) / (1 - t2);
}

} // namespace

// Works in two passes. The first chain picks the hand's offset from the shoulder and the weapon's
// angle in radians; the second paints in that frame. Shafts go down before the arm so the fist
// covers them, and hand-held weapons go on after it. Colours pass through mod before they reach
// the painter, so a new part has to do the same to share the figure's tint.
void Art::_weapon_arm(QPainter& p, std::string_view w, QPointF sh, QColor cloth, std::string_view body,
                      const ArtState& st, const Mod& mod, QColor c1) {
    const bool atk = st.atk >= 0;
    // A negative atk means no attack and becomes 0 here, so whether there is one must be read from
    // atk, not from t.
    const double t = std::clamp(st.atk, 0.0, 1.0);
    // Fallback pose: a weapon name that no branch below knows still gets an arm reaching to this
    // point, with nothing in the hand.
    QPointF hand(0.16, 0.12);
    double a = -1.1;
    const bool swung = one_of(w, {"sword", "claymore", "axe", "club", "torch", "mace"});
    const bool polearm = one_of(w, {"spear", "javelin_melee", "pitchfork", "bill", "poleaxe"});
    if (swung) {
        hand = {0.15, 0.16};
        a = w == "torch" ? -1.4 : -1.25;
        if (atk) {
            // Wind back to -2.3 until t = 0.35, strike down through to 0.8 at t = 0.6, then return
            // to -0.4. Negative angles point up, because y grows downward.
            a = swing3(t, -0.4, 0.35, -2.3, 0.6, 0.8, -0.4);
            // The hand rides a circle of radius 0.2 around the shoulder, 0.9 radians ahead of the
            // weapon's angle, so arm and blade swing together.
            hand = QPointF(0.2 * std::cos(a + 0.9), 0.2 * std::sin(a + 0.9));
        }
    } else if (polearm) {
        hand = {0.15, 0.14};
        a = st.moving ? -1.2 : -1.35;
        // A thrust: the weapon lies almost level and the half sine pushes the hand from 0.12 out
        // to 0.26 at t = 0.5 and back to 0.12 at t = 1.
        if (atk) a = -0.12, hand = {0.12 + 0.14 * std::sin(M_PI * t), 0.06};
    } else if (w == "pike") {
        hand = {0.14, 0.16}, a = -1.45;
        // A charge can come here with atk below 0; max turns that into 0, so the pike is held
        // level with the hand steady at 0.1.
        if (atk || st.charge) a = -0.05, hand = {0.1 + 0.12 * std::sin(M_PI * std::max(st.atk, 0.0)), 0.04};
    } else if (w == "daneaxe") {
        hand = {0.14, 0.18}, a = -1.3;
        if (atk) {
            // One chop in two halves: from -2.6 overhead to 0.5 at t = 0.5, then back up to -1.0.
            // At t = 0.25 the angle is -1.05.
            a = t < 0.5 ? -2.6 + (0.5 + 2.6) * t / 0.5 : 0.5 + (-1.0 - 0.5) * (t - 0.5) / 0.5;
            hand = QPointF(0.18 * std::cos(a + 0.6), 0.18 * std::sin(a + 0.6));
        }
    } else if (w == "lance") {
        hand = {0.14, 0.12}, a = -1.35;
        // The lance does not follow t. It is simply lowered, its tip a little below level, for as
        // long as the charge or attack lasts.
        if (st.charge || atk) a = 0.08, hand = {0.08, 0.1};
    } else if (w == "bow" || w == "longbow") {
        hand = {0.25, 0}, a = 0;
    } else if (w == "crossbow") {
        hand = {0.14, 0.02}, a = 0;
        // While reloading, the bow end points down at 0.9 radians, about 52 degrees, and the hand
        // drops with it.
        if (st.reload > 0) a = 0.9, hand = {0.1, 0.16};
    } else if (w == "javelin") {
        hand = {-0.02, -0.1}, a = -0.3;
        if (atk) {
            // The throw turns the javelin from -2.6, pointing up and back, to 0.2, just below
            // level. The hand leads by 1.4 radians and is raised by 0.05.
            a = -2.6 + 2.8 * t;
            hand = QPointF(0.15 * std::cos(a + 1.4), 0.15 * std::sin(a + 1.4) - 0.05);
        }
    }
    const QPointF H = sh + hand;
    // The weapon's own axes: d runs along it away from the hand, left is square to it. At a = 0, d
    // is (1, 0) and left is (0, -1), which is up on the screen.
    const QPointF d(std::cos(a), std::sin(a)), left(d.y(), -d.x());
    // Point on the weapon's line at distance s from the hand; a negative s lies behind the hand,
    // as for the butt of a shaft.
    auto at = [&](double s) { return H + d * s; };
    const double thin = 0.01;
    // Weapons held by a shaft, under the hand.
    if (w == "spear" || w == "javelin_melee") {
        _lw(p, at(-0.35), at(0.6), 0.026, mod(WOODC));
        _poly(p, QPolygonF{at(0.6) + left * 0.03, at(0.76), at(0.6) - left * 0.03}, mod(STEEL), thin);
    } else if (w == "pitchfork") {
        _lw(p, at(-0.3), at(0.45), 0.026, mod(WOODC));
        for (int k = -1; k <= 1; ++k)
            _lw(p, at(0.45) + left * (0.02 * k), at(0.6) + left * (0.035 * k), 0.012, mod(QColor("#6d6d6d")));
    } else if (w == "pike") {
        _lw(p, at(-0.5), at(1.25), 0.024, mod(WOODC));
        _poly(p, QPolygonF{at(1.25) + left * 0.025, at(1.38), at(1.25) - left * 0.025}, mod(STEEL), thin);
    } else if (w == "bill") {
        _lw(p, at(-0.35), at(0.55), 0.028, mod(WOODC));
        _poly(p,
              QPolygonF{at(0.55) + left * 0.02, at(0.73) + left * 0.01, at(0.7) - left * 0.08,
                        at(0.62) - left * 0.05, at(0.55) - left * 0.02},
              mod(STEEL), thin);
    } else if (w == "poleaxe") {
        _lw(p, at(-0.35), at(0.55), 0.028, mod(WOODC));
        _poly(p, QPolygonF{at(0.5), at(0.5) + left * 0.1, at(0.64) + left * 0.1, at(0.6)}, mod(STEEL), thin);
        _lw(p, at(0.5), at(0.7), 0.02, mod(STEEL));
    } else if (w == "daneaxe") {
        _lw(p, at(-0.18), at(0.58), 0.028, mod(WOODC));
        _poly(p, QPolygonF{at(0.47), at(0.43) + left * 0.13, at(0.62) + left * 0.13, at(0.58)}, mod(STEEL),
              thin);
    } else if (w == "lance") {
        _lw(p, at(-0.35), at(1.15), 0.03, mod(QColor("#d9c9a6")));
        _lw(p, at(0.9), at(1.1), 0.04, mod(c1));
        _poly(p, QPolygonF{at(1.15) + left * 0.02, at(1.24), at(1.15) - left * 0.02}, mod(STEEL), thin);
    }
    // The near arm and its hand.
    const QColor sleeve = body == "plate"      ? STEEL
                          : body == "mail"     ? MAIL
                          : body == "gambeson" ? QColor("#cdbb92")
                                               : cloth;
    // A body kind other than plate, mail or gambeson takes the colour of the clothing.
    _lw(p, sh, H, 0.07, mod(sleeve));
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(mod(body == "plate" ? STEEL : SKINS[0]));
    p.drawEllipse(H, 0.03, 0.03);
    // Weapons held in the hand, over it.
    if (w == "sword" || w == "claymore") {
        const bool big = w == "claymore";
        _lw(p, at(0.04), at(big ? 0.48 : 0.32), big ? 0.034 : 0.03, mod(lightened(STEEL, 0.2)));
        _lw(p, H + left * 0.06, H - left * 0.06, 0.025, mod(QColor("#b08d3a")));
        p.setPen(Qt::NoPen);
        p.setBrush(mod(QColor("#b08d3a")));
        p.drawEllipse(at(-0.05), 0.022, 0.022);
    } else if (w == "axe") {
        _lw(p, at(-0.05), at(0.3), 0.026, mod(WOODC));
        _poly(p, QPolygonF{at(0.22), at(0.2) + left * 0.09, at(0.35) + left * 0.09, at(0.3)}, mod(STEEL),
              thin);
    } else if (w == "club") {
        _lw(p, at(-0.03), at(0.3), 0.05, mod(darkened(WOODC, 0.2)));
        p.setPen(Qt::NoPen);
        p.setBrush(mod(darkened(WOODC, 0.25)));
        p.drawEllipse(at(0.3), 0.04, 0.04);
    } else if (w == "torch") {
        _lw(p, at(-0.03), at(0.28), 0.035, mod(darkened(WOODC, 0.2)));
        const QPointF f = at(0.32);
        // The tip sways by at most 0.02, one sway in about 314 ms (2 pi / 0.02). The seed shifts
        // the phase so that torches with different seeds do not flicker in step. The flame's
        // points are offset along x and y, not along d, so it stays upright while the torch
        // swings.
        const double fl = 0.02 * std::sin(0.02 * now_ms() + st.seed);
        _poly(p, QPolygonF{f + QPointF(-0.04, 0), f + QPointF(fl, -0.16), f + QPointF(0.04, 0)},
              mod(QColor("#f39a2b")), 0);
        _poly(p, QPolygonF{f + QPointF(-0.02, 0), f + QPointF(fl * 0.7, -0.085), f + QPointF(0.02, 0)},
              mod(QColor("#ffe27a")), 0);
    } else if (w == "bow" || w == "longbow") {
        // h is half the bow's height. A full draw of 1 pulls the string back by 0.2.
        const double h = w == "longbow" ? 0.4 : 0.27, pull = 0.2 * st.draw;
        QPolygonF stave;
        for (int i = 0; i < 9; ++i) {
            // The parabola is 0 at both tips and 0.07 at the grip, where f = 0.5, which gives the
            // stave its curve. Drawing also shifts the whole stave forward, by 0.03 at full draw.
            const double f = i / 8.0, b = 0.07 * (1 - (2 * f - 1) * (2 * f - 1)) + 0.15 * pull;
            stave << H + QPointF(-0.02 + b, -h + 2 * h * f);
        }
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(mod(QColor("#6b4423")), 0.03, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(stave);
        // The string is two straight pieces meeting here, 0.04 behind the hand at rest and 0.24
        // behind it at full draw.
        const QPointF nock = H + QPointF(-0.04 - pull, 0);
        _lw(p, stave.front(), nock, 0.008, mod(QColor("#e8e0c8")));
        _lw(p, stave.back(), nock, 0.008, mod(QColor("#e8e0c8")));
        // The arrow and the second arm appear only once the draw has begun; that arm starts from
        // the same shoulder and follows the string back.
        if (st.draw > 0.05) {
            _lw(p, nock, nock + QPointF(0.42, 0), 0.012, mod(QColor("#d9c9a6")));
            _lw(p, sh, nock, 0.06, mod(sleeve));
        }
    } else if (w == "crossbow") {
        _lw(p, at(-0.14), at(0.2), 0.035, mod(WOODC));
        _lw(p, at(0.18) + left * 0.12, at(0.18) - left * 0.12, 0.025, mod(QColor("#6f6f6f")));
    } else if (w == "javelin") {
        _lw(p, at(-0.15), at(0.4), 0.02, mod(WOODC));
        _poly(p, QPolygonF{at(0.4) + left * 0.015, at(0.5), at(0.4) - left * 0.015}, mod(STEEL), thin);
    }
}

// Paints from back to front: legs, tail, body, neck, head, mane, cloth, rein. Positions hang on
// the body's centre B or on the head point H derived from it, so the bob carries the whole animal
// except its hooves. The walk cycle drives the motion; no clock is read. A coat name not listed
// below stays brown.
void Art::_horse(QPainter& p, const Defs::UnitLook& look, QColor c1, QColor c2, const ArtState& st,
                 const Mod& mod) {
    QColor coat("#7a4a26");
    if (look.horse == "grey") coat = QColor("#a9a49a");
    if (look.horse == "black") coat = QColor("#2e2a27");
    if (look.horse == "white") coat = QColor("#e6e1d6");
    const double phi = 2 * M_PI * st.walk;
    const double amp = st.moving ? (st.charge ? 0.5 : 0.32) : 0.0;
    // Twice the leg frequency, so the body rises and falls two times in each walk cycle.
    const double bob = st.moving ? 0.02 * std::sin(2 * phi) : 0.0;
    const QPointF B(0, -0.52 + bob);
    // Legs, far hind, far fore, near hind, near fore.
    const double legs[4][2] = {{-0.24, 0}, {0.2, 0.5}, {-0.2, 0.25}, {0.24, 0.75}};
    // The far pair comes first and darker, so the near legs overlap it. The second number in the
    // table is each leg's phase as a share of the cycle: 0.5 puts a leg half a stride apart from
    // one at 0.
    for (int i = 0; i < 4; ++i) {
        const double sa = amp * std::sin(phi + 2 * M_PI * legs[i][1]);
        const QPointF top = B + QPointF(legs[i][0], 0.06);
        const QPointF knee = top + QPointF(0.2 * std::sin(sa), 0.22);
        // Subtracting bob cancels the one inherited from B: -0.52 + 0.06 + 0.22 + 0.24 = 0, so
        // hooves stay on the ground line while the body moves. Change one of these heights and the
        // others must make up for it.
        const QPointF hoof = st.moving ? knee + QPointF(0.14 * std::sin(1.4 * sa + 0.3), 0.24 - bob)
                                       : knee + QPointF(0.04, 0.24 - bob);
        const QColor c = i < 2 ? darkened(coat, 0.3) : coat;
        _lw(p, top, knee, 0.075, mod(c));
        _lw(p, knee, hoof, 0.05, mod(c));
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(mod(QColor("#1e1610")));
        p.drawEllipse(hoof, 0.035, 0.035);
    }
    // Tail, body, neck, head, mane.
    const double wv = 0.05 * std::sin(2 * phi);
    // The root lies inside the body's ellipse, which is painted afterwards and hides the joint.
    QPainterPath tail(B + QPointF(-0.34, -0.05));
    tail.quadTo(B + QPointF(-0.46, 0.05 + wv), B + QPointF(-0.48, 0.22 + wv));
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(mod(darkened(coat, 0.45)), 0.06, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(tail);
    _poly(p, _ell(B, 0.37, 0.15, 18), mod(coat), 0.03);
    _poly(p,
          QPolygonF{B + QPointF(0.22, -0.1), B + QPointF(0.34, 0.02), B + QPointF(0.48, -0.22),
                    B + QPointF(0.4, -0.36)},
          mod(coat), 0.03);
    const QPointF H = B + QPointF(0.46, -0.32);
    _poly(p,
          QPolygonF{H + QPointF(-0.07, -0.06), H + QPointF(0.02, -0.07), H + QPointF(0.2, 0.05),
                    H + QPointF(0.19, 0.1), H + QPointF(0.12, 0.11), H + QPointF(-0.05, 0.05)},
          mod(coat), 0.03);
    _poly(p, QPolygonF{H + QPointF(-0.05, -0.05), H + QPointF(-0.02, -0.13), H + QPointF(0.01, -0.06)},
          mod(darkened(coat, 0.2)), 0.02);
    p.setPen(Qt::NoPen);
    p.setBrush(mod(QColor("#111111")));
    p.drawEllipse(H + QPointF(0.04, -0.01), 0.015, 0.015);
    QPainterPath mane(B + QPointF(0.22, -0.13));
    mane.quadTo(B + QPointF(0.34, -0.26), H + QPointF(-0.05, -0.04));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(mod(darkened(coat, 0.5)), 0.04, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(mane);
    // Covering.
    if (look.caparison) {
        // The templar's white and red replace the owner's colours on the covering; otherwise c1 is
        // the cloth and c2 the trim.
        const QColor cl = look.templar ? QColor("#f2efe6") : c1, tr = look.templar ? QColor("#b3121f") : c2;
        // The hem at 0.28 below B is knee height (0.06 + 0.22), so the cloth hides the upper legs
        // and leaves the lower ones showing.
        _poly(p,
              QPolygonF{B + QPointF(-0.39, -0.06), B + QPointF(-0.2, -0.12), B + QPointF(0.2, -0.12),
                        B + QPointF(0.4, -0.08), B + QPointF(0.4, 0.28), B + QPointF(-0.39, 0.28)},
              mod(cl), 0.025);
        _lw(p, B + QPointF(-0.38, 0.26), B + QPointF(0.38, 0.26), 0.04, mod(tr));
        if (look.templar) {
            _lw(p, B + QPointF(-0.12, -0.06), B + QPointF(-0.12, 0.2), 0.05, mod(tr));
            _lw(p, B + QPointF(-0.22, 0.06), B + QPointF(-0.02, 0.06), 0.05, mod(tr));
        }
        _poly(p,
              QPolygonF{H + QPointF(-0.06, -0.05), H + QPointF(0.1, 0.0), H + QPointF(0.08, 0.07),
                        H + QPointF(-0.05, 0.03)},
              mod(cl), 0.02);
    } else {
        _poly(p,
              QPolygonF{B + QPointF(-0.12, -0.14), B + QPointF(0.12, -0.14), B + QPointF(0.12, 0.06),
                        B + QPointF(-0.12, 0.06)},
              mod(c1), 0.02);
    }
    _lw(p, H + QPointF(0.12, 0.05), B + QPointF(0.12, -0.25), 0.012, mod(QColor("#2a1d12")));
}

// Each kind is a separate branch on a ground line at y = 0, painted from back to front; an unknown
// kind paints nothing. The second owner colour is not used. Only the ram's wheels turn with the
// walk cycle.
void Art::_engine(QPainter& p, std::string_view kind, QColor c1, QColor, const ArtState& st, const Mod& mod) {
    const QColor wood = WOODC, dark = darkened(WOODC, 0.35);
    const bool atk = st.atk >= 0;
    const double t = std::clamp(st.atk, 0.0, 1.0);
    QColor rimc = mod(OUT);
    auto wheel = [&](QPointF c, double r, int seg, bool rim, double rho) {
        _poly(p, _ell(c, r, r, seg), mod(dark), 0);
        if (rim) {
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(rimc, 0.02));
            p.drawPolygon(_ell(c, r, r, seg));
        }
        // Each pass draws a full diameter, so four of them at 45 degree steps make eight spokes.
        for (int k = 0; k < 4; ++k) {
            const double a = rho + k * M_PI / 4;
            _lw(p, c + QPointF(std::cos(a), std::sin(a)) * r, c - QPointF(std::cos(a), std::sin(a)) * r, 0.02,
                mod(lightened(wood, 0.1)));
        }
    };
    auto stone = [&](QPointF c, double r) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(mod(QColor("#8d8a84")));
        p.drawEllipse(c, r, r);
    };
    if (kind == "ram") {
        const double rho = st.moving ? 4 * M_PI * st.walk : 0.0;
        for (double x : {-0.55, 0.55})
            wheel({x, -0.14}, 0.14, 14, true, rho);
        // At rest the beam is at 0. In an attack it starts drawn back at -0.06, reaches 0.16 at t
        // = 0.5 and returns to -0.06.
        const double m = atk ? 0.22 * std::sin(M_PI * t) - 0.06 : 0.0;
        // Painted before the housing, which covers its middle. The head begins at 0.79 or further,
        // so it always shows in front of the wall at 0.75.
        _lw(p, {-0.7 + m, -0.42}, {0.85 + m, -0.42}, 0.11, mod(QColor("#6b4a2a")));
        _poly(p, QPolygonF{{0.85 + m, -0.5}, {0.98 + m, -0.46}, {0.98 + m, -0.38}, {0.85 + m, -0.34}},
              mod(QColor("#5d5d5d")), 0.015);
        _poly(p, QPolygonF{{-0.75, -0.62}, {0.75, -0.62}, {0.75, -0.24}, {-0.75, -0.24}}, mod(wood), 0.025);
        _poly(p, QPolygonF{{-0.82, -0.6}, {0.82, -0.6}, {0, -1.0}}, mod(QColor("#8a6a48")), 0.025);
        // Each line runs from the eaves halfway to the ridge point (0, -1.0), hence half of x at
        // height -0.8.
        for (double x : {-0.6, -0.3, 0.0, 0.3, 0.6})
            _lw(p, {x, -0.6}, {0.5 * x, -0.8}, 0.015, mod(QColor("#6b5236")));
        _lw(p, {-0.75, -0.25}, {0.75, -0.25}, 0.05, mod(c1));
    } else if (kind == "mangonel") {
        for (double x : {-0.45, 0.45})
            wheel({x, -0.12}, 0.12, 12, true, 0);
        _lw(p, {-0.6, -0.2}, {0.6, -0.2}, 0.09, mod(wood));
        _poly(p, QPolygonF{{-0.1, -0.2}, {0.1, -0.2}, {0.03, -0.62}, {-0.03, -0.62}},
              mod(lightened(wood, 0.1)), 0.02);
        double g = -0.15;
        if (atk)
            g = t < 1.0 / 3 ? -0.15 + (-1.9 + 0.15) * t * 3
                : t < 0.4   ? -1.9
                            : -1.9 + (1.9 - 0.15) * (t - 0.4) / 0.6;
        // x is negated, so g near 0 points the arm backward. At -0.15 the tip is about (-0.74,
        // -0.56), low behind; at -1.9 it is about (0.24, -1.16), just past upright.
        const QPointF pv(0, -0.45), tip = pv + QPointF(-std::cos(g), std::sin(g)) * 0.75;
        _lw(p, pv, tip, 0.05, mod(darkened(wood, 0.1)));
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(mod(dark), 0.04));
        // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock.
        // Starting at 180 and spanning 180 gives the lower half, a cup open at the top.
        p.drawArc(QRectF(tip.x() - 0.07, tip.y() - 0.07, 0.14, 0.14), 180 * 16, 180 * 16);
        // The stone is left out from the start of the attack until 0.95, then shows again, ready
        // for the next shot.
        if (!atk || st.atk > 0.95) stone(tip + QPointF(0, -0.04), 0.06);
        _lw(p, {-0.6, -0.24}, {0.6, -0.24}, 0.035, mod(c1));
    } else if (kind == "trebuchet") {
        _lw(p, {-0.9, -0.08}, {0.9, -0.08}, 0.1, mod(wood));
        for (double x : {-0.75, 0.75})
            wheel({x, -0.06}, 0.09, 12, false, 0);
        _poly(p, QPolygonF{{-0.5, -0.08}, {-0.4, -0.08}, {0.03, -1.35}, {-0.03, -1.35}},
              mod(lightened(wood, 0.05)), 0.02);
        _poly(p, QPolygonF{{0.4, -0.08}, {0.5, -0.08}, {0.03, -1.35}, {-0.03, -1.35}},
              mod(darkened(wood, 0.05)), 0.02);
        double g = 0.55;
        if (atk) g = t < 0.35 ? 0.55 + (-2.3 - 0.55) * t / 0.35 : -2.3 + (0.55 + 2.3) * (t - 0.35) / 0.65;
        const QPointF pv(0, -1.3), dir(-std::cos(g), std::sin(g));
        // The beam's ends lie on opposite sides of the pivot, 1.5 and 0.5 long. From g = 0.55 to
        // -2.3 the long end goes from about (-1.28, -0.52) to (1.0, -2.42), while the short end
        // drops from -1.56 to about -0.93.
        const QPointF lng = pv + dir * 1.5, shrt = pv - dir * 0.5;
        _lw(p, lng, shrt, 0.06, mod(darkened(wood, 0.15)));
        // Offset straight down, not along the beam, so the weight hangs plumb at any angle; the
        // sling on the long end does likewise.
        const QPointF cw = shrt + QPointF(0, 0.3);
        _poly(p,
              QPolygonF{cw + QPointF(-0.16, -0.14), cw + QPointF(0.16, -0.14), cw + QPointF(0.14, 0.14),
                        cw + QPointF(-0.14, 0.14)},
              mod(QColor("#6b5a48")), 0.02);
        _lw(p, shrt, cw + QPointF(0, -0.14), 0.02, mod(QColor("#cfc2a3")));
        _lw(p, lng, lng + QPointF(0, 0.25), 0.012, mod(QColor("#cfc2a3")));
        if (!atk || st.atk > 0.95) stone(lng + QPointF(0, 0.25), 0.07);
        _lw(p, {-0.9, -0.12}, {0.9, -0.12}, 0.04, mod(c1));
    } else if (kind == "ballista") {
        // A great crossbow on a trestle over a two-wheeled carriage, its bolt laid in the rail.
        for (double x : {-0.5, 0.5})
            wheel({x, -0.12}, 0.12, 12, true, 0);
        _lw(p, {-0.7, -0.2}, {0.7, -0.2}, 0.09, mod(wood));
        _poly(p, QPolygonF{{-0.16, -0.2}, {0.16, -0.2}, {0.05, -0.56}, {-0.05, -0.56}},
              mod(lightened(wood, 0.1)), 0.02);
        _lw(p, {-0.62, -0.52}, {0.72, -0.62}, 0.08, mod(darkened(wood, 0.1)));
        // Drawn back at rest; loosed, the string springs forward to the bow.
        const double pull = atk ? (t < 0.2 ? 0.15 + 0.35 * (1.0 - t / 0.2) : 0.15) : 0.5;
        const QPointF bow(0.6, -0.61), up(0.46, -0.96), down(0.46, -0.26), nut(0.6 - pull, -0.58);
        _lw(p, bow, up, 0.05, mod(dark));
        _lw(p, bow, down, 0.05, mod(dark));
        _lw(p, up, nut, 0.012, mod(QColor("#cfc2a3")));
        _lw(p, down, nut, 0.012, mod(QColor("#cfc2a3")));
        if (!atk || st.atk > 0.95) {
            _lw(p, nut + QPointF(0.0, -0.03), {0.95, -0.66}, 0.025, mod(QColor("#6b5236")));
            _lw(p, {0.88, -0.655}, {0.98, -0.665}, 0.035, mod(QColor("#5d5d5d")));
        }
        _lw(p, {-0.7, -0.24}, {0.7, -0.24}, 0.035, mod(c1));
    }
}

} // namespace zz
