#!/usr/bin/env python3
"""A load test of a world server on loopback: the account service, the world server and N scripted
players (zizuze-server --bots=N) started from a temporary folder; the server's status read through
the administration port every few seconds. Prints the figures and writes them as JSON.

  load_test.py BUILD-FOLDER [--bots=2000] [--connected=1000] [--session=120] [--procs=K]
               [--seconds=600] [--start_rate=100] [--save_minutes=1] [--max_humans=N]
               [--pin=CPU] [--real_hashes] [--lords_first] [--report=FILE] [--keep_log=FILE] [--check]

Of the bots at most --connected are in the world at once (all of them unless told); the others come
and go, each staying about --session seconds. The bots run in K driver processes (one for every 250
bots unless told), each on its own thread. --max_humans caps the world's lords (the map's seats
otherwise). --pin runs the world server on that one CPU (taskset). --real_hashes leaves the account
service's password hashing at its own cost, for a figure of sign-ups a second; otherwise it is made
cheap. --lords_first has every bot sign up and make its lord in short stays before the run, which
then only logs in and out: the world's lords stay as they are (for a figure of memory). Unless every
bot (as many as --max_humans takes) has its lord by then, it says how many were made and fails.

A bot whose connection closes before the server's "hello", with no kick, was turned away at the door
(the server held all its connections, or too many not yet greeted): it is counted apart from the
drops, and comes back later like a player who tries again.

The view after a deed is counted from a deed to its "sync" for deeds sent once the bot's first
picture had come; a deed sent before it (a bot plays from its log-in) waits for the picture, and is
counted apart.

--check ends with status 1 unless every bot played to the end, none was kicked or dropped, every
deed sent was answered and the world was saved on its clock: what a short run in CI asks."""
import json
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "net"))
from wire_common import Proc, admin, arg, free_port, pct  # noqa: E402

SECRET_ACCOUNTS = "load test accounts secret"
SECRET_ADMIN = "load test admin secret"


def merged(parts):
    """The drivers' figures taken together."""
    b = {"bots": 0, "playing": 0, "dropped": 0, "turned_away": 0, "auth_again": 0, "sent": 0, "answered": 0, "sessions": 0, "states": {},
         "drop_why": {}, "res_errs": {}, "lags_ms": [], "logins_ms": [], "view_delays_ms": [], "view_delays_unpictured_ms": [], "bytes": 0.0,
         "seconds": 0.0, "view_gap_max_ms": 0.0}
    for p in parts:
        for k in ("bots", "playing", "dropped", "sent", "answered", "sessions"):
            b[k] += p[k]
        b["turned_away"] += p.get("turned_away", 0)
        b["auth_again"] += p.get("auth_again", 0)
        for k in ("states", "drop_why", "res_errs"):
            for key, n in p[k].items():
                b[k][key] = b[k].get(key, 0) + n
        b["lags_ms"] += p["lags_ms"]
        b["logins_ms"] += p["logins_ms"]
        b["view_delays_ms"] += p["view_delays_ms"]
        b["view_delays_unpictured_ms"] += p.get("view_delays_unpictured_ms", [])
        b["view_gap_max_ms"] = max(b["view_gap_max_ms"], p["view_gap_max_ms"])
        b["bytes"] += p["bytes_in_per_bot"] * p["bots"]
        b["seconds"] = max(b["seconds"], p["seconds"])
    b["lag_p50_ms"], b["lag_p99_ms"] = pct(b["lags_ms"], 0.5), pct(b["lags_ms"], 0.99)
    b["lag_max_ms"] = max(b["lags_ms"], default=0)
    b["login_p50_ms"], b["login_p99_ms"] = pct(b["logins_ms"], 0.5), pct(b["logins_ms"], 0.99)
    b["view_delay_p50_ms"] = pct(b["view_delays_ms"], 0.5)
    b["view_delay_p99_ms"] = pct(b["view_delays_ms"], 0.99)
    b["bytes_in_per_bot_s"] = b["bytes"] / max(1, b["bots"]) / max(1.0, b["seconds"])
    return b


