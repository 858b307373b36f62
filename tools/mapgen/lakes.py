"""Inland water: the great loughs and lochs, from the GSHHG lake shores in lakes_gshhg.txt
(written by fetch_lakes.sh). A lake is drawn as water on its shires' land, holed out of their
triangles, and no road crosses it; the shires' outlines and areas stay as the sources give them."""

import os

from shapely.geometry import Point, Polygon
from shapely.ops import unary_union

from shapes import MapError, polygons_of, project, project_latlon

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(HERE, "lakes_gshhg.txt")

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
    ("Windermere", 54.36, -2.94),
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


# Land kept about a place that stands on a lake's water (map units): its shore or its island.
DRY_ROUND = 1.4


def load(land, dry_places):
    """[(name, polygon)] in projected units (before the map's offset), each inside the land, on
    the file's grid, and clear of the given places by DRY_ROUND."""
    if not os.path.exists(SOURCE):
        raise MapError("missing source %s: run tools/mapgen/fetch_lakes.sh" % SOURCE)
    # The source cuts a lake into pieces on its tile bounds: join them again.
    water = polygons_of(unary_union(_read(SOURCE)))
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
        shape = water[k].simplify(SIMPLIFY).intersection(inland)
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
