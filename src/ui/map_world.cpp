/*
 * Turns the state of a Game into points, colours, icon keys and tooltip lines for a map to draw.
 * The functions keep nothing between calls: they look an id up in the game's tables afresh, and an
 * army, cart or scout that is gone gives a neutral answer such as a null point, false or an empty
 * list. The tooltips are built on the smaller helpers: relation_text for the owner, rough for
 * counts that are not the player's to know exactly, and site_store_total with site_cap for stores.
 */
#include "ui/map_world.h"

#include <algorithm>
#include <cmath>

#include "core/armies.h"
#include "core/defs.h"
#include "core/defs_research.h"
#include "core/game.h"
#include "sim/wilds.h"
#include "ui/touch.h"
#include "ui/world_ui.h"

namespace zz {

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

QPointF qpt(const Point& p) {
    return QPointF(p[0], p[1]);
}

// Linear blend of the four channels: f = 0 gives a, f = 1 gives b, and 0.42 keeps 58% of a. With f
// within 0..1 the result stays in the range that fromRgbF accepts.
QColor mix(const QColor& a, const QColor& b, double f) {
    return QColor::fromRgbF(
        float(a.redF() + (b.redF() - a.redF()) * f), float(a.greenF() + (b.greenF() - a.greenF()) * f),
        float(a.blueF() + (b.blueF() - a.blueF()) * f), float(a.alphaF() + (b.alphaF() - a.alphaF()) * f));
}

QColor darken(const QColor& c, double f) {
    return QColor::fromRgbF(float(c.redF() * (1 - f)), float(c.greenF() * (1 - f)),
                            float(c.blueF() * (1 - f)), c.alphaF());
}

bool has_tag(const Region& r, std::string_view t) {
    return std::find(r.tags.begin(), r.tags.end(), t) != r.tags.end();
}

// Modes that count as marching against a place. A chase is left out because its quarry is an army
// or a cart, so army_hostile has to deal with it before it asks this.
bool attacks(const std::string& mode) {
    return mode == "attack" || mode == "raid" || mode == "raze";
}

QString cap_first(const std::string& s) {
    QString q = qs(s);
    if (!q.isEmpty()) q[0] = q[0].toUpper();
    return q;
}

} // namespace

QColor MapWorld::qcolor(const Colour& c) {
    return QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(c.a));
}

// An army that is gone gives the null point, so a stale id held by the caller does no harm here.
QPointF MapWorld::army_pos(const Game& g, const std::string& aid) {
    return g.A.contains(aid) ? qpt(g.army_pos(aid)) : QPointF();
}

QPointF MapWorld::cart_pos(const Game& g, const std::string& cid) {
    auto it = g.C.find(cid);
    return it == g.C.end() ? QPointF() : qpt(Armies::path_pos(it->second));
}

QPointF MapWorld::scout_pos(const Game& g, const std::string& sid) {
    auto it = g.SC.find(sid);
    return it == g.SC.end() ? QPointF() : qpt(Armies::path_pos(it->second));
}

QPointF MapWorld::place_pos(const Game& g, const std::string& id) {
    return qpt(g.place_pos(id));
}

// The vector is not normalised: its length is that of the leg, and two way points on the same spot
// give (0, 0). Scale it before using it as a unit direction.
QPointF MapWorld::cart_dir(const Game& g, const std::string& cid) {
    auto it = g.C.find(cid);
    if (it == g.C.end()) return {1, 0};
    const Cart& c = it->second;
    // A negative leg number is raised to 0 before the cast, since -1 as an unsigned index would be
    // huge.
    const auto seg = std::size_t(std::max(0, c.seg));
    // Adding 1 to seg, rather than taking 1 from size(), keeps an empty list of points from
    // wrapping round. With 4 points, legs 0 to 2 have a next point and 3 falls back to rightward.
    if (seg + 1 >= c.pts.size()) return {1, 0};
    return QPointF(c.pts[seg + 1][0] - c.pts[seg][0], c.pts[seg + 1][1] - c.pts[seg][1]);
}

bool MapWorld::is_chasing(const Game& g, const std::string& aid) {
    auto it = g.A.find(aid);
    return it != g.A.end() && it->second.mode == "chase";
}

bool MapWorld::army_hostile(const Game& g, const std::string& aid) {
    auto it = g.A.find(aid);
    if (it == g.A.end() || it->second.owner == g.me) return false;
    const Army& a = it->second;
    if (a.mode == "chase") {
        // The quarry is the id in chase when that is set, else the target. It is looked up among
        // armies first, then carts; if it is in neither table the chase is not hostile to the
        // player.
        const std::string& quarry = a.chase ? *a.chase : a.target;
        if (auto t = g.A.find(quarry); t != g.A.end()) return t->second.owner == g.me;
        if (auto t = g.C.find(quarry); t != g.C.end()) return t->second.owner == g.me;
        return false;
    }
    return attacks(a.mode) && g.place_owner(a.target) == g.me;
}

