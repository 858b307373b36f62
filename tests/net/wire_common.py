"""What the loopback wire tests share: the checks and their tally, free ports, the frames of the
protocol (docs/protocol.md) in and out, a program started and watched until it says it listens,
and reading messages from a WebSocket until one fits. Uses Python's websockets, msgpack and
zstandard, none of the game's own code."""
import asyncio
import atexit
import json
import os
import random
import socket
import subprocess
import sys
import threading
import time

import msgpack
import websockets
import zstandard

T0 = time.monotonic()
failures = []
# How long a read waits for the next message, seconds; a test may set its own.
TIMEOUT = 5.0


def check(cond, what):
    print(("ok   " if cond else "FAIL ") + what, f"({time.monotonic() - T0:.1f} s)", flush=True)
    if not cond:
        failures.append(what)
    return cond


def report(name):
    """The run's time and its failures; ends with status 1 when any check failed."""
    print(f"{name}: {time.monotonic() - T0:.1f} s")
    if failures:
        print(f"{len(failures)} failed:", *failures, sep="\n  ")
        sys.exit(1)


def arg(name, default):
    """The command line's --name=value, of the default's type; the default when not given."""
    for a in sys.argv[1:]:
        if a.startswith(f"--{name}="):
            return type(default)(a.split("=", 1)[1])
    return default


def pct(values, p):
    """The p-th fraction of the values (nearest rank); 0 when there are none."""
    if not values:
        return 0.0
    v = sorted(values)
    return v[min(len(v) - 1, int(p * (len(v) - 1) + 0.5))]


_PORTS_GIVEN = set()


def free_port():
    """A port free just now, drawn at random below the kernel's ephemeral range: a port the kernel
    hands out (bind to 0) is soon handed again to another test starting beside this one, or taken
    as the source port of some connection, before our server has bound it. Never the same port
    twice in one run: several drawn before any is bound would otherwise be free alike."""
    for _ in range(200):
        port = random.randrange(20000, 32000)
        if port in _PORTS_GIVEN:
            continue
        with socket.socket() as s:
            try:
                s.bind(("127.0.0.1", port))
            except OSError:
                continue
            _PORTS_GIVEN.add(port)
            return port
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def frame(msg):
    return b"\x00" + msgpack.packb(msg, use_bin_type=True)


def unframe(data):
    assert isinstance(data, bytes), "the server sends binary frames only"
    if data[0] == 1:
        n = int.from_bytes(data[1:5], "little")
        body = zstandard.ZstdDecompressor().decompress(data[5:], max_output_size=n)
        assert len(body) == n
    else:
        assert data[0] == 0
        body = data[1:]
    return msgpack.unpackb(body, raw=False, strict_map_key=False)


_STARTED = []


@atexit.register
def _kill_left():
    """Programs a test started and did not stop (it failed or gave up on the way) end with it."""
    for p in _STARTED:
        if p.poll() is None:
            p.kill()


