#!/usr/bin/env python3
"""Two game windows in one world on loopback: zizuze-accounts and the world server started from a
temporary folder, two games under virtual displays in their scripted online runs, one in each
role, both lords seated in one shire as two friends who start together would ask. They meet; the
first writes and the second answers; the first declares war, and when the short notice of this
world is over marches an army of one on the other's castle, and both read the battle news; peace
is offered and taken, then an alliance; the first sends guards that stand in the ally's castle and
then ends the alliance, after which the peace greys a new war; the second moves house and the
first sees the new seat. Open windows follow the world: the war's countdown moves in the house
window and the second's players tab turns to the war. The keeper announces, which both read in
the ticker and a toast, and then kicks both, who read why on the gate. Every step is checked on
both sides and each step's window is shot.
Usage: peers_play_test.py PATH-TO-zizuze PATH-TO-zizuze-server PATH-TO-zizuze-accounts
[--shots=DIR] [--size=WIDTHxHEIGHT]"""
import asyncio
import glob
import os
import re
import shutil
import sys
import tempfile

import wire_common
from wire_common import Proc, check, free_port, report, world_cfg

GAME, SERVER, SERVICE = sys.argv[1:4]
OPTS = dict(a[2:].split("=", 1) for a in sys.argv[4:] if a.startswith("--") and "=" in a)
SHOTS = OPTS.get("shots", "")
SIZE = OPTS.get("size", "1280x720")
SECRET = "a shared secret for the test"
ADMIN_SECRET = "admin secret"
# Both lords start here: a shire no computer lord holds, whose free villages lie a short march apart.
SHIRE = "jersey"
# A war begins this many hours after it is declared: a few seconds in this world.
NOTICE_HOURS = 0.002
# The steps each game shoots, in order (see src/app/test_peers.h).
SHOTS_A = ["meet", "compose", "answer", "declare", "notice", "countdown", "war", "attack", "battle",
           "peace_offered", "peace", "allies", "ally_place", "guard", "guards", "end_alliance", "fell_out", "moved",
           "news", "gate"]
SHOTS_B = ["players", "message", "players_war", "war_declared", "battle", "peace_offer", "ally_offer",
           "guards_here", "fell_out", "move", "move_confirm", "new_seat", "news", "gate"]
# What the keeper tells the world, and the words a kicked player reads on the gate.
ANNOUNCEMENT = "The keeper's word: the world rests for an hour at midnight."
KICKED = "The keeper of this world has sent you away for a while."
wire_common.TIMEOUT = 20.0
# How long a step of a game may take. Each game's own script counts its ticks and says when it is
# stuck, so this only bounds a game that stops answering: a busy machine makes the games slow.
WAIT = 240


async def line(proc, word, timeout):
    """The game's first output line holding `word`; None as well when its script gave up."""
    return await proc.line(word, timeout, give_up="peers: stuck")


def game(folder, port, role, name, house):
    home = os.path.join(folder, "home_" + role)
    os.makedirs(home)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=f"{home}/.config", XDG_DATA_HOME=f"{home}/.local/share",
               QT_QPA_PLATFORM="xcb", LP_NUM_THREADS="2",
               DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/zz-no-session-bus")
    # The GL driver under the virtual display leaves blocks behind in a module it has unloaded.
    env["ASAN_OPTIONS"] = "detect_leaks=0"
    return Proc([shutil.which("xvfb-run") or "xvfb-run", "-a", "-s", f"-screen 0 {SIZE}x24", GAME,
                 "--test=online_play", f"--online=ws://127.0.0.1:{port}", f"--name={name}", f"--house={house}",
                 f"--role={role}", f"--shire={SHIRE}", f"--screen={SIZE}", f"--out={folder}/{role}.png"],
                ready_word=None, env=env)


async def both(a, b, word_a, word_b, what, timeout=WAIT):
    got_a = await line(a, word_a, timeout) if word_a else ""
    got_b = await line(b, word_b, timeout) if word_b else ""
    check(got_a is not None and got_b is not None, what)
    return got_a, got_b


