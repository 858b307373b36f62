"""Geographic invariants of data/regions.json: the faults a person who knows the isles would
see once the map is drawn. Used by check.py; needs shapely and pyproj (Debian packages)."""

import math
import os
import statistics

from shapely.geometry import LinearRing, LineString, Point, Polygon
from shapely.ops import unary_union
from shapely.strtree import STRtree

HERE = os.path.dirname(os.path.abspath(__file__))

# Water that must stay open: the tidal Thames from the City to the sea (lat, lon).
THAMES_WATER = [(51.5060, -0.0600), (51.4960, 0.0650), (51.4820, 0.1900), (51.4540, 0.3400),
                (51.4950, 0.5600), (51.4900, 0.7400)]
# Regions that a water channel parts; they must not border each other.
APART = [("kent", "essex")]
# Small islands that must be on the map: name, a point on it, the largest area (square units)
# of the outline holding that point (so it is no part of a larger land), and the village that
# must stand on it, if any.
ISLANDS = [
    ("Iona", (56.333, -6.405), 80, "iona"), ("Eigg", (56.900, -6.165), 250, None),
    ("Lismore", (56.515, -5.495), 150, None), ("Gigha", (55.680, -5.745), 120, None),
    ("Great Cumbrae", (55.772, -4.928), 80, None), ("Walney", (54.090, -3.250), 120, None),
    ("Lindisfarne", (55.677, -1.795), 80, None), ("Tory", (55.265, -8.225), 60, None),
    ("Great Blasket", (52.095, -10.535), 80, None), ("Inishbofin", (53.618, -10.205), 60, None),
    ("Achill", (53.975, -10.050), 800, None), ("Valentia", (51.905, -10.360), 200, None),
]
# Inland water that must be drawn as lakes: name and a point on its water (lat, lon).
LAKE_WATER = [
    ("Lough Neagh", (54.61, -6.43)), ("Lower Lough Erne", (54.47, -7.80)),
    ("Upper Lough Erne", (54.22, -7.52)), ("Lough Corrib", (53.44, -9.22)),
    ("Lough Mask", (53.61, -9.35)), ("Lough Ree", (53.52, -7.95)), ("Lough Derg", (52.92, -8.36)),
    ("Loch Lomond", (56.10, -4.61)), ("Loch Ness", (57.26, -4.51)), ("Loch Awe", (56.29, -5.21)),
    ("Loch Tay", (56.52, -4.14)), ("Loch Earn", (56.38, -4.18)), ("Loch Rannoch", (56.69, -4.29)),
    ("Loch Maree", (57.69, -5.48)), ("Lough Allen", (54.12, -8.06)), ("Lough Conn", (54.05, -9.26)),
    ("Windermere", (54.36, -2.94)), ("Derwentwater", (54.579, -3.156)),
    ("Ullswater", (54.575, -2.885)), ("Coniston Water", (54.335, -3.073)),
    ("Bassenthwaite", (54.650, -3.216)), ("Haweswater", (54.513, -2.792)),
    ("Wastwater", (54.439, -3.289)), ("Llyn Tegid", (52.890, -3.628)),
]
# Places whose position is checked against where they stand: id, (lat, lon), km allowed.
PLACES = [("askeaton", (52.5996, -8.9736), 0.8)]
# Shortest stretch (map units) of a coast line with land on both sides that counts as a stray
# coast: such a line is an artefact of the source data or of cutting, not a shore.
STRAY_COAST = 3.0
# Most land (map units) a harbour leg from port_pos to sea_pos may cross.
HARBOUR_LAND = 1.0
# Least distance (map units) between a resource site and any settlement or empty spot, so that
# their icons do not stand on each other.
SITE_GAP = 5.0
# Roads: two unconnected road pieces running side by side closer than this (map units) over
# more than BUNDLE_LEN form a bundle; a road end farther than DEAD_END from every place is a
# dead end.
BUNDLE_GAP = 1.6
BUNDLE_LEN = 6.0
DEAD_END = 1.5


def map_offset(data):
    """The offset from projected units to map units, from the seats' table positions."""
    import shapes
    import table
    ll = {r["id"]: r["seat_latlon"] for r in table.load(os.path.join(HERE, "regions.txt"))}
    dx, dy = [], []
    for r in data["regions"]:
        if r["id"] in ll:
            x, y = shapes.project_latlon(ll[r["id"]])
            dx.append(r["seat_pos"][0] - x)
            dy.append(r["seat_pos"][1] - y)
    return statistics.median(dx), statistics.median(dy)


