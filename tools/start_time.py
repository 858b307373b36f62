#!/usr/bin/env python3
"""Cold start to the painted title, under a virtual X display of its own.

Each run launches a fresh game in the scripted run mode, which shows the title and, once its
first frame has gone by, prints where its controls stand (the "window" line) before it takes its
picture. The time from launch to that line is the cold start; the median of the runs is printed.

    tools/start_time.py [path/to/zizuze] [--runs N] [--size 1280x720]

Needs Xvfb (the xvfb package). The game runs with QT_QPA_PLATFORM=xcb in a fresh user folder.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def free_display():
    for n in range(90, 200):
        if not os.path.exists(f"/tmp/.X{n}-lock") and not os.path.exists(f"/tmp/.X11-unix/X{n}"):
            return n
    sys.exit("no free X display number")


def one_run(exe, env, timeout):
    start = time.monotonic()
    proc = subprocess.Popen([exe, "--test=title", "--frames=1", "--out=" + os.path.join(env["HOME"], "t.png")],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env, text=True)
    seen = None
    try:
        for line in proc.stdout:
            if line.startswith("window "):
                seen = time.monotonic() - start
                break
    finally:
        try:
            proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    return seen


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("exe", nargs="?", default="build/release/zizuze")
    ap.add_argument("--runs", type=int, default=7)
    ap.add_argument("--size", default="1280x720")
    a = ap.parse_args()
    exe = os.path.abspath(a.exe)
    if not os.access(exe, os.X_OK):
        sys.exit(f"{exe}: no such program (build it first: cmake --build --preset release --target zizuze)")
    if not shutil.which("Xvfb"):
        sys.exit("Xvfb is not installed")

    display = free_display()
    xvfb = subprocess.Popen(["Xvfb", f":{display}", "-screen", "0", f"{a.size}x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    home = tempfile.mkdtemp(prefix="zz_start_")
    try:
        for _ in range(100):  # the display is up once its socket is there
            if os.path.exists(f"/tmp/.X11-unix/X{display}"):
                break
            time.sleep(0.05)
        env = dict(os.environ, DISPLAY=f":{display}", QT_QPA_PLATFORM="xcb", HOME=home,
                   XDG_DATA_HOME=os.path.join(home, "data"), XDG_CONFIG_HOME=os.path.join(home, "config"))
        env.pop("WAYLAND_DISPLAY", None)
        times = []
        for i in range(a.runs):
            t = one_run(exe, env, timeout=30)
            if t is None:
                sys.exit(f"run {i + 1}: the title never showed")
            times.append(t)
        print("cold start to the painted title: median %.3f s, best %.3f s, worst %.3f s (%d runs)" %
              (statistics.median(times), min(times), max(times), len(times)))
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
