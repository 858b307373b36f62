#!/usr/bin/env python3
"""The game itself online, end to end on loopback: zizuze-accounts and the world server started
from a temporary folder, the game under a virtual display in its scripted online run. Usage:
online_play_test.py PATH-TO-zizuze PATH-TO-zizuze-server PATH-TO-zizuze-accounts [--secs=N]

The game signs up, makes its lord, enters, builds, trains and marches through deeds; after N
seconds of play (60 unless told) it writes the public world as its mirror holds it, which must be
the world a second player watching over the wire was sent. The server is then stopped and started
again on the same port, and the game must come back into the world by itself."""
import asyncio
import json
import os
import shutil
import sys
import tempfile
import time

import websockets

import wire_common
from wire_common import Proc, check, frame, free_port, recv, report, until, world_cfg

GAME, SERVER, SERVICE = sys.argv[1:4]
SECS = next((float(a.split("=", 1)[1]) for a in sys.argv[4:] if a.startswith("--secs=")), 60.0)
SECRET = "a shared secret for the test"
wire_common.TIMEOUT = 20.0


def plain(v):
    """A record as the game's JSON writes it: bytes as its binary form, numbers as floats."""
    if isinstance(v, (bytes, bytearray)):
        return {"bytes": list(v), "subtype": None}
    if isinstance(v, dict):
        return {k: plain(x) for k, x in v.items()}
    if isinstance(v, (list, tuple)):
        return [plain(x) for x in v]
    if isinstance(v, bool) or v is None or isinstance(v, str):
        return v
    return float(v)


class Watcher:
    """A second player over the wire: every public record it is sent, each version with the time
    it came."""

    def __init__(self):
        self.seen = {}  # key -> [(time, record)]
        self.ws = None
        self.human = ""

    def take(self, p):
        now = time.monotonic()
        for k, r in p.items():
            self.seen.setdefault(k, []).append((now, plain(r)))

    async def enter(self, port):
        self.ws = await websockets.connect(f"ws://127.0.0.1:{port}/", max_size=None, ping_interval=None,
                                           open_timeout=10)
        await self.ws.send(frame({"t": "hello", "proto": 1, "game": "online play test", "os": "python"}))
        await until(self.ws, lambda m: m["t"] == "hello")
        await self.ws.send(frame({"t": "signup", "name": "Watcher", "pass": "long enough"}))
        a = await until(self.ws, lambda m: m["t"] == "auth")
        check(a["ok"], "the watcher signs up")
        await self.ws.send(frame({"t": "lord", "female": False, "name": "Alfred", "house": "Ashby",
                                  "arms": ["#1e3f8c", "per_pale", "#f2efe6", "stag", "#b3121f"], "region": ""}))
        r = await until(self.ws, lambda m: m["t"] == "lord")
        check(r["ok"], f"the watcher's lord is made {r.get('err', '')}")
        self.human = r.get("human", "")

    async def watch(self):
        try:
            while True:
                m = await recv(self.ws, 3600)
                if m.get("t") == "v" and m.get("k") == "pub" and isinstance(m.get("p"), dict):
                    self.take(m["p"])
                elif m.get("t") == "ping":
                    await self.ws.send(frame({"t": "pong", "i": m.get("i")}))
        except (websockets.ConnectionClosed, asyncio.TimeoutError, asyncio.CancelledError):
            pass

    def held(self, key, t0, t1):
        """The versions of a record the watcher held at some moment between t0 and t1."""
        versions = self.seen.get(key, [])
        before = [r for t, r in versions if t <= t0]
        out = before[-1:] + [r for t, r in versions if t0 < t <= t1]
        return out


def same(game, watched):
    if isinstance(watched, dict) and isinstance(game, dict):
        return all(k in game and same(game[k], v) for k, v in watched.items())
    return plain(game) == watched