class Land:
    def __init__(self, data):
        self.polys = []
        self.owner = []
        for r in data["regions"]:
            for ring in r["polys"]:
                p = Polygon(ring)
                if not p.is_valid:
                    p = p.buffer(0)
                self.polys.append(p)
                self.owner.append(r["id"])
        self.tree = STRtree(self.polys)
        self.union = unary_union(self.polys)

    def _hits(self, geom):
        res = self.tree.query(geom)
        # shapely 1.8 returns geometries, 2.x indexes.
        if len(res) and not isinstance(res[0], (int,)) and hasattr(res[0], "geom_type"):
            ids = {id(p): k for k, p in enumerate(self.polys)}
            return [ids[id(g)] for g in res]
        return [int(k) for k in res]

    def holding(self, pt):
        p = Point(pt)
        return [k for k in self._hits(p) if self.polys[k].contains(p)]

    def is_land(self, pt):
        return bool(self.holding(pt))


def _to_map(ll, off):
    import shapes
    x, y = shapes.project_latlon(ll)
    return (x + off[0], y + off[1])


def outline_faults(data):
    out = []
    for r in data["regions"]:
        for k, ring in enumerate(r["polys"]):
            if not LinearRing(ring).is_simple:
                out.append("region %s: outline %d crosses itself" % (r["id"], k))
    return out


def stray_coasts(data, land):
    """Coast lines, or long stretches of them, that have land on both sides."""
    out = []
    for r in data["regions"]:
        for line in r["coast_lines"]:
            run = best = 0.0
            where = None
            for (x0, y0), (x1, y1) in zip(line, line[1:]):
                L = math.hypot(x1 - x0, y1 - y0)
                if L <= 0:
                    continue
                nx, ny = -(y1 - y0) / L, (x1 - x0) / L
                n = max(1, int(L / 0.5))
                for k in range(n):
                    t = (k + 0.5) / n
                    mx, my = x0 + (x1 - x0) * t, y0 + (y1 - y0) * t
                    both = land.is_land((mx + 0.7 * nx, my + 0.7 * ny)) and \
                        land.is_land((mx - 0.7 * nx, my - 0.7 * ny))
                    if both:
                        run += L / n
                        if run > best:
                            best, where = run, (round(mx), round(my))
                    else:
                        run = 0.0
            if best >= STRAY_COAST:
                out.append("region %s: %.1f km of coast line inland near %s" % (r["id"], best / 2, where))
    return out


def harbour_faults(data, land):
    out = []
    for r in data["regions"]:
        if not r["port_pos"]:
            continue
        leg = LineString([r["port_pos"], r["sea_pos"]])
        crossed = leg.intersection(land.union).length
        if crossed > HARBOUR_LAND:
            out.append("region %s: harbour leg crosses %.1f km of land" % (r["id"], crossed / 2))
        if land.is_land(r["sea_pos"]):
            out.append("region %s: sea_pos lies on land" % r["id"])
    return out


def water_faults(data, land, off):
    out = []
    by_id = {r["id"]: r for r in data["regions"]}
    for lat, lon in THAMES_WATER:
        if land.is_land(_to_map((lat, lon), off)):
            out.append("the Thames at %.3f,%.3f is land" % (lat, lon))
    for a, b in APART:
        if a in by_id and b in by_id[a]["neighbors"]:
            out.append("%s and %s border each other across the water" % (a, b))
    return out


