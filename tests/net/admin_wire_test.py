#!/usr/bin/env python3
"""The administration port of a running world server, driven by the keeper's tool zizuze-admin and
by raw lines. Usage: admin_wire_test.py PATH-TO-zizuze-server PATH-TO-zizuze-admin

Every command through the tool against a server with one player logged in; the checks of "set";
wrong secrets, lines that are not JSON or too long, a request that never ends its line; and the
shutdown that answers before the process stops."""
import asyncio
import json
import os
import subprocess
import sys
import tempfile
import time

import websockets

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wire_common import Proc, admin_line, check, enter_as, frame, free_port, kicked, report, service, until  # noqa: E402

SERVER, TOOL = sys.argv[1], sys.argv[2]
SECRET = "keeper's own secret"


def tool(port, *words, secret=SECRET):
    env = dict(os.environ, ZIZUZE_ADMIN_SECRET=secret)
    r = subprocess.run([TOOL, f"--port={port}", *words], capture_output=True, text=True, env=env, timeout=30)
    try:
        return r.returncode, json.loads(r.stdout)
    except json.JSONDecodeError:
        return r.returncode, {"stdout": r.stdout, "stderr": r.stderr}


async def player(port, name):
    ws = await websockets.connect(f"ws://127.0.0.1:{port}/", max_size=None, ping_interval=None)
    await ws.send(frame({"t": "hello", "proto": 1, "game": "admin test", "os": "python"}))
    await until(ws, lambda m: m["t"] == "hello")
    a = await enter_as(ws, name)
    await until(ws, lambda m: m["t"] == "v" and m["k"] == "ready", 30)
    return ws, a["human"]


