#!/usr/bin/env python3
"""The world server driven over loopback by a client that shares none of its code: Python's
websockets, msgpack and zstandard. Usage: server_wire_test.py PATH-TO-zizuze-server [--smoke]

Starts the server from a temporary folder, speaks the protocol of docs/protocol.md to it, and
checks the answers, the kicks with their close codes, the per-address limit, the idle kick, and
that SIGTERM saves the world that the next start loads."""
import asyncio
import os
import signal
import subprocess
import sys
import tempfile

import msgpack
import websockets
import zstandard

import wire_common
from wire_common import (SERVICE_SECRET, Proc, check, enter_as, frame, free_port, kicked, recv, report, service, until,
                         world_cfg)

SERVER = sys.argv[1]
PROGRAMS = os.path.dirname(os.path.abspath(SERVER))
IDLE_MS = 2500


class Server(Proc):
    def __init__(self, folder, cfg, *extra):
        self.port, self.admin = free_port(), free_port()
        super().__init__([SERVER, "--server", f"--cfg={cfg}", f"--data={folder}/data", f"--logs={folder}/logs",
                          f"--port={self.port}", f"--admin_port={self.admin}", "--test_hooks",
                          f"--test_idle_ms={IDLE_MS}", *extra])

    def url(self):
        return f"ws://127.0.0.1:{self.port}/"


async def connect(srv):
    return await websockets.connect(srv.url(), max_size=None, ping_interval=None, open_timeout=5)


async def hello(ws):
    await ws.send(frame({"t": "hello", "proto": 1, "game": "wire test", "os": "python"}))
    return await until(ws, lambda m: m["t"] == "hello")


async def login(ws, name):
    await hello(ws)
    return await enter_as(ws, name)


async def picture(ws):
    """The messages of a first picture, "begin" to "ready"."""
    out = [await until(ws, lambda m: m["t"] == "v" and m["k"] == "begin")]
    while out[-1]["k"] != "ready":
        out.append(await until(ws, lambda m: m["t"] == "v"))
    return out


def first_of(msgs, kind):
    return next(m for m in msgs if m["k"] == kind)


