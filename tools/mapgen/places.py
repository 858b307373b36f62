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