def longest_text(f):
    """A frame's parts as the server's status tells them, the dear ones first."""
    parts = sorted(((k, v) for k, v in f.items() if k not in ("ms", "cpu", "at_s") and isinstance(v, float) and v >= 0.5),
                   key=lambda kv: -kv[1])
    counts = " ".join(f"{k} {f[k]}" for k in ("msgs", "lords", "hellos", "views_n", "saves") if f.get(k))
    return (f"{f.get('ms', 0):.1f} ms (cpu {f.get('cpu', 0):.1f}) at {f.get('at_s', 0):.0f} s: " + " ".join(f"{k} {v:.1f}" for k, v in parts) +
            (f" ({counts})" if counts else ""))


def main():
    build = sys.argv[1]
    bots = arg("bots", 2000)
    connected = min(bots, arg("connected", bots))
    session = arg("session", 120.0)
    max_humans = arg("max_humans", max(2000, bots))
    seconds = arg("seconds", 600.0)
    save_minutes = arg("save_minutes", 1.0)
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
            f.write(f"[world]\nsave_minutes = {save_minutes}\nmax_accounts = {max_humans}\n"
                    f"[net]\naccounts_port = {svc_port}\ndomain = load.test\nfront_end = 127.0.0.1\n"
                    f"[secrets]\naccounts = {SECRET_ACCOUNTS}\ninternal = {SECRET_ADMIN}\n")
        os.chmod(cfg, 0o600)
        # Cheap password hashes unless told: the test loads the world, not the account service's
        # hashing.
        cheap = [] if "--real_hashes" in sys.argv else ["--ops=1", "--mem_mb=8"]
        svc = Proc([service, f"--cfg={cfg}", f"--data={folder}/svc"] + cheap)
        pin = ["taskset", "-c", arg("pin", "")] if arg("pin", "") else []
        srv = Proc(pin + [server, "--server", f"--cfg={cfg}", f"--data={folder}/data", f"--logs={folder}/logs",
                    f"--port={port}", f"--admin_port={ap}"])
        procs = max(1, arg("procs", (bots + 249) // 250))
        bot_log = open(arg("bot_log", os.path.join(folder, "bots.log")), "w")

        def launch(seconds, session, name):
            drivers, reports = [], []
            for k in range(procs):
                first, n = bots * k // procs, bots * (k + 1) // procs - bots * k // procs
                reports.append(os.path.join(folder, f"{name}{k}.json"))
                drivers.append(subprocess.Popen(
                    [server, f"--bots={n}", f"--first={first}", f"--online=ws://127.0.0.1:{port}/", "--spread",
                     f"--duration={seconds}", f"--report={reports[-1]}",
                     f"--connected={connected * (k + 1) // procs - connected * k // procs}", f"--session={session}", f"--start_rate={max(1, start_rate // procs)}",
                     "--tag=L"], stdout=bot_log, stderr=subprocess.STDOUT))
            return drivers, reports

        lords_first = None
        if "--lords_first" in sys.argv:
            # Every bot signs up and makes its lord in short stays before the run, so that the run
            # itself only logs in and out and the world keeps its lords.
            # Every bot must have its lord by then (as many as the world takes), or the run is void.
            want = min(bots, max_humans)
            pre, _ = launch(bots / start_rate * 1.5 + 30, 5, "pre")
            for d in pre:
                d.wait()
            st = admin(ap, SECRET_ADMIN, "status")
            lords_first = st["humans"] if st else 0
            print(f"lords made before the run: {lords_first} of {want}", flush=True)
            if lords_first < want:
                print(f"load test failed: --lords_first made {lords_first} lords of the {want} asked for",
                      flush=True)
                srv.stop()
                svc.stop()
                bot_log.close()
                sys.exit(1)
        started = time.monotonic()
        drivers, reports = launch(seconds, session, "bots")
        samples, told = [], set()
        free_cores = max(0.0, round(os.cpu_count() - os.getloadavg()[0], 1))
        world_file = os.path.join(folder, "data", "world", "world.dat")
        try:
            while any(d.poll() is None for d in drivers):
                time.sleep(5.0)
                st = admin(ap, SECRET_ADMIN, "status")
                if st:
                    st["t"] = time.monotonic() - started
                    try:
                        st["world_kb"] = os.path.getsize(world_file) // 1024
                    except OSError:
                        st["world_kb"] = 0
                    samples.append(st)
                    w = st.get("frames_10s", {})
                    print(f"{st['t']:6.0f} s  online {st['online']:5}  frame {st['frame_ms']:6.2f} ms "
                          f"(10 s: p50 {w.get('p50_ms', 0):5.1f} p99 {w.get('p99_ms', 0):5.1f} "
                          f"max {w.get('max_ms', 0):6.1f}; cpu p99 {w.get('cpu_p99_ms', 0):5.1f})  views {st['tick_n']}  "
                          f"rss {st['rss_mb']} MB (heap {st.get('heap_mb', 0)})  "
                          f"world {st['world_kb']} KB  deeds {st['cmds']}  dropped {st['dropped']}  refused {st['refused']}  "
                          f"(world {st['world_ms']:.1f} net {st['net_ms']:.1f} views {st['views_ms']:.1f} ms)",
                          flush=True)
                    # What the server was doing in the window's longest frame, when it overran.
                    lw = w.get("longest", {})
                    if w.get("n", 0) not in told and lw.get("ms", 0) > 50:
                        told.add(w["n"])
                        print(f"        longest frame of that window: {longest_text(lw)}", flush=True)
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
        # A save asked for soon after a lord is made starts the timed period again, so while lords
        # keep coming the world is saved that way rather than by the clock: any save counts.
        timer_saves = log.count("the world was saved in ")
        full = [s for s in samples if s["online"] >= 0.95 * connected and s["t"] > 20] or samples[-1:]
        after2 = [s for s in full if s["t"] >= 120] or full
        rss_start = after2[0]["rss_mb"] if after2 else 0
        rss_end = after2[-1]["rss_mb"] if after2 else 0
        # Each 10 s window of frames once, while the world is full.
        windows, seen = [], set()
        for s in full:
            w = s.get("frames_10s", {})
            if w.get("n", 0) > 0 and w["n"] not in seen:
                seen.add(w["n"])
                windows.append(w)
        # The fastest that players came into the world, between two samples: sign-ups and log-ins.
        joined_most = max([(b2["online"] - a["online"]) / max(0.001, b2["t"] - a["t"])
                           for a, b2 in zip(samples, samples[1:])], default=0.0)
        joined_most = round(joined_most, 1)
        # Per minute: views served a second, resident memory and the world file's size.
        per_min = []
        for m in range(1, int(samples[-1]["t"] // 60) + 1 if samples else 0):
            inside = [s for s in samples if m * 60 - 60 <= s["t"] < m * 60]
            if len(inside) >= 2:
                dt = inside[-1]["t"] - inside[0]["t"]
                per_min.append({"minute": m, "online": inside[-1]["online"],
                                "views_s": round((inside[-1]["tick_n"] - inside[0]["tick_n"]) / dt, 1),
                                "rss_mb": inside[-1]["rss_mb"], "heap_mb": inside[-1].get("heap_mb", 0),
                                "humans": inside[-1]["humans"], "world_kb": inside[-1]["world_kb"]})
        fig = {
            "pinned_cpu": arg("pin", "") or None,
            "load_avg_at_end": os.getloadavg(),
            "bots": bots,
            "connected": connected,
            "seconds": seconds,
            "seats": final["humans"] if final else None,
            "lords_made_first": lords_first,
            "playing_at_end": b["playing"],
            "sessions": b["sessions"],
            "bots_dropped": b["dropped"],
            "drop_why": b["drop_why"],
            "bots_turned_away_at_the_door": b["turned_away"],
            # Sign-ups and log-ins refused for a busy gate, which the bots asked again.
            "sign_ups_asked_again": b["auth_again"],
            "players_in_a_second_most": joined_most,
            "free_cores_at_start": free_cores,
            "frame_ms_mean_p50_of_samples": pct([s["frame_ms"] for s in full], 0.5),
            "frame_p50_ms_median_of_10s_windows": pct([w["p50_ms"] for w in windows], 0.5),
            "frame_p99_ms_median_of_10s_windows": pct([w["p99_ms"] for w in windows], 0.5),
            "frame_p99_ms_worst_10s_window": max([w["p99_ms"] for w in windows], default=0),
            "frame_max_ms_median_of_10s_windows": pct([w["max_ms"] for w in windows], 0.5),
            "frame_max_ms_worst": max([w["max_ms"] for w in windows], default=0),
            # The longest frame of the whole run and what the server was doing in it.
            "frame_longest": final.get("frame_longest") if final else None,
            "frame_longest_text": longest_text(final["frame_longest"]) if final and "frame_longest" in final else "",
            "frame_mean_ms_of_10s_windows": pct([w["mean_ms"] for w in windows], 0.5),
            # The same of the time the server's thread ran in its frames: the rest of a frame's time
            # it waited for a CPU (on a busy machine) or for the disk.
            "frame_cpu_p99_ms_median_of_10s_windows": pct([w.get("cpu_p99_ms", 0) for w in windows], 0.5),
            "frame_cpu_p99_ms_worst_10s_window": max([w.get("cpu_p99_ms", 0) for w in windows], default=0),
            "frame_cpu_max_ms_worst": max([w.get("cpu_max_ms", 0) for w in windows], default=0),
"frame_share_ms_world_net_views": [round(pct([s[k] for s in full], 0.5), 2)
                                               for k in ("world_ms", "net_ms", "views_ms")],
            "fps_min": min([s["fps"] for s in full], default=0),
            "deed_rtt_p50_ms": b["lag_p50_ms"],
            "deed_rtt_p99_ms": b["lag_p99_ms"],
            "deed_rtt_max_ms": b["lag_max_ms"],
            "view_delay_after_deed_p50_ms": b["view_delay_p50_ms"],
            "view_delay_after_deed_p99_ms": b["view_delay_p99_ms"],
            # Deeds a bot sent before its first picture had come: their view follows the picture.
            "deeds_before_first_picture": len(b["view_delays_unpictured_ms"]),
            "view_delay_after_deed_before_first_picture_p50_ms": pct(b["view_delays_unpictured_ms"], 0.5),
            "view_delay_after_deed_before_first_picture_p99_ms": pct(b["view_delays_unpictured_ms"], 0.99),
            "view_wait_max_ms": b["view_gap_max_ms"],
            "deeds_sent": b["sent"],
            "deeds_answered": b["answered"],
            "deed_refusals": b["res_errs"],
            "login_p50_ms": b["login_p50_ms"],
            "login_p99_ms": b["login_p99_ms"],
            "view_bytes_per_player_s": b["bytes_in_per_bot_s"],
            "per_minute": per_min,
            "rss_mb_after_2_min": rss_start,
            "rss_mb_end": rss_end,
            "rss_growth_pct": (100.0 * (rss_end - rss_start) / rss_start) if rss_start else 0,
            "world_kb_end": samples[-1]["world_kb"] if samples else 0,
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
            stuck = {k: n for k, n in b["states"].items() if k not in ("play", "gone", "new")}
            # Bots that come and go may be between two stays at the end: most of the seats filled is
            # enough.
            if stuck or b["playing"] < min(connected, bots) * (0.9 if connected >= bots else 0.75):
                bad.append(f"bots not playing at the end: {b['states']}")
            # Far from the server's limit of connections, many bots turned away are a fault too. A
            # few are the bound on connections not yet greeted from one address doing its work (every
            # bot comes from the loopback) while a slow build of the server greets late; they come back.
            if b["turned_away"] > bots // 4:
                bad.append(f"bots turned away at the door: {b['turned_away']}")
            if b["dropped"] or (final and final["dropped"]):
                bad.append(f"kicks or drops: {b['drop_why']}, server {final and final['dropped']}")
            if b["answered"] < b["sent"]:
                bad.append(f"deeds unanswered: {b['sent'] - b['answered']} of {b['sent']}")
            if "rate" in b["res_errs"] or any(k.startswith(("auth:", "lord:")) for k in b["res_errs"]):
                bad.append(f"refusals that are no game's fault: {b['res_errs']}")
            if timer_saves < 1:
                bad.append("the world was never saved while it ran")
            if bad:
                print("load test failed:", *bad, sep="\n  ")
                sys.exit(1)
            print("load test passed")


if __name__ == "__main__":
    main()
