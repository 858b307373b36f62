"""Drawing data of the world map: lines, triangles, harbours, ripples, foreign land, labels,
roads, trees and terrain glyphs."""

import json
import math
import os
import random

import mapbox_earcut as earcut
import numpy as np
from matplotlib.path import Path as MplPath
from scipy.ndimage import gaussian_filter
from scipy.sparse import coo_matrix
from scipy.sparse.csgraph import dijkstra
from shapely.geometry import LineString, MultiLineString, Point, Polygon, box
from shapely.affinity import translate
from shapely.ops import linemerge, substring, unary_union
from shapely.prepared import prep

from shapes import MapError, _seed, polygons_of, project, project_latlon, wiggle

EPS = 0.2


def lines_of(geom):
    if geom.is_empty:
        return []
    if isinstance(geom, LineString):
        return [geom]
    if isinstance(geom, MultiLineString):
        return list(geom.geoms)
    out = []
    for g in getattr(geom, "geoms", []):
        out += lines_of(g)
    return out


def merged(lines):
    if not lines:
        return []
    m = linemerge(lines)
    return lines_of(m)


def fmt_line(line, off, nd=1):
    ox, oy = off
    out = []
    for x, y in line.coords:
        p = [round(x + ox, nd), round(y + oy, nd)]
        if not out or out[-1] != p:
            out.append(p)
    return out


def borders_and_coasts(regions, geoms):
    n = len(regions)
    bounds = [geoms[i].bounds for i in range(n)]
    buffered = [geoms[i].buffer(EPS) for i in range(n)]
    borders = []
    nb = {i: [] for i in range(n)}
    for i in range(n):
        for j in range(i + 1, n):
            a, b = bounds[i], bounds[j]
            if a[2] + 1 < b[0] or b[2] + 1 < a[0] or a[3] + 1 < b[1] or b[3] + 1 < a[1]:
                continue
            if geoms[i].distance(geoms[j]) > 0.1:
                continue
            shared = geoms[i].boundary.intersection(buffered[j])
            ls = [l for l in merged(lines_of(shared)) if l.length > 0.4]
            total = sum(l.length for l in ls)
            if total < 2.0:
                continue
            borders.append((i, j, ls))
            nb[i].append(j)
            nb[j].append(i)
    coasts = {}
    for i in range(n):
        if nb[i]:
            others = unary_union([buffered[j] for j in nb[i]])
            c = geoms[i].boundary.difference(others)
        else:
            c = geoms[i].boundary
        coasts[i] = [l for l in merged(lines_of(c)) if l.length > 0.8]
    return borders, nb, coasts


def _ring_of(coords, off):
    ox, oy = off
    ring = []
    for x, y in list(coords)[:-1]:
        q = [round(x + ox, 1), round(y + oy, 1)]
        if not ring or ring[-1] != q:
            ring.append(q)
    if len(ring) > 1 and ring[0] == ring[-1]:
        ring.pop()
    return ring


def triangulate(geom, off, what, holes=None):
    """The region's outlines and its triangles. The outlines are the region's own; the triangles
    leave out the water of `holes` (lakes), so that the sea drawn under the land shows there."""
    verts = []
    idx = []
    polys = []
    for p in polygons_of(geom):
        ring = _ring_of(p.exterior.coords, off)
        if len(ring) >= 3:
            polys.append(ring)
    area = sum(abs(Polygon(r).area) for r in polys)
    dry = geom if holes is None or holes.is_empty else geom.difference(holes)
    tri_area = 0.0
    want = 0.0
    for p in polygons_of(dry):
        rings = [_ring_of(p.exterior.coords, off)] + [_ring_of(h.coords, off) for h in p.interiors]
        rings = [r for r in rings if len(r) >= 3]
        if not rings or len(rings[0]) < 3:
            continue
        want += abs(Polygon(rings[0], rings[1:]).area)
        arr = np.array([q for r in rings for q in r], dtype=np.float64)
        ends = np.cumsum([len(r) for r in rings]).astype(np.uint32)
        tris = earcut.triangulate_float64(arr, ends)
        base = len(verts)
        verts += [q for r in rings for q in r]
        idx += [int(t) + base for t in tris]
        for k in range(0, len(tris), 3):
            a, b, c = arr[tris[k]], arr[tris[k + 1]], arr[tris[k + 2]]
            tri_area += abs((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1])) / 2
    if area <= 0 or abs(tri_area - want) > 0.01 * want + 0.5:
        raise MapError("triangulation of %s covers %.1f of %.1f square units" % (what, tri_area, want))
    return polys, verts, idx, area


