"""Seats, villages, spots and resource sites of each region."""

import math
import random
import re
import unicodedata

from shapely.geometry import Point
from shapely.ops import nearest_points

from shapes import MapError, project, project_latlon, polygons_of, _seed

# How far (map units) a curated position may lie outside its region's coarse outline before
# it counts as a fault rather than a coast that the source data drew a little inland.
SNAP_LIMIT = 7.0

SITE_WORD = {"lumber": "Woods", "quarry": "Quarry", "iron": "Iron Pits", "coal": "Coal Pits",
             "grange": "Grange"}
SITE_KINDS = ("lumber", "quarry", "iron", "coal", "grange")


def slug(text):
    t = unicodedata.normalize("NFKD", text).encode("ascii", "ignore").decode()
    t = re.sub(r"[^a-z0-9]+", "_", t.lower()).strip("_")
    return t


def norm(text):
    t = slug(text).replace("_", " ")
    t = re.sub(r"\bsaint\b", "st", t)
    return t


class Gazetteer:
    def __init__(self, places):
        self.by_name = {}
        for p in places:
            self.by_name.setdefault(norm(p["name"]), []).append(p)

    def find(self, name, geom):
        cands = self.by_name.get(norm(name), [])
        best = None
        for c in cands:
            x, y = project(c["lon"], c["lat"])
            d = geom.distance(Point(x, y))
            key = (round(d, 1), -c["pop"])
            if d <= SNAP_LIMIT and (best is None or key < best[0]):
                best = (key, (x, y))
        return best[1] if best else None


def snap_inside(pt, geom, what):
    """The point itself when inside the region, else the nearest point a little inside."""
    p = Point(pt)
    if geom.contains(p) and geom.boundary.distance(p) >= 0.6:
        return pt
    d = geom.distance(p)
    if d > SNAP_LIMIT:
        raise MapError("%s lies %.1f km outside its region" % (what, d * 0.5))
    inner = geom.buffer(-0.8)
    target = inner if not inner.is_empty else geom
    q = nearest_points(target, p)[0]
    if not geom.contains(q):
        raise MapError("%s cannot be moved inside its region" % what)
    return (q.x, q.y)


class Ids:
    def __init__(self, reserved):
        self.used = set(reserved)

    def make(self, base, rid):
        s = slug(base) or "place"
        if s not in self.used:
            self.used.add(s)
            return s
        s2 = "%s_%s" % (s, rid)
        n = 2
        while s2 in self.used:
            s2 = "%s_%s_%d" % (s, rid, n)
            n += 1
        self.used.add(s2)
        return s2


def _resolve(item, geom, gaz, what):
    if item["latlon"] is not None:
        pt = project_latlon(item["latlon"])
    else:
        pt = gaz.find(item["name"], geom)
        if pt is None:
            raise MapError("%s: no GeoNames place of that name lies in the region; "
                           "give it a position with @lat,lon" % what)
    return snap_inside(pt, geom, what)


# Least distance (map units) between two villages of the table where a region would otherwise
# hold fewer than MIN_VILLAGES.
TIGHT_GAP = 3.0
MIN_VILLAGES = 4


def min_spacing(area):
    return max(5.0, min(24.0, math.sqrt(area) / 6.0))


