#!/usr/bin/env python3
"""How a world is kept, on loopback: the world server with our account service, started from a
temporary folder. Usage: keeping_wire_test.py PATH-TO-zizuze-server (zizuze-accounts beside it)

Settings out of range and a port in use stop the start with status 2, a clear message, and no world
file; a flood of connections that never say hello keeps no player out; a lord made shortly before a
kill -9 is in the world after the restart, and one lost to a kill -9 leaves its id to no one else;
the world's files are the owner's alone; the status tells within seconds that the account service
went away."""
import asyncio
import http.client
import json
import os
import resource
import socket
import sqlite3
import stat
import subprocess
import sys
import tempfile
import threading
import time

import websockets

import wire_common
from wire_common import Proc, admin, check, enter_as, frame, free_port, kicked, report, service, until, world_cfg

SERVER = sys.argv[1]
PROGRAMS = os.path.dirname(os.path.abspath(SERVER))
wire_common.TIMEOUT = 10.0


def refused_starts(folder):
    """Numbers out of range, on the command line and in the settings file, and a port in use."""
    cfg = world_cfg(folder, free_port(), "s", world="idle_days = 4294967297\n")
    os.makedirs(f"{folder}/cfgs", exist_ok=True)
    runs = [
        ([f"--port=85136"], "--port must be a whole number from 0 to 65535"),
        ([f"--port=42290.7"], "--port must be a whole number from 0 to 65535 (0: a free one the system picks), "
                              "not \"42290.7\""),
        ([f"--admin_port=85137"], "--admin_port must be a whole number from 0 to 65535"),
        ([f"--cfg={cfg}"], "[world] idle_days must be a whole number from 0 to 36500"),
        ([f"--test_idle_ms=5"], "--test_idle_ms must be a number from 100 to 90000"),
    ]
    # Settings that cannot mean what they say.
    for world, says in [("pvp = maybe\n", "[world] pvp must be true or false (or yes/no, on/off, 1/0), not \"maybe\""),
                        ("signup_open = nope\n", "[world] signup_open must be true or false"),
                        ("save_minute = 5\n", "[world] save_minute is not a setting (the nearest is save_minutes)"),
                        ("max_accounts = 12.5\n", "[world] max_accounts must be a whole number from 1 to 100000")]:
        sub = os.path.join(folder, "cfgs", str(len(runs)))
        os.makedirs(sub)
        runs.append(([f"--cfg={world_cfg(sub, free_port(), 's', world=world)}"], says))
    for extra, says in runs:
        data = os.path.join(folder, "refused")
        r = subprocess.run([SERVER, "--server", f"--data={data}", f"--port={free_port()}",
                            f"--admin_port={free_port()}", *extra], capture_output=True, text=True, timeout=60)
        check(r.returncode == 2 and says in r.stdout and not os.path.exists(f"{data}/world/world.dat"),
              f"{extra[0]} stops the start with status 2 and says {says!r} ({r.returncode})")
    # The account service holds its own arguments to the ranges of the settings they replace.
    for extra, says in [("--port=85136", "--port must be a whole number from 1 to 65535"),
                        ("--port=0", "--port must be a whole number from 1 to 65535"),
                        ("--hash_threads=0", "--hash_threads must be a whole number from 1 to 64"),
                        ("--hash_threads=2.5", "--hash_threads must be a whole number from 1 to 64")]:
        r = subprocess.run([os.path.join(PROGRAMS, "zizuze-accounts"), f"--cfg={world_cfg(folder, free_port(), 's')}",
                            f"--data={folder}/refused", extra], capture_output=True, text=True, timeout=30)
        check(r.returncode == 2 and says in r.stdout, f"the account service refuses {extra} ({r.returncode})")
    sub = os.path.join(folder, "cfgs", "svc")
    os.makedirs(sub)
    r = subprocess.run([os.path.join(PROGRAMS, "zizuze-accounts"),
                        f"--cfg={world_cfg(sub, free_port(), 's', world='pvp = ture')}", f"--data={folder}/refused"],
                       capture_output=True, text=True, timeout=30)
    check(r.returncode == 2 and "[world] pvp must be true or false" in r.stdout,
          f"the account service refuses the settings file the world would ({r.returncode})")
    public = os.path.join(folder, "public.cfg")
    with open(public, "w") as f:
        f.write("[net]\ncert = /nonexistent/cert.pem\nkey = /nonexistent/key.pem\n")
    data = os.path.join(folder, "public")
    r = subprocess.run([SERVER, "--server", f"--cfg={public}", f"--data={data}", "--bind=0.0.0.0",
                        f"--port={free_port()}", f"--admin_port={free_port()}", "--test_hooks"],
                       capture_output=True, text=True, timeout=60)
    check(r.returncode == 2 and "test_hooks on 0.0.0.0, which is not the loopback: not starting" in r.stdout
          and not os.path.exists(f"{data}/world/world.dat"), f"the test switch off the loopback is refused ({r.returncode})")
    with socket.socket() as taken:
        taken.bind(("127.0.0.1", 0))
        taken.listen()
        port = taken.getsockname()[1]
        data = os.path.join(folder, "in_use")
        r = subprocess.run([SERVER, "--server", f"--data={data}", f"--port={port}", f"--admin_port={free_port()}",
                            f"--cfg={world_cfg(folder, free_port(), 's')}"], capture_output=True, text=True, timeout=60)
        check(r.returncode == 2 and f"cannot listen for players on 127.0.0.1:{port}: the port is in use" in r.stdout,
              f"a port in use is named with the reason in words ({r.stdout.strip().splitlines()[-1:]})")
        check(not os.path.exists(f"{data}/world/world.dat"), "a server that cannot listen writes no world file")