# Most land a harbour leg may cross (the port stands on the shore, so a little is its own).
LEG_LAND = 0.3


def _sea_point(port, land, clear):
    """The open water before a port: a point at least clear from land whose straight way from
    the port crosses no land, preferring well open water 10 to 20 units out."""
    best = None
    land = land.intersection(box(port.x - 32, port.y - 32, port.x + 32, port.y + 32))
    for dist in (3.0, 4.5, 6.0, 8.0, 10.0, 12.0, 16.0, 20.0, 25.0, 30.0):
        for k in range(72):
            ang = k * math.pi / 36
            q = Point(port.x + dist * math.cos(ang), port.y + dist * math.sin(ang))
            room = land.distance(q)
            if room < clear:
                continue
            crossed = LineString([port, q]).intersection(land).length
            if crossed > LEG_LAND:
                continue
            score = (min(room, 4.0), -abs(dist - 14.0))
            if best is None or score > best[0]:
                best = (score, q)
    return best[1] if best else None


def harbour(i, r, geom, coasts, land, off, clear=1.5):
    """port_pos on the coast near the seat and sea_pos in open water before it, reached without
    crossing land. The coast point nearest the seat is tried first, then others by distance."""
    seat = Point(r["seat_xy"])
    cands = []
    for line in coasts[i]:
        d = line.project(seat)
        cands.append(line.interpolate(d))
        n = int(line.length / 2.0)
        cands += [line.interpolate(line.length * k / max(1, n)) for k in range(n + 1)]
    if not cands:
        return None, None
    cands.sort(key=lambda q: (round(q.distance(seat), 6), round(q.x, 6), round(q.y, 6)))
    near = cands[0].distance(seat)
    for port in cands[:400]:
        if port.distance(seat) > near + 40.0:
            break
        sea = _sea_point(port, land, clear)
        if sea is not None:
            ox, oy = off
            return ([round(port.x + ox, 1), round(port.y + oy, 1)],
                    [round(sea.x + ox, 1), round(sea.y + oy, 1)])
    raise MapError("region %s: no harbour reaches open water without crossing land" % r["id"])


def ripples(land, foreign_geom, frame, off):
    out = []
    for d, tol, minlen in ((3.0, 0.8, 25.0), (7.0, 1.2, 40.0), (13.0, 1.8, 60.0), (21.0, 2.5, 90.0)):
        shell = land.buffer(d, resolution=4).simplify(tol)
        lines = []
        for p in polygons_of(shell):
            lines.append(LineString(p.exterior.coords))
            for h in p.interiors:
                lines.append(LineString(h.coords))
        block = foreign_geom.buffer(d * 0.8) if foreign_geom is not None else None
        for l in lines:
            if l.length < minlen:
                continue
            g = l.intersection(frame)
            if block is not None:
                g = g.difference(block)
            for part in lines_of(g):
                if part.length >= minlen * 0.3:
                    out.append({"d": d, "pts": fmt_line(part, off)})
    return out


def _decode_topojson(path, wanted_ids):
    topo = json.load(open(path, encoding="utf-8"))
    sc = topo["transform"]["scale"]
    tr = topo["transform"]["translate"]
    arcs = []
    for arc in topo["arcs"]:
        x = y = 0
        pts = []
        for dx, dy in arc:
            x += dx
            y += dy
            pts.append((x * sc[0] + tr[0], y * sc[1] + tr[1]))
        arcs.append(pts)

    def ring(idx_list):
        pts = []
        for a in idx_list:
            seq = arcs[a] if a >= 0 else list(reversed(arcs[~a]))
            pts += seq if not pts else seq[1:]
        return pts

    out = {}
    for g in topo["objects"]["countries"]["geometries"]:
        if g.get("id") not in wanted_ids:
            continue
        polys = []
        if g["type"] == "Polygon":
            polys.append([ring(r) for r in g["arcs"]])
        elif g["type"] == "MultiPolygon":
            for pg in g["arcs"]:
                polys.append([ring(r) for r in pg])
        out[g["id"]] = polys
    return out


FOREIGN_IDS = ("250", "056", "528", "276", "442")  # France, Belgium, Netherlands, Germany, Luxembourg


