#!/usr/bin/env python3
"""The deeds port for games in a browser, driven over loopback as the web server in front would:
one base64 line of a client frame in, one line out. Usage: deeds_wire_test.py PATH-TO-zizuze-server

A deed run through the port on the player's connection (its views and sync follow on the
WebSocket), the lines refused "!bad" and "!key", a deed that waits for the WebSocket's earlier
messages, the shared deed allowance, and a flood over 64 held requests answered "!busy"."""
import asyncio
import base64
import os
import socket
import sys
import tempfile
import time

import websockets

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wire_common import Proc, admin, check, enter_as, frame, free_port, kicked, report, service, unframe, until  # noqa: E402

SERVER = sys.argv[1]
SECRET = "deeds test secret"


def line(msg):
    return base64.b64encode(frame(msg)) + b"\n"


def deed(key, i, f, a, n=0):
    return line({"t": "cmd", "i": i, "f": f, "a": a, "k": key, "n": n})


def ask(port, data, timeout=10.0):
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
        s.sendall(data)
        got = b""
        while not got.endswith(b"\n"):
            part = s.recv(65536)
            if not part:
                break
            got += part
    return got.strip()


def answer(reply):
    return unframe(base64.b64decode(reply))


async def player(port, name):
    ws = await websockets.connect(f"ws://127.0.0.1:{port}/", max_size=None, ping_interval=None, close_timeout=1)
    await ws.send(frame({"t": "hello", "proto": 1, "game": "deeds test", "os": "python"}))
    h = await until(ws, lambda m: m["t"] == "hello")
    a = await enter_as(ws, name)
    await until(ws, lambda m: m["t"] == "v" and m["k"] == "ready", 30)
    return ws, h, a


async def run(port, dp, ap):
    ws, h, a = await player(port, "ada")
    key = a["dk"]
    check(h["deeds"] is True and len(key) == 32 and all(c in "0123456789abcdef" for c in key),
          "hello says the port is open, and the log-in gives a deed key")
    check(admin(ap, SECRET, "status")["browser_deeds"] is True, "the status says so too")

    # A deed through the port: its answer comes back, its view and sync on the WebSocket.
    r = answer(ask(dp, deed(key, 7, "set_tax", [3])))
    check(r == {"t": "res", "i": 7, "ok": True, "ret": None, "err": "", "code": ""}, f"a deed is answered ({r})")
    v = await until(ws, lambda m: m["t"] == "v" and m["k"] == "me" and "P" in m)
    s = await until(ws, lambda m: m["t"] == "sync")
    check(v["P"]["tax"] == 3 and s["i"] == 7, "its view and sync follow on the WebSocket")
    r = answer(ask(dp, deed(key, 8, "set_tax", [9])))
    check(r["ok"] is False and r["code"] == "bad_args", "a refusal comes in the answer")

    # Lines the port refuses.
    for what, data, reply in [
        ("seven base64 characters", b"AAAAAAA\n", b"!bad"),
        ("a blank inside the text", deed(key, 9, "noop", [])[:20] + b" " + deed(key, 9, "noop", [])[20:], b"!bad"),
        ("not base64 at all", b"$$$$$$$$$$$$\n", b"!bad"),
        ("base64 of no frame", base64.b64encode(b"\x00\xc1\xc1\xc1") + b"\n", b"!bad"),
        ("a frame whose t is look", line({"t": "look", "id": "x", "k": key}), b"!bad"),
        ("a key that belongs to no one", deed("0" * 32, 9, "noop", []), b"!key"),
        ("a key of 31 characters", deed(key[:31], 9, "noop", []), b"!key"),
        ("a line over 24,000 characters", b"A" * 24004 + b"\n", b"!bad"),
    ]:
        got = ask(dp, data)
        check(got == reply, f"{what} is answered {reply.decode()} ({got[:40]})")
    t = time.monotonic()
    got = ask(dp, b"AAAA")
    check(got == b"!bad" and 2.8 < time.monotonic() - t < 6, "a request that ends no line is answered !bad after 3 s")

    # A deed sent after messages the server has not yet had waits for them, at most 2 s.
    t = time.monotonic()
    r = answer(ask(dp, deed(key, 10, "noop", [], n=10 ** 6)))
    waited = time.monotonic() - t
    check(r["ok"] is True and 1.9 < waited < 4, f"a deed ahead of its WebSocket waits 2 s, then runs ({waited:.1f} s)")

    # The port shares the deed allowance: the twenty-first at once is answered "rate".
    await asyncio.sleep(2.1)
    socks = [socket.create_connection(("127.0.0.1", dp), timeout=10) for _ in range(21)]
    for i, s in enumerate(socks):
        s.sendall(deed(key, 100 + i, "noop", []))
    codes = []
    for s in socks:
        got = b""
        while not got.endswith(b"\n"):
            part = s.recv(65536)
            if not part:
                break
            got += part
        s.close()
        codes.append(answer(got.strip())["code"])
    check(codes.count("") == 20 and codes.count("rate") == 1, f"the twenty-first deed at once is rate ({codes})")

    # Sixty-four requests are held at once; the sixty-fifth is answered "!busy" at once.
    held = [socket.create_connection(("127.0.0.1", dp), timeout=10) for _ in range(64)]
    await asyncio.sleep(0.3)
    got = ask(dp, deed(key, 200, "noop", []))
    check(got == b"!busy", f"the sixty-fifth request held at once is !busy ({got[:20]})")
    for s in held:
        s.close()
    await asyncio.sleep(0.3)
    r = answer(ask(dp, deed(key, 201, "noop", [])))
    check(r["i"] == 201, "and the port serves again once they have gone")

    # A key whose connection logs out, or is gone, opens nothing.
    ws2, _, a2 = await player(port, "bede")
    await ws2.send(frame({"t": "logout"}))
    await kicked(ws2)
    check(ask(dp, deed(a2["dk"], 1, "noop", [])) == b"!key", "the key of a connection that logged out is !key")
    await ws.close()
    await asyncio.sleep(0.5)
    check(ask(dp, deed(key, 300, "noop", [])) == b"!key", "the key of a connection that has gone is !key")
    check(admin(ap, SECRET, "status")["dropped"] == 0, "no one was kicked for the port's refusals")
    return [key, a2["dk"]]


def main():
    with tempfile.TemporaryDirectory() as folder:
        svc, cfg = service(os.path.dirname(os.path.abspath(SERVER)), folder, internal=SECRET)
        port, dp, ap = free_port(), free_port(), free_port()
        srv = Proc([SERVER, "--server", f"--cfg={cfg}", f"--data={folder}/data", f"--port={port}",
                    f"--admin_port={ap}", f"--deeds_port={dp}", "--test_hooks"])
        try:
            check("LISTEN the deeds of games in a browser on 127.0.0.1:" in srv.log(), "the port opens at start")
            keys = asyncio.run(run(port, dp, ap))
            check(all(k not in srv.log() for k in keys), "no deed key is logged")
        finally:
            srv.stop()
        # A port that is taken leaves the server running without it.
        with socket.socket() as taken:
            taken.bind(("127.0.0.1", 0))
            taken.listen()
            srv = Proc([SERVER, "--server", f"--cfg={cfg}", f"--data={folder}/data", f"--port={free_port()}",
                        f"--admin_port={free_port()}", f"--deeds_port={taken.getsockname()[1]}", "--test_hooks"])
            check("ERROR cannot listen on 127.0.0.1:" in srv.log() and "every other game can" in srv.log(),
                  "a taken deeds port is logged and the server runs on")
            srv.stop()
        svc.stop()
    report("deeds wire test")


if __name__ == "__main__":
    main()