async def run(srv, port, ap):
    # The status: every field the keeper reads.
    rc, st = tool(ap, "status")
    want = {"ok", "world", "humans", "online", "clock", "uptime", "version", "proto", "saved_unix", "messages",
            "accounts", "accounts_up", "mail", "conns", "logged_in", "frame_ms", "frame_max_ms", "fps", "rss_mb",
            "static_mb", "bytes_in", "bytes_out", "msgs_in", "msgs_out", "logins", "refused", "dropped", "cmds",
            "save_ms", "save_ok", "browser_deeds", "hello_n", "hello_ms_avg", "hello_ms_max", "tick_n",
            "tick_ms_avg", "tick_ms_max", "cmd_ms_avg", "cmd_ms_max", "refresh_ms", "view_gap_ms", "hello_queue",
            "world_ms", "net_ms", "views_ms", "self_tick", "driver", "accounts_waiting", "stand_in"}
    check(rc == 0 and want <= set(st) and st["proto"] == 1 and st["driver"] == "server" and st["self_tick"] is False
          and st["rss_mb"] > 0 and st["stand_in"] == {"gate": False, "views": False},
          f"the status holds its fields (missing {sorted(want - set(st))})")
    check(st["msgs_in"] == 0 and st["bytes_in"] == 0 and st["msgs_out"] == 0 and st["bytes_out"] == 0,
          f"with no player the traffic totals are nought: the keeper's requests are not counted "
          f"({st['msgs_in']} in, {st['msgs_out']} out)")

    r = subprocess.run([TOOL, "status"], capture_output=True, text=True, timeout=30,
                       env=dict(os.environ, ZIZUZE_ADMIN_SECRET=SECRET))
    check(r.returncode == 2 and "--cfg=FILE (its [net] admin_port) or --port=N" in r.stderr,
          "without --cfg or --port the tool asks for the port rather than guess one")
    r = subprocess.run([TOOL, "--port=70000", "status"], capture_output=True, text=True, timeout=30)
    check(r.returncode == 2 and "--port must be a whole number from 1 to 65535" in r.stderr,
          "a port out of range is refused by the tool")

    ws, h = await player(port, "ada")
    await ws.send(frame({"t": "cmd", "i": 1, "f": "set_tax", "a": [2]}))
    await until(ws, lambda m: m["t"] == "res")
    rc, st = tool(ap, "status")
    check(st["online"] == 1 and st["logged_in"] == 1 and st["cmds"] >= 1 and st["hello_n"] == 1,
          "the status counts the player, its deed and its first picture")
    check(st["msgs_in"] >= 3 and st["msgs_out"] >= 3 and st["bytes_in"] > 0 and st["bytes_out"] > 0,
          "the player's frames are in the traffic totals")

    # The world's settings and their checks.
    rc, w = tool(ap, "world")
    check(rc == 0 and list(w["world"]) == ["name", "max_humans", "pvp", "newcomer_peace", "war_notice",
                                          "seat_shield", "idle_days", "motd", "lords_cap", "move_wait", "chat",
                                          "aid_stay", "aid_max", "min_age"]
          and w["world"]["name"] == "Albion" and w["world"]["chat"] == "all", "world lists the settings in order")
    for key, value, ok, stored, msg in [
        ("max_humans", "2.7", True, 2, None),
        ("max_humans", "0", False, None, "max_humans must be a number from 1 to 100000 (a fraction is cut off)"),
        ("idle_days", "36501", False, None, "idle_days must be a number from 0 to 36500 (a fraction is cut off; "
                                            "0: lords are never retired for being away)"),
        ("idle_days", "0", True, 0, None),
        ("name", "Logres", True, "Logres", None),
        ("name", "x" * 41, False, None, "name is a text of at most 40 characters"),
        ("motd", "Keep the peace", True, "Keep the peace", None),
        ("pvp", "false", True, False, None),
        ("pvp", "yes", False, None, "pvp must be true or false"),
        ("chat", "allies", True, "allies", None),
        ("chat", "friends", False, None, "chat must be all, allies or off"),
        ("aid_stay", "599", False, None, "aid_stay is in seconds, from 600 (ten minutes) to 2592000 (thirty days)"),
        ("aid_stay", "3600.5", True, 3600.5, None),
        ("aid_max", "1.5", False, None, "aid_max is a whole number from 0 to 100000"),
        ("min_age", "22", False, None, "min_age is a whole number from 0 (no age line) to 21"),
        ("min_age", "16", True, 16, None),
        ("war_notice", "-1", False, None, "war_notice must be a number from 0 to 100000000 (seconds of game time)"),
        ("move_wait", "7200", True, 7200, None),
    ]:
        rc, a = tool(ap, "set", key, value)
        if ok:
            check(rc == 0 and a["key"] == key and a["value"] == stored, f"set {key} {value} is stored as {stored}")
        else:
            check(rc == 1 and a["err"] == "bad_value" and a.get("msg") == msg, f"set {key} {value[:12]} is refused")
    rc, a = tool(ap, "set", "colour", "red")
    check(rc == 1 and a["err"] == "bad_key", "set of a key that is no world setting is bad_key")
    rc, w = tool(ap, "world")
    check(w["world"]["max_humans"] == 2 and w["world"]["chat"] == "allies" and w["world"]["pvp"] is False,
          "the changes are in the world at once")

    # News for everyone, and the lords.
    rc, a = tool(ap, "announce", "  The", "fair", "opens at", "Lammas  ")
    check(rc == 0 and a["told"] == 1, "announce tells the lords online")
    news = await until(ws, lambda m: m["t"] == "v" and m["k"] == "news", 10)
    check(any(e.get("text") == "The fair opens at Lammas" for e in news.get("add", [])),
          f"the announcement comes trimmed in the views ({news})")
    rc, a = tool(ap, "announce", "x" * 501)
    check(rc == 1 and a["err"] == "bad", "an announcement of 501 characters is refused")
    rc, a = tool(ap, "humans")
    me = [x for x in a["humans"] if x["id"] == h]
    check(rc == 0 and len(me) == 1 and me[0]["online"] is True and me[0]["places"] >= 1 and me[0]["account"].isdigit()
          and me[0]["who"] == me[0]["name"] + " of " + me[0]["house"], "humans lists the lord")
    rc, a = tool(ap, "silence", h)
    check(rc == 0 and a == {"ok": True, "human": h, "silenced": True}, "silence")
    rc, a = tool(ap, "humans")
    check([x["silenced"] for x in a["humans"] if x["id"] == h] == [True], "the lord is shown silenced")
    rc, a = tool(ap, "unsilence", h)
    check(rc == 0 and a["silenced"] is False, "unsilence")
    for who, shown in [("h999", "h999"), ("a-very-long-lord-id", "of that id")]:
        rc, a = tool(ap, "silence", who)
        check(rc == 1 and a["err"] == "no_such_human" and a["msg"] == f"there is no lord {shown}",
              f"silence of no lord names {shown}")
    rc, a = tool(ap, "test_men", h, "12")
    check(rc == 0 and a["ok"] is True, "test_men")
    rc, a = tool(ap, "test_letter", h)
    check(rc == 0 and a["id"] and a["needs_answer"] is True, f"test_letter writes a letter ({a})")
    rc, a = tool(ap, "test_men", "h999")
    check(rc == 1 and a["err"] == "no_such_human", "a test command for no lord")

    # Kicks and retiring.
    rc, a = tool(ap, "kick", h)
    check(rc == 0 and a == {"ok": True, "kicked": 1}, "kick sends the lord away")
    kick, code = await kicked(ws)
    check(kick is not None and kick["why"] == "admin" and "keeper" in kick["msg"] and code == 1000,
          "the kicked game is told and closed with 1000")
    rc, a = tool(ap, "kick", h)
    check(rc == 1 and a == {"ok": False, "kicked": 0}, "kick of a lord not connected kicks none")
    ws, h2 = await player(port, "bede")
    rc, a = tool(ap, "retire", h2)
    check(rc == 0 and a["ok"] is True, "retire")
    kick, code = await kicked(ws)
    check(kick is not None and kick["why"] == "admin", "the retired lord's game is sent away")
    rc, a = tool(ap, "retire", "h999")
    check(rc == 1 and a["err"] == "no_such_human", "retire of no lord")
    rc, a = tool(ap, "idle_check")
    check(rc == 0 and a == {"ok": True}, "idle_check answers at once")
    rc, a = tool(ap, "save")
    check(rc == 0 and a["ok"] is True and a["ms"] >= 0 and a["saved_unix"] > time.time() - 60, "save")
    rc, a = tool(ap, "dance")
    check(rc == 1 and a == {"ok": False, "err": "unknown"}, "an unknown command")

    # Bad requests, the world unaffected.
    for what, data, err in [
        ("not JSON", b"status\n", "bad"),
        ("an array", b"[1]\n", "bad"),
        ("no cmd", json.dumps({"secret": SECRET}).encode() + b"\n", "bad"),
        ("a cmd that is not text", json.dumps({"secret": SECRET, "cmd": 5}).encode() + b"\n", "bad"),
        ("a line over 65,536 bytes", b" " * 70000, "bad"),
        ("a wrong secret", json.dumps({"secret": SECRET + "x", "cmd": "status"}).encode() + b"\n", "secret"),
        ("a secret one byte short", json.dumps({"secret": SECRET[:-1], "cmd": "status"}).encode() + b"\n", "secret"),
        ("no secret", json.dumps({"cmd": "status"}).encode() + b"\n", "secret"),
    ]:
        a = admin_line(ap, data)
        check(a == {"ok": False, "err": err}, f"{what} is answered {err} ({a})")
    rc, a = tool(ap, "status", secret="guess")
    check(rc == 1 and a["err"] == "secret" and "REFUSED admin: wrong secret" in srv.log(),
          "the tool with a wrong secret is refused, and the refusal logged")
    t = time.monotonic()
    a = admin_line(ap, b'{"secret": "', timeout=15)
    check(a is None and 4.5 < time.monotonic() - t < 10, "a request that ends no line is closed after 5 s unanswered")
    check(SECRET not in srv.log(), "the secret is never logged")
    check("ADMIN set" in srv.log() and "ADMIN status" not in srv.log(), "commands are logged, the status is not")

    # The shutdown answers, then the server stops.
    rc, a = tool(ap, "shutdown")
    check(rc == 0 and a["ok"] is True and a["saved_unix"] > 0, "shutdown answers with the final save")
    check(srv.proc.wait(15) == 0, "and the server stops with status 0")
    rc, a = tool(ap, "status")
    check(rc == 3, "with no server the tool says so")


def main():
    with tempfile.TemporaryDirectory() as folder:
        svc, cfg = service(os.path.dirname(os.path.abspath(SERVER)), folder, internal=SECRET)
        port, ap = free_port(), free_port()
        srv = Proc([SERVER, "--server", f"--cfg={cfg}", f"--data={folder}/data", f"--port={port}",
                    f"--admin_port={ap}", "--test_hooks"])
        try:
            asyncio.run(run(srv, port, ap))
        finally:
            if srv.proc.poll() is None:
                srv.proc.kill()
            svc.stop()
    report("admin wire test")


if __name__ == "__main__":
    main()