def foreign_lands(cache, frame, off):
    path = os.path.join(cache, "world-atlas", "countries-10m.json")
    if not os.path.exists(path):
        raise MapError("missing source %s: run tools/mapgen/fetch_sources.sh" % path)
    data = _decode_topojson(path, FOREIGN_IDS)
    shapes = []
    for cid in FOREIGN_IDS:
        for rings in data.get(cid, []):
            if not all(-8 < lon < 16 and 42 < lat < 58 for lon, lat in rings[0]):
                continue
            shapes.append(Polygon([project(lon, lat) for lon, lat in rings[0]]).buffer(0))
    geom = translate(unary_union(shapes), off[0], off[1]).intersection(frame)
    geom = geom.simplify(0.8)
    out = []
    kept = []
    for p in polygons_of(geom):
        if p.area < 4:
            continue
        kept.append(p)
        polys, verts, idx, _ = triangulate(Polygon(p.exterior), (0, 0), "foreign land")
        if not polys:
            continue
        out.append({"verts": verts, "idx": idx, "poly": polys[0]})
    return out, unary_union(kept) if kept else None


SEA_LABELS = [
    # text, lat, lon, size, rotation in degrees
    ("THE NORTH SEA", 55.6, 0.9, 34, -8),
    ("THE NARROW SEA", 50.25, -1.6, 22, -6),
    ("THE WESTERN OCEAN", 55.9, -9.3, 26, -62),
    ("THE IRISH SEA", 53.85, -5.2, 20, -10),
    ("ST GEORGE'S CHANNEL", 52.15, -5.7, 14, -32),
    ("THE SEVERN SEA", 51.33, -4.15, 11, -8),
    ("THE MINCH", 58.05, -5.75, 12, -60),
    ("SEA OF THE HEBRIDES", 56.95, -6.95, 12, -40),
    ("THE CELTIC SEA", 51.0, -7.8, 20, -12),
    ("THE PENTLAND FIRTH", 58.72, -3.15, 8, -5),
    ("THE WASH", 52.93, 0.32, 8, 0),
    ("FRANCE", 49.3, 1.6, 36, 0),
    ("NORMANDY", 49.05, -0.6, 16, -4),
    ("BRITTANY", 48.4, -3.0, 16, -4),
    ("FLANDERS", 50.95, 3.2, 16, 0),
    ("HOLLAND", 52.3, 4.95, 16, -20),
]


def label_point(main, places, fallback):
    """Where a shire's name stands on its largest piece `main`: of a grid of points over it, the
    one farthest from both its shore and its places (seat, villages, spots, sites), so that the
    name clears their markers; `fallback` (the pole of inaccessibility) when no grid point is
    inside."""
    x0, y0, x1, y1 = main.bounds
    step = max(x1 - x0, y1 - y0) / 48.0
    if step <= 0:
        return fallback
    xs = np.arange(x0 + step / 2, x1, step)
    ys = np.arange(y0 + step / 2, y1, step)
    gx, gy = np.meshgrid(xs, ys)
    inside = MplPath(np.asarray(main.exterior.coords)).contains_points(np.c_[gx.ravel(), gy.ravel()])
    cand = np.c_[gx.ravel(), gy.ravel()][inside]
    if len(cand) == 0:
        return fallback
    shore = main.exterior
    db = np.array([shore.distance(Point(c)) for c in cand])
    if places:
        pl = np.asarray(places, dtype=float)
        dp = np.sqrt(((cand[:, None, :] - pl[None, :, :]) ** 2).sum(axis=2)).min(axis=1)
    else:
        dp = np.full(len(cand), np.inf)
    # Clear of places first; of two points equally clear, the one deeper inside the shire.
    score = np.minimum(db, dp) + 0.05 * db
    best = cand[int(np.argmax(score))]
    return Point(float(best[0]), float(best[1]))


def labels(off):
    ox, oy = off
    out = []
    for text, lat, lon, size, rot in SEA_LABELS:
        x, y = project(lon, lat)
        out.append({"pos": [round(x + ox, 1), round(y + oy, 1)], "size": size, "text": text,
                    "rot": round(math.radians(rot), 4)})
    return out


# How far past the outlines a road may run (banks a hair apart), and where a step between two
# cells is probed for water.
WATER_SLACK = 0.15
WATER_PROBES = (1 / 6, 2 / 6, 3 / 6, 4 / 6, 5 / 6)

