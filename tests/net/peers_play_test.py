#!/usr/bin/env python3
"""Two game windows in one world on loopback: zizuze-accounts and the world server started from a
temporary folder, two games under virtual displays in their scripted online runs, one in each
role. They meet, one writes to the other, offers an alliance that the other takes, sends guards
to the ally's castle and ends the alliance; each step's window is shot. Usage:
peers_play_test.py PATH-TO-zizuze PATH-TO-zizuze-server PATH-TO-zizuze-accounts [--shots=DIR]"""
import asyncio
import glob
import os
import shutil
import sys
import tempfile

import wire_common
from wire_common import Proc, check, free_port, report

GAME, SERVER, SERVICE = sys.argv[1:4]
SHOTS = next((a.split("=", 1)[1] for a in sys.argv[4:] if a.startswith("--shots=")), "")
SECRET = "a shared secret for the test"
wire_common.TIMEOUT = 20.0


async def line(proc, word, timeout):
    end = asyncio.get_running_loop().time() + timeout
    while asyncio.get_running_loop().time() < end:
        for ln in proc.lines:
            if word in ln:
                return ln
        if proc.proc.poll() is not None:
            return None
        await asyncio.sleep(0.2)
    return None


def game(folder, port, role, name, house):
    home = os.path.join(folder, "home_" + role)
    os.makedirs(home)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=f"{home}/.config", XDG_DATA_HOME=f"{home}/.local/share",
               QT_QPA_PLATFORM="xcb", LP_NUM_THREADS="2",
               DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/zz-no-session-bus")
    # The GL driver under the virtual display leaves blocks behind in a module it has unloaded.
    env["ASAN_OPTIONS"] = "detect_leaks=0"
    return Proc([shutil.which("xvfb-run") or "xvfb-run", "-a", "-s", "-screen 0 1280x720x24", GAME,
                 "--test=online_play", f"--online=ws://127.0.0.1:{port}", f"--name={name}", f"--house={house}",
                 f"--role={role}", f"--out={folder}/{role}.png"], ready_word=None, env=env)


async def run(folder, cfg, port, admin):
    srv = Proc([SERVER, "--server", f"--cfg={cfg}", f"--data={folder}/data", f"--logs={folder}/logs",
                f"--port={port}", f"--admin_port={admin}"])
    # One after the other: two virtual displays started at once may pick the same number.
    a, b = game(folder, port, "a", "Walter", "Ashby"), None
    try:
        check(await line(a, "online: world ", 60) is not None, "the first game enters the world")
        if wire_common.failures:
            return
        b = game(folder, port, "b", "Hugh", "Bramley")
        check(await line(b, "online: world ", 60) is not None, "the second game enters the world")
        if wire_common.failures:
            return
        check(await line(a, "peers: met ", 30) is not None and await line(b, "peers: met ", 30) is not None,
              "each meets the other")
        check(await line(a, "peers: wrote ", 20) is not None, "the first writes")
        check(await line(b, "peers: read a message", 20) is not None, "the second reads the message")
        check(await line(b, "peers: alliance offered", 20) is not None, "the alliance offer reaches the second")
        check(await line(a, "peers: allies", 20) is not None and await line(b, "peers: allies", 20) is not None,
              "both are allies")
        check(await line(a, "peers: sent guards", 20) is not None, "the first sends guards to the ally's castle")
        got = await line(a, "peers: war check ", 30)
        check(got is not None and "holds for another" in got, f"the alliance ends in a peace that holds ({got})")
        check(await line(b, "peers: alliance ended", 20) is not None, "the second sees the alliance ended")
        for g in (a, b):
            check(await line(g, "peers: done", 20) is not None, "the script ends")
            rc = await asyncio.get_running_loop().run_in_executor(None, lambda: g.proc.wait(30))
            check(rc == 0, f"the game ends cleanly ({rc})")
        shots = sorted(glob.glob(f"{folder}/[ab]_*.png"))
        check(len(shots) == 8, f"every step is shot ({len(shots)})")
        if SHOTS:
            os.makedirs(SHOTS, exist_ok=True)
            for s in shots:
                shutil.copy(s, SHOTS)
    finally:
        for g in (a, b):
            if g:
                g.kill()
        srv.stop()
        if wire_common.failures or os.environ.get("ZZ_PEERS_LOG"):
            for g in (a, b):
                if g:
                    print(g.log()[-3000:])


def main():
    with tempfile.TemporaryDirectory() as folder:
        svc_port, port, admin = free_port(), free_port(), free_port()
        cfg = os.path.join(folder, "world.cfg")
        with open(cfg, "w") as f:
            f.write(f"[net]\naccounts_port = {svc_port}\n[secrets]\naccounts = {SECRET}\ninternal = admin secret\n"
                    "[world]\nnewcomer_peace_hours = 0\n")
        os.chmod(cfg, 0o600)
        svc = Proc([SERVICE, f"--cfg={cfg}", f"--data={folder}/svc", f"--mail={folder}/mail", "--ops=1",
                    "--mem_mb=8"])
        try:
            asyncio.run(run(folder, cfg, port, admin))
        finally:
            svc.stop()
    report("peers play test")


if __name__ == "__main__":
    main()