def hashing_aside(folder):
    """A costly sign-up does not hold up the service: a question asked while it hashes is answered
    first."""
    port = free_port()
    cfg = world_cfg(folder, port, "aside secret")
    svc = Proc([os.path.join(PROGRAMS, "zizuze-accounts"), f"--cfg={cfg}", f"--data={folder}/aside", "--ops=10",
                "--mem_mb=256", "--hash_threads=2"])

    def call(method, path, body=None):
        c = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
        c.request(method, path, body=None if body is None else json.dumps(body),
                  headers={"X-KVL-Secret": "aside secret", "Connection": "close"})
        answer = json.loads(c.getresponse().read())
        c.close()
        return answer

    order = []
    signer = threading.Thread(target=lambda: order.append(
        ("signup", call("POST", "/v1/signup", {"name": "Slow Hash", "password": "a long password", "ip": "1"})["ok"])))
    signer.start()
    time.sleep(0.3)  # the sign-up is with the service and hashing
    order.append(("health", call("GET", "/v1/health")["ok"]))
    signer.join(60)
    svc.stop()
    check(order == [("health", True), ("signup", True)],
          f"the service answers while a password hashes beside it ({order})")


def owner_only(path):
    return os.path.exists(path) and stat.S_IMODE(os.stat(path).st_mode) == 0o600


async def flood(port):
    """1,000 connections from 125 addresses that never finish their handshake, then a player."""
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, min(hard, 4096)), hard))
    held = []
    for a in range(125):
        for _ in range(8):
            s = socket.socket()
            s.bind((f"127.0.1.{a + 1}", 0))
            s.setblocking(False)
            try:
                s.connect(("127.0.0.1", port))
            except BlockingIOError:
                pass
            held.append(s)
    await asyncio.sleep(2.0)  # accepted, fifty a frame
    try:
        ws = await websockets.connect(f"ws://127.0.0.1:{port}/", ping_interval=None, open_timeout=3)
        await ws.send(frame({"t": "hello", "proto": 1, "game": "keeping test", "os": "python"}))
        got = (await until(ws, lambda m: m["t"] == "hello", 3))["t"]
        await ws.close()
    except (websockets.InvalidHandshake, websockets.ConnectionClosed, OSError, EOFError, asyncio.TimeoutError) as e:
        got = type(e).__name__
    check(got == "hello", f"a player gets in while 1,000 half-open connections are held ({got})")
    for s in held:
        s.close()


async def busy_at_home(port, srv):
    """A game from an address that holds eight half-open connections is told "busy"; a flood from
    one address is logged once, then with its count once a period."""
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, min(hard, 4096)), hard))

    def half_open(addr, n):
        out = []
        for _ in range(n):
            s = socket.socket()
            s.bind((addr, 0))
            s.setblocking(False)
            try:
                s.connect(("127.0.0.1", port))
            except BlockingIOError:
                pass
            out.append(s)
        return out

    held = half_open("127.0.2.1", 8)
    await asyncio.sleep(1.0)  # accepted
    ws = await websockets.connect(f"ws://127.0.0.1:{port}/", ping_interval=None, open_timeout=5,
                                  local_addr=("127.0.2.1", 0))
    kick, code = await kicked(ws, 5)
    check(kick is not None and kick["why"] == "busy" and code == 1008,
          f"a game whose address holds eight half-open connections is kicked busy ({kick}, {code})")
    before = srv.log().count("too many connections from one address")
    flood = half_open("127.0.2.2", 400)
    counted = await srv.line("too many connections from one address: ", 20)
    lines = srv.log().count("too many connections from one address") - before
    check(counted is not None and 2 <= lines <= 4,
          f"400 connections from one address are logged once and then with their count ({lines} lines: {counted})")
    for s in held + flood:
        s.close()