# Cost factor of following a road already laid.
ROAD_REUSE = 0.35
TERRAIN_COST = {"mountains": 2.4, "hills": 1.45, "moor": 1.3, "marsh": 1.7, "forest": 1.15}
ROAD_CELL = 3.0


def _raster(regions, geoms, W, H, cell):
    nx, ny = int(math.ceil(W / cell)), int(math.ceil(H / cell))
    xs = (np.arange(nx) + 0.5) * cell
    ys = (np.arange(ny) + 0.5) * cell
    gx, gy = np.meshgrid(xs, ys)
    pts = np.column_stack([gx.ravel(), gy.ravel()])
    owner = np.full(nx * ny, -1, dtype=np.int32)
    for i, g in enumerate(geoms):
        minx, miny, maxx, maxy = g.bounds
        sel = np.where((pts[:, 0] >= minx) & (pts[:, 0] <= maxx) &
                       (pts[:, 1] >= miny) & (pts[:, 1] <= maxy) & (owner < 0))[0]
        if not len(sel):
            continue
        inside = np.zeros(len(sel), dtype=bool)
        for p in polygons_of(g):
            inside |= MplPath(np.array(p.exterior.coords)).contains_points(pts[sel])
        owner[sel[inside]] = i
    return owner.reshape(ny, nx), nx, ny


