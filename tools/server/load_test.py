#!/usr/bin/env python3
"""A load test of a world server on loopback: the account service, the world server and N scripted
players (zizuze-server --bots=N) started from a temporary folder; the server's status read through
the administration port every few seconds. Prints the figures and writes them as JSON.

  load_test.py BUILD-FOLDER [--bots=2000] [--procs=K] [--seconds=600] [--start_rate=100]
               [--save_minutes=5] [--report=FILE] [--keep_log=FILE] [--check]

The bots run in K driver processes (one for every 250 bots unless told), each on its own thread.

--check ends with status 1 unless every bot played to the end, none was kicked or dropped, every
deed sent was answered and the world was saved on its clock: what a short run in CI asks."""
import json
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "net"))
from wire_common import Proc, admin, free_port  # noqa: E402

SECRET_ACCOUNTS = "load test accounts secret"
SECRET_ADMIN = "load test admin secret"


def arg(name, default):
    for a in sys.argv[1:]:
        if a.startswith(f"--{name}="):
            return type(default)(a.split("=", 1)[1])
    return default


def pct(values, p):
    if not values:
        return 0.0
    v = sorted(values)
    return v[min(len(v) - 1, int(p * (len(v) - 1) + 0.5))]


def merged(parts):
    """The drivers' figures taken together."""
    b = {"bots": 0, "playing": 0, "dropped": 0, "sent": 0, "answered": 0, "states": {}, "drop_why": {},
         "res_errs": {}, "lags_ms": [], "logins_ms": [], "bytes": 0.0, "seconds": 0.0}
    for p in parts:
        for k in ("bots", "playing", "dropped", "sent", "answered"):
            b[k] += p[k]
        for k in ("states", "drop_why", "res_errs"):
            for key, n in p[k].items():
                b[k][key] = b[k].get(key, 0) + n
        b["lags_ms"] += p["lags_ms"]
        b["logins_ms"] += p["logins_ms"]
        b["bytes"] += p["bytes_in_per_bot"] * p["bots"]
        b["seconds"] = max(b["seconds"], p["seconds"])
    b["lag_p50_ms"], b["lag_p99_ms"] = pct(b["lags_ms"], 0.5), pct(b["lags_ms"], 0.99)
    b["lag_max_ms"] = max(b["lags_ms"], default=0)
    b["login_p50_ms"], b["login_p99_ms"] = pct(b["logins_ms"], 0.5), pct(b["logins_ms"], 0.99)
    b["bytes_in_per_bot_s"] = b["bytes"] / max(1, b["bots"]) / max(1.0, b["seconds"])
    return b


