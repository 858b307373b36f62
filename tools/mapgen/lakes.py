"""Inland water: the great loughs and lochs, from the GSHHG lake shores in lakes_gshhg.txt
(written by fetch_lakes.sh), and the lakes too small for that source from their axes drawn by
hand in lakes_drawn.txt. A lake is drawn as water on its shires' land, holed out of their
triangles, and no road crosses it; the shires' outlines and areas stay as the sources give them."""

import math
import os

from shapely.geometry import Point, Polygon
from shapely.ops import unary_union

from shapes import MapError, polygons_of, project, project_latlon

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(HERE, "lakes_gshhg.txt")
DRAWN = os.path.join(HERE, "lakes_drawn.txt")

# The lakes drawn, each by a point on its water (lat, lon). Reservoirs of later ages are left out.
LAKES = [
    ("Lough Neagh", 54.61, -6.43), ("Lower Lough Erne", 54.47, -7.80),
    ("Upper Lough Erne", 54.22, -7.52), ("Lough Corrib", 53.44, -9.22),
    ("Lough Mask", 53.61, -9.35), ("Lough Carra", 53.71, -9.25), ("Lough Conn", 54.05, -9.26),
    ("Lough Cullin", 53.96, -9.17), ("Carrowmore Lake", 54.19, -9.78),
    ("Lough Ree", 53.52, -7.95), ("Lough Derg", 52.92, -8.36), ("Lough Allen", 54.12, -8.06),
    ("Lough Gill", 54.25, -8.39), ("Lough Gara", 53.94, -8.45), ("Lough Sheelin", 53.80, -7.32),
    ("Lough Derravaragh", 53.64, -7.36), ("Lough Owel", 53.57, -7.39),
    ("Lough Ennell", 53.47, -7.40), ("Lough Leane", 52.04, -9.54),
    ("Loch Lomond", 56.10, -4.61), ("Loch Ness", 57.26, -4.51), ("Loch Awe", 56.29, -5.21),
    ("Loch Tay", 56.52, -4.14), ("Loch Earn", 56.38, -4.18), ("Loch Katrine", 56.26, -4.53),
    ("Loch Rannoch", 56.69, -4.29), ("Loch Ericht", 56.82, -4.39), ("Loch Lochy", 56.96, -4.92),
    ("Loch Morar", 56.95, -5.70), ("Loch Maree", 57.69, -5.48), ("Loch Shin", 58.10, -4.54),
    ("Windermere", 54.36, -2.94), ("Derwentwater", 54.579, -3.156),
    ("Ullswater", 54.575, -2.885), ("Coniston Water", 54.335, -3.073),
    ("Bassenthwaite", 54.650, -3.216), ("Haweswater", 54.513, -2.792),
    ("Wastwater", 54.439, -3.289), ("Llyn Tegid", 52.890, -3.628),
]
# Outlines are simplified to this (map units) and kept this far inside the land.
SIMPLIFY = 0.2
SHORE = 0.6


def _on_grid(geom, step=0.1):
    """The shape with every vertex, islands' included, on the grid the file is written in."""
    def snap(coords):
        ring = []
        for x, y in coords:
            q = (round(x / step) * step, round(y / step) * step)
            if not ring or ring[-1] != q:
                ring.append(q)
        return ring

    out = []
    for p in polygons_of(geom):
        ext = snap(p.exterior.coords)
        if len(ext) < 4:
            continue
        holes = [h for h in (snap(r.coords) for r in p.interiors) if len(h) >= 4]
        out.append(Polygon(ext, holes).buffer(0))
    return unary_union(out) if out else Polygon()


def _read(path):
    rings, cur = [], None
    with open(path, encoding="ascii") as f:
        for line in f:
            if line.startswith(">"):
                cur = []
                rings.append(cur)
            elif line.strip() and cur is not None:
                lon, lat = map(float, line.split()[:2])
                cur.append(project(lon, lat))
    return [Polygon(r).buffer(0) for r in rings if len(r) >= 4]


# Stations along a drawn lake's axis, and the km in a map unit.
STATIONS = 14
KM = 0.5