def roads(regions, geoms_off, nb, W, H, land_off, lakes_off):
    """Road segments [x0, y0, x1, y1] in final map units, routed over land on a cost grid and
    never over a lake."""
    cell = ROAD_CELL
    land_shape = land_off.buffer(0.8).difference(lakes_off)
    owner, nx, ny = _raster(regions, geoms_off, W, H, cell)
    cost = np.full(owner.shape, np.inf)
    for i, r in enumerate(regions):
        c = 1.0
        for t in r["tags"]:
            c = max(c, TERRAIN_COST.get(t, 1.0))
        cost[owner == i] = c
    # A cell whose middle is on a lake is water.
    for lake in polygons_of(lakes_off):
        minx, miny, maxx, maxy = lake.bounds
        c0, c1 = max(0, int(minx // cell)), min(nx, int(maxx // cell) + 1)
        r0, r1 = max(0, int(miny // cell)), min(ny, int(maxy // cell) + 1)
        gx, gy = np.meshgrid((np.arange(c0, c1) + 0.5) * cell, (np.arange(r0, r1) + 0.5) * cell)
        wet = MplPath(np.array(lake.exterior.coords)).contains_points(
            np.column_stack([gx.ravel(), gy.ravel()])).reshape(gx.shape)
        cost[r0:r1, c0:c1][wet] = np.inf
    # A smooth seeded noise on the cost makes the routes wander as old roads do instead of
    # running along the grid's straight lines.
    noise = gaussian_filter(np.random.RandomState(1066).rand(*cost.shape), 5.0)
    noise = (noise - noise.min()) / max(1e-9, noise.max() - noise.min())
    cost = cost * (0.6 + 1.0 * noise)
    land = np.isfinite(cost)
    # Land as a road may cross it: the outlines and a hair over, for banks drawn a touch apart.
    dry_shape = land_off.buffer(WATER_SLACK).difference(lakes_off.buffer(-WATER_SLACK))
    dry = prep(dry_shape)
    coastal = np.zeros(owner.shape, dtype=bool)
    for poly in polygons_of(land_off) + polygons_of(lakes_off):
        for ring in [poly.exterior] + list(poly.interiors):
            L = ring.length
            for k in range(int(L / 0.5) + 1):
                q = ring.interpolate(k * 0.5)
                cx, cy = int(q.x // cell), int(q.y // cell)
                coastal[max(0, cy - 1):cy + 2, max(0, cx - 1):cx + 2] = True
    # Graph over land cells, 8 neighbours.
    node = np.full(owner.shape, -1, dtype=np.int64)
    node[land] = np.arange(land.sum())
    rows, cols, wts = [], [], []
    for dy, dx, L in ((0, 1, 1.0), (1, 0, 1.0), (1, 1, math.sqrt(2)), (1, -1, math.sqrt(2))):
        if dx < 0:
            a = node[0:ny - dy, -dx:nx]
            b = node[dy:ny, 0:nx + dx]
            ca = cost[0:ny - dy, -dx:nx]
            cb = cost[dy:ny, 0:nx + dx]
        else:
            a = node[0:ny - dy, 0:nx - dx]
            b = node[dy:ny, dx:nx]
            ca = cost[0:ny - dy, 0:nx - dx]
            cb = cost[dy:ny, dx:nx]
        m = (a >= 0) & (b >= 0)
        if dx < 0:
            ya, xa = np.nonzero(m)
            xa = xa - dx
        else:
            ya, xa = np.nonzero(m)
        # A step between two land cells whose straight way crosses water (a river mouth, a haven,
        # a firth narrower than a cell) is no road: only steps by cells on the coast are tested.
        keep = np.ones(len(ya), dtype=bool)
        near = coastal[ya, xa] | coastal[ya + dy, xa + dx]
        for k in np.nonzero(near)[0]:
            x0, y0 = (xa[k] + 0.5) * cell, (ya[k] + 0.5) * cell
            x1, y1 = x0 + dx * cell, y0 + dy * cell
            if not all(dry.contains(Point(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t)) for t in WATER_PROBES):
                keep[k] = False
        rows.append(a[m][keep])
        cols.append(b[m][keep])
        wts.append((L * cell * (ca[m] + cb[m]) / 2)[keep])
    rows = np.concatenate(rows)
    cols = np.concatenate(cols)
    wts = np.concatenate(wts)
    nn = int(land.sum())
    graph = coo_matrix((np.concatenate([wts, wts]), (np.concatenate([rows, cols]),
                                                      np.concatenate([cols, rows]))),
                       shape=(nn, nn)).tocsr()
    cell_of_node = np.argwhere(land)  # (row, col) per node

    def xy_of(k):
        rr, cc = cell_of_node[k]
        return ((cc + 0.5) * cell, (rr + 0.5) * cell)

    def node_at(xy):
        """The nearest land cell whose spur from xy stays on land (else the nearest at all)."""
        c = int(xy[0] // cell)
        rr = int(xy[1] // cell)
        best = None
        wet_best = None
        for rad in range(0, 6):
            for y in range(rr - rad, rr + rad + 1):
                for x in range(c - rad, c + rad + 1):
                    if 0 <= x < nx and 0 <= y < ny and node[y, x] >= 0:
                        d = (x - c) ** 2 + (y - rr) ** 2
                        cx, cy = (x + 0.5) * cell, (y + 0.5) * cell
                        spur_dry = math.dist(xy, (cx, cy)) < 0.3 or dry.contains(LineString([xy, (cx, cy)]))
                        if spur_dry and (best is None or d < best[0]):
                            best = (d, node[y, x])
                        if wet_best is None or d < wet_best[0]:
                            wet_best = (d, node[y, x])
            if best:
                return best[1]
        return wet_best[1] if wet_best else -1

    # Which pairs to join: neighbouring seats (all of them when close, else the spanning tree),
    # and each village to its seat.
    seats = [r["seat_off"] for r in regions]
    pairs = {}
    for i in range(len(regions)):
        for j in nb[i]:
            if j > i:
                d = math.dist(seats[i], seats[j])
                pairs[(i, j)] = d
    # Spanning tree by length over the neighbour graph (Kruskal).
    parent = list(range(len(regions)))

    def find(a):
        while parent[a] != a:
            parent[a] = parent[parent[a]]
            a = parent[a]
        return a

    chosen = set()
    for (i, j), d in sorted(pairs.items(), key=lambda kv: (kv[1], kv[0])):
        if find(i) != find(j):
            parent[find(i)] = find(j)
            chosen.add((i, j))
        elif d < 140:
            chosen.add((i, j))
    # Roads are laid one at a time, shortest first, and a road already laid is cheap to follow,
    # so a later road joins it instead of running beside it. Each village then takes the
    # cheapest way to the nearest road or place already on the network.
    on_road = np.zeros(nn, dtype=bool)
    edges = set()
    ends = []
    indptr, indices = graph.indptr, graph.indices

    def follow(a, b):
        for u, v in ((a, b), (b, a)):
            lo, hi = indptr[u], indptr[u + 1]
            k = lo + int(np.searchsorted(indices[lo:hi], v))
            if k < hi and indices[k] == v and (min(u, v), max(u, v)) not in edges:
                graph.data[k] *= ROAD_REUSE

    def lay(path):
        for p, q in zip(path, path[1:]):
            follow(p, q)
            edges.add((min(p, q), max(p, q)))
        on_road[path] = True

    def walk(pred, src, t):
        path = [t]
        k = t
        while k != src:
            k = pred[k]
            if k < 0:
                return None
            path.append(k)
        return path

    graph.sort_indices()
    for i, j in sorted(chosen, key=lambda ij: (math.dist(seats[ij[0]], seats[ij[1]]), ij)):
        src, dst = node_at(seats[i]), node_at(seats[j])
        if src < 0 or dst < 0:
            continue
        straight = math.dist(seats[i], seats[j])
        dist, pred = dijkstra(graph, directed=False, indices=src, return_predecessors=True,
                              limit=straight * 3.5 + 30)
        # A road that winds far longer than the straight way crosses water by a detour.
        if not np.isfinite(dist[dst]) or dist[dst] > 4.0 * straight + 40:
            continue
        path = walk(pred, src, dst)
        if path:
            lay(path)
            ends += [(seats[i], src), (seats[j], dst)]
    for i, r in enumerate(regions):
        s = node_at(seats[i])
        if s >= 0 and not on_road[s]:
            on_road[s] = True
            ends.append((seats[i], s))
    vills = [(math.dist(seats[i], v["pos"]), i, k, tuple(v["pos"]))
             for i, r in enumerate(regions) for k, v in enumerate(r["out_villages"])]
    for d0, i, _, xy in sorted(vills):
        src = node_at(xy)
        if src < 0:
            continue
        if on_road[src]:
            ends.append((xy, src))
            continue
        limit = d0 * 3.5 + 30
        dist, pred = dijkstra(graph, directed=False, indices=src, return_predecessors=True,
                              limit=limit)
        reach = np.where(on_road & np.isfinite(dist))[0]
        if not len(reach):
            continue
        t = int(reach[np.argmin(dist[reach])])
        if dist[t] > 4.0 * max(d0, math.dist(xy, xy_of(t))) + 40:
            continue
        path = walk(pred, src, t)
        if path:
            lay(path)
            ends.append((xy, src))
    # A village whose way the coarse grid cannot find (a neck of land narrower than a cell, as at
    # Howth) looks again on a fine grid around it, keeping to the land.
    fine_ways = []
    road_pts = np.array([xy_of(k) for k in np.nonzero(on_road)[0]])
    for d0, i, _, xy in sorted(vills):
        if not len(road_pts):
            break
        near = np.min(np.hypot(road_pts[:, 0] - xy[0], road_pts[:, 1] - xy[1]))
        if near <= FINE_NEAR:
            continue
        way = _fine_way(xy, road_pts, dry)
        if way:
            fine_ways.append(way)
    stops = {k for _, k in ends}
    # Chains of used grid edges become polylines.
    adj = {}
    for a, b in sorted(edges):
        adj.setdefault(a, []).append(b)
        adj.setdefault(b, []).append(a)

    seen = set()
    chains = []
    for start in sorted(adj):
        if len(adj[start]) == 2 and start not in stops:
            continue
        for nxt in sorted(adj[start]):
            e = (min(start, nxt), max(start, nxt))
            if e in seen:
                continue
            chain = [start]
            prev, cur = start, nxt
            seen.add(e)
            while True:
                chain.append(cur)
                if len(adj[cur]) != 2 or cur in stops:
                    break
                a, b = adj[cur]
                nx2 = b if a == prev else a
                e2 = (min(cur, nx2), max(cur, nx2))
                if e2 in seen:
                    break
                seen.add(e2)
                prev, cur = cur, nx2
            chains.append(chain)
    segs = []
    for chain in chains:
        pts = [xy_of(k) for k in chain]
        if len(pts) < 2:
            continue
        # Straighten the grid's stair steps, then give the way a gentle seeded wander; keep the
        # plainer line where the wander would leave the land.
        coarse = list(LineString(pts).simplify(2.5).coords)
        wavy = [coarse[0]]
        for p, q in zip(coarse, coarse[1:]):
            wavy += wiggle(p, q, amp=0.07, min_len=5.0)[1:]
        line = LineString(_chaikin(wavy, 2))
        if line.difference(land_shape).length > 0.01 * line.length + 0.5 or not dry.contains(line):
            line = LineString(_chaikin(list(LineString(pts).simplify(1.0).coords), 2))
        if not dry.contains(line):
            line = LineString(pts)  # the grid's own way, which keeps to the land
        segs += _dry_chords(line, dry)
    # A fine way ends on a point of a road as drawn, so that it joins the road and ends nowhere.
    verts = np.array([(q[0], q[1]) for q in segs] + [(q[2], q[3]) for q in segs])
    for way in fine_ways:
        end = way[-1]
        k = int(np.argmin(np.hypot(verts[:, 0] - end[0], verts[:, 1] - end[1])))
        joint = (float(verts[k, 0]), float(verts[k, 1]))
        if math.dist(joint, end) > 0.05:
            way = list(way) + [joint]
        segs += _dry_chords(LineString(way), dry)
    # Short spurs from each place's exact position onto its grid cell.
    for xy, k in ends:
        c = xy_of(k)
        if math.dist(xy, c) > 0.3:
            segs.append((xy[0], xy[1], c[0], c[1]))
    out = []
    seen_s = set()
    for s in segs:
        q = [round(v, 1) for v in s]
        key = tuple(q)
        if key in seen_s or (q[0] == q[2] and q[1] == q[3]):
            continue
        seen_s.add(key)
        out.append(q)
    return out, owner


def _dry_chords(line, dry):
    """The line cut into segments of about 5 units; where a chord would cross water, the line's
    own finer points stand instead."""
    n = max(1, int(round(line.length / 5.0)))
    ds = [line.length * k / n for k in range(n + 1)]
    out = []
    for a, b in zip(ds, ds[1:]):
        p, q = line.interpolate(a), line.interpolate(b)
        if dry.contains(LineString([p, q])):
            out.append((p.x, p.y, q.x, q.y))
            continue
        pts = list(substring(line, a, b).coords)
        out += [(u[0], u[1], v[0], v[1]) for u, v in zip(pts, pts[1:])]
    return out


# A village farther than this from every road looks for its way on the fine grid, cells of
# FINE_CELL units within FINE_REACH of it.
FINE_NEAR = 6.0
FINE_CELL = 0.75
FINE_REACH = 60.0


def _fine_way(xy, road_pts, dry):
    """The shortest way over land from xy to the nearest road point, on a fine grid; None when
    none lies within reach (an island without roads)."""
    x0, y0 = xy[0] - FINE_REACH, xy[1] - FINE_REACH
    n = int(2 * FINE_REACH / FINE_CELL)
    xs = x0 + (np.arange(n) + 0.5) * FINE_CELL
    ys = y0 + (np.arange(n) + 0.5) * FINE_CELL
    ok = np.zeros((n, n), dtype=bool)
    for r in range(n):
        for c in range(n):
            ok[r, c] = dry.contains(Point(xs[c], ys[r]))
    node = np.full((n, n), -1, dtype=np.int64)
    node[ok] = np.arange(ok.sum())
    rows, cols, wts = [], [], []
    for dy, dx, L in ((0, 1, 1.0), (1, 0, 1.0), (1, 1, math.sqrt(2)), (1, -1, math.sqrt(2))):
        for r in range(n - dy):
            for c in range(max(0, -dx), min(n, n - dx)):
                a, b = node[r, c], node[r + dy, c + dx]
                if a >= 0 and b >= 0:
                    rows.append(a)
                    cols.append(b)
                    wts.append(L * FINE_CELL)
    nn = int(ok.sum())
    if not nn or not rows:
        return None
    g = coo_matrix((wts + wts, (rows + cols, cols + rows)), shape=(nn, nn)).tocsr()
    sc, sr = int((xy[0] - x0) // FINE_CELL), int((xy[1] - y0) // FINE_CELL)
    if not (0 <= sr < n and 0 <= sc < n) or node[sr, sc] < 0:
        return None
    dist, pred = dijkstra(g, directed=False, indices=int(node[sr, sc]), return_predecessors=True)
    best = None
    for px, py in road_pts:
        if abs(px - xy[0]) >= FINE_REACH or abs(py - xy[1]) >= FINE_REACH:
            continue
        c, r = int((px - x0) // FINE_CELL), int((py - y0) // FINE_CELL)
        if 0 <= r < n and 0 <= c < n and node[r, c] >= 0 and np.isfinite(dist[node[r, c]]):
            if best is None or dist[node[r, c]] < best[0]:
                best = (dist[node[r, c]], int(node[r, c]), (px, py))
    if best is None:
        return None
    cell_of = np.argwhere(ok)
    path = [best[2]]
    k = best[1]
    while k >= 0:
        rr, cc = cell_of[k]
        path.append((xs[cc], ys[rr]))
        k = pred[k]
    path.append(tuple(xy))
    path.reverse()
    line = LineString(path).simplify(0.4)
    return list(line.coords) if dry.contains(line) else path


def _chaikin(pts, it):
    for _ in range(it):
        if len(pts) < 3:
            return pts
        out = [pts[0]]
        for p, q in zip(pts, pts[1:]):
            out.append((0.75 * p[0] + 0.25 * q[0], 0.75 * p[1] + 0.25 * q[1]))
            out.append((0.25 * p[0] + 0.75 * q[0], 0.25 * p[1] + 0.75 * q[1]))
        out.append(pts[-1])
        pts = out
    return pts


def _cut(pts, maxlen):
    segs = []
    for p, q in zip(pts, pts[1:]):
        L = math.dist(p, q)
        n = max(1, int(math.ceil(L / maxlen)))
        for k in range(n):
            a = (p[0] + (q[0] - p[0]) * k / n, p[1] + (q[1] - p[1]) * k / n)
            b = (p[0] + (q[0] - p[0]) * (k + 1) / n, p[1] + (q[1] - p[1]) * (k + 1) / n)
            segs.append((a[0], a[1], b[0], b[1]))
    return segs


GLYPH_OF_TAG = {"mountains": "mountain", "hills": "hill", "moor": "moor", "marsh": "marsh",
                "forest": "tree", "fertile": "field"}


def deco_and_trees(regions, geoms_off, lakes_off):
    """Terrain glyphs per region and the flat tree list. Tree kinds: 0 oak, 1 ash, 2 pine, 3 birch."""
    trees = []
    for i, r in enumerate(regions):
        g = geoms_off[i]
        wet = g.intersection(lakes_off)
        rng = random.Random(_seed("deco", r["id"]))
        tags = r["tags"]
        kinds = [GLYPH_OF_TAG[t] for t in tags if t in GLYPH_OF_TAG]
        if not kinds:
            kinds = ["field"]
        avoid = [r["seat_off"]] + [tuple(v["pos"]) for v in r["out_villages"] + r["out_spots"]] \
            + [tuple(s["pos"]) for s in r["out_sites"]]
        n = int(max(2, min(28, g.area / 700)))
        deco = []
        pts = []
        inner = g.buffer(-4.0)
        if inner.is_empty:
            inner = g
        if not wet.is_empty:
            inner = inner.difference(wet.buffer(4.0))
        minx, miny, maxx, maxy = inner.bounds
        tries = 0
        while len(deco) < n and tries < n * 60:
            tries += 1
            p = (minx + rng.random() * (maxx - minx), miny + rng.random() * (maxy - miny))
            if not inner.contains(Point(p)):
                continue
            if any(math.dist(p, q) < 13 for q in pts) or any(math.dist(p, q) < 7 for q in avoid):
                continue
            pts.append(p)
            deco.append([kinds[len(deco) % len(kinds)], round(p[0], 1), round(p[1], 1)])
        r["deco"] = deco
        # Trees: woods as clusters; thicker in forest shires, thin on mountains and moors.
        dens = 1 / 500.0
        if "forest" in tags:
            dens = 1 / 110.0
        elif "mountains" in tags or "moor" in tags:
            dens = 1 / 1400.0
        elif "marsh" in tags:
            dens = 1 / 1000.0
        count = int(g.area * dens)
        northern = r["country"] == "SCT" or "mountains" in tags
        clusters = max(1, count // 9)
        inner2 = g.buffer(-1.5)
        if not wet.is_empty:
            inner2 = inner2.difference(wet.buffer(1.5))
        if inner2.is_empty:
            continue
        bx0, by0, bx1, by1 = inner2.bounds
        made = 0
        guard = 0
        while made < count and guard < count * 30 + 50:
            guard += 1
            c = (bx0 + rng.random() * (bx1 - bx0), by0 + rng.random() * (by1 - by0))
            if not inner2.contains(Point(c)):
                continue
            if any(math.dist(c, q) < 6 for q in avoid):
                continue
            for _ in range(max(1, count // clusters)):
                p = (c[0] + rng.gauss(0, 4.0), c[1] + rng.gauss(0, 4.0))
                if not inner2.contains(Point(p)) or any(math.dist(p, q) < 3.5 for q in avoid):
                    continue
                if northern:
                    kind = 2 if rng.random() < 0.6 else 3
                else:
                    kind = 0 if rng.random() < 0.55 else (1 if rng.random() < 0.7 else 3)
                trees += [round(p[0], 1), round(p[1], 1), kind]
                made += 1
    return trees
