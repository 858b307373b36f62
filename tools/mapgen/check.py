"""Invariants of data/regions.json that the game's rules rely on.

Usable on its own:  /usr/bin/python3 tools/mapgen/check.py data/regions.json
"""

import json
import math
import os
import sys

COUNTRIES = {"ENG", "WLS", "SCT", "IRE", "MAN", "CHI"}
TIERS = {"village", "town", "city", "capital"}
SITE_KINDS = {"lumber", "quarry", "iron", "coal", "grange"}
GLYPHS = {"tree", "hill", "mountain", "moor", "marsh", "field"}
RULE_TAGS = {"stone", "hills", "mountains", "iron", "moor", "marsh", "forest", "fertile",
             "fish", "wool", "trade", "holy"}
TREE_KINDS = {0, 1, 2, 3}

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)


def required_ids():
    path = os.path.join(HERE, "required_regions.txt")
    out = []
    for line in open(path, encoding="utf-8"):
        line = line.split("#", 1)[0].strip()
        if line:
            out.append(line)
    return out


# Each lord's start list (capital first): the first region gives 3 villages, the others 2.
START_LISTS = [
    ["london", "middlesex", "berkshire"], ["northumberland", "durham"], ["north_riding", "york"],
    ["herefordshire", "shropshire"], ["gloucestershire", "glamorgan"], ["norfolk", "suffolk"],
    ["sussex", "surrey"], ["leicestershire", "warwickshire"], ["gwynedd", "anglesey"],
    ["powys"], ["carmarthen", "ceredigion"], ["lothian", "fife", "stirling", "perth", "angus"],
    ["galloway", "ayrshire"], ["moray", "inverness"], ["orkney", "shetland", "caithness"],
    ["isle_of_man", "lewis", "skye", "mull", "islay"], ["tyrone", "donegal"], ["antrim", "down"],
    ["galway", "mayo"], ["dublin"], ["kildare", "wexford"], ["desmond", "kerry"],
    ["thomond", "ormond"],
]
STARTS = ["cornwall", "kent", "lancashire", "cumberland", "lindsey", "devon", "essex",
          "westmorland"]

# Villages: at least this many in every region, on the whole map, and free in a new world.
MIN_VILLAGES = 4
MIN_TOTAL_VILLAGES = 2500
MIN_FREE_VILLAGES = 2200


def _num(v):
    return isinstance(v, (int, float)) and not isinstance(v, bool) and math.isfinite(v)


def _pt(v):
    return isinstance(v, list) and len(v) == 2 and all(_num(c) for c in v)


def point_in_ring(pt, ring):
    x, y = pt
    inside = False
    n = len(ring)
    for k in range(n):
        x1, y1 = ring[k]
        x2, y2 = ring[(k + 1) % n]
        if (y1 > y) != (y2 > y):
            xc = x1 + (y - y1) * (x2 - x1) / (y2 - y1)
            if x < xc:
                inside = not inside
    return inside


def in_region(pt, reg):
    return any(point_in_ring(pt, ring) for ring in reg["polys"])