def lake_faults(data, off):
    """The great lakes are there, on land, with no place, site, glyph, tree or road on their
    water and no border drawn over it."""
    out = []
    lakes = {l["name"]: Polygon(l["poly"], l.get("isles", [])) for l in data.get("lakes", [])}
    for name, ll in LAKE_WATER:
        if name not in lakes:
            out.append("the lake %s is missing" % name)
        elif lakes[name].distance(Point(_to_map(ll, off))) > 3.0:
            out.append("the lake %s does not hold its water at %.2f,%.2f" % (name, ll[0], ll[1]))
    if not lakes:
        return out
    polys = list(lakes.values())
    names = list(lakes.keys())
    tree = STRtree(polys)

    def wet(p, what):
        for g in _query(tree, polys, Point(p)):
            if g.contains(Point(p)):
                out.append("%s stands in %s" % (what, names[polys.index(g)]))
                return

    for r in data["regions"]:
        wet(r["seat_pos"], "the seat of %s" % r["id"])
        for v in r["villages"] + r["spots"] + r.get("sites", []):
            wet(v["pos"], v.get("name", v.get("id", "?")))
        for d in r.get("deco", []):
            wet(d[1:3], "a %s glyph of %s" % (d[0], r["id"]))
    t = data.get("trees", [])
    for k in range(0, len(t) - 2, 3):
        wet((t[k], t[k + 1]), "a tree")
    for s in data.get("roads", []):
        ln = LineString([(s[0], s[1]), (s[2], s[3])])
        for g in _query(tree, polys, ln):
            if ln.intersection(g.buffer(-0.2)).length > 0.05:
                out.append("a road crosses %s at %s" % (names[polys.index(g)], (s[0], s[1])))
    for b in data.get("borders", []):
        for l in b["lines"]:
            if len(l) < 2:
                continue
            ln = LineString(l)
            for g in _query(tree, polys, ln):
                if ln.intersection(g.buffer(-0.2)).length > 0.3:
                    out.append("the border of %s and %s runs over %s" % (b["a"], b["b"], names[polys.index(g)]))
    return out[:40]


def island_faults(data, land, off):
    out = []
    villages = {}
    for r in data["regions"]:
        for v in r["villages"] + r["spots"]:
            villages[v["id"]] = v["pos"]
    for name, ll, max_area, vid in ISLANDS:
        pt = _to_map(ll, off)
        hold = land.holding(pt)
        if not hold:
            out.append("island %s is missing" % name)
            continue
        poly = land.polys[hold[0]]
        if poly.area > max_area:
            out.append("island %s is joined to a larger land (%.0f square units)" % (name, poly.area))
        if vid is not None:
            if vid not in villages:
                out.append("village %s of %s is missing" % (vid, name))
            elif not poly.contains(Point(villages[vid])):
                out.append("village %s does not stand on %s" % (vid, name))
    return out


def place_faults(data, off):
    out = []
    pos = {}
    for r in data["regions"]:
        pos[r["id"]] = r["seat_pos"]
        for v in r["villages"] + r["spots"] + r["sites"]:
            pos[v["id"]] = v["pos"]
    for pid, ll, km in PLACES:
        if pid not in pos:
            out.append("place %s is missing" % pid)
            continue
        want = _to_map(ll, off)
        d = math.dist(want, pos[pid]) / 2
        if d > km:
            out.append("place %s stands %.1f km from where it is" % (pid, d))
    return out


def site_faults(data):
    out = []
    places = []
    for r in data["regions"]:
        places.append((r["id"], r["seat_pos"]))
        for v in r["villages"] + r["spots"]:
            places.append((v["id"], v["pos"]))
    for r in data["regions"]:
        for s in r["sites"]:
            near = min(places, key=lambda p: math.dist(p[1], s["pos"]))
            d = math.dist(near[1], s["pos"])
            if d < SITE_GAP:
                out.append("site %s stands %.1f units from %s" % (s["id"], d, near[0]))
    return out


def _road_graph(segs):
    key = lambda x, y: (round(x * 10), round(y * 10))  # noqa: E731
    adj = {}
    for x0, y0, x1, y1 in segs:
        a, b = key(x0, y0), key(x1, y1)
        adj.setdefault(a, set()).add(b)
        adj.setdefault(b, set()).add(a)
    return adj