def _drawn_shore(axis):
    """A lake's shore about its axis [((x, y), half width in units)]: the axis is walked at equal
    steps, the half width read between its points and narrowed towards both ends (as a lake's
    shore closes in at its head and foot), and the two sides joined at the end points."""
    pts = [a for a, _ in axis]
    seg = [math.dist(pts[i], pts[i + 1]) for i in range(len(pts) - 1)]
    total = sum(seg)
    if total <= 0:
        raise MapError("a drawn lake's axis has no length")

    def at(d):
        for i, s in enumerate(seg):
            if d <= s or i == len(seg) - 1:
                t = min(1.0, d / s) if s > 0 else 0.0
                (x0, y0), (x1, y1) = pts[i], pts[i + 1]
                w = axis[i][1] + (axis[i + 1][1] - axis[i][1]) * t
                return (x0 + (x1 - x0) * t, y0 + (y1 - y0) * t), (x1 - x0) / s, (y1 - y0) / s, w
            d -= s

    left, right = [], []
    for k in range(1, STATIONS):
        f = k / STATIONS
        (x, y), dx, dy, w = at(f * total)
        w *= math.sin(math.pi * f) ** 0.35
        left.append((x - dy * w, y + dx * w))
        right.append((x + dy * w, y - dx * w))
    return Polygon([pts[0]] + left + [pts[-1]] + right[::-1]).buffer(0)


def _read_drawn(path):
    out = []
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            fields = [x.strip() for x in line.split("|")]
            try:
                axis = []
                for field in fields[1:]:
                    lat, lon, hw = map(float, field.split(","))
                    if not (49 < lat < 61 and -11 < lon < 2 and 0 < hw < 5):
                        raise ValueError(field)
                    axis.append((project(lon, lat), hw / KM))
            except ValueError as e:
                raise MapError("%s:%d: bad axis point %s" % (path, n, e))
            if not fields[0] or len(axis) < 2:
                raise MapError("%s:%d: a lake needs a name and two axis points" % (path, n))
            out.append(_drawn_shore(axis))
    return out


# Land kept about a place that stands on a lake's water (map units): its shore or its island.
DRY_ROUND = 1.4


def load(land, dry_places):
    """[(name, polygon)] in projected units (before the map's offset), each inside the land, on
    the file's grid, and clear of the given places by DRY_ROUND."""
    if not os.path.exists(SOURCE):
        raise MapError("missing source %s: run tools/mapgen/fetch_lakes.sh" % SOURCE)
    # The source cuts a lake into pieces on its tile bounds: join them again.
    # The drawn lakes are already as plain as they need be: only the source's shores are simplified.
    water = polygons_of(unary_union(_read(SOURCE)))
    traced = len(water)
    water += _read_drawn(DRAWN)
    inland = land.buffer(-SHORE)
    out, used = [], set()
    for name, lat, lon in LAKES:
        p = Point(project_latlon((lat, lon)))
        k = min(range(len(water)), key=lambda i: water[i].distance(p))
        if water[k].distance(p) > 6.0:
            raise MapError("lake %s: no lake shore in the source near its point" % name)
        if k in used:
            raise MapError("lake %s is the same water as another lake of the table" % name)
        used.add(k)
        shape = (water[k].simplify(SIMPLIFY) if k < traced else water[k]).intersection(inland)
        near = [Point(q).buffer(DRY_ROUND, 12) for q in dry_places
                if shape.distance(Point(q)) < DRY_ROUND]
        if near:
            shape = shape.difference(unary_union(near))
        parts = [q for q in polygons_of(_on_grid(shape)) if q.area > 4.0]
        if not parts:
            raise MapError("lake %s lies outside the land" % name)
        out.append((name, max(parts, key=lambda q: q.area)))
    return out


def record(name, poly, off, ring_of):
    """The lake as the map file holds it: its shore and, when it has any, its islands' shores."""
    rec = {"name": name, "poly": ring_of(poly.exterior.coords, off)}
    isles = [ring_of(h.coords, off) for h in poly.interiors]
    isles = [r for r in isles if len(r) >= 3]
    if isles:
        rec["isles"] = isles
    return rec