async def make_lord(port):
    ws = await websockets.connect(f"ws://127.0.0.1:{port}/", max_size=None, ping_interval=None, open_timeout=5)
    await ws.send(frame({"t": "hello", "proto": 1, "game": "keeping test", "os": "python"}))
    await until(ws, lambda m: m["t"] == "hello")
    a = await enter_as(ws, "Keeper One")
    await ws.close()
    return a["human"]


async def second_signs_up(port):
    ws = await websockets.connect(f"ws://127.0.0.1:{port}/", max_size=None, ping_interval=None, open_timeout=5)
    await ws.send(frame({"t": "hello", "proto": 1, "game": "keeping test", "os": "python"}))
    await until(ws, lambda m: m["t"] == "hello")
    await ws.send(frame({"t": "signup", "name": "Keeper Two", "pass": "a long password"}))
    a = await until(ws, lambda m: m["t"] == "auth")
    await ws.close()
    return a


async def comes_back(port):
    ws = await websockets.connect(f"ws://127.0.0.1:{port}/", max_size=None, ping_interval=None, open_timeout=5)
    await ws.send(frame({"t": "hello", "proto": 1, "game": "keeping test", "os": "python"}))
    await until(ws, lambda m: m["t"] == "hello")
    await ws.send(frame({"t": "login", "name": "Keeper One", "pass": "a long password"}))
    a = await until(ws, lambda m: m["t"] == "auth")
    await ws.close()
    return a.get("human", "")


async def lord_of(port, name, make=True):
    """Signs up (or logs in) `name` and, when it has none, makes it a lord; the "auth" answer with
    its "human"."""
    ws = await websockets.connect(f"ws://127.0.0.1:{port}/", max_size=None, ping_interval=None, open_timeout=5)
    await ws.send(frame({"t": "hello", "proto": 1, "game": "keeping test", "os": "python"}))
    await until(ws, lambda m: m["t"] == "hello")
    if make:
        a = await enter_as(ws, name)
    else:
        await ws.send(frame({"t": "login", "name": name, "pass": "a long password"}))
        a = await until(ws, lambda m: m["t"] == "auth")
    await ws.close()
    return a


def crash_gives_no_id_twice(folder):
    """A lord made just before a kill -9 is lost with the unsaved world; the next lord made, by
    another account, has an id of its own, and the first account going idle retires no one else's
    lord. The first account is told its lord is gone, and makes another."""
    folder = os.path.join(folder, "crash")
    os.makedirs(folder)
    svc, cfg = service(PROGRAMS, folder)
    port, admin_port = free_port(), free_port()
    srv = start_world(folder, cfg, port, admin_port)
    world = os.path.join(folder, "data", "world", "world.dat")
    try:
        # The world as saved before the lord is made: a slow machine may save the lord before the
        # kill, and the file put back is what the restart would have found otherwise.
        with open(world, "rb") as f:
            before = f.read()
        first = asyncio.run(lord_of(port, "Crash One"))["human"]
        accounts_db = os.path.join(folder, "svc", "accounts", "accounts.db")

        def service_lord(name):
            db = sqlite3.connect(accounts_db, timeout=10)
            row = db.execute("SELECT human FROM accounts WHERE name = ?", (name,)).fetchone()
            db.close()
            return row[0] if row else None

        end = time.monotonic() + 10
        while service_lord("Crash One") != first and time.monotonic() < end:
            time.sleep(0.1)
        check(service_lord("Crash One") == first, "the lost lord is the service's record of its account")
        srv.kill()
        srv.proc.wait(10)
        with open(world, "wb") as f:
            f.write(before)
        srv = start_world(folder, cfg, port, admin_port)
        second = asyncio.run(lord_of(port, "Crash Two"))["human"]
        check(second != first, f"a lord made after the crash has an id never given before ({first}, {second})")
        # The first account has been away for forty days.
        db = sqlite3.connect(accounts_db, timeout=10)
        db.execute("UPDATE accounts SET seen = seen - 40 * 86400 WHERE name = 'Crash One'")
        db.commit()
        db.close()
        check(admin(admin_port, "admin secret", "idle_check")["ok"] is True, "an idle retirement is asked for")
        idle = asyncio.run(srv.line("idle lords retired", 15))
        lords = {x["id"]: x for x in admin(admin_port, "admin secret", "humans")["humans"]}
        check(idle is not None and "IDLE 0 idle lords retired (of 1 named)" in idle and
              lords.get(second, {}).get("retired") is False and f"RETIRE human={second}" not in srv.log(),
              f"the other account's lord stays when the first account is idle ({idle and idle.strip()})")
        a = asyncio.run(lord_of(port, "Crash One", make=False))
        check(a["ok"] and a["human"] == "" and "no longer hold your lord" in a.get("msg", ""),
              f"the first account is told at log-in that its lord is gone ({a.get('msg')})")
        third = asyncio.run(lord_of(port, "Crash One"))["human"]
        check(third not in (first, second), f"and makes a new lord ({third})")
    finally:
        srv.kill()
        svc.kill()