def place_region(r, geom, gaz, ids, offset, need):
    """Fill r with seat_pos, villages, spots, sites (positions in final map units)."""
    ox, oy = offset
    rid = r["id"]
    seat = project_latlon(r["seat_latlon"])
    seat = snap_inside(seat, geom, "seat %s of %s" % (r["seat"], rid))
    sp = r.get("spacing") or min_spacing(geom.area)
    placed = [seat]

    def far_enough(pt, dmin):
        return all(math.hypot(pt[0] - q[0], pt[1] - q[1]) >= dmin for q in placed)

    villages = []
    for v in r["villages"]:
        pt = _resolve(v, geom, gaz, "village %s of %s" % (v["name"], rid))
        keep_anyway = len(villages) < need
        if not far_enough(pt, sp) and not (keep_anyway and far_enough(pt, 4.0)):
            continue
        placed.append(pt)
        villages.append((v, pt))
    # A region the spacing leaves with fewer than MIN_VILLAGES keeps its skipped ones, down to
    # TIGHT_GAP from each other (the small islands).
    if len(villages) < MIN_VILLAGES:
        kept = {id(v) for v, _ in villages}
        for v in r["villages"]:
            if len(villages) >= MIN_VILLAGES:
                break
            if id(v) in kept:
                continue
            pt = _resolve(v, geom, gaz, "village %s of %s" % (v["name"], rid))
            if far_enough(pt, TIGHT_GAP):
                placed.append(pt)
                villages.append((v, pt))
    if len(villages) < need:
        raise MapError("region %s has %d villages far enough apart; the rules need %d"
                       % (rid, len(villages), need))
    spots = []
    for s in r["spots"]:
        pt = _resolve(s, geom, gaz, "spot %s of %s" % (s["name"], rid))
        if not far_enough(pt, sp * 0.8):
            continue
        placed.append(pt)
        spots.append((s, pt))

    def fmt(pt):
        return [round(pt[0] + ox, 1), round(pt[1] + oy, 1)]

    kept = {id(v) for v, _ in villages}
    r["spare_villages"] = [(v, _resolve(v, geom, gaz, "village %s of %s" % (v["name"], rid)))
                           for v in r["villages"] if id(v) not in kept]
    r["seat_xy"] = seat
    r["out_villages"] = [{"id": ids.make(v["name"], rid), "name": v["name"], "pos": fmt(pt),
                          "_xy": pt, **({"size": v["size"]} if v["size"] else {})}
                         for v, pt in villages]
    r["out_spots"] = [{"id": ids.make(s["name"], rid), "name": s["name"], "pos": fmt(pt),
                       "_xy": pt} for s, pt in spots]

    # Sites: the curated ones, then one of each kind the tags call for and the table lacks.
    rng = random.Random(_seed("sites", rid))
    sites = []
    for s in r["sites"]:
        if s["kind"] not in SITE_KINDS:
            raise MapError("site %s of %s has unknown kind %s" % (s["name"], rid, s["kind"]))
        if s["latlon"] is not None:
            pt = snap_inside(project_latlon(s["latlon"]), geom, "site %s of %s" % (s["name"], rid))
            pt = clear_of(pt, geom, placed, SITE_GAP)
        else:
            pt = random_point(geom, rng, placed, SITE_GAP)
        sites.append((s["kind"], s["name"], pt))
        placed.append(pt)
    tags = set(r["tags"])
    wanted = []
    if "forest" in tags:
        wanted.append("lumber")
    if tags & {"stone", "mountains", "hills"}:
        wanted.append("quarry")
    if "iron" in tags:
        wanted.append("iron")
    if "coal" in tags:
        wanted.append("coal")
    if tags & {"fertile", "wool"}:
        wanted.append("grange")
    if not wanted:
        wanted.append("lumber")
    have = set(k for k, _, _ in sites)
    for kind in wanted:
        if kind in have or len(sites) >= 4:
            continue
        pt = random_point(geom, rng, placed, max(SITE_GAP, sp * 0.6))
        if pt is None:
            continue
        near = min(r["out_villages"] + r["out_spots"] + [{"name": r["seat"], "_xy": seat}],
                   key=lambda v: math.hypot(v["_xy"][0] - pt[0], v["_xy"][1] - pt[1]))
        sites.append((kind, "%s %s" % (near["name"], SITE_WORD[kind]), pt))
        placed.append(pt)
    r["out_sites"] = []
    for kind, name, pt in sites:
        rich = round(0.8 + 0.6 * rng.random(), 2)
        r["out_sites"].append({"id": ids.make("site_" + name, rid), "kind": kind, "name": name,
                               "pos": fmt(pt), "rich": rich, "_xy": pt})
    r["placed_xy"] = placed


# Least distance between a site and any settlement, so that their icons stand apart.
SITE_GAP = 6.0