// Blends a parchment base with the owner's colour, then lays the terrain over it. Terrain comes
// last so that it shows on free land and on owned land alike.
QColor MapWorld::region_fill(const Game& g, const std::string& rid) {
    const QColor base("#eadcb4");
    const std::string o = g.owner_of(rid);
    QColor fill = base;
    if (o == "free") {
        fill = QColor("#ddd2b0");
    } else {
        const QColor c = qcolor(g.faction_color(o));
        // Weight of the owner's colour: 0.6 for the player, 0.55 for raiders and 0.42 for other
        // owners, so the player's own land stands out most.
        double k = 0.42;
        if (o == g.me)
            k = 0.6;
        else if (auto f = g.F.find(o); f != g.F.end() && f->second.kind == "raider")
            k = 0.55;
        fill = mix(base, c, k);
        // The brightness is measured on the owner's own colour, not on the blend. Pure yellow
        // gives 0.2126 + 0.7152 = 0.93 and is darkened a little; pure green gives 0.72 and is not.
        const double lum = 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF();
        if (lum > 0.8) fill = darken(fill, 0.06);
    }
    // The tags add up: a region with both mountains and forest is darkened first and then tinted
    // green.
    if (auto r = g.MAP.find(rid); r != g.MAP.end()) {
        if (has_tag(r->second, "mountains")) fill = darken(fill, 0.05);
        if (has_tag(r->second, "forest")) fill = mix(fill, QColor("#8a9a5a"), 0.06);
        if (has_tag(r->second, "marsh")) fill = mix(fill, QColor("#8aa0a0"), 0.05);
    }
    return fill;
}

int MapWorld::look_tier(const Game& g, const std::string& sid) {
    return g.place_tier(sid);
}

bool MapWorld::is_main_seat(const Game& g, const std::string& id) {
    auto it = g.SET.find(id);
    return it != g.SET.end() && it->second.main;
}

// The order of the tests decides the picture: a site is settled before ruins and towns are looked
// at, and within a site a spent gold one shows as a bare spot even when outlaws own it.
std::string MapWorld::icon_key(const Game& g, const std::string& id, int tier) {
    if (auto it = g.SITES.find(id); it != g.SITES.end()) {
        auto o = g.O.find(id);
        if (o != g.O.end() && o->second.spent && it->second.kind == "gold") return "spot";
        if (o != g.O.end() && o->second.owner == "outlaws") return "outlaws";
        const int lvl = o == g.O.end() ? 0 : o->second.lvl;
        // Levels 0 and 1 give band 0, 2 and 3 give band 1, and 4 upwards gives band 2. A gold site
        // of level 3 becomes "site_gold_1"; a site with no entry in O counts as level 0.
        const int band = lvl <= 1 ? 0 : (lvl <= 3 ? 1 : 2);
        return "site_" + it->second.kind + "_" + std::to_string(band);
    }
    if (auto s = g.S.find(id); s != g.S.end() && s->second.ruin) return s->second.was_spot ? "spot" : "ruin";
    // The clamp keeps the tier to the two digits written at places 5 and 6 of the key: 12 gives
    // "town_12", 25 gives "town_19".
    const int t = std::clamp(tier, 0, 19);
    std::string key = "town_00";
    key[5] = char('0' + t / 10);
    key[6] = char('0' + t % 10);
    return key;
}

double MapWorld::site_store_total(const Game& g, const std::string& oid) {
    auto it = g.O.find(oid);
    if (it == g.O.end()) return 0;
    double t = 0;
    for (std::size_t i = 0; i < Goods::N; ++i)
        t += it->second.store[i];
    return t;
}

// Room for 150 goods plus 150 a level, so level 2 holds 450; an unknown site counts as level 0.
double MapWorld::site_cap(const Game& g, const std::string& oid) {
    auto it = g.O.find(oid);
    return 150.0 + 150.0 * (it == g.O.end() ? 0 : it->second.lvl);
}

QString MapWorld::rough(int n) {
    if (n <= 15) return QString::number(n);
    // Integer division does the rounding: 24 gives 29 / 10 * 10 = 20, and 25 gives 30.
    return QString("about %1").arg((n + 5) / 10 * 10);
}

QString MapWorld::relation_text(const Game& g, const std::string& owner) {
    if (owner == g.me) return "Your lands";
    auto f = g.F.find(owner);
    if (owner.empty() || f == g.F.end()) return "Nobody's";
    const QString name = qs(f->second.name);
    // Tested before the lord branch, so such an owner gets its word from WorldUI and not from
    // get_rel.
    if (WorldUI::is_other(g, owner)) return name + "  - " + qs(WorldUI::rel_word(g, owner));
    if (f->second.kind != "lord") return name;
    const std::string s = g.get_rel(g.me, owner);
    // A relation not listed below is shown by its own id.
    QString word = qs(s);
    if (s == "war")
        word = "AT WAR";
    else if (s == "peace")
        word = "at peace";
    else if (s == "alliance")
        word = "ally";
    else if (s == "vassal")
        word = "your vassal";
    return name + "  - " + word;
}