async def first_run(srv):
    # Hello and its answer.
    ws = await connect(srv)
    h = await hello(ws)
    check(h["proto"] == 1 and h["sync"] is True and h["world"] == "Albion" and h["max"] == 2000
          and h["chat"] == "all" and isinstance(h["signup_open"], bool), "hello is answered with the world")
    await ws.send(frame({"t": "ping", "i": "x"}))
    p = await until(ws, lambda m: m["t"] == "pong")
    check(p["i"] == 0 and isinstance(p["clock"], float), "a ping with an unusable number is answered 0")
    # A frame of exactly the largest size is read.
    pad = {"t": "ping", "i": 7, "pad": ""}
    pad["pad"] = "a" * (16384 - len(frame(pad)) - 2)
    assert len(frame(pad)) == 16384, len(frame(pad))
    await ws.send(frame(pad))
    p = await until(ws, lambda m: m["t"] == "pong")
    check(p["i"] == 7, "a frame of 16,384 bytes is read")
    await ws.close()

    # The test switch opens no log-in: a name without an account is refused as anywhere.
    ws = await connect(srv)
    await hello(ws)
    await ws.send(frame({"t": "login", "name": "nobody", "pass": "x"}))
    a = await until(ws, lambda m: m["t"] == "auth")
    check(a["ok"] is False and a["err"] == "bad_login", f"with --test_hooks an unknown name is refused ({a})")
    await ws.close()

    # Log-in (through the account service, which makes the lord), the first picture, a deed and its
    # view and sync.
    ws = await connect(srv)
    a = await login(ws, "ada")
    check(a["ok"] is True and a["human"].startswith("h") and len(a["dk"]) == 0, "a log-in is answered")
    pic = await picture(ws)
    begin, me, own = pic[0], first_of(pic, "me"), first_of(pic, "own")
    check(begin["k"] == "begin" and begin["h"] == a["human"] and pic[-1]["k"] == "ready"
          and me["P"]["tax"] == 1 and len(own["s"]) >= 1, "the first picture follows")
    seat = me["P"]["seat"]
    await ws.send(frame({"t": "cmd", "i": 1, "f": "set_tax", "a": [2]}))
    r = await until(ws, lambda m: m["t"] == "res")
    check(r == {"t": "res", "i": 1, "ok": True, "ret": None, "err": "", "code": ""}, f"the deed is done: {r}")
    v = await until(ws, lambda m: m["t"] == "v" and m["k"] == "me" and "P" in m)
    check(v["P"]["tax"] == 2, "its view follows")
    s = await until(ws, lambda m: m["t"] == "sync")
    check(s["i"] == 1, "and then its sync")
    for cmd, code in [({"i": 2, "f": "set_tax", "a": [3.0]}, "bad_args"),
                      ({"i": 3, "f": "set_tax", "a": [9]}, "bad_args"),
                      ({"i": 4, "f": "dig_to_france"}, "unknown"),
                      ({"i": -5, "f": "noop"}, "bad"),
                      ({"i": 6, "f": "noop", "a": list(range(17))}, "bad")]:
        await ws.send(frame({"t": "cmd", **cmd}))
        r = await until(ws, lambda m: m["t"] == "res")
        check(r["ok"] is False and r["code"] == code and r["i"] == max(cmd["i"], 0), f"deed {cmd} is {code}")

    # The dealings with a computer lord go through the gate's checks: a refusal there is no deed done.
    for i, f, args, want in [(11, "declare_war", ["mercia"], (True, "", "")),
                             (12, "declare_war", ["mercia"], (False, "Already at war.", "refused")),
                             (13, "propose_trade", ["mercia", {"gold": 1.5}, {}],
                              (False, "Not while you are at war.", "refused")),
                             (14, "gift", ["mercia", 2.0], (False, "Name the gold.", "bad_args")),
                             (15, "annex", ["mercia"],
                              (False, "They are not ready to be absorbed into your realm.", "refused"))]:
        await ws.send(frame({"t": "cmd", "i": i, "f": f, "a": args}))
        r = await until(ws, lambda m: m["t"] == "res" and m["i"] == i)
        check((r["ok"], r["err"], r["code"]) == want, f"{f} {args} is answered {want} ({r})")
    check(r["ret"] is None, "a refused dealing carries no answer of the lord's")

    # A look at the lord's seat, and the deed allowance: twenty at once, and the twenty-first waits.
    await ws.send(frame({"t": "look", "id": seat}))
    lk = await until(ws, lambda m: m["t"] == "v" and m["k"] == "look")
    check(lk["id"] == seat and lk["own_s"]["owner"] == a["human"], "a look at the seat is answered whole")
    await ws.send(frame({"t": "look", "id": "nowhere"}))
    lk = await until(ws, lambda m: m["t"] == "v" and m["k"] == "look")
    check(lk == {"t": "v", "k": "look", "id": "nowhere", "none": True}, "a look at nothing says so")
    await asyncio.sleep(2.1)  # the allowance fills up again
    for i in range(101, 122):
        await ws.send(frame({"t": "cmd", "i": i, "f": "noop", "a": []}))
    answers = {}
    while len(answers) < 21:
        # A sanitizer build on a loaded machine may take seconds over a frame of the whole map's views.
        m = await until(ws, lambda m: m["t"] == "res", 15.0)
        answers[m["i"]] = m["code"]
    check(all(answers[i] == "" for i in range(101, 121)) and answers[121] == "rate",
          f"the twenty-first deed at once is answered rate ({answers[121]})")
    s = await until(ws, lambda m: m["t"] == "sync" and m["i"] == 120)
    check(s["i"] == 120, "the sync carries the last deed done")

    # Idle: a logged-in game that says nothing is closed.
    kick, code = await kicked(ws, IDLE_MS / 1000 + 3)
    check(kick is not None and kick["why"] == "idle" and code == 1008, f"an idle game is kicked idle 1008 ({code})")

    # Bad frames, each on a connection of its own, each kicked while the server goes on.
    def nested(d):
        v = 1
        for _ in range(d):
            v = [v]
        return v

    big = {"t": "ping", "pad": ""}
    big["pad"] = "a" * (16385 - len(frame(big)) - 2)
    bad = {
        "a text frame": "hello",
        "a frame of 16,385 bytes": frame(big),
        "a value at depth 9": frame({"t": "ping", "x": nested(8)}),
        "an array of 257 items": frame({"t": "ping", "x": list(range(257))}),
        "a key of 65 characters": frame({"t": "ping", "k" * 65: 1}),
        "a real that is NaN": frame({"t": "ping", "x": float("nan")}),
        "a packed frame": b"\x01" + len(msgpack.packb({"t": "ping"})).to_bytes(4, "little")
                          + zstandard.ZstdCompressor().compress(msgpack.packb({"t": "ping"})),
        "garbage": b"\x00\xde\xad\xbe\xef\x00\x01",
        "a body that is an array": b"\x00" + msgpack.packb(["t", "ping", 1, 2]),
        "an unknown message": frame({"t": "dance"}),
    }
    assert len(frame(big)) == 16385
    for what, data in bad.items():
        ws = await connect(srv)
        await hello(ws)
        await ws.send(data)
        kick, code = await kicked(ws)
        check(kick is not None and kick["why"] == "rubbish" and code == 1008, f"{what} is kicked rubbish 1008")
    ws = await connect(srv)
    await ws.send(frame({"t": "ping", "i": 1}))
    kick, code = await kicked(ws)
    check(kick is not None and kick["why"] == "rubbish" and code == 1008, "a first message that is not hello")
    ws = await connect(srv)
    await ws.send(frame({"t": "hello", "proto": 1.5}))
    kick, code = await kicked(ws)
    check(kick is not None and kick["why"] == "update" and "older than this world" in kick["msg"] and code == 1008,
          "a hello with protocol 1.5 is told to update")

    # Sixty messages at once pass; past the allowance the game is kicked "rate".
    ws = await connect(srv)
    await ws.send(frame({"t": "hello", "proto": 1}))
    for i in range(59):
        await ws.send(frame({"t": "ping", "i": i}))
    n = 0
    try:
        while n < 59:
            m = await recv(ws, 3)
            n += m["t"] == "pong"
    except (websockets.ConnectionClosed, asyncio.TimeoutError):
        pass
    check(n == 59, f"sixty messages at once are all read ({n} pongs)")
    await ws.close()
    ws = await connect(srv)
    await ws.send(frame({"t": "hello", "proto": 1}))
    for i in range(62):
        await ws.send(frame({"t": "ping", "i": i}))
    pongs, kick = 0, None
    try:
        while True:
            m = await recv(ws, 3)
            pongs += m["t"] == "pong"
            kick = m if m["t"] == "kick" else kick
    except (websockets.ConnectionClosed, asyncio.TimeoutError):
        pass
    check(kick is not None and kick["why"] == "rate" and ws.close_code == 1008 and 59 <= pongs <= 61,
          f"the sixty-first message at once is kicked rate 1008 ({pongs} pongs)")

    # Eight connections from one address are held; the ninth is told it is one too many.
    await asyncio.sleep(1.0)  # the kicked ones above close and are forgotten
    held = [await connect(srv) for _ in range(8)]
    kick, code = await kicked(await connect(srv), 5)
    check(kick is not None and kick["why"] == "busy" and code == 1008 and
          "too many connections from one address" in srv.log(),
          f"the ninth connection from one address is kicked busy ({kick}, {code})")
    for w in held:
        await w.close()
    await asyncio.sleep(0.3)
    ws = await connect(srv)
    check((await hello(ws))["t"] == "hello", "the server goes on after all that")

    # SIGTERM: everyone is told, the world is saved, the process ends with 0.
    srv.proc.send_signal(signal.SIGTERM)
    kick, code = await kicked(ws)
    check(kick is not None and kick["why"] == "shutdown" and code == 1000, "SIGTERM kicks shutdown 1000")
    rc = srv.proc.wait(15)
    check(rc == 0, f"the server stops with status 0 ({rc})")
    check("SAVE the world was saved" in srv.log() and "(shutdown (signal SIGTERM)" in srv.log(),
          "SIGTERM saves the world")