async def steps(a, b, admin):
    ma, mb = await both(a, b, "peers: met ", "peers: met ", "each meets the other")
    if ma is None or mb is None:
        return
    check(ma.rstrip().endswith(f"in {SHIRE}") and mb.rstrip().endswith(f"in {SHIRE}"),
          f"both lords are seated in the shire they asked for ({ma.strip()} / {mb.strip()})")
    await both(a, b, "peers: wrote ", "peers: read a message", "the first writes and the second reads it")
    await both(a, b, "peers: read the answer", "peers: answered ", "the second answers and the first reads it")
    await both(a, b, "peers: declared war: ", "peers: war declared on me", "war is declared and the other is told")
    tab = [ln.strip() for ln in b.lines if "peers: players tab: " in ln]
    check(len(tab) >= 2 and tab[0].endswith("At peace") and ("War declared" in tab[-1] or "AT WAR" in tab[-1]),
          f"the second's open players tab turns from peace to the war ({tab})")
    got = await line(a, "peers: countdown moved: ", WAIT)
    check(got is not None, "the war's countdown moves in the open house window")
    await both(a, b, "peers: at war", "peers: at war", "the war begins on both sides after its notice")
    await both(a, b, "peers: marched on ", None, "an army of one marches on the other's castle")
    fa, fb = await both(a, b, "peers: battle fought", "peers: battle fought", "both read the battle news")
    if fa and fb:
        check(("won" in fa) != ("won" in fb), f"one side won the battle ({fa.strip()} / {fb.strip()})")
    await both(a, b, "peers: offered peace", "peers: peace offered", "peace is offered and reaches the other")
    await both(a, b, None, "peers: accepted peace", "the other takes the peace")
    await both(a, b, "peers: peace made", "peers: peace made", "both see the peace")
    await both(a, b, "peers: offered alliance", "peers: alliance offered", "an alliance is offered and reaches the other")
    await both(a, b, None, "peers: accepted the alliance", "the other takes the alliance")
    await both(a, b, "peers: allies", "peers: allies", "both are allies")
    await both(a, b, "peers: sent guards to ", None, "the first sends guards to the ally's castle")
    await both(a, b, "peers: guards stand at ", "peers: guards of ", "the guards arrive and stand; the ally sees them")
    got = await line(a, "peers: war check ", WAIT)
    check(got is not None and "holds for another" in got and "(Declare War greyed)" in got,
          f"the alliance ends in a peace that greys a new war ({got and got.strip()})")
    check(await line(a, "peers: guards gone home", WAIT) is not None, "the guards march home when the alliance ends")
    got = await line(b, "peers: alliance ended: ", WAIT)
    check(got is not None and "holds for another" in got, f"the second sees the alliance ended ({got and got.strip()})")
    moved = await line(b, "peers: moved to ", WAIT)
    check(moved is not None and moved.rstrip().endswith("in hallamshire"),
          f"the second moves house to the shire chosen ({moved and moved.strip()})")
    seen = await line(a, "peers: saw ", WAIT)
    where = re.search(r"moved to (\S+)", moved or "")
    check(seen is not None and where is not None and f"move to {where.group(1)} " in seen,
          f"the first sees the new seat ({seen and seen.strip()})")
    # The keeper speaks to the world, and then sends both away.
    got = wire_common.admin(admin, ADMIN_SECRET, "announce", text=ANNOUNCEMENT)
    check(got is not None and got.get("told") == 2, f"the keeper's announcement is told to both ({got})")
    na, nb = await both(a, b, "peers: news: ", "peers: news: ", "both read the keeper's announcement")
    for n in (na, nb):
        check(n and ANNOUNCEMENT in n and "(in the ticker)" in n and "(a toast)" in n,
              f"the announcement shows in the ticker and as a toast ({n and n.strip()})")
    await both(a, b, "peers: waiting for the keeper", "peers: waiting for the keeper", "both wait for the keeper")
    ids = [re.search(r"peers: met (\S+) ", g_line or "") for g_line in (mb, ma)]
    for who in ids:
        got = wire_common.admin(admin, ADMIN_SECRET, "kick", human=who.group(1) if who else "")
        check(got is not None and got.get("kicked") == 1, f"the keeper kicks {who and who.group(1)} ({got})")
    ga, gb = await both(a, b, "peers: gate ", "peers: gate ", "both land on the gate")
    for gl in (ga, gb):
        check(gl and KICKED in gl, f"the gate tells why ({gl and gl.strip()})")


async def run(folder, cfg, port, admin):
    srv = Proc([SERVER, "--server", f"--cfg={cfg}", f"--data={folder}/data", f"--logs={folder}/logs",
                f"--port={port}", f"--admin_port={admin}"])
    # One after the other: two virtual displays started at once may pick the same number.
    a, b = game(folder, port, "a", "Walter", "Ashby"), None
    try:
        check(await line(a, "online: world ", WAIT) is not None, "the first game enters the world")
        if wire_common.failures:
            return
        b = game(folder, port, "b", "Hugh", "Bramley")
        check(await line(b, "online: world ", WAIT) is not None, "the second game enters the world")
        if wire_common.failures:
            return
        # Both came in without a newcomer's peace, to be at war at once; the keeper now gives the
        # world its usual one, which a lord who moves house comes under.
        got = wire_common.admin(admin, ADMIN_SECRET, "set", key="newcomer_peace", value=172800)
        check(got is not None and got.get("ok") is True,
              f"the keeper sets the newcomer's peace ({got})")
        await steps(a, b, admin)
        for g in (a, b):
            stuck = [ln.strip() for ln in g.lines if "peers: stuck" in ln]
            check(not stuck, f"the script goes through ({stuck})")
            stale = [ln.strip() for ln in g.lines if "was not drawn anew" in ln]
            check(not stale, f"the open windows follow the world ({stale})")
            check(await line(g, "peers: done", WAIT) is not None, "the script ends")
            rc = await asyncio.get_running_loop().run_in_executor(None, lambda: g.proc.wait(30))
            check(rc == 0, f"the game ends cleanly ({rc})")
        want = [f"a_{i + 1:02d}_{n}.png" for i, n in enumerate(SHOTS_A)] + \
               [f"b_{i + 1:02d}_{n}.png" for i, n in enumerate(SHOTS_B)]
        shots = sorted(glob.glob(f"{folder}/[ab]_*.png"))
        got = sorted(os.path.basename(s) for s in shots)
        check(got == sorted(want), f"every step is shot ({sorted(set(want) ^ set(got))})")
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
                    print("".join(ln for ln in g.lines if "peers:" in ln or "refused" in ln)[-6000:])
                    print(g.log()[-2000:])


def main():
    with tempfile.TemporaryDirectory() as folder:
        svc_port, port, admin = free_port(), free_port(), free_port()
        cfg = world_cfg(folder, svc_port, SECRET, ADMIN_SECRET,
                        f"newcomer_peace_hours = 0\nwar_notice_hours = {NOTICE_HOURS}\n")
        svc = Proc([SERVICE, f"--cfg={cfg}", f"--data={folder}/svc", f"--mail={folder}/mail", "--ops=1",
                    "--mem_mb=8"])
        try:
            asyncio.run(run(folder, cfg, port, admin))
        finally:
            svc.stop()
    report("peers play test")


if __name__ == "__main__":
    main()
