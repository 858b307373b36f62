// People: the assembly of a figure from its look, its legs, hips, torso, coats, skirts, arms,
// face, beard and hair.
#include <cmath>

#include "three/figures.h"

namespace zz {

namespace {

// The defaults that follow from the name of the body garment. The Look can override the colour
// with "cloth", the sleeves with "sleeves" and the hem with "hem"; fat is added to the trunk's
// radii, and hem_r holds the skirt's radii along x and z at the hem. Heights run up from the sole,
// so a larger hem is a shorter skirt.
struct BodyKind {
    FCol own;
    float fat;
    const char* sleeves;
    float hem;
    QVector2D hem_r;
    const char* panels; // "", "quilt", "bars", "jack"
    bool hips_hose;
};

// An unknown name falls through to the last row, a plain long-sleeved garment in spun cloth, so a
// misspelt body still gives a whole figure. The negative fat of the dress draws the waist in.
BodyKind body_kind(const std::string& b) {
    using F = Figures;
    if (b == "peasant") return {F::spun(1, 0), 0, "rolled", 0.63f, {0.205f, 0.15f}, "", false};
    if (b == "tunic") return {F::t1(), 0, "long", 0.6f, {0.205f, 0.15f}, "", false};
    if (b == "gambeson") return {F::QUILT, 0.014f, "quilt", 0.64f, {0.205f, 0.15f}, "quilt", false};
    if (b == "jack") return {F::t1(), 0.012f, "quilt", 0.72f, {0.205f, 0.15f}, "jack", false};
    if (b == "mail") return {F::MAIL, 0.008f, "mail", 0.53f, {0.205f, 0.15f}, "", false};
    if (b == "plate") return {F::STEEL, 0.018f, "plate", 0.8f, {0.2f, 0.14f}, "bars", true};
    if (b == "breastplate") return {F::STEEL, 0.018f, "plate", 0.78f, {0.2f, 0.14f}, "bars", true};
    if (b == "brigandine") return {F::t1(0.85f), 0.014f, "mail", 0.74f, {0.205f, 0.15f}, "", false};
    if (b == "leine") return {F::SAFFRON, 0.004f, "wide", 0.5f, {0.23f, 0.18f}, "quilt", false};
    if (b == "robe") return {F::rgb(0.3f, 0.24f, 0.2f), 0.012f, "wide", 0.09f, {0.24f, 0.2f}, "", false};
    if (b == "dress") return {F::spun(1, 0), -0.008f, "long", 0.06f, {0.3f, 0.27f}, "", false};
    return {F::spun(1, 0), 0, "long", 0.6f, {0.205f, 0.15f}, "", true};
}

bool is_one_of(const std::string& s, std::initializer_list<const char*> l) {
    for (const char* x : l)
        if (s == x) return true;
    return false;
}

// Takes radians, while QMatrix4x4::rotate wants degrees, hence the factor 180/pi: 0.75 becomes
// about 43 degrees, turning from x towards y.
QMatrix4x4 rot_z(float rad) {
    QMatrix4x4 m;
    m.rotate(rad * 57.2957795f, 0, 0, 1);
    return m;
}

} // namespace

// Gives the garment's default colour without looking at any Look, so a "cloth" override is not
// seen here.
FCol Figures::_body_paint(const std::string& body) {
    return body_kind(body).own;
}

// Turns a device name into a function that picks the colour of one facet from its side i, its band
// j and the colour c it would have had. The side numbers assume a stack of 12 sides; a stack with
// another count needs its own function, as the tabard's skirts have.
Figures::Paint Figures::_panels(const std::string& dev, FCol alt, int j_fess, FCol under) {
    // Sides 2 and 3 are the middle of one face, 8 and 9 the middle of the opposite one. The
    // returned functions capture by value, since they are called after this one has returned.
    auto mid = [](int i) { return i == 2 || i == 3 || i == 8 || i == 9; };
    auto left = [](int i) { return i <= 2 || i >= 9; };
    if (dev == "pale") return [=](int i, int, FCol c) { return mid(i) ? alt : c; };
    if (dev == "fess") return [=](int, int j, FCol c) { return j == j_fess ? alt : c; };
    if (dev == "cross") return [=](int i, int j, FCol c) { return mid(i) || j == j_fess ? alt : c; };
    if (dev == "halves") return [=](int i, int, FCol c) { return left(i) ? c : alt; };
    // Equal answers keep the ground, unequal ones take alt, which gives the chequer of four. With
    // j_fess at 3, side 0 in band 4 keeps c, side 5 in band 4 takes alt, and side 5 in band 0
    // keeps c again.
    if (dev == "quarter") return [=](int i, int j, FCol c) { return left(i) == (j >= j_fess) ? c : alt; };
    // The quilt darkens the facet's own colour on the even sides, so the alt passed with it plays
    // no part.
    if (dev == "quilt") return [](int i, int, FCol c) { return i % 2 == 0 ? shade(c, 0.8f) : c; };
    if (dev == "bars") return [=](int, int j, FCol c) { return j % 2 == 1 ? alt : c; };
    if (dev == "tabard")
        return [=](int i, int, FCol c) { return (i == 0 || i == 5 || i == 6 || i == 11) ? under : c; };
    // An unknown or empty name gives an empty Paint, which must be tested before it is called
    // directly, as the tabard in _trunk does.
    return {};
}

// Settles the body name, its defaults and the cloth colour once, then hands them to the trunk and
// arms, so the garment and its sleeves start from the same colour.
void Figures::person(const Look& L, int seed, bool rider) {
    const std::string body = str(L, "body", "tunic");
    // leg_w is a member that outlives this call. It is set before the first part is laid and put
    // back to 1 after the last, so that a robe or dress does not affect the next figure.
    leg_w = (body == "robe" || body == "dress") ? 0.5f : 1.0f;
    const BodyKind bk = body_kind(body);
    const FCol bc = paint_of(L, "cloth", bk.own);
    _legs(L, rider, body);
    _trunk(L, rider, body, bc, bk.fat);
    _arms(L, body, bc, bk.fat);
    _head(L, seed);
    _helm(L);
    _shield(L);
    _weapon(L, rider);
    _extras(L, rider, body);
    leg_w = 1.0f;
}

// The kind of legs sets colours and thickness first, then "kneec" and "feet" override parts of
// that, so their order matters. tr thickens thigh and shin alike.
void Figures::_legs(const Look& L, bool rider, const std::string&) {
    const std::string kind = str(L, "legs", "hose");
    const FCol hose_l = paint_of(L, "legc", spun(0.8f, 0.37f));
    const std::string feet = str(L, "feet", "shoes");
    for (int s : {1, -1}) {
        // The second leg takes the first one's colour unless "legc2" is given, so parti-coloured
        // hose needs just the one extra key.
        const FCol hose = s > 0 ? hose_l : paint_of(L, "legc2", hose_l);
        FCol thigh = hose, knee = hose, shin = hose, shoe = LEATHER;
        float tr = 0, knee_r = 0.064f;
        if (kind == "bare") thigh = knee = shin = SKIN;
        if (kind == "mail") thigh = MAIL, knee = STEEL, shin = MAIL, shoe = MAIL, knee_r = 0.076f;
        if (kind == "plate")
            thigh = STEEL, knee = BRIGHT, shin = STEEL, shoe = STEEL, tr = 0.008f, knee_r = 0.076f;
        if (kind == "greaves") knee = STEEL, shin = STEEL, knee_r = 0.076f;
        if (kind == "wraps") shin = shade(LINEN, 0.8f), tr = 0.012f;
        if (kind == "boots") shin = LEATHER;
        if (has(L, "kneec")) knee = paint_of(L, "kneec", knee);
        // With "onebare" the foot on the negative x side is bare and the other keeps the shoe
        // chosen by the kind of legs.
        if (feet == "bare" || (feet == "onebare" && s < 0)) shoe = SKIN;
        if (feet == "boots") shoe = DLEATHER;
        // The shape of the foot follows from the w of its colour and not from "feet": a w strictly
        // between 0.86 and 0.95 gives the narrower foot with no ankle tube. Changing the w of a
        // colour used for shoes can therefore change the geometry too.
        const bool bare_foot = shoe.w() > 0.86f && shoe.w() < 0.95f;
        const float x = s * 0.095f;
        if (rider) {
            // A rider's leg is laid whole in its seated pose, thigh out and forward, under the
            // same part as the hips. The standing leg is split over parts 1 and 2 for the thighs
            // and 14 and 15 for the shins, and the continue below skips it.
            at(0);
            const QVector3D hip(s * 0.11f, 0.9f, 0), kn(s * 0.31f, 0.69f, 0.3f), an(s * 0.345f, 0.27f, 0.2f);
            tube(hip, kn, 0.088f + tr, 0.062f + tr, thigh, 7);
            if (coarse < 3) ball(kn, QVector3D(1, 1, 1) * knee_r, knee, 7, 4);
            tube(kn, an, 0.06f + tr, 0.043f + tr, shin, 7);
            ball(an + QVector3D(0, -0.03f, 0.04f), {0.053f, 0.047f, 0.118f}, shoe, 7, 4);
            box(an + QVector3D(0, -0.085f, 0.04f), {0.12f, 0.012f, 0.07f}, IRON);
            continue;
        }
        at(s > 0 ? 1 : 2);
        tube({x, 0.95f, 0}, {x, KNEE, 0.004f}, 0.088f + tr, 0.062f + tr, thigh, 7);
        // The joints' balls are left out of the coarsest figures: the limbs they join show.
        if (coarse < 3) ball({x, KNEE, 0.004f}, QVector3D(1, 1, 1) * knee_r, knee, 7, 4);
        if (kind == "plate") disc({x + s * 0.07f, KNEE, 0.004f}, {1, 0, 0}, 0.05f, 0.012f, STEEL, 8);
        at(s > 0 ? 14 : 15);
        stack({_r(0.5f, 0.058f + tr, 0.06f + tr, shin), _r(0.36f, 0.062f + tr, 0.068f + tr, shin, -0.012f),
               _r(0.2f, 0.047f + tr, 0.05f + tr, shin), _r(0.075f, 0.04f + tr, 0.043f + tr, shin)},
              7);
        if (kind == "wraps")
            for (float y : {0.16f, 0.27f, 0.38f}) {
                // The upper band sits on the calf and needs the larger radius. With wraps tr is
                // 0.012, so it comes to 0.068 + 0.012 + 0.004 = 0.084, outside the shin's 0.074 by
                // 0.080 ring at height 0.36.
                const float rr = y > 0.3f ? 0.068f : 0.055f;
                tube({x, y - 0.015f, 0}, {x, y + 0.015f, 0}, rr + tr + 0.004f, rr + tr + 0.004f,
                     shade(LINEN, 0.62f), 7);
            }
        if (kind == "boots") tube({x, 0.4f, -0.008f}, {x, 0.45f, -0.008f}, 0.075f, 0.074f, DLEATHER, 7, 0);
        if (bare_foot) {
            ball({x, 0.04f, 0.045f}, {0.046f, 0.04f, 0.105f}, shoe, 7, 4);
        } else if (kind == "plate") {
            ball({x, 0.045f, 0.045f}, {0.054f, 0.048f, 0.13f}, shoe, 7, 4);
            tube({x, 0.075f, 0}, {x, 0.13f, 0}, 0.045f, 0.046f, shoe, 7);
        } else {
            ball({x, 0.045f, 0.045f}, {0.053f, 0.047f, 0.118f}, shoe, 7, 4);
            tube({x, 0.07f, 0}, {x, 0.12f, 0}, 0.044f, 0.045f, shoe, 7);
        }
    }
}

// Builds the skirt as rings from the hem up to the waist, blending radii and colour evenly between
// the two. It selects part 1 itself, so a caller that goes on with other pieces must call at()
// again.
void Figures::skirt(float y_top, float y_hem, QVector2D r_top, QVector2D r_hem, FCol col, float weight,
                    const SkirtOpt& o) {
    const FCol hemc = o.has_hem ? o.hem : shade(col, 0.86f);
    std::vector<Ring> rings;
    // steps must be at least 1, or f becomes 0/0. Both ends are included, so 4 steps make 5 rings;
    // from a top of 1.035 to a hem of 0.8 the middle one lies at 0.9175.
    for (int k = 0; k <= o.steps; ++k) {
        const float f = float(k) / float(o.steps);
        // The sine is zero at hem and waist, so the bulge swells the middle and leaves both given
        // radii as they are. The shift cz works the other way: full at the hem and gone at the
        // waist.
        const float b = o.bulge * std::sin(f * 3.14159265f);
        rings.push_back({{0, y_hem + (y_top - y_hem) * f, o.cz * (1 - f)},
                         r_hem.x() + (r_top.x() - r_hem.x()) * f + b,
                         r_hem.y() + (r_top.y() - r_hem.y()) * f + b,
                         hemc + (col - hemc) * f});
    }
    at(1);
    // skirt_w and skirt_top are members that describe the skirt while its stack is laid. skirt_w
    // goes back to -1 straight afterwards, so pieces laid later do not carry this skirt's weight.
    skirt_w = weight;
    skirt_top = y_top;
    StackOpt so;
    so.a0 = o.a0, so.a1 = o.a1, so.paint = o.paint;
    stack(rings, o.sides, so);
    skirt_w = -1.0f;
}

void Figures::sling(int p, QVector3D ctr, float tilt, float rx, float rz, float wide, FCol col) {
    sling(p, ctr, tilt, rx, rz, wide, col, col);
}

// A band round the body made of two equal rings, set half of wide to either side of ctr along the
// tilted axis. The tilt is in radians: at 0 the axis is straight up and the band lies level. col
// belongs to the lower ring and col2 to the upper, which lets the band shade across its width.
void Figures::sling(int p, QVector3D ctr, float tilt, float rx, float rz, float wide, FCol col, FCol col2) {
    at(p);
    const QVector3D ax(std::sin(tilt), std::cos(tilt), 0);
    StackOpt o;
    o.axis = ax;
    stack({{ctr - ax * (wide / 2), rx, rz, col}, {ctr + ax * (wide / 2), rx, rz, col2}}, 12, o);
}

// Lays the devices that are made of raised pieces, on the chest at z and again on the back at -z.
// Names that _panels paints, such as "pale" or "fess", match no branch here, so the caller can
// pass any device.
void Figures::_device(const std::string& dev, FCol dc, float z, bool show) {
    if (!show) return;
    at(16);
    for (float side : {1.0f, -1.0f}) {
        const float zz = side * z;
        if (dev == "saltire") {
            for (float a : {0.72f, -0.72f})
                box({0, 1.25f, zz}, {0.05f, 0.32f, 0.012f}, dc, rot_z(a));
        } else if (dev == "chevron") {
            // The bars lean towards each other at the top: half of 0.19 times sin 0.75 is about
            // 0.065, which brings the upper ends from x = 0.062 to about the middle line and makes
            // the point of the chevron.
            box({0.062f, 1.24f, zz}, {0.05f, 0.19f, 0.012f}, dc, rot_z(0.75f));
            box({-0.062f, 1.24f, zz}, {0.05f, 0.19f, 0.012f}, dc, rot_z(-0.75f));
        } else if (dev == "redcross") {
            // This device has its own fixed red and ignores the colour from "devc".
            box({0, 1.23f, zz}, {0.05f, 0.3f, 0.012f}, RED);
            box({0, 1.28f, zz}, {0.2f, 0.05f, 0.012f}, RED);
        } else if (dev == "lions") {
            const float ys[3] = {1.14f, 1.225f, 1.31f}, ws[3] = {0.15f, 0.13f, 0.11f};
            for (int i = 0; i < 3; ++i)
                box({0, ys[i], zz}, {ws[i], 0.04f, 0.012f}, GOLD);
        } else if (dev == "badge" && side > 0) {
            disc({-0.09f, 1.3f, zz}, {0, 0, 1}, 0.04f, 0.012f, dc, 10);
        }
    }
}

// Works outwards from the hips through torso, ornaments and belt to the skirts. fat is a copy that
// a coat enlarges on the way, so what is laid after that point, belt and skirts included, makes
// room for the coat, while the hips before it and the arms do not.
void Figures::_trunk(const Look& L, bool rider, const std::string& body, FCol bc, float fat) {
    const std::string coat = str(L, "coat");
    const FCol cc = paint_of(L, "coatc", t1());
    const std::string dev = str(L, "device");
    const FCol dc = paint_of(L, "devc", t2());
    const FCol hose = paint_of(L, "legc", spun(0.8f, 0.37f));
    const BodyKind bk = body_kind(body);
    // These bodies colour the hips like the garment; any other name shows the hose there. A new
    // body with cloth over its hips must be added to this list as well as to body_kind.
    const bool cloth_hips = is_one_of(
        body, {"tunic", "peasant", "gambeson", "jack", "leine", "robe", "dress", "mail", "brigandine"});
    // Later rules win: the body's own hem, then the short mail, then an explicit "hem", and last
    // the rider's limit. A mounted tunic goes from 0.6 to 0.74, while plate at 0.8 is already
    // short enough.
    float hem = bk.hem;
    if (body == "mail" && flag(L, "short_mail")) hem = 0.72f;
    if (has(L, "hem")) hem = float(num(L, "hem", hem));
    if (rider) hem = std::max(hem, 0.74f);
    // Hips; on the coarsest figures only where the skirt stops short of them.
    at(0);
    const FCol hc = cloth_hips ? bc : hose;
    StackOpt closed;
    closed.cap0 = true;
    if (coarse < 3 || hem > 0.85f)
        stack({_r(0.85f, 0.16f + fat, 0.108f + fat, hc), _r(0.94f, 0.172f + fat, 0.115f + fat, hc),
               _r(1.035f, 0.158f + fat, 0.105f + fat, hc)},
              12, closed);
    // Torso, in the coat when one is worn.
    const bool panel_dev = is_one_of(dev, {"pale", "fess", "cross", "halves", "quarter"});
    FCol tc = bc;
    Paint paint;
    if (coat == "surcoat" || coat == "jupon") {
        tc = cc;
        fat += 0.01f;
        if (panel_dev) paint = _panels(dev, dc);
    } else if (coat == "tabard") {
        tc = cc;
        fat += 0.012f;
        const Paint devp = panel_dev ? _panels(dev, dc) : Paint{};
        // The four side columns under the arms keep the body's colour, so the tabard reads as a
        // front and a back piece. The device is asked about the remaining columns alone.
        paint = [bc, devp](int i, int j, FCol c) {
            if (i == 0 || i == 5 || i == 6 || i == 11) return bc;
            return devp ? devp(i, j, c) : c;
        };
    } else if (body == "gambeson" || body == "jack") {
        const bool halves = body == "jack" && flag(L, "halves");
        paint = halves ? _panels("halves", t2()) : _panels("quilt", bc);
    }
    at(16);
    StackOpt to;
    to.paint = paint;
    // fat is added in full up to the shoulders, by half at 1.476 and not at all at 1.5, so a
    // padded or coated trunk still closes on the same neck.
    stack({_r(0.985f, 0.152f + fat, 0.102f + fat, tc), _r(1.1f, 0.166f + fat, 0.108f + fat, tc),
           _r(1.27f, 0.2f + fat, 0.126f + fat, tc, 0.004f), _r(1.38f, 0.212f + fat, 0.118f + fat, tc, 0.004f),
           _r(1.438f, 0.2f + fat, 0.106f + fat, tc), _r(1.476f, 0.115f + fat / 2, 0.082f + fat / 2, tc),
           _r(1.5f, 0.07f, 0.066f, tc)},
          12, to);
    tube({0, 1.46f, 0}, {0, 1.57f, 0.006f}, 0.056f, 0.05f, SKIN, 8);
    // Chest ornaments.
    if (body == "plate" && coat.empty()) box({0, 1.22f, 0.142f + fat}, {0.02f, 0.36f, 0.02f}, BRIGHT);
    if (body == "breastplate") box({0, 1.24f, 0.142f + fat}, {0.02f, 0.3f, 0.02f}, BRIGHT);
    if (body == "brigandine" && coat.empty())
        for (int row = 0; row < 4; ++row)
            for (int k = -2; k <= 2; ++k) {
                // Five studs in each of four rows. The depth follows an ellipse of half width
                // 0.19, so the studs lie on the curve of the chest: at k = 2 in the lowest row x
                // is 0.11, rz is 0.112 + 0.014 = 0.126 and zf about 0.103, against 0.126 in the
                // middle. The max keeps the root from a negative number.
                const float x = 0.055f * float(k), y = 1.08f + 0.085f * float(row);
                const float rz = (y > 1.27f ? 0.126f : 0.112f) + fat;
                const float zf = rz * std::sqrt(std::max(0.0f, 1 - (x * x) / (0.19f * 0.19f)));
                box({x, y, zf + 0.004f}, {0.014f, 0.014f, 0.014f}, BRASS);
            }
    // With a surcoat over a tunic fat has grown to 0.01, so the device stands at 0.128 + 0.01 +
    // 0.012 = 0.15, clear of the cloth.
    _device(dev, dc, 0.128f + fat + (coat.empty() ? 0 : 0.012f),
            !coat.empty() || body == "tunic" || body == "jack");
    // Belt.
    if (flag(L, "belt", true) && body != "plate" && body != "breastplate") {
        at(0);
        const FCol blc = paint_of(L, "beltc", DLEATHER);
        stack({_r(1.0f, 0.18f + fat, 0.124f + fat, blc), _r(1.04f, 0.178f + fat, 0.122f + fat, blc)}, 12);
        box({0, 1.02f, 0.128f + fat}, {0.04f, 0.04f, 0.012f}, BRASS);
    }
    // The body's skirt.
    const float weight = rider ? 0.0f : (body == "robe" || body == "dress") ? 0.5f : 0.85f;
    SkirtOpt so;
    // panels is a plain C string; wrapping it in std::string compares the text and not the
    // pointers.
    if (std::string(bk.panels) == "quilt") so.paint = _panels("quilt", bc);
    if (std::string(bk.panels) == "jack")
        so.paint = flag(L, "halves") ? _panels("halves", t2()) : _panels("quilt", bc);
    // The comma keeps both assignments under the if. Four steps give four bands, of which the
    // second and fourth are darker.
    if (std::string(bk.panels) == "bars") so.paint = _panels("bars", shade(bc, 0.82f)), so.steps = 4;
    if (body == "dress") so.bulge = 0.02f;
    QVector2D hem_r = bk.hem_r;
    // The rider's skirt is spread wide and moved forward at the hem because the seated thighs run
    // out and forward from the hips.
    if (rider) hem_r = {0.27f, 0.17f}, so.cz = 0.03f;
    // Uses the fat as enlarged by the coat. The coat skirts below add their own margin to this
    // radius to stay outside the body's skirt.
    const QVector2D top_r(0.162f + fat, 0.108f + fat);
    skirt(1.035f, hem, top_r, hem_r, bc, weight, so);
    // A mail skirt that shows below the armour: it starts at 0.8, behind the plates, and hangs to
    // 0.64, while their default hems end at 0.74 and 0.78.
    if (!rider && (body == "brigandine" || body == "breastplate"))
        skirt(0.8f, 0.64f, {0.19f, 0.135f}, {0.2f, 0.145f}, MAIL, weight);
    if (!rider && body == "mail" && has(L, "underskirt")) {
        const FCol uc = paint_of(L, "underskirt", QUILT);
        // f runs past 1 to carry the mail skirt's slope on below its hem. For a hem of 0.53
        // without a coat, yh is 0.40 and f about 1.257, so the x radius grows from 0.205 to about
        // 0.214. The small amounts taken off below keep the cloth inside the mail. A hem of 1.035
        // would divide by zero.
        const float yh = hem - 0.13f, f = (1.035f - yh) / (1.035f - hem);
        const QVector2D rh = top_r + (hem_r - top_r) * f;
        SkirtOpt uo;
        uo.paint = _panels("quilt", uc);
        skirt(1.03f, yh, top_r - QVector2D(0.004f, 0.004f), rh - QVector2D(0.006f, 0.006f), uc, weight, uo);
    }
    // Coat skirts.
    auto mapped = [&](bool tabard) -> std::string {
        // Picks what of the torso's device runs on down the coat: a cross leaves its upright, a
        // quartering its halves, and a fess nothing. "tabmid" is a mark for the test below and not
        // a name that _panels knows.
        if (tabard) return (dev == "pale" || dev == "cross") ? "tabmid" : "";
        if (dev == "pale" || dev == "halves") return dev;
        if (dev == "quarter") return "halves";
        if (dev == "cross") return "pale";
        return "";
    };
    if (coat == "surcoat" || coat == "jupon") {
        const bool sur = coat == "surcoat";
        float ch = sur ? float(num(L, "coat_hem", 0.4)) : 0.76f;
        QVector2D chr = sur ? QVector2D(0.225f, 0.17f) : QVector2D(0.215f, 0.155f);
        SkirtOpt co;
        if (rider) {
            // A rider's surcoat has a fixed hem and ignores "coat_hem"; the jupon's 0.76 already
            // passes the limit.
            ch = sur ? 0.7f : std::max(ch, 0.74f);
            chr = sur ? QVector2D(0.29f, 0.19f) : QVector2D(0.27f, 0.18f);
            co.cz = 0.03f;
        }
        const std::string m = mapped(false);
        if (!m.empty()) co.paint = _panels(m, dc);
        const float wider = sur ? 0.012f : 0.014f;
        skirt(1.035f, ch, top_r + QVector2D(wider, wider), chr, cc, weight, co);
    } else if (coat == "tabard") {
        const float ch = float(num(L, "coat_hem", 0.66));
        const QVector2D chr = rider ? QVector2D(0.26f, 0.17f) : QVector2D(0.215f, 0.16f);
        const bool mid = mapped(true) == "tabmid";
        for (int k = 0; k < 2; ++k) {
            SkirtOpt co;
            co.sides = 4;
            // The two panels are arcs given in fractions of a turn, centred on 0.25 and 0.75. Each
            // covers 0.33 of the turn, which leaves a gap of 0.17 open at either flank.
            co.a0 = k == 0 ? 0.085f : 0.585f;
            co.a1 = k == 0 ? 0.415f : 0.915f;
            co.has_hem = true;
            co.hem = shade(cc, 0.86f);
            // Each panel has four sides of its own, so its middle is sides 1 and 2 and the
            // numbering in _panels does not fit.
            if (mid) co.paint = [dc](int i, int, FCol c) { return (i == 1 || i == 2) ? dc : c; };
            skirt(1.035f, ch, top_r + QVector2D(0.016f, 0.016f), chr, cc, weight, co);
        }
    }
}

// Each arm hangs straight down at x = s * SHX. The sleeve kind sets colours for upper arm, elbow
// and forearm and the radii at shoulder, elbow and wrist, and the pieces below are all derived
// from these.
void Figures::_arms(const Look& L, const std::string& body, FCol bc, float) {
    const BodyKind bk = body_kind(body);
    const std::string sl = str(L, "sleeves").empty() ? std::string(bk.sleeves) : str(L, "sleeves");
    const FCol sc = paint_of(L, "sleevec", (body == "brigandine" || body == "breastplate") ? MAIL : bc);
    const bool gloved = has(L, "gloves") && !str(L, "gloves", "x").empty();
    FCol handc = paint_of(L, "gloves", SKIN);
    for (int s : {1, -1}) {
        const float x = s * SHX;
        FCol up = sc, el = sc, fo = sc;
        float ru = 0.06f, re = 0.05f, rw = 0.038f;
        QVector3D sh(0.068f, 0.066f, 0.068f);
        float elk = 1.0f;
        if (sl == "rolled") fo = SKIN;
        if (sl == "short") el = fo = SKIN;
        if (sl == "bare") up = el = fo = SKIN;
        if (sl == "quilt") ru = 0.07f, re = 0.058f, rw = 0.046f, sh = {0.084f, 0.078f, 0.084f};
        if (sl == "mail") up = el = fo = MAIL, ru = 0.064f, re = 0.054f, rw = 0.042f;
        if (sl == "plate") {
            up = fo = STEEL, el = BRIGHT, elk = 1.18f;
            ru = 0.066f, re = 0.06f, rw = 0.046f, sh = {0.098f, 0.082f, 0.098f};
            // Plate covers the hand in steel even when "gloves" names another colour.
            handc = STEEL;
        }
        if (sl == "wide") rw = 0.085f;
        if (has(L, "elbowc")) el = paint_of(L, "elbowc", el);
        // Upper arm.
        at(s > 0 ? 3 : 4);
        if (coarse < 3) ball({x, SHOULDER, 0}, sh, up, 8, 5);
        if (has(L, "spaulders")) {
            const FCol sp = paint_of(L, "spaulders", STEEL);
            // The spaulder is the upper part of a slightly larger ball, moved outwards and up, so
            // it sits over the shoulder and leaves the arm below free.
            const QVector3D c0(x + s * 0.014f, SHOULDER + 0.016f, 0);
            const QVector3D rr(sh.x() * 1.26f, sh.y() * 1.12f, sh.z() * 1.3f);
            ball(c0, rr, sp, 9, 4, 0.0f, 0.62f, shade(sp, 0.8f));
        }
        const bool band = has(L, "armband") && (s > 0 || flag(L, "armband2"));
        if (band) {
            const FCol ab = paint_of(L, "armband", WHITE);
            // The band runs from 0.4 to 0.62 of the way down the upper arm, and its radii are read
            // off the sleeve's taper there plus 0.009. A sleeve from 0.06 to 0.05 is 0.056 at the
            // upper edge, so the band is 0.065.
            const float y0 = SHOULDER - UPPER * 0.4f, y1 = SHOULDER - UPPER * 0.62f;
            const float r0 = ru + (re - ru) * 0.4f + 0.009f, r1 = ru + (re - ru) * 0.62f + 0.009f;
            tube({x, y0, 0}, {x, y1, 0}, r0, r1, ab, 7);
        }
        // A quilted sleeve is three bands of two shades; on the coarsest figures one tube of
        // their mean.
        if (sl == "quilt" && coarse >= 3) {
            // Two light bands and one at 0.84 average about 0.95. On the forearm the shades are
            // swapped, two dark and one light, which gives the 0.89 used there.
            tube({x, SHOULDER, 0}, {x, ELBOW, 0}, ru, re, shade(sc, 0.95f), 7);
        } else if (sl == "quilt") {
            for (int k = 0; k < 3; ++k) {
                const float f0 = float(k) / 3, f1 = float(k + 1) / 3;
                const FCol cq = k % 2 ? shade(sc, 0.84f) : sc;
                tube({x, SHOULDER - UPPER * f0, 0}, {x, SHOULDER - UPPER * f1, 0}, ru + (re - ru) * f0,
                     ru + (re - ru) * f1, cq, 7);
            }
        } else {
            tube({x, SHOULDER, 0}, {x, ELBOW, 0}, ru, re, up, 7);
        }
        if (coarse < 3) ball({x, ELBOW, 0}, QVector3D(re, re, re) * elk, el, 7, 4);
        if (sl == "plate") {
            // Placed just beyond the elbow ball on the outer side: 0.06 * 1.18 + 0.004 puts it
            // about 0.075 from the arm's axis.
            disc({x + s * (re * elk + 0.004f), ELBOW, 0}, {1, 0, 0}, 0.05f, 0.012f, STEEL, 8);
            tube({x, SHOULDER + 0.02f, 0}, {x, SHOULDER - 0.11f, 0}, 0.1f, 0.085f, STEEL, 8, 1);
        }
        // Forearm and hand.
        at(s > 0 ? 18 : 19);
        if (sl == "quilt" && coarse >= 3) {
            tube({x, ELBOW, 0}, {x, HAND + 0.035f, 0}, re, rw, shade(sc, 0.89f), 7);
        } else if (sl == "quilt") {
            for (int k = 0; k < 3; ++k) {
                const float f0 = float(k) / 3, f1 = float(k + 1) / 3;
                const float len = ELBOW - HAND - 0.035f;
                // The order is the reverse of the upper arm's, which ends on a light band, so the
                // shades keep alternating across the elbow.
                const FCol cq = k % 2 ? sc : shade(sc, 0.84f);
                tube({x, ELBOW - len * f0, 0}, {x, ELBOW - len * f1, 0}, re + (rw - re) * f0,
                     re + (rw - re) * f1, cq, 7);
            }
        } else if (sl == "wide") {
            tube({x, ELBOW, 0}, {x, HAND + 0.035f, 0}, re, rw, fo, 8, 2);
            // The wide sleeve opens far beyond the wrist, so a bare forearm is laid inside it and
            // runs past the sleeve's mouth to reach the hand.
            tube({x, HAND + 0.2f, 0}, {x, HAND + 0.01f, 0}, 0.03f, 0.03f, SKIN, 6);
        } else {
            tube({x, ELBOW, 0}, {x, HAND + 0.035f, 0}, re, rw, fo, 7);
        }
        if (sl == "plate" || gloved)
            tube({x, HAND + 0.1f, 0}, {x, HAND + 0.03f, 0}, rw + 0.004f, rw + 0.018f, handc, 7);
        if (s > 0 && flag(L, "bracer"))
            tube({x, HAND + 0.19f, 0}, {x, HAND + 0.05f, 0}, rw + 0.008f, rw + 0.006f, DLEATHER, 7);
        ball({x, HAND - 0.03f, 0.004f}, {0.04f, 0.052f, 0.046f}, handc, 7, 4);
    }
}

// Builds face, beard and hair in the head's own part. What the helm hides is left out: a closed
// helm skips the whole head, a covering one keeps the face and beard but drops most hair.
void Figures::_head(const Look& L, int) {
    const std::string helm = str(L, "helm", "none");
    if (closed_helm(helm)) return;
    at(17);
    const FCol hc = has(L, "hairc") ? paint_of(L, "hairc", hair(1, 0)) : hair(1, 0);
    ball({0, 1.642f, 0.008f}, {0.112f, 0.132f, 0.122f}, SKIN, 10, 7);
    box({0, 1.628f, 0.136f}, {0.036f, 0.054f, 0.036f}, SKIN, {}, {0.6f, 0.5f});
    for (int s : {1, -1}) {
        ball({s * 0.044f, 1.662f, 0.112f}, {0.016f, 0.013f, 0.012f}, DARK, 6, 3);
        box({s * 0.044f, 1.686f, 0.118f}, {0.05f, 0.012f, 0.016f}, shade(hc, 0.75f));
        ball({s * 0.113f, 1.645f, 0.0f}, {0.02f, 0.036f, 0.026f}, SKIN, 6, 3);
    }
    box({0, 1.582f, 0.118f}, {0.04f, 0.01f, 0.014f}, rgb(0.5f, 0.26f, 0.22f));
    // Beard.
    const std::string beard = str(L, "beard");
    // A bar of hair above the mouth, w wide; droop adds a tapering end down each side. The full,
    // long and braided beards use it without the droop.
    auto moustache = [&](float w, bool droop) {
        tube({-w / 2, 1.6f, 0.118f}, {w / 2, 1.6f, 0.118f}, 0.013f, 0.013f, hc, 5, 3);
        if (droop)
            for (int s : {1, -1})
                tube({s * w / 2, 1.6f, 0.116f}, {s * (w / 2 + 0.006f), 1.55f, 0.112f}, 0.011f, 0.006f, hc, 5,
                     2);
    };
    if (beard == "stubble") {
        // The last two numbers cut the ball from top to bottom as fractions, so 0.5 to 1 is its
        // lower half. The beards use this to cover the jaw and leave the upper face clear.
        ball({0, 1.575f, 0.024f}, {0.105f, 0.075f, 0.1f}, shade(SKIN, 0.8f), 10, 3, 0.5f, 1.0f);
    } else if (beard == "full") {
        ball({0, 1.57f, 0.03f}, {0.1f, 0.085f, 0.092f}, hc, 10, 3, 0.42f, 1.0f);
        moustache(0.075f, false);
    } else if (beard == "long") {
        ball({0, 1.56f, 0.03f}, {0.1f, 0.1f, 0.09f}, hc, 10, 3, 0.4f, 1.0f);
        tube({0, 1.49f, 0.07f}, {0, 1.38f, 0.08f}, 0.06f, 0.02f, hc, 6, 2);
        moustache(0.085f, false);
    } else if (beard == "braided") {
        ball({0, 1.565f, 0.03f}, {0.098f, 0.09f, 0.09f}, hc, 10, 3, 0.42f, 1.0f);
        for (int s : {1, -1})
            tube({s * 0.04f, 1.5f, 0.08f}, {s * 0.045f, 1.36f, 0.09f}, 0.026f, 0.012f, hc, 5, 2);
        moustache(0.09f, false);
    } else if (beard == "moustache") {
        moustache(0.1f, true);
    }
    // Hair.
    const std::string style = str(L, "hair", "short");
    const bool covered = covering_helm(helm);
    // Under a covering helm long hair and braids go on, since they hang below its rim. Their caps
    // over the crown are skipped in the branches below.
    if (covered && style != "long" && style != "braids") return;
    const QVector3D cap_l(0.121f, 0.114f, 0.129f);
    if (style == "short") {
        if (!covered) ball({0, 1.672f, -0.016f}, {0.119f, 0.112f, 0.127f}, hc, 10, 4, 0.0f, 0.62f);
    } else if (style == "long") {
        if (!covered) ball({0, 1.672f, -0.016f}, cap_l, hc, 10, 4, 0.0f, 0.62f);
        ball({0, 1.54f, -0.07f}, {0.115f, 0.13f, 0.065f}, hc, 8, 4);
    } else if (style == "shaggy") {
        ball({0, 1.672f, -0.018f}, {0.128f, 0.118f, 0.134f}, hc, 10, 4, 0.0f, 0.64f);
        ball({0, 1.56f, -0.07f}, {0.12f, 0.11f, 0.06f}, hc, 8, 4);
        QMatrix4x4 tilt;
        tilt.rotate(-0.5f * 57.2957795f, 1, 0, 0);
        box({0, 1.73f, 0.1f}, {0.16f, 0.035f, 0.06f}, hc, tilt);
    } else if (style == "braids") {
        if (!covered) ball({0, 1.672f, -0.016f}, cap_l, hc, 10, 4, 0.0f, 0.62f);
        for (int s : {1, -1})
            tube({s * 0.1f, 1.6f, 0}, {s * 0.12f, 1.3f, 0.07f}, 0.026f, 0.014f, hc, 5, 2);
    } else if (style == "tonsure") {
        // Starting at 0.28 leaves the top of this ball open, so the skin of the head shows through
        // as the shaven crown.
        ball({0, 1.66f, -0.01f}, {0.121f, 0.09f, 0.129f}, hc, 10, 3, 0.28f, 0.8f);
    } else if (style == "bun") {
        ball({0, 1.672f, -0.016f}, {0.119f, 0.112f, 0.127f}, hc, 10, 4, 0.0f, 0.62f);
        ball({0, 1.7f, -0.13f}, {0.055f, 0.055f, 0.055f}, hc, 7, 4);
    }
}

} // namespace zz