def check(data):
    errs = []

    def err(msg):
        errs.append(msg)

    for key, typ in (("bounds", list), ("regions", list), ("borders", list), ("ripples", list),
                     ("foreign", list), ("labels", list)):
        if not isinstance(data.get(key), typ):
            err("top-level key %s missing or not a %s" % (key, typ.__name__))
    if errs:
        return errs
    b = data["bounds"]
    if not (len(b) == 4 and all(_num(v) for v in b) and b[2] > b[0] and b[3] > b[1]):
        err("bounds must be [x0, y0, x1, y1] with x1 > x0 and y1 > y0")
    regs = data["regions"]
    by_id = {}
    all_ids = {}
    for r in regs:
        rid = r.get("id")
        if not isinstance(rid, str) or not rid:
            err("a region without an id")
            continue
        if rid in by_id:
            err("region id %s repeats" % rid)
        by_id[rid] = r
        for key, ok in (
                ("name", lambda v: isinstance(v, str) and v),
                ("country", lambda v: v in COUNTRIES),
                ("seat", lambda v: isinstance(v, str) and v),
                ("tier", lambda v: v in TIERS),
                ("tags", lambda v: isinstance(v, list) and all(isinstance(t, str) for t in v)),
                ("island", lambda v: isinstance(v, bool)),
                ("neighbors", lambda v: isinstance(v, list) and all(isinstance(t, str) for t in v)),
                ("coastal", lambda v: isinstance(v, bool)),
                ("deco", lambda v: isinstance(v, list) and all(
                    isinstance(d, list) and len(d) == 3 and d[0] in GLYPHS and _num(d[1]) and _num(d[2])
                    for d in v)),
                ("area", lambda v: _num(v) and v > 0),
                ("seat_pos", _pt), ("label_pos", _pt),
                ("port_pos", lambda v: v is None or _pt(v)),
                ("sea_pos", lambda v: v is None or _pt(v)),
                ("polys", lambda v: isinstance(v, list) and v and all(
                    isinstance(p, list) and len(p) >= 3 and all(_pt(q) for q in p) for p in v)),
                ("verts", lambda v: isinstance(v, list) and all(_pt(q) for q in v)),
                ("idx", lambda v: isinstance(v, list) and len(v) % 3 == 0 and all(
                    isinstance(i, int) and not isinstance(i, bool) for i in v)),
                ("coast_lines", lambda v: isinstance(v, list) and all(
                    isinstance(l, list) and all(_pt(q) for q in l) for l in v)),
        ):
            if key not in r or not ok(r[key]):
                err("region %s: key %s missing or malformed" % (rid, key))
        if errs:
            continue
        if any(t not in RULE_TAGS and t != "coal" for t in r["tags"]):
            err("region %s: unknown tag in %s" % (rid, r["tags"]))
        nv = len(r["verts"])
        if any(i < 0 or i >= nv for i in r["idx"]):
            err("region %s: triangle index out of range" % rid)
        if r["coastal"] != (r["port_pos"] is not None):
            err("region %s: coastal and port_pos disagree" % rid)
        if (r["port_pos"] is None) != (r["sea_pos"] is None):
            err("region %s: port_pos and sea_pos must both be set or both null" % rid)
        if not in_region(r["seat_pos"], r):
            err("region %s: seat lies outside the region" % rid)
        if rid in all_ids:
            err("place id %s repeats" % rid)
        all_ids[rid] = rid
        for key, fields in (("villages", ("id", "name", "pos", "coastal")),
                            ("spots", ("id", "name", "pos", "coastal")),
                            ("sites", ("id", "kind", "name", "pos", "rich"))):
            for p in r.get(key, []):
                if not all(f in p for f in fields):
                    err("region %s: a %s entry lacks one of %s" % (rid, key[:-1], fields))
                    continue
                if not _pt(p["pos"]):
                    err("region %s: %s %s has a bad pos" % (rid, key[:-1], p["id"]))
                    continue
                if p["id"] in all_ids:
                    err("place id %s repeats (regions %s and %s)" % (p["id"], all_ids[p["id"]], rid))
                all_ids[p["id"]] = rid
                if not in_region(p["pos"], r):
                    err("region %s: %s %s lies outside the region" % (rid, key[:-1], p["id"]))
                if key == "sites":
                    if p["kind"] not in SITE_KINDS:
                        err("site %s: unknown kind %s" % (p["id"], p["kind"]))
                    if not _num(p["rich"]) or p["rich"] <= 0:
                        err("site %s: rich must be a positive number" % p["id"])
                elif not isinstance(p["coastal"], bool):
                    err("%s %s: coastal must be yes/no" % (key[:-1], p["id"]))
                if key == "villages" and "size" in p and p["size"] not in TIERS:
                    err("village %s: bad size %s" % (p["id"], p["size"]))
    if errs:
        return errs
    # Neighbours and borders.
    pairs = set()
    for bd in data["borders"]:
        a, bb = bd.get("a"), bd.get("b")
        if a not in by_id or bb not in by_id:
            err("border names an unknown region %s/%s" % (a, bb))
            continue
        if not isinstance(bd.get("lines"), list) or not bd["lines"]:
            err("border %s/%s has no lines" % (a, bb))
        pairs.add(frozenset((a, bb)))
    for rid, r in by_id.items():
        for n in r["neighbors"]:
            if n not in by_id:
                err("region %s: unknown neighbour %s" % (rid, n))
            elif rid not in by_id[n]["neighbors"]:
                err("neighbours not mutual: %s lists %s but not back" % (rid, n))
            elif frozenset((rid, n)) not in pairs:
                err("no border between neighbours %s and %s" % (rid, n))
        if r["island"] and r["neighbors"]:
            err("region %s is an island but has land neighbours" % rid)
    for p in pairs:
        a, bb = tuple(p)
        if bb not in by_id[a]["neighbors"]:
            err("border %s/%s but they are not neighbours" % (a, bb))
    for rp in data["ripples"]:
        if not (_num(rp.get("d")) and isinstance(rp.get("pts"), list) and all(_pt(q) for q in rp["pts"])):
            err("malformed ripple")
            break
    for f in data["foreign"]:
        if not (isinstance(f.get("verts"), list) and isinstance(f.get("idx"), list)
                and isinstance(f.get("poly"), list) and len(f["idx"]) % 3 == 0):
            err("malformed foreign land")
            break
    for lb in data["labels"]:
        if not (_pt(lb.get("pos")) and isinstance(lb.get("size"), int) and isinstance(lb.get("text"), str)
                and _num(lb.get("rot"))):
            err("malformed label %s" % lb)
    roads = data.get("roads", [])
    if not all(isinstance(s, list) and len(s) == 4 and all(_num(v) for v in s) for s in roads):
        err("malformed road segment")
    trees = data.get("trees", [])
    if len(trees) % 3 or not all(_num(v) for v in trees) or any(
            trees[k] not in TREE_KINDS for k in range(2, len(trees), 3)):
        err("trees must be x, y, kind triples with kinds 0..3")
    # What the rules need.
    if len(regs) < 100:
        err("only %d regions; the rules need at least 100" % len(regs))
    for rid in required_ids():
        if rid not in by_id:
            err("region %s, which the rules name, is missing" % rid)
    for lst in START_LISTS + [[s] for s in STARTS]:
        for k, rid in enumerate(lst):
            if rid not in by_id:
                continue
            need = 3 if k == 0 else 2
            have = len(by_id[rid].get("villages", []))
            if have < need:
                err("start region %s has %d villages, needs %d" % (rid, have, need))
    # An online world seats each new lord in a free village: the map holds enough for its
    # 2,000 lords with room to spare once the lords have taken theirs.
    for rid, r in by_id.items():
        if len(r.get("villages", [])) < MIN_VILLAGES:
            err("region %s has %d villages; every region needs %d"
                % (rid, len(r.get("villages", [])), MIN_VILLAGES))
    total = sum(len(r.get("villages", [])) for r in regs)
    if total < MIN_TOTAL_VILLAGES:
        err("the map holds %d villages; an online world needs at least %d" % (total, MIN_TOTAL_VILLAGES))
    plain = sum(1 for r in regs for v in r.get("villages", []) if v.get("size", "village") == "village")
    lords_take = sum(3 if k == 0 else 2 for lst in START_LISTS for k, rid in enumerate(lst) if rid in by_id)
    if plain - lords_take < MIN_FREE_VILLAGES:
        err("a new world would have %d free villages; it needs at least %d"
            % (plain - lords_take, MIN_FREE_VILLAGES))
    if "westmorland" in by_id and by_id["westmorland"]["coastal"]:
        err("westmorland must be inland")
    for rid in ("wight", "scilly", "shetland", "jersey"):
        if rid not in by_id:
            err("region %s missing" % rid)
    for rid in ("wight", "scilly"):
        if rid in by_id and by_id[rid]["country"] != "ENG":
            err("%s must belong to England" % rid)
    kinds = set()
    for r in regs:
        kinds |= {s["kind"] for s in r.get("sites", [])}
    if kinds != SITE_KINDS:
        err("site kinds present %s, expected all of %s" % (sorted(kinds), sorted(SITE_KINDS)))
    tags = set()
    for r in regs:
        tags |= set(r["tags"])
    if not RULE_TAGS <= tags:
        err("tags never used: %s" % sorted(RULE_TAGS - tags))
    glyphs = set()
    for r in regs:
        glyphs |= {d[0] for d in r["deco"]}
    if glyphs != GLYPHS:
        err("glyph kinds present %s, expected %s" % (sorted(glyphs), sorted(GLYPHS)))
    if errs:
        return errs
    # What a person who knows the isles would see (needs shapely and pyproj).
    import warnings
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        import geocheck
        errs += geocheck.check_geography(data)
    return errs


def main(argv):
    path = argv[1] if len(argv) > 1 else os.path.join(HERE, "..", "..", "data", "regions.json")
    data = json.load(open(path, encoding="utf-8"))
    errs = check(data)
    for e in errs:
        print("error:", e)
    if errs:
        return 1
    print("%s: all invariants hold" % path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