def clear_of(pt, geom, avoid, dmin):
    """pt, or the nearest point of the region at least dmin from every point to avoid."""
    if all(math.dist(pt, q) >= dmin for q in avoid):
        return pt
    inner = geom.buffer(-1.5)
    if inner.is_empty:
        inner = geom
    for rad in [0.5 * k for k in range(1, 61)]:
        for k in range(48):
            a = k * math.pi / 24
            q = (pt[0] + rad * math.cos(a), pt[1] + rad * math.sin(a))
            if inner.contains(Point(q)) and all(math.dist(q, v) >= dmin for v in avoid):
                return q
    return pt


def random_point(geom, rng, avoid, dmin, tries=400):
    """A seeded point of the region at least dmin from every point to avoid, the distance eased
    down to SITE_GAP - 1 where the region is crowded; None when even that finds no room."""
    minx, miny, maxx, maxy = geom.bounds
    inner = geom.buffer(-1.5)
    if inner.is_empty or inner.area < 0.3 * geom.area:
        inner = geom
    d = dmin
    while d >= SITE_GAP - 1.0:
        for _ in range(tries):
            pt = (minx + rng.random() * (maxx - minx), miny + rng.random() * (maxy - miny))
            if not inner.contains(Point(pt)):
                continue
            if all(math.hypot(pt[0] - q[0], pt[1] - q[1]) >= d for q in avoid):
                return pt
        d *= 0.85
    return None


# --- villages from GeoNames --------------------------------------------------------------------
#
# The table names the villages a region is known by; the rest of its villages are real places of
# GeoNames inside the region, as many as the region's settlement in the middle ages bears: the
# fertile lowlands thickly settled, moor, marsh and hill country less, mountains thinly. Every
# region has at least MIN_VILLAGES.

# Square kilometres of land per village, by the kind of country.
KM2_LOWLAND = 55.0     # fertile, no moor
KM2_MIXED = 90.0       # fertile with moor
KM2_UPLAND = 140.0     # hills, moor, marsh, forest
KM2_MOUNTAIN = 260.0   # mountains
# Least distance (map units) between a place taken from GeoNames and any other settlement, and
# from a site; near the coast a place is kept this far inside the outline.
FILL_GAP = 4.0
FILL_SHARE = 0.3
FILL_SITE_GAP = SITE_GAP
FILL_INSIDE = 0.8

# Names GeoNames gives that are not a village of the period: towns founded in the last two
# centuries, and names of an island, a district or an estate rather than a place.
MODERN_NAMES = {
    "telford", "peterlee", "cwmbran", "glenrothes", "craigavon", "newton aycliffe",
    "welwyn garden city", "letchworth garden city", "milton keynes", "port talbot",
    "ellesmere port", "port sunlight", "saltburn by the sea", "bournville", "fleetwood",
    "dalgety bay", "shannon", "new addington", "jaywick", "peacehaven", "whiteley", "bar hill",
    "cambourne", "chafford hundred", "birchwood", "grangemouth", "tredegar", "ebbw vale",
    "brynmawr", "blackwood", "bargoed", "treharris", "ferndale", "tonypandy", "mountain ash",
    "bournemouth", "southport", "whitley bay", "crewe", "st helens", "coalville", "ironbridge",
    "new tredegar", "abertillery", "tonyrefail", "treorchy", "newbridge on wye", "tweedbank",
    "south bank", "wales",
}
MODERN_WORDS = re.compile(r"\b(isle|island|islands|estate|park|garden|gardens|heights|"
                          r"new town|city|bay|port|village|camp|barracks|garrison|airport|station)\b")


def fill_name_ok(name):
    n = norm(name)
    return bool(n) and n not in MODERN_NAMES and not MODERN_WORDS.search(n)


def fill_target(r, area_units):
    """How many villages region r holds in all."""
    tags = set(r["tags"])
    km2 = area_units * 0.25
    if "mountains" in tags:
        per = KM2_MOUNTAIN
    elif "fertile" in tags:
        per = KM2_MIXED if tags & {"moor", "hills"} else KM2_LOWLAND
    else:
        per = KM2_UPLAND
    return max(MIN_VILLAGES, int(round(km2 / per)))