def one_data_folder(folder):
    """Without [paths] data both programs keep their files in one folder: "server" in the per-user
    data folder, where the world, the accounts and the mail drop lie together."""
    home = os.path.join(folder, "home")
    os.makedirs(home)
    env = {k: v for k, v in os.environ.items() if k != "XDG_DATA_HOME"}
    env["HOME"] = home
    cfg = world_cfg(home, free_port(), "home secret")
    svc = Proc([os.path.join(PROGRAMS, "zizuze-accounts"), f"--cfg={cfg}", "--ops=1", "--mem_mb=8",
                "--hash_threads=1"], env=env)
    srv = Proc([SERVER, "--server", f"--cfg={cfg}", f"--port={free_port()}", f"--admin_port={free_port()}"], env=env)
    try:
        shared = os.path.join(home, ".local", "share", "zizuze", "server")
        found = [p for p in ("world/world.dat", "accounts/accounts.db", "accounts/mail")
                 if os.path.exists(os.path.join(shared, p))]
        check(len(found) == 3, f"without [paths] data both programs keep their files in {shared} ({found})")
    finally:
        srv.stop()
        svc.stop()


def start_world(folder, cfg, port, admin_port):
    return Proc([SERVER, "--server", f"--cfg={cfg}", f"--data={folder}/data", f"--logs={folder}/logs",
                 f"--port={port}", f"--admin_port={admin_port}"])


def main():
    with tempfile.TemporaryDirectory() as folder:
        refused_starts(folder)
        hashing_aside(folder)
        crash_gives_no_id_twice(folder)
        one_data_folder(folder)
        svc, cfg = service(PROGRAMS, folder, f"--logs={folder}/svc_logs", world="max_accounts = 1\n")
        port, admin_port = free_port(), free_port()
        srv = start_world(folder, cfg, port, admin_port)
        try:
            asyncio.run(flood(port))
            asyncio.run(busy_at_home(port, srv))
            human = asyncio.run(make_lord(port))
            a = asyncio.run(second_signs_up(port))
            check(a["ok"] is False and a["err"] == "full" and "SIGNUP acct=2" not in svc.log(),
                  f"a sign-up beyond the world's seats is refused full at once ({a.get('err')})")
            saved = asyncio.run(srv.line("(soon: a lord made", 15))
            check(saved is not None, "a lord's making is saved within seconds")
            world = f"{folder}/data/world/world.dat"
            check(owner_only(world) and owner_only(f"{folder}/logs/world.log"),
                  "world.dat and world.log are the owner's alone")
            srv.kill()
            srv.proc.wait(10)
            srv = start_world(folder, cfg, port, admin_port)
            check(asyncio.run(comes_back(port)) == human, f"the lord made before a kill -9 is there after it ({human})")
            check(admin(admin_port, "admin secret", "status")["accounts_up"] is True, "the status has the service up")
            svc.stop()
            end, up = time.monotonic() + 5.0, True
            while up and time.monotonic() < end:
                time.sleep(0.25)
                up = admin(admin_port, "admin secret", "status")["accounts_up"]
            check(up is False, "the status has the service down within 5 s of its going")
            check(os.path.exists(f"{folder}/svc_logs/accounts.log") and "LISTEN" in open(f"{folder}/svc_logs/accounts.log").read(),
                  "the account service writes its log to the file of --logs")
        finally:
            srv.kill()
            svc.kill()
    report("keeping wire test")


if __name__ == "__main__":
    main()
