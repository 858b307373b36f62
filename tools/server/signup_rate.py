#!/usr/bin/env python3
"""Sign-ups a second through a world server: the account service (at its own hashing cost unless
told) and the world server started from a temporary folder, then for --seconds a steady stream of
new players, --rate a second, each of which connects, says hello, signs up a new name and leaves
once it has its answer. Prints the answers by code (a "rate" is a refusal for want of room in the
server's queue of account requests, or the service's own), the sign-ups served in each second and
the time from the sign-up sent to its answer.

  signup_rate.py BUILD-FOLDER [--rate=100] [--seconds=40] [--hash_threads=N] [--ops=N] [--mem_mb=N]
                 [--report=FILE]

Run it on the cores the service is to have, e.g. taskset -c 7-14."""
import asyncio
import json
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "net"))
import websockets  # noqa: E402
from wire_common import Proc, admin, arg, frame, free_port, pct, unframe  # noqa: E402

SECRET_ACCOUNTS = "sign-up rate accounts secret"
SECRET_ADMIN = "sign-up rate admin secret"


async def one(port, i, codes, answered_at, waits):
    # One forwarded address a player, as behind the web server in front.
    url = f"ws://127.0.0.1:{port}/?kvl_ip=10.{(i >> 16) & 255}.{(i >> 8) & 255}.{i & 255}"
    try:
        async with websockets.connect(url, open_timeout=30, close_timeout=2, max_size=None) as ws:
            await ws.send(frame({"t": "hello", "proto": 1, "game": "rate", "os": "Rate"}))
            # Each wait bounded in time and in messages: a world that never answers is counted, not
            # waited for.
            async def first(kind, seconds):
                end = time.monotonic() + seconds
                for _ in range(1000):
                    m = unframe(await asyncio.wait_for(ws.recv(), max(0.1, end - time.monotonic())))
                    if m["t"] == kind:
                        return m
                raise asyncio.TimeoutError()

            await first("hello", 30)
            sent = time.monotonic()
            await ws.send(frame({"t": "signup", "name": f"su{i}", "pass": f"Pw.{i}.long enough"}))
            m = await first("auth", 60)
            now = time.monotonic()
            code = "ok" if m["ok"] else m.get("err", "?")
            codes[code] = codes.get(code, 0) + 1
            if m["ok"]:
                answered_at.append(now)
                waits.append(1000 * (now - sent))
    except (OSError, asyncio.TimeoutError, websockets.WebSocketException) as e:
        key = f"no answer: {type(e).__name__}"
        codes[key] = codes.get(key, 0) + 1


async def drive(port, rate, seconds):
    codes, answered_at, waits, tasks = {}, [], [], []
    t0 = time.monotonic()
    i = 0
    while time.monotonic() - t0 < seconds:
        due = int((time.monotonic() - t0) * rate) + 1
        while i < due:
            tasks.append(asyncio.ensure_future(one(port, i, codes, answered_at, waits)))
            i += 1
        await asyncio.sleep(0.01)
    await asyncio.gather(*tasks)
    per_s = [0] * (int(max(answered_at, default=t0) - t0) + 1)
    for t in answered_at:
        per_s[int(t - t0)] += 1
    return i, codes, per_s, waits


def main():
    build = sys.argv[1]
    rate, seconds = arg("rate", 100), arg("seconds", 40.0)
    with tempfile.TemporaryDirectory() as folder:
        svc_port, port, ap = free_port(), free_port(), free_port()
        cfg = os.path.join(folder, "world.cfg")
        with open(cfg, "w") as f:
            f.write(f"[net]\naccounts_port = {svc_port}\ndomain = rate.test\nfront_end = 127.0.0.1\n"
                    f"[secrets]\naccounts = {SECRET_ACCOUNTS}\ninternal = {SECRET_ADMIN}\n")
        os.chmod(cfg, 0o600)
        cost = [f"--{k}={arg(k, 0)}" for k in ("hash_threads", "ops", "mem_mb") if arg(k, 0)]
        svc = Proc([os.path.join(build, "zizuze-accounts"), f"--cfg={cfg}", f"--data={folder}/svc"] + cost)
        srv = Proc([os.path.join(build, "zizuze-server"), "--server", f"--cfg={cfg}", f"--data={folder}/data",
                    f"--logs={folder}/logs", f"--port={port}", f"--admin_port={ap}"])
        load = os.getloadavg()
        try:
            asked, codes, per_s, waits = asyncio.run(drive(port, rate, seconds))
            st = admin(ap, SECRET_ADMIN, "status")
        finally:
            srv.stop()
            svc.stop()
    # The steady part: the seconds after the first five, up to the end of asking.
    steady = per_s[5:int(seconds)]
    fig = {
        "rate_asked_per_s": rate,
        "seconds": seconds,
        "signups_asked": asked,
        "answers": codes,
        "rate_refusals": codes.get("rate", 0),
        "served_per_s_steady_mean": round(sum(steady) / max(1, len(steady)), 1),
        "served_per_s_steady_min": min(steady, default=0),
        "served_each_second": per_s,
        "answer_ms_p50": round(pct(waits, 0.5)),
        "answer_ms_p99": round(pct(waits, 0.99)),
        "answer_ms_max": round(max(waits, default=0)),
        "cost": cost or "the service's own",
        "accounts_waiting_at_end": st.get("accounts_waiting") if st else None,
        "load_avg_at_start": load,
        "load_avg_at_end": os.getloadavg(),
    }
    text = json.dumps(fig, indent=1)
    print(text)
    if arg("report", ""):
        with open(arg("report", ""), "w") as f:
            f.write(text + "\n")


if __name__ == "__main__":
    main()