class Candidates:
    """Every GeoNames place of the isles, projected once, for the regions to take villages from."""

    def __init__(self, places):
        seen = set()
        self.all = []
        for p in sorted(places, key=lambda p: (-p["pop"], p["name"], p["lat"], p["lon"])):
            if not fill_name_ok(p["name"]):
                continue
            key = (norm(p["name"]), round(p["lat"], 2), round(p["lon"], 2))
            if key in seen:
                continue
            seen.add(key)
            x, y = project(p["lon"], p["lat"])
            self.all.append({"name": p["name"], "pop": p["pop"], "xy": (x, y)})


def fill_region(r, geom, cands, ids, offset, taken_names, elsewhere):
    """Adds villages of GeoNames to r until it holds fill_target of them: each time the place
    farthest from every settlement already there (seat, villages, spots), so they spread over the
    region, a place nearer than FILL_GAP to a settlement or FILL_SITE_GAP to a site never.
    taken_names holds the names already on the map, a name being used once; elsewhere holds the
    settlements of every region, so that villages on either side of a border keep apart too."""
    ox, oy = offset
    rid = r["id"]
    target = fill_target(r, geom.area)
    want = target - len(r["out_villages"])
    if want <= 0:
        return 0
    # Where GeoNames crowds (the towns of the coal fields) the places keep a share of the spacing
    # the region's count gives, so they do not gather in one corner.
    gap = max(FILL_GAP, FILL_SHARE * math.sqrt(geom.area / target))
    inner = geom.buffer(-FILL_INSIDE)
    if inner.is_empty:
        inner = geom
    minx, miny, maxx, maxy = geom.bounds
    settled = [q for q in elsewhere
               if minx - FILL_GAP <= q[0] <= maxx + FILL_GAP and miny - FILL_GAP <= q[1] <= maxy + FILL_GAP]
    settled.append(r["seat_xy"])
    sites = [s["_xy"] for s in r["out_sites"]]
    # The table's villages that its spacing left out come first, then those of GeoNames.
    pool = [{"name": v["name"], "xy": pt, "size": v["size"]} for v, pt in r["spare_villages"]
            if norm(v["name"]) not in taken_names
            and all(math.dist(pt, s) >= FILL_SITE_GAP for s in sites)]
    table_n = len(pool)
    for c in cands.all:
        x, y = c["xy"]
        if not (minx <= x <= maxx and miny <= y <= maxy):
            continue
        if norm(c["name"]) in taken_names or not inner.contains(Point(x, y)):
            continue
        if any(math.dist(c["xy"], s) < FILL_SITE_GAP for s in sites):
            continue
        pool.append(c)
    # Distance of each candidate to the nearest settlement, kept up to date as places are taken.
    near = [min(math.dist(c["xy"], q) for q in settled) for c in pool]
    added = 0
    while added < want and pool:
        # The farthest of the table's, while one stands far enough, else of the rest; on a tie
        # the more populous (earlier in the pool's order).
        k = max(range(len(pool)), key=lambda i: (i < table_n and near[i] >= gap,
                                                 round(near[i], 3), -i))
        if near[k] < gap:
            break
        c = pool.pop(k)
        near.pop(k)
        if k < table_n:
            table_n -= 1
        n = norm(c["name"])
        if n in taken_names:
            continue
        taken_names.add(n)
        pt = c["xy"]
        v = {"id": ids.make(c["name"], rid), "name": c["name"],
             "pos": [round(pt[0] + ox, 1), round(pt[1] + oy, 1)], "_xy": pt}
        if c.get("size"):
            v["size"] = c["size"]
        r["out_villages"].append(v)
        r["placed_xy"].append(pt)
        elsewhere.append(pt)
        near = [min(d, math.dist(q["xy"], pt)) for d, q in zip(near, pool)]
        added += 1
    return added
