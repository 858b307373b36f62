"""Parser for regions.txt, the curated table of regions."""

import re

COUNTRIES = ("ENG", "WLS", "SCT", "IRE", "MAN", "CHI")
TIERS = ("village", "town", "city", "capital")
ID_RE = re.compile(r"^[a-z][a-z0-9_]*$")


class TableError(Exception):
    pass


def _latlon(text, where):
    try:
        lat, lon = (float(v) for v in text.replace(",", " ").split())
    except ValueError:
        raise TableError("%s: bad position %r" % (where, text))
    if not (48.0 < lat < 62.0 and -15.0 < lon < 3.0):
        raise TableError("%s: position %r lies outside the isles" % (where, text))
    return lat, lon


def _places(text, where):
    out = []
    for item in text.split(";"):
        item = item.strip()
        if not item:
            continue
        size = None
        if item.startswith("*"):
            size = "town"
            item = item[1:].strip()
        pos = None
        if "@" in item:
            item, p = item.split("@", 1)
            pos = _latlon(p, "%s %s" % (where, item))
        out.append({"name": item.strip(), "latlon": pos, "size": size})
    return out


def _sites(text, where):
    out = []
    for item in text.split(";"):
        item = item.strip()
        if not item:
            continue
        if ":" not in item:
            raise TableError("%s: site %r needs kind:Name" % (where, item))
        kind, rest = item.split(":", 1)
        pos = None
        if "@" in rest:
            rest, p = rest.split("@", 1)
            pos = _latlon(p, "%s %s" % (where, rest))
        out.append({"kind": kind.strip(), "name": rest.strip(), "latlon": pos})
    return out


def _isle(text, where):
    """An island the sources lack: "Name: lat,lon; ..." (its outline) or "Name/w: lat,lon; ..."
    (its spine, the island reaching w km to each side of it)."""
    head, sep, rest = text.partition(":")
    if not sep:
        raise TableError("%s: isle needs 'Name: lat,lon; ...'" % where)
    name, _, width = head.partition("/")
    half = None
    if width:
        try:
            half = float(width)
        except ValueError:
            raise TableError("%s: isle %s: bad half-width %r" % (where, name, width))
        if not 0.05 <= half <= 5.0:
            raise TableError("%s: isle %s: half-width %s km out of range" % (where, name, width))
    pts = [_latlon(p, "%s isle %s" % (where, name)) for p in rest.split(";") if p.strip()]
    if len(pts) < (2 if half else 3):
        raise TableError("%s: isle %s needs more points" % (where, name))
    return {"name": name.strip(), "half_km": half, "pts": pts}


def _unit_specs(text, where):
    out = []
    for item in text.split(";"):
        item = item.strip()
        if not item:
            continue
        if ":" not in item:
            raise TableError("%s: unit %r needs src:name" % (where, item))
        src, name = item.split(":", 1)
        pos = None
        if "@" in name:
            name, p = name.split("@", 1)
            pos = _latlon(p, "%s unit %s" % (where, name))
        out.append({"src": src.strip(), "name": name.strip(), "latlon": pos})
    return out


def load(path):
    regions = []
    cur = None
    for lineno, raw in enumerate(open(path, encoding="utf-8"), 1):
        line = raw.rstrip("\n")
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        where = "%s:%d" % (path, lineno)
        if not line[0].isspace():
            parts = [p.strip() for p in line.split("|")]
            if len(parts) != 7:
                raise TableError("%s: region header needs 7 fields" % where)
            rid, name, country, seat, tier, tags, island = parts
            if not ID_RE.match(rid):
                raise TableError("%s: bad region id %r" % (where, rid))
            if country not in COUNTRIES:
                raise TableError("%s: unknown country %r" % (where, country))
            if tier not in TIERS:
                raise TableError("%s: unknown tier %r" % (where, tier))
            if island not in ("yes", "no"):
                raise TableError("%s: island must be yes or no" % where)
            m = re.match(r"^(.*\S)\s+(-?[0-9.]+)\s+(-?[0-9.]+)$", seat)
            if not m:
                raise TableError("%s: seat needs 'Name lat lon'" % where)
            cur = {
                "id": rid, "name": name, "country": country, "seat": m.group(1),
                "seat_latlon": _latlon(m.group(2) + " " + m.group(3), where),
                "tier": tier, "tags": tags.split(), "island": island == "yes",
                "units": [], "steer": [], "villages": [], "spots": [], "sites": [], "isles": [],
                "where": where,
            }
            regions.append(cur)
            continue
        if cur is None:
            raise TableError("%s: field before any region" % where)
        key, _, val = line.strip().partition(":")
        key = key.strip()
        val = val.strip()
        if key == "units":
            cur["units"] += _unit_specs(val, where)
        elif key == "steer":
            cur["steer"] += [_latlon(p, where) for p in val.split(";") if p.strip()]
        elif key == "villages":
            cur["villages"] += _places(val, where)
        elif key == "spots":
            cur["spots"] += _places(val, where)
        elif key == "sites":
            cur["sites"] += _sites(val, where)
        elif key == "isle":
            cur["isles"].append(_isle(val, where))
        elif key == "spacing":
            try:
                cur["spacing"] = float(val)
            except ValueError:
                raise TableError("%s: spacing needs a number of map units" % where) from None
            if not 5.0 <= cur["spacing"] <= 24.0:
                raise TableError("%s: spacing must be from 5 to 24 map units" % where)
        else:
            raise TableError("%s: unknown field %r" % (where, key))
    seen = set()
    for r in regions:
        if r["id"] in seen:
            raise TableError("%s: region id %r repeats" % (r["where"], r["id"]))
        seen.add(r["id"])
        if not r["units"]:
            raise TableError("%s: region %r lists no units" % (r["where"], r["id"]))
    return regions