async def run(folder, cfg, port, admin):
    def world():
        return Proc([SERVER, "--server", f"--cfg={cfg}", f"--data={folder}/data", f"--logs={folder}/logs",
                     f"--port={port}", f"--admin_port={admin}"])

    srv = world()
    watcher = Watcher()
    await watcher.enter(port)
    watching = asyncio.create_task(watcher.watch())
    home = os.path.join(folder, "home")
    os.makedirs(home)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=f"{home}/.config", XDG_DATA_HOME=f"{home}/.local/share",
               QT_QPA_PLATFORM="xcb", LP_NUM_THREADS="2",
               DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/zz-no-session-bus")
    # Under the virtual display the GL driver leaves blocks behind in a module it has unloaded,
    # which no suppression can name: leaks are looked for as in the other tests on a virtual display.
    env["ASAN_OPTIONS"] = "detect_leaks=0"
    dump, shot = os.path.join(folder, "dump.json"), os.path.join(folder, "shot.png")
    game = Proc([shutil.which("xvfb-run") or "xvfb-run", "-a", "-s", "-screen 0 1280x720x24", GAME,
                 "--test=online_play", f"--online=ws://127.0.0.1:{port}", "--name=Walter", f"--secs={SECS}",
                 f"--dump={dump}", f"--out={shot}"], ready_word=None, env=env)
    try:
        got = await game.line("online: world ", 90)
        check(got is not None, "the game signs up, makes its lord and enters the world")
        if got is None:
            return print(game.log())
        # The three deeds follow the entry at once, but a loaded machine can take a while to log them.
        await game.line("online: deed send_army", 30)
        played = game.log()
        check("deed start_build" in played and "deed train" in played and "deed send_army" in played,
              "the game builds, trains and marches")
        got = await game.line("online: dumped", SECS + 30)
        t = time.monotonic()
        check(got is not None, "the game writes its mirror of the world after the play")
        check("online: refused" not in game.log(), "the world carries out the game's deeds")
        if got is None:
            return print(game.log())
        with open(dump) as f:
            mine = json.load(f)
        human, pub = mine["h"], mine["pub"]
        wrong, compared = [], 0
        for key, rec in pub.items():
            # A lord is never sent his own public record after his first picture.
            if key == "h:" + watcher.human:
                continue
            versions = watcher.held(key, t - 3.0, t + 0.5)
            if not versions:
                continue
            compared += 1
            if not any(same(rec, v) for v in versions):
                wrong.append(f"{key}: game {json.dumps(rec)[:200]}, watched {json.dumps(versions[-1])[:200]}")
        check(compared > 500, f"the game's mirror holds the public records the watcher holds ({compared})")
        for w in wrong[:10]:
            print("   ", w)
        check(not wrong, f"and each as the world sent it ({len(wrong)} differ)")
        check(os.path.exists(shot), "the game shows the world (screenshot)")

        # The server stops and starts again on the same port: the game comes back by itself.
        srv.stop()
        check("online: state lost" in game.log() or await game.line("online: state lost", 10) is not None,
              "the game sees the world lost")
        srv = world()
        back = await game.line("online: world " + human + " (2)", 40)
        check(back is not None, "the game reconnects on its schedule and is back in the world")
        rc = await asyncio.get_running_loop().run_in_executor(None, lambda: game.proc.wait(30))
        check(rc == 0, f"the game ends cleanly ({rc})")
    finally:
        watching.cancel()
        game.kill()
        srv.stop()
        if wire_common.failures:
            print(game.log()[-4000:])


def main():
    with tempfile.TemporaryDirectory() as folder:
        svc_port, port, admin = free_port(), free_port(), free_port()
        cfg = world_cfg(folder, svc_port, SECRET)
        svc = Proc([SERVICE, f"--cfg={cfg}", f"--data={folder}/svc", f"--mail={folder}/mail", "--ops=1",
                    "--mem_mb=8"])
        try:
            asyncio.run(run(folder, cfg, port, admin))
        finally:
            svc.stop()
    report("online play test")


if __name__ == "__main__":
    main()