def road_faults(data):
    out = []
    segs = data.get("roads", [])
    if not segs:
        return out
    adj = _road_graph(segs)
    # Dead ends: a road end that reaches no place.
    places = []
    for r in data["regions"]:
        places.append(r["seat_pos"])
        places += [v["pos"] for v in r["villages"]]
    ptree = STRtree([Point(p) for p in places])
    dead = 0
    sample = None
    for k, nb in adj.items():
        if len(nb) != 1:
            continue
        p = Point(k[0] / 10, k[1] / 10)
        near = ptree.nearest(p)
        if not hasattr(near, "distance"):
            near = ptree.geometries.take(near)
        if near.distance(p) > DEAD_END:
            dead += 1
            sample = sample or (k[0] / 10, k[1] / 10)
    if dead:
        out.append("%d road ends reach no place (one at %s)" % (dead, sample))
    # Bundles: pieces of road (the graph's edges) that run side by side, unconnected, for long.
    # Chains between junctions and ends.
    chain_of = {}
    cid = 0
    for a in sorted(adj):
        for b in sorted(adj[a]):
            e = (min(a, b), max(a, b))
            if e in chain_of:
                continue
            # Walk both ways through nodes of degree 2.
            stack = [e]
            while stack:
                u, v = stack.pop()
                if (u, v) in chain_of:
                    continue
                chain_of[(u, v)] = cid
                for w in (u, v):
                    if len(adj[w]) == 2:
                        for z in adj[w]:
                            e2 = (min(w, z), max(w, z))
                            if e2 not in chain_of:
                                stack.append(e2)
            cid += 1
    edges = sorted(chain_of)
    lines = [LineString([(u[0] / 10, u[1] / 10), (v[0] / 10, v[1] / 10)]) for u, v in edges]
    tree = STRtree(lines)
    ids = {id(g): k for k, g in enumerate(lines)}
    side = {}
    for k, (ln, e) in enumerate(zip(lines, edges)):
        c = chain_of[e]
        (x0, y0), (x1, y1) = ln.coords
        L = ln.length
        if L <= 0:
            continue
        mid = ln.interpolate(0.5, normalized=True)
        res = tree.query(mid.buffer(BUNDLE_GAP))
        for g in res:
            j = ids[id(g)] if hasattr(g, "geom_type") else int(g)
            cj = chain_of[edges[j]]
            if cj == c or lines[j].distance(mid) > BUNDLE_GAP:
                continue
            (a0, b0), (a1, b1) = lines[j].coords
            Lj = lines[j].length
            if Lj <= 0:
                continue
            cos = abs((x1 - x0) * (a1 - a0) + (y1 - y0) * (b1 - b0)) / (L * Lj)
            if cos < 0.9:
                continue
            # Pieces that meet at a junction run together only there.
            if set(edges[j]) & set(e):
                continue
            pair = (min(c, cj), max(c, cj))
            side[pair] = side.get(pair, 0.0) + L
    bundles = [(v, p) for p, v in side.items() if v > BUNDLE_LEN]
    if bundles:
        total = sum(v for v, _ in bundles)
        out.append("%d pairs of roads run side by side (%.0f km in all)" % (len(bundles), total / 2))
    return out


# No road runs over open water: a segment may leave the outlines by a hair (banks drawn a touch
# apart) but not by more. The map marks no ferries, so no crossing is excused.
ROAD_WET = 0.2  # map units of a segment off the land
# Every village stands within this of a road (3 km), unless its land holds no road at all.
VILLAGE_ROAD = 6.0


def water_road_faults(data, land):
    out = []
    dry = land.union.buffer(0.3)
    wet, km, sample = 0, 0.0, None
    for s in data.get("roads", []):
        ln = LineString([(s[0], s[1]), (s[2], s[3])])
        w = ln.difference(dry).length
        if w > ROAD_WET:
            wet += 1
            km += w / 2
            sample = sample or (s[0], s[1])
    if wet:
        out.append("%d road segments cross open water (%.1f km in all; one at %s)" % (wet, km, sample))
    lines = [LineString([(s[0], s[1]), (s[2], s[3])]) for s in data.get("roads", [])]
    if not lines:
        return out
    tree = STRtree(lines)
    far = []
    for k, poly in enumerate(land.polys):
        roads_here = [g for g in _query(tree, lines, poly) if g.intersects(poly)]
        for r in data["regions"]:
            if r["id"] != land.owner[k]:
                continue
            for v in r["villages"]:
                p = Point(v["pos"])
                if not poly.contains(p):
                    continue
                if not roads_here:
                    continue
                if min(g.distance(p) for g in roads_here) > VILLAGE_ROAD:
                    far.append("%s (%s)" % (v["name"], r["id"]))
    if far:
        out.append("%d villages stand more than 3 km from a road: %s" % (len(far), ", ".join(far[:8])))
    return out


def _query(tree, geoms, area):
    res = tree.query(area)
    if len(res) and hasattr(res[0], "geom_type"):
        return list(res)
    return [geoms[int(k)] for k in res]


def check_geography(data):
    off = map_offset(data)
    land = Land(data)
    errs = []
    errs += outline_faults(data)
    errs += stray_coasts(data, land)
    errs += harbour_faults(data, land)
    errs += water_faults(data, land, off)
    errs += island_faults(data, land, off)
    errs += lake_faults(data, off)
    errs += place_faults(data, off)
    errs += site_faults(data)
    errs += road_faults(data)
    errs += water_road_faults(data, land)
    return errs


if __name__ == "__main__":
    import json
    import sys
    sys.path.insert(0, HERE)
    d = json.load(open(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..", "data", "regions.json")))
    for e in check_geography(d):
        print(e)