class Proc:
    """A program whose output is kept, started and waited for until a line holds ready_word."""

    def __init__(self, argv, ready_word=" LISTEN ", wait_s=60, env=None):
        self.argv = argv
        self.lines = []
        self.proc = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env)
        _STARTED.append(self.proc)
        self.ready = threading.Event()
        self.word = ready_word
        self.started = False
        threading.Thread(target=self._read, daemon=True).start()
        # The wait ends at the ready line or when the program ends without it.
        if ready_word and not (self.ready.wait(wait_s) and self.started):
            self.proc.kill()
            raise SystemExit(f"{argv[0]} did not start:\n" + "".join(self.lines))

    def _read(self):
        for line in self.proc.stdout:
            self.lines.append(line)
            if self.word and self.word in line:
                self.started = True
                self.ready.set()
        self.ready.set()

    def log(self):
        return "".join(self.lines)

    async def line(self, word, timeout, give_up=None):
        """The first output line holding `word`; None after `timeout` seconds, once the program has
        ended, or when a line holds `give_up`."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            for ln in self.lines:
                if word in ln:
                    return ln
                if give_up and give_up in ln:
                    return None
            if self.proc.poll() is not None:
                return None
            await asyncio.sleep(0.2)
        return None

    def stop(self):
        if self.proc.poll() is not None:
            return
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()


async def recv(ws, timeout=None):
    return unframe(await asyncio.wait_for(ws.recv(), TIMEOUT if timeout is None else timeout))


async def until(ws, pred, timeout=None):
    """Messages up to the first that pred accepts, which is returned."""
    end = time.monotonic() + (TIMEOUT if timeout is None else timeout)
    while True:
        # Bounded in time even while other messages keep coming.
        if time.monotonic() >= end:
            raise asyncio.TimeoutError
        m = await recv(ws, max(0.05, end - time.monotonic()))
        if pred(m):
            return m


async def kicked(ws, timeout=None):
    """The kick that ends a connection and its close code."""
    kick = None
    end = time.monotonic() + 60.0  # a server that never closes cannot hold the test forever
    try:
        while time.monotonic() < end:
            m = await recv(ws, timeout)
            if m.get("t") == "kick":
                kick = m
    except websockets.ConnectionClosed:
        pass
    except asyncio.TimeoutError:
        return kick, None
    return kick, ws.close_code


def admin_line(port, data, timeout=10.0):
    """Sends bytes to the administration port; the answer read as JSON, or None when the server
    closed without one."""
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
        s.sendall(data)
        got = b""
        while b"\n" not in got:
            try:
                part = s.recv(65536)
            except (ConnectionResetError, socket.timeout):
                break
            if not part:
                break
            got += part
    return json.loads(got.split(b"\n")[0]) if b"\n" in got else None


def admin(port, secret, cmd, **args):
    return admin_line(port, (json.dumps({"secret": secret, "cmd": cmd, **args}) + "\n").encode())


def world_cfg(folder, accounts_port, secret, internal="admin secret", world=""):
    """Writes the world's settings file in folder, readable by its owner only as the programs ask,
    naming the account service's port and the shared secrets; `world` is the [world] section's
    lines. Answers its path."""
    cfg = os.path.join(folder, "world.cfg")
    with open(cfg, "w") as f:
        f.write(f"[net]\naccounts_port = {accounts_port}\n[secrets]\naccounts = {secret}\ninternal = {internal}\n")
        if world:
            f.write(f"[world]\n{world}")
    os.chmod(cfg, 0o600)
    return cfg


SERVICE_SECRET = "a shared secret of the wire tests"
ARMS_COLOURS = ["#1e3f8c", "#b3121f", "#2d7a3a", "#1d1d1d", "#5b2a86", "#d9661b"]
ARMS_EMBLEMS = ["stag", "lion", "eagle", "tower"]


def service(program_dir, folder, *extra, world="", internal="admin secret"):
    """zizuze-accounts beside the world server in program_dir, at a small Argon2id cost so that
    log-ins are quick, with the world's settings file in folder (`world` its [world] lines).
    Answers (Proc, cfg path)."""
    port = free_port()
    cfg = world_cfg(folder, port, SERVICE_SECRET, internal=internal, world=world)
    svc = Proc([os.path.join(program_dir, "zizuze-accounts"), f"--cfg={cfg}", f"--data={folder}/svc", "--ops=1",
                "--mem_mb=8", "--hash_threads=2", *extra], " LISTEN ")
    return svc, cfg


LORDS_MADE = [0]


async def enter_as(ws, name, n=None):
    """On a connection that said hello: signs up `name` (or logs it in when it is taken) and makes
    it a lord when it has none, the n-th of a test (which picks its name and arms; by default the
    next). Answers the "auth" answer, its "human" set to the lord."""
    if n is None:
        n = LORDS_MADE[0]
        LORDS_MADE[0] += 1
    await ws.send(frame({"t": "signup", "name": name, "pass": "a long password"}))
    a = await until(ws, lambda m: m["t"] == "auth", 20)
    if not a["ok"] and a["err"] == "name_taken":
        await ws.send(frame({"t": "login", "name": name, "pass": "a long password"}))
        a = await until(ws, lambda m: m["t"] == "auth", 20)
    assert a["ok"], a
    if not a["human"]:
        arms = [ARMS_COLOURS[n % 6], "per_pale", "#f2efe6", ARMS_EMBLEMS[(n // 6) % 4], "#e5b00e"]
        names = ["Alfred", "Edmund", "Harold", "Oswald", "Godwin", "Aelfric"]
        houses = ["Ashby", "Barrow", "Carlton", "Dalton"]
        await ws.send(frame({"t": "lord", "female": False, "name": names[n % 6], "house": houses[(n // 6) % 4],
                             "arms": arms, "region": ""}))
        r = await until(ws, lambda m: m["t"] == "lord", 20)
        assert r["ok"], r
        a["human"] = r["human"]
    return a
