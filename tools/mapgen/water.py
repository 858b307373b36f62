"""Mends of the partition that the sources need: islands they lack, the tidal Thames they fill
with land, cracks left where source units meet, and outlines made safe for rounding."""

import math

from shapely.geometry import LineString, MultiPolygon, Point, Polygon
from shapely.ops import unary_union

from shapes import MapError, polygons_of, project_latlon

KM = 2.0  # map units per km

# The tidal Thames from London Bridge to the sea: (lat, lon, width in km). The widths are those
# of the river a little widened, so that it reads as water at the scale of the map.
THAMES = [
    (51.5079, -0.0877, 0.55), (51.5060, -0.0740, 0.55), (51.5045, -0.0560, 0.6),
    (51.5075, -0.0370, 0.6), (51.5020, -0.0270, 0.6), (51.4900, -0.0250, 0.6),
    (51.4858, -0.0080, 0.6), (51.4925, 0.0020, 0.6), (51.5060, 0.0040, 0.6),
    (51.5070, 0.0110, 0.6), (51.4960, 0.0180, 0.65), (51.4950, 0.0450, 0.7),
    (51.4955, 0.0700, 0.7), (51.5060, 0.1050, 0.75), (51.5050, 0.1400, 0.8),
    (51.4850, 0.1750, 0.85), (51.4770, 0.2150, 0.9), (51.4690, 0.2500, 0.9),
    (51.4580, 0.2800, 0.95), (51.4630, 0.3100, 1.0), (51.4530, 0.3450, 1.0),
    (51.4550, 0.3900, 1.1), (51.4700, 0.4400, 1.3), (51.4920, 0.4700, 1.6),
    (51.5000, 0.5100, 2.2), (51.4980, 0.5600, 2.6), (51.5000, 0.6400, 3.6),
    (51.4950, 0.7200, 5.0), (51.4900, 0.8200, 7.0), (51.4850, 0.9500, 9.0),
]
# Sounds that part an island from the land, narrower than the cracks the sources are mended of
# and so closed with them: (lat, lon, width in km), a little widened to read as water.
ACHILL_SOUND = [
    (53.985, -9.925, 0.6), (53.960, -9.923, 0.55), (53.945, -9.922, 0.55), (53.930, -9.924, 0.55),
    (53.915, -9.927, 0.6),
]
PORTMAGEE_CHANNEL = [
    (51.8805, -10.459, 0.7), (51.8850, -10.401, 0.55), (51.8918, -10.343, 0.55), (51.9030, -10.314, 0.6),
]
RIVERS = {"Thames": THAMES, "Achill Sound": ACHILL_SOUND, "Portmagee Channel": PORTMAGEE_CHANNEL}


def river_shape(course):
    """A channel along the course, its width changing smoothly from point to point."""
    pts = [(project_latlon((la, lo)), w * KM / 2) for la, lo, w in course]
    parts = []
    for (p, r0), (q, r1) in zip(pts, pts[1:]):
        n = max(1, int(math.dist(p, q) / 0.5))
        prev = None
        for k in range(n + 1):
            t = k / n
            c = Point(p[0] + (q[0] - p[0]) * t, p[1] + (q[1] - p[1]) * t).buffer(r0 + (r1 - r0) * t, 16)
            if prev is not None:
                parts.append(unary_union([prev, c]).convex_hull)
            prev = c
    return unary_union(parts)


def isle_shape(isle):
    pts = [project_latlon(p) for p in isle["pts"]]
    if isle["half_km"] is None:
        shape = Polygon(pts).buffer(0)
    else:
        shape = LineString(pts).buffer(isle["half_km"] * KM, 16)
    if shape.is_empty or shape.area < 0.5:
        raise MapError("isle %s has no area" % isle["name"])
    return shape


def closing(geom, d=0.35):
    """Fills cracks and slits narrower than 2 d; keeps corners."""
    return geom.buffer(d, join_style=2, mitre_limit=3.0).buffer(-d, join_style=2, mitre_limit=3.0).buffer(0)


def _grid(geom, step=0.1):
    """The outline with every vertex on the grid the file is written in; rounding the written
    outline then moves nothing and cannot make it cross itself."""
    out = []
    for p in polygons_of(geom):
        ring = []
        for x, y in p.exterior.coords:
            q = (round(x / step) * step, round(y / step) * step)
            if not ring or ring[-1] != q:
                ring.append(q)
        if len(ring) >= 4:
            out.append(Polygon(ring).buffer(0))
    return unary_union(out) if out else Polygon()


def _give_strays(regions, geoms):
    """A piece of a region cut off by a river from its seat's land, touching another region,
    goes to the neighbour it touches most."""
    for i, r in enumerate(regions):
        parts = polygons_of(geoms[i])
        if len(parts) <= 1:
            continue
        seat = Point(project_latlon(r["seat_latlon"]))
        main = max(parts, key=lambda p: (p.distance(seat) < 3.0, p.area))
        keep = []
        for p in parts:
            if p is main:
                keep.append(p)
                continue
            grown = p.buffer(0.3)
            touch = [(grown.intersection(geoms[j].boundary).length, j) for j in range(len(regions))
                     if j != i and geoms[j].distance(p) < 0.05]
            touch = [t for t in touch if t[0] > 0.3]
            if touch and p.area < 0.2 * main.area:
                _, j = max(touch)
                geoms[j] = unary_union([geoms[j], p.buffer(0.01)]).buffer(0)
            else:
                keep.append(p)
        geoms[i] = unary_union(keep)


def mend(regions, geoms):
    """Cracks closed, islands added, rivers cut, overlaps settled, outlines on the grid."""
    n = len(regions)
    for i in range(n):
        geoms[i] = closing(geoms[i])
    land = unary_union([geoms[i] for i in range(n)])
    for i, r in enumerate(regions):
        for isle in r["isles"]:
            shape = isle_shape(isle)
            # Keep a strait between the island and the land the sources have.
            shape = shape.difference(land.buffer(1.0))
            if shape.area < 0.5:
                raise MapError("isle %s of %s lies on land the sources hold" % (isle["name"], r["id"]))
            geoms[i] = unary_union([geoms[i], shape]).buffer(0)
    water = unary_union([river_shape(c) for c in RIVERS.values()])
    for i in range(n):
        if geoms[i].intersects(water):
            geoms[i] = geoms[i].difference(water).buffer(0)
            # Specks the river leaves between its bends are dropped.
            geoms[i] = unary_union([p for p in polygons_of(geoms[i]) if p.area >= 0.25])
    for i in range(n):
        geoms[i] = unary_union([Polygon(p.exterior) for p in polygons_of(geoms[i]) if p.area >= 0.25])
    _give_strays(regions, geoms)
    for _ in range(3):
        for i in range(n):
            for j in range(i):
                if geoms[i].intersects(geoms[j]) and geoms[i].intersection(geoms[j]).area > 1e-6:
                    geoms[i] = geoms[i].difference(geoms[j]).buffer(0)
        for i in range(n):
            geoms[i] = _grid(geoms[i])
    return geoms
