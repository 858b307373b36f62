#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz harnesses (tests/fixtures/fuzz/<target>/seed_*): small valid
files, and one reproducer for each fault the harnesses found, so the tests replay them. Inputs the
fuzzers find later are added beside them by hand (named after the fault)."""
import json
import re
import os
import struct
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "tests", "fixtures", "fuzz")


def pack(v):
    """MessagePack of plain values: enough for the saves written here."""
    if v is None:
        return b"\xc0"
    if v is True:
        return b"\xc3"
    if v is False:
        return b"\xc2"
    if isinstance(v, int):
        if 0 <= v < 128:
            return bytes([v])
        if -32 <= v < 0:
            return struct.pack("b", v)
        if 0 <= v < 2**64:
            return b"\xcf" + struct.pack(">Q", v)
        return b"\xd3" + struct.pack(">q", v)
    if isinstance(v, float):
        return b"\xcb" + struct.pack(">d", v)
    if isinstance(v, str):
        b = v.encode()
        return (bytes([0xA0 | len(b)]) if len(b) < 32 else b"\xdb" + struct.pack(">I", len(b))) + b
    if isinstance(v, list):
        return b"\xdd" + struct.pack(">I", len(v)) + b"".join(pack(x) for x in v)
    if isinstance(v, dict):
        return b"\xdf" + struct.pack(">I", len(v)) + b"".join(pack(k) + pack(x) for k, x in v.items())
    raise TypeError(v)


def put(target, name, data):
    d = os.path.join(OUT, target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


def small_map():
    with open(os.path.join(ROOT, "tests", "fixtures", "small", "data", "regions.json")) as f:
        return json.load(f)


def settlement_ids(m):
    ids = []
    for r in m["regions"]:
        ids.append(r["id"])
        for key in ("villages", "spots"):
            ids += [v["id"] for v in r.get(key, [])]
    return ids


def deed_table():
    """The deed names in the table's order, and the words the gate harness picks from: its bytes
    name both by index (tests/fixtures/fuzz/gate)."""
    with open(os.path.join(ROOT, "src", "core", "game_orders.cpp")) as f:
        src = f.read()
    body = src[src.index("const std::vector<OrderDef>& table()"):]
    names = re.findall(r'(?:built<[^>]*>|custom|named)\("([a-z_]+)"', body[:body.index("};")])
    with open(os.path.join(ROOT, "fuzz", "gate_target.h")) as f:
        head = f.read()
    words = head[head.index("WORDS[] = {"):]
    words = re.findall(r'"([^"]*)"', words[:words.index("};")])
    return names, words


class GateSeed:
    """Bytes of the gate harness: each deed is its index in the table, the count of its arguments,
    the arguments, then the sender (0 h1, 1 h2, 2 a lord who is none, 3 nobody)."""

    def __init__(self, names, words):
        self.names, self.words, self.out = names, words, bytearray()

    def arg(self, v):
        if isinstance(v, bytes):  # a shape of its own, as the harness reads it
            return v
        if v is None:
            return bytes([7])
        if isinstance(v, bool):
            return bytes([5, int(v)])
        if isinstance(v, int):
            if -8 <= v < 248:
                return bytes([0, v + 8])
            shift = max(0, v.bit_length() - 8)
            return bytes([1, v >> shift, shift])
        if isinstance(v, float):
            if v != v:
                return bytes([3])
            return bytes([2, int(v * 4) + 64])
        if isinstance(v, str):
            return bytes([11, self.words.index(v)])
        if isinstance(v, list):
            return bytes([10, len(v)]) + b"".join(self.arg(x) for x in v)
        if isinstance(v, dict):  # each value before its key, as the harness reads them
            return bytes([8, len(v)]) + b"".join(self.arg(x) + bytes([self.words.index(k)]) for k, x in v.items())
        raise TypeError(v)

    def deed(self, name, args, sender=0):
        self.out += bytes([self.names.index(name), len(args)]) + b"".join(self.arg(a) for a in args)
        self.out += bytes([sender])
        return self


LONG = bytes([6, 65])   # a string over 64 characters
INF = bytes([4, 1])     # an infinite number
HUGE = bytes([4, 0])    # -1e300


def main():
    m = small_map()
    S = {sid: {} for sid in settlement_ids(m)}
    base = {"v": 6, "game": "1.9.2", "clock": 10.0, "pace": 1.0, "next_id": 5, "S": S, "P": {"name": "Edith"}}

    # Saves: mode byte 0 = the file as it stands, 1 = the value, packed by the harness.
    with open(os.path.join(ROOT, "tests", "fixtures", "hostile", "save_bomb.dat"), "rb") as f:
        put("save", "seed_bomb", b"\x00" + f.read())
    put("save", "seed_world", b"\x01" + pack(base))
    put("save", "seed_pace_huge", b"\x01" + pack(dict(base, pace=1e300)))
    put("save", "seed_far_army", b"\x01" + pack(dict(base, A={"a1": {"owner": "player", "pos": [1e10, 5.0]}})))
    put("save", "seed_far_vein", b"\x01" + pack(dict(base, veins={"v1": {"region": "cornwall", "pos": [5.0, 1e10]}})))

    # Places the near-map check once passed over: a gather cart's find far off (it turned home
    # through it, and every later save was refused), and a find of the wilds far off.
    put("save", "seed_far_fpos", b"\x01" + pack(dict(base, C={"c1": {
        "owner": "player", "kind": "gather", "from": "cornwall", "to": "wf1", "pts": [[70.0, 145.0], [80.0, 150.0]],
        "legs": [4.0], "find": "wf1", "phase": "out", "fpos": [1e10, 5.0]}})))
    put("save", "seed_far_find", b"\x01" + pack(dict(base, wilds={"v": 1, "finds": {"wf1": {
        "kind": "timber", "region": "cornwall", "pos": [5.0, -1e10], "goods": {"wood": 40}}}})))
    # Numbers past what any rule can take: a realm's age, a camp's level and broken carts, hosts at
    # the int limit, a house's strength and a walled town of ten billion people.
    huge = dict(S)
    huge["cornwall"] = {"owner": "player", "pop": 1e10, "walls": 3, "keep": 2,
                        "gar": {"levy": 2147483647, "archer": 2147483647}}
    huge["devon"] = {"owner": "f1", "pop": 1e10, "gar": {"levy": 2147483647}}
    put("save", "seed_numbers_huge", b"\x01" + pack(dict(
        base, S=huge, P={"name": "Edith", "age": 1e308, "rank": 2},
        F={"f1": {"id": "f1", "kind": "lord", "power": 9.3e18, "alive": True}},
        O={"carn_brea": {"owner": "player", "home": "cornwall", "lvl": 1000000000, "carts": 2147483647,
                         "broken": 1.8e19, "gar": {"levy": 2147483647}}},
        A={"a1": {"owner": "player", "units": {"levy": 2147483647, "archer": 2147483647}, "pts": [[70.0, 145.0]],
                  "legs": [], "target": "devon", "from": "cornwall"}})))

    # The wilds' state as a save holds it (today's format, its timers an array), a find of more goods
    # than an int holds, and one far off the map.
    find = {"kind": "timber", "region": "cornwall", "pos": [60.0, 150.0], "goods": {"wood": 40}, "total": 40.0}
    put("wilds", "seed_state", pack({"v": 1, "finds": {"wf1": find}, "camps": {}, "gone": {
        "wf0": {"name": "Old Find", "region": "devon", "pos": [1.0, 2.0]}}, "t": [60.0, 200.0, 20.0, 20.0, 30.0, 600.0, 60.0]}))
    put("wilds", "seed_goods_huge", pack({"v": 1, "finds": {"wf1": dict(find, goods={"wood": 3e9, "stone": 3e9},
                                                                        total=6e9)}}))
    put("wilds", "seed_far_find", pack({"v": 2, "finds": {"wf1": dict(find, pos=[1e10, 5.0])},
                                        "timers": {"find": 1e300, "near": -1e300}}))

    # World files: mode byte 0 = the file as it stands, 1 = the value, packed by the harness.
    world = dict(base, multi=True, PX={"h1": {"P": {"name": "Aldwick"}}}, humans=["h1"], WP={"name": "Wessex"})
    put("world", "seed_world", b"\x01" + pack(world))
    put("world", "seed_far_fpos", b"\x01" + pack(dict(world, C={"c1": {
        "owner": "h1", "kind": "gather", "from": "cornwall", "to": "wf1", "pts": [[70.0, 145.0]], "legs": [],
        "find": "wf1", "phase": "out", "fpos": [1e10, 5.0]}})))

    # Battles: a walled town's militia far past any town's, and a stored report whose militia is
    # the largest whole number a file holds (each once set up 2.7-5.3 GB of postings).
    castle = {"layout": {}, "groups": [{"u": "levy", "n": 5, "i": 300}]}
    record = {"id": "a1", "region": "cornwall", "att": "f1", "def": "player", "aunits": {"levy": 40},
              "dunits": {"levy": 20, "archer": 10}, "mode": "attack"}
    put("battle", "seed_walled_militia", pack({"b": record, "ctx": {"walls": 3, "towers": 2, "keep": 2,
                                                                  "militia": 10000000000, "castle": castle}}))
    put("battle", "seed_report_militia", pack({"rep": {"id": 4, "side": "def", "b": record, "ctx": {
        "walls": 3, "militia": 2**63 - 1, "castle": castle}, "aleft": {"levy": 2147483647}}}))

    # The map: the small map, and the same with one site far outside the bounds.
    put("map", "seed_small", json.dumps(m))
    far = json.loads(json.dumps(m))
    far["regions"][0]["sites"][0]["pos"] = [1e10, 5]
    put("map", "seed_far_site", json.dumps(far))

    # Settings (0), the hall (1) and the summary (2).
    put("files", "seed_settings_huge", b"\x00" + b'{"detail": 1e10, "music": 1e300, "ui_scale": -1e300}')
    put("files", "seed_hall_huge", b"\x01" + b'[{"score": 1e300, "max_regions": 1e300}]')
    put("files", "seed_summary_huge", b"\x02" + b'{"v": 6, "rank": 2147483648, "regions": 4294967296}')

    # What the title makes of a summary (0) and a hall entry (1).
    put("title", "seed_summary_huge", b"\x00" + b'{"name": "E", "rank": 2147483648, "regions": 1e300}')
    put("title", "seed_hall_huge", b"\x01" + b'{"score": 1e300, "max_regions": -1e300, "crowned": true, "reign": 1e300}')

    # User arguments, one to a line.
    put("args", "seed_phone_huge", "--phone=1e10x5\n--detail=1e10")
    put("args", "seed_safe_huge", "--phone=1080x2400\n--safe=1e300,2147483647,-1e300,9e18\n--uiscale=1e300")

    # The phrase book (0) and messages (1).
    with open(os.path.join(ROOT, "data", "phrases.json"), "rb") as f:
        put("phrases", "seed_book", b"\x00" + f.read())
    put("phrases", "seed_message", b"\x01" + b'{"p": 1, "a": [1e300, -1e300, "cornwall", [1, 2], {"x": 1}]}')

    # Castles as stored, with levels and a garrison for the standard castle.
    put("castle", "seed_custom", json.dumps({"custom": True, "cells": {"5": 1, "6": 2}, "pits": [3], "oil": [9],
                                             "troops": [{"u": "levy", "n": 1e300, "i": 5}, {"u": "archer", "n": 3, "i": -1}]}))
    put("castle", "seed_levels", json.dumps({"walls": 1e300, "towers": -1e300, "moat": 2, "keep": 3, "pits": 1,
                                             "oil": 1, "gar": {"levy": 1e300, "archer": 12}}))

    # Sounds: a WAVE whose chunk sizes run past the file, and the head of a packaged Ogg file.
    wav = b"RIFF" + struct.pack("<I", 0xFFFFFFF0) + b"WAVE" + b"fmt " + struct.pack("<IHHIIHH", 16, 1, 9, 0xFFFFFFFF, 0, 0, 16)
    wav += b"data" + struct.pack("<I", 0xFFFFFFFF) + b"\x01\x02" * 8
    put("wav", "seed_sizes_past_end", wav)
    with open(os.path.join(ROOT, "audio", "alarm.ogg"), "rb") as f:
        put("ogg", "seed_head", f.read(4096))

    # Deeds through the gate: good ones of every family, then bad shapes of each.
    names, words = deed_table()

    def gate(name, *deeds):
        sd = GateSeed(names, words)
        for d in deeds:
            sd.deed(*d)
        put("gate", name, bytes(sd.out))

    gate("seed_settlements", ("start_build", ["cornwall", "slot", 0, "farm"]), ("set_tax", [3]),
         ("train", ["cornwall", "spearman", 5]), ("sell_goods", ["plymouth", "food", 10]),
         ("buy_goods", ["cornwall", "stone", 4]), ("cancel_build", ["cornwall", 0]), ("demolish", ["devon", 0], 1))
    gate("seed_castle", ("castle_place", ["cornwall", 5, "walls"]), ("castle_post", ["cornwall", "archer", 5, 3]),
         ("castle_unpost", ["cornwall", 5]), ("def_set", ["cornwall", "spearman", "walls", 10]),
         ("castle_erase", ["cornwall", 5]), ("def_reset", ["cornwall"]), ("castle_reset", ["plymouth", True]))
    gate("seed_armies", ("send_army", ["cornwall", "devon", {"spearman": 20, "archer": 5}, False, "attack"]),
         ("send_army", ["devon", "cornwall", {"spearman": 10}, False, "move"], 1), ("intercept", ["cornwall", "", {"spearman": 5}]),
         ("recall_army", [""]), ("pay_danegeld", ["cornwall"]), ("appease_rebels", ["plymouth"]))
    gate("seed_sites", ("claim_site", ["cornwall", "carn_brea", 5, {"spearman": 5}]),
         ("send_workers", ["cornwall", "carn_brea", 3]), ("upgrade_site", ["carn_brea"]),
         ("site_set_carts", ["carn_brea", 2]), ("site_set_home", ["carn_brea", "plymouth"]),
         ("send_carts", ["cornwall", "plymouth", {"food": 10}, {}]), ("gather", ["cornwall", "dartmoor", 2, {}]),
         ("send_scout", ["cornwall", "dartmoor"]), ("recall_workers", ["carn_brea", 2]), ("abandon_site", ["carn_brea"]))
    gate("seed_diplomacy", ("gift", ["mercia", 10]), ("propose_truce", ["mercia"]),
         ("propose_alliance", ["danes"]), ("demand_tribute", ["mercia"]), ("declare_war", ["danes"]),
         ("propose_trade", ["mercia", {"gold": 20}, {"food": 30}]), ("demand_vassal", ["mercia"]),
         ("annex", ["mercia"]), ("buy_allegiance", ["devon"]),
         ("write_letter", ["mercia", "free"]), ("dismiss_letter", [0]), ("pay_demand", []), ("refuse_demand", []))
    gate("seed_humans", ("declare_war_on", ["h2"]), ("offer_peace_to", ["h1"], 1), ("answer_peace", [0, True]),
         ("offer_alliance_to", ["h2"]), ("answer_alliance", [1, False], 1), ("end_alliance", ["h2"]),
         ("send_message", ["h2", "tier", ["cornwall", 3]]), ("mute_player", ["h1", True], 1))
    gate("seed_own", ("move_home", ["devon"]), ("promote", []), ("read_messages", []), ("set_no_letters", [True]),
         ("report_seen", [0]), ("choose_event", [0]), ("noop", []), ("pause", [True]), ("set_pace", [2]),
         ("save_game", ["free"]), ("world_save", []), ("add_honour", [5]))
    # Bad shapes: wrong counts, a real for a whole number, NaN, infinity, strings over 64, counts
    # past 100,000, another lord's town, a sender who is none, and a name that is no deed.
    gate("seed_bad_shapes", ("train", ["cornwall", "spearman"]), ("train", ["cornwall", "spearman", 2.5]),
         ("train", ["cornwall", "spearman", float("nan")]), ("sell_goods", ["cornwall", "food", INF]),
         ("buy_goods", ["cornwall", "food", HUGE]), ("start_build", [LONG, "slot", 0, "farm"]),
         ("hire_mercs", ["cornwall", "knight", 200000]), ("train", ["devon", "spearman", 5]),
         ("send_army", ["cornwall", "devon", {"spearman": 200000}, False, "attack"]),
         ("send_army", ["cornwall", "devon", [1, 2], None, "attack"]), ("set_tax", [-5]),
         ("castle_place", ["cornwall", -1, "walls"]), ("send_message", ["h2", LONG, [LONG]]),
         ("declare_war_on", ["h1"]), ("gift", ["mercia", {"gold": -8}]), ("train", ["cornwall", "spearman", 5], 2),
         ("train", ["cornwall", "spearman", 5], 3), ("answer_peace", [1 << 45, True]))
    put("gate", "seed_unknown_name", bytes([255, 1, 11, 0, 0, 255, 0, 1]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