def main():
    build = sys.argv[1]
    bots = arg("bots", 2000)
    seconds = arg("seconds", 600.0)
    save_minutes = arg("save_minutes", 5.0)
    report_path = arg("report", "")
    # Players joining a second, in all: the account service hashes each new password.
    start_rate = arg("start_rate", 100)
    server, service = os.path.join(build, "zizuze-server"), os.path.join(build, "zizuze-accounts")
    with tempfile.TemporaryDirectory() as folder:
        svc_port, port, ap = free_port(), free_port(), free_port()
        cfg = os.path.join(folder, "world.cfg")
        with open(cfg, "w") as f:
            # Behind a front end on this machine, so that each bot's forwarded address counts as
            # its own home: thousands of players cannot come from one address otherwise.
            f.write(f"[world]\nsave_minutes = {save_minutes}\nmax_accounts = {max(2000, bots)}\n"
                    f"[net]\naccounts_port = {svc_port}\ndomain = load.test\nfront_end = 127.0.0.1\n"
                    f"[secrets]\naccounts = {SECRET_ACCOUNTS}\ninternal = {SECRET_ADMIN}\n")
        os.chmod(cfg, 0o600)
        # Cheap password hashes: the test loads the world, not the account service's hashing.
        svc = Proc([service, f"--cfg={cfg}", f"--data={folder}/svc", "--ops=1", "--mem_mb=8"])
        srv = Proc([server, "--server", f"--cfg={cfg}", f"--data={folder}/data", f"--logs={folder}/logs",
                    f"--port={port}", f"--admin_port={ap}"])
        procs = max(1, arg("procs", (bots + 249) // 250))
        bot_log = open(arg("bot_log", os.path.join(folder, "bots.log")), "w")
        started = time.monotonic()
        drivers, reports = [], []
        for k in range(procs):
            first, n = bots * k // procs, bots * (k + 1) // procs - bots * k // procs
            reports.append(os.path.join(folder, f"bots{k}.json"))
            drivers.append(subprocess.Popen(
                [server, f"--bots={n}", f"--first={first}", f"--online=ws://127.0.0.1:{port}/", "--spread",
                 f"--duration={seconds}", f"--report={reports[-1]}", f"--start_rate={max(1, start_rate // procs)}",
                 "--tag=L"], stdout=bot_log, stderr=subprocess.STDOUT))
        samples = []
        try:
            while any(d.poll() is None for d in drivers):
                time.sleep(5.0)
                st = admin(ap, SECRET_ADMIN, "status")
                if st:
                    st["t"] = time.monotonic() - started
                    samples.append(st)
                    print(f"{st['t']:6.0f} s  online {st['online']:5}  frame {st['frame_ms']:6.2f} ms "
                          f"(worst {st['frame_max_ms']:6.1f})  rss {st['rss_mb']} MB  deeds {st['cmds']}  "
                          f"dropped {st['dropped']}", flush=True)
            parts = []
            for r in reports:
                with open(r) as f:
                    parts.append(json.load(f))
            b = merged(parts)
            final = admin(ap, SECRET_ADMIN, "status")
        finally:
            for p in drivers:
                if p.poll() is None:
                    p.kill()
            srv.stop()
            svc.stop()
            bot_log.close()
        with open(os.path.join(folder, "logs", "world.log")) as f:
            log = f.read()
        if arg("keep_log", ""):
            with open(arg("keep_log", ""), "w") as f:
                f.write(log)
        timer_saves = log.count("(timer,")
        full = [s for s in samples if s["online"] >= b["playing"] and s["t"] > 20]
        after2 = [s for s in full if s["t"] >= 120] or full
        rss_start = after2[0]["rss_mb"] if after2 else 0
        rss_end = after2[-1]["rss_mb"] if after2 else 0
        fig = {
            "bots": bots,
            "seconds": seconds,
            "playing_at_end": b["playing"],
            "bots_dropped": b["dropped"],
            "drop_why": b["drop_why"],
            "frame_ms_mean_p50_of_samples": pct([s["frame_ms"] for s in full], 0.5),
            "frame_max_ms_p50_of_10s_windows": pct([s["frame_max_ms"] for s in full], 0.5),
            "frame_max_ms_p99_of_10s_windows": pct([s["frame_max_ms"] for s in full], 0.99),
            "frame_max_ms_worst": max([s["frame_max_ms"] for s in full], default=0),
            "fps_min": min([s["fps"] for s in full], default=0),
            "deed_rtt_p50_ms": b["lag_p50_ms"],
            "deed_rtt_p99_ms": b["lag_p99_ms"],
            "deed_rtt_max_ms": b["lag_max_ms"],
            "deeds_sent": b["sent"],
            "deeds_answered": b["answered"],
            "deed_refusals": b["res_errs"],
            "login_p50_ms": b["login_p50_ms"],
            "login_p99_ms": b["login_p99_ms"],
            "view_bytes_per_player_s": b["bytes_in_per_bot_s"],
            "rss_mb_after_2_min": rss_start,
            "rss_mb_end": rss_end,
            "rss_growth_pct": (100.0 * (rss_end - rss_start) / rss_start) if rss_start else 0,
            "rss_mb_series": [[round(s["t"]), s["rss_mb"]] for s in samples[::6]],
            "server_dropped": final["dropped"] if final else None,
            "server_refused": final["refused"] if final else None,
            "timer_saves": timer_saves,
            "save_ms_last": final["save_ms"] if final else None,
        }
        text = json.dumps(fig, indent=1)
        print(text)
        if report_path:
            with open(report_path, "w") as f:
                f.write(text + "\n")
        if "--check" in sys.argv:
            bad = []
            if b["playing"] != bots:
                bad.append(f"{bots - b['playing']} bots not playing at the end: {b['states']}")
            if b["dropped"] or (final and final["dropped"]):
                bad.append(f"kicks or drops: {b['drop_why']}, server {final and final['dropped']}")
            if b["answered"] < b["sent"]:
                bad.append(f"deeds unanswered: {b['sent'] - b['answered']} of {b['sent']}")
            if "rate" in b["res_errs"] or any(k.startswith(("auth:", "lord:")) for k in b["res_errs"]):
                bad.append(f"refusals that are no game's fault: {b['res_errs']}")
            if timer_saves < 1:
                bad.append("the world was not saved on its clock")
            if bad:
                print("load test failed:", *bad, sep="\n  ")
                sys.exit(1)
            print("load test passed")


if __name__ == "__main__":
    main()