async def second_run(srv):
    check("WORLD loaded world.dat" in srv.log(), "the next start loads the saved world")
    check("WORLD rules new to this world set to their defaults: aid_max\n" in srv.log(),
          "a setting the world file lacked is named in the log")
    ws = await connect(srv)
    a = await login(ws, "ada")
    me = first_of(await picture(ws), "me")
    check(a["ok"] is True and me["P"]["tax"] == 2, "the lord comes back with the tax set before the stop")
    await ws.close()

    # Behind a web server: its forwarded address counts, and no one else's is believed.
    fwd = [await websockets.connect(srv.url() + "?kvl_ip=203.0.113.5", ping_interval=None) for _ in range(9)]
    kick, code = await kicked(fwd[-1])
    check(kick is not None and kick["why"] == "busy" and code == 1008,
          "the ninth game forwarded from one address is kicked busy 1008")
    others = []
    for _ in range(8):
        others.append(await websockets.connect(srv.url() + "?kvl_ip=198.51.100.9", ping_interval=None,
                                               local_addr=("127.0.0.2", 0)))
    w9 = await websockets.connect(srv.url() + "?kvl_ip=198.51.100.10", ping_interval=None,
                                  local_addr=("127.0.0.2", 0), open_timeout=3)
    kick, code = await kicked(w9, 5)
    check(kick is not None and kick["why"] == "busy",
          "an address forwarded by anyone but the front end is not believed: its own is one too many")
    for w in fwd + others:
        await w.close()
    check("s3cret-for-the-test" not in srv.log(), "the secret is never logged")
    srv.proc.send_signal(signal.SIGINT)
    check(srv.proc.wait(15) == 0, "SIGINT stops the server too")