QStringList MapWorld::place_tip(const Game& g, const std::string& id) {
    QStringList out;
    // Finds and outlaw camps speak for themselves: a camp is no site of richness and workers.
    if (g.wilds && (g.wilds->is_find(id) || g.wilds->is_camp(id))) {
        for (const auto& line : g.wilds->tip(id))
            out << qs(line);
        return out;
    }
    if (auto it = g.SITES.find(id); it != g.SITES.end()) {
        const SiteInfo& si = it->second;
        const Defs::SiteKindDef* k = Defs::site_kind(si.kind);
        // Both texts go into one arg call, which fills the markers in a single pass, so a "%1"
        // inside a name would stay as it is.
        out << QString("%1  (%2)")
                   .arg(qs(si.name),
                        k ? QString::fromUtf8(k->name.data(), int(k->name.size())) : qs(si.kind));
        const std::string owner = g.place_owner(id);
        out << (owner.empty() ? QString("Unclaimed - send workers to claim it!") : relation_text(g, owner));
        auto o = g.O.find(id);
        // The player's own site tells exact numbers; another's gives a rough guard count. A site
        // with no entry in O gets neither line.
        if (owner == g.me && o != g.O.end()) {
            const int workers = int(o->second.workers), guards = Game::men(o->second.gar);
            out << QString("%1 %2   %3 %4")
                       .arg(workers)
                       .arg(workers == 1 ? "worker" : "workers")
                       .arg(guards)
                       .arg(guards == 1 ? "guard" : "guards");
            const auto res = Defs::res_name(g.site_res(id));
            out << QString("Stored: %1 / %2 %3")
                       .arg(int(site_store_total(g, id)))
                       .arg(int(site_cap(g, id)))
                       .arg(QString::fromUtf8(res.data(), int(res.size())).toLower());
        } else if (o != g.O.end()) {
            out << "Guards: " + rough(Game::men(o->second.gar));
        }
        out << QString("Richness: %1").arg(si.rich >= 1.3 ? "rich" : (si.rich >= 1.0 ? "good" : "poor"));
        return out;
    }
    auto info = g.SET.find(id);
    auto st = g.S.find(id);
    // Needs the entry in SET for tier and region and the one in S for owner and garrison; without
    // both the tip stays empty.
    if (info == g.SET.end() || st == g.S.end()) return out;
    const Settlement& s = st->second;
    const QString region = g.MAP.contains(info->second.region) ? qs(g.MAP.at(info->second.region).name) : "";
    if (s.ruin) {
        if (s.was_spot)
            out << QString("Empty land near %1").arg(region);
        else
            out << QString("Ruins of %1").arg(qs(g.sname(id)));
        out << "Settlers may found a village here.";
        return out;
    }
    out << QString("%1  (%2, %3)").arg(qs(g.sname(id)), cap_first(info->second.tier), region);
    if (const std::string rn = g.real_name(id); !rn.empty()) out << QString("Stands at %1").arg(qs(rn));
    out << relation_text(g, s.owner);
    if (s.owner == g.me)
        out << QString(Game::men(s.gar) == 1 ? "%1 soldier   %2 people   %3% happy"
                                             : "%1 soldiers   %2 people   %3% happy")
                   .arg(Game::men(s.gar))
                   .arg(int(s.pop))
                   .arg(int(s.hap));
    else
        out << "Soldiers: " + rough(Game::men(s.gar));
    return out;
}

QString MapWorld::army_hint(bool his_marching) {
    return Touch::words(his_marching ? "Click to see them, or to call them back" : "Click for details");
}

QStringList MapWorld::army_tip(const Game& g, const std::string& aid) {
    QStringList out;
    auto it = g.A.find(aid);
    if (it == g.A.end()) return out;
    const Army& a = it->second;
    const bool mine = a.owner == g.me;
    if (mine)
        out << "Your army";
    else if (auto f = g.F.find(a.owner); f != g.F.end())
        out << qs(f->second.name);
    else
        out << qs(a.owner);
    if (a.mode == "chase") {
        out << "Riding to intercept!";
    } else {
        // The default wording serves "attack" and whatever mode is not listed below.
        QString words = "marching to";
        if (a.mode == "raid")
            words = "going to raid";
        else if (a.mode == "raze")
            words = "going to burn";
        else if (a.mode == "home")
            words = "returning to";
        else if (a.mode == "claim")
            words = "going to claim";
        else if (a.mode == "settle")
            words = "settlers bound for";
        else if (a.mode == "workers")
            words = "workers bound for";
        else if (a.mode == "aid")
            words = "coming to help at";
        out << QString("%1 %2").arg(words, qs(g.place_name(a.target)));
        const int men = Game::men(a.units);
        out << QString(men == 1 ? "%1 man - arrives in %2" : "%1 men - arrives in %2")
                   .arg(men)
                   .arg(qs(Game::fmt_time(g.army_eta(aid))));
    }
    // The hint about calling back is kept for the player's own armies that are not already on
    // their way home.
    out << army_hint(mine && a.mode != "home");
    return out;
}

} // namespace zz