async def smoke(srv):
    ws = await connect(srv)
    check((await hello(ws))["proto"] == 1, "hello is answered")
    srv.proc.send_signal(signal.SIGTERM)
    check(srv.proc.wait(15) == 0, "SIGTERM stops the server with status 0")


def damaged_world():
    """A world file that cannot be read stops the start with status 3 and is left as it was."""
    with tempfile.TemporaryDirectory() as folder:
        os.makedirs(f"{folder}/data/world")
        with open(f"{folder}/data/world/world.dat", "wb") as f:
            f.write(b"not a world at all")
        r = subprocess.run([SERVER, f"--data={folder}/data", f"--port={free_port()}", f"--admin_port={free_port()}"],
                           capture_output=True, text=True, timeout=60)
        with open(f"{folder}/data/world/world.dat", "rb") as f:
            kept = f.read() == b"not a world at all"
        check(r.returncode == 3 and "cannot be read; not starting" in r.stdout and kept,
              f"a damaged world file stops the start with status 3 and is kept ({r.returncode})")


async def more_lords_than_villages(srv):
    """A world set to take more lords than its map has villages says so at start and offers in
    "hello" only the lords it can seat."""
    ws = await connect(srv)
    h = await hello(ws)
    await ws.close()
    check(2200 <= h["max"] < 5000 and h["humans"] == 0, f"hello offers the seats the map has ({h['max']})")
    check(f"WARN the map has {h['max']} free villages for new lords and 0 lords are seated: the world can hold "
          f"{h['max']} lords, not the 5000 of max_humans" in srv.log(), "the start warns of the map's few villages")


def crowded_map():
    with tempfile.TemporaryDirectory() as folder:
        cfg = world_cfg(folder, free_port(), SERVICE_SECRET, world="max_accounts = 5000\n")
        srv = Server(folder, cfg)
        try:
            asyncio.run(more_lords_than_villages(srv))
        finally:
            if srv.proc.poll() is None:
                srv.proc.kill()


def main():
    if "--smoke" not in sys.argv:
        damaged_world()
        crowded_map()
    with tempfile.TemporaryDirectory() as folder:
        svc, svc_cfg = service(PROGRAMS, folder)
        if "--smoke" in sys.argv:
            asyncio.run(smoke(Server(folder, svc_cfg)))
            svc.stop()
        else:
            srv = Server(folder, svc_cfg)
            try:
                asyncio.run(first_run(srv))
            finally:
                if srv.proc.poll() is None:
                    srv.proc.kill()
            # A world file written before a world setting existed.
            path = os.path.join(folder, "data", "world", "world.dat")
            with open(path, "rb") as f:
                world = msgpack.unpackb(zstandard.ZstdDecompressor().stream_reader(f, read_across_frames=True).read(),
                                        raw=False, strict_map_key=False)
            del world["world"]["aid_max"]
            with open(path, "wb") as f:
                f.write(zstandard.ZstdCompressor().compress(msgpack.packb(world, use_bin_type=True)))
            cfg = os.path.join(folder, "behind.cfg")
            with open(svc_cfg) as f:
                accounts = f.read().replace("internal = admin secret", "internal = s3cret-for-the-test")
            with open(cfg, "w") as f:
                f.write(accounts + "[net]\ndomain = zizuze.example\nfront_end = 127.0.0.1\n")
            os.chmod(cfg, 0o644)
            r = subprocess.run([SERVER, f"--cfg={cfg}", f"--data={folder}/data", f"--port={free_port()}",
                                f"--admin_port={free_port()}"],
                               capture_output=True, text=True, timeout=60)
            check(r.returncode == 2 and "chmod 600" in r.stdout and "s3cret" not in r.stdout,
                  "a settings file holding the secret that others may read is refused")
            os.chmod(cfg, 0o600)
            srv = Server(folder, cfg)
            try:
                asyncio.run(second_run(srv))
            finally:
                if srv.proc.poll() is None:
                    srv.proc.kill()
                svc.stop()
            with open(os.path.join(folder, "logs", "world.log")) as f:
                check("STOP the server has stopped" in f.read(), "the log file holds the lines")
    report("server wire test")


if __name__ == "__main__":
    main()
