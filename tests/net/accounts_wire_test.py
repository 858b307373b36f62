#!/usr/bin/env python3
"""Accounts end to end on loopback: zizuze-accounts and the world server started from a temporary
folder, driven by Python's websockets and plain HTTP. Usage:
accounts_wire_test.py PATH-TO-zizuze-server PATH-TO-zizuze-accounts

Sign-up, log-in, resume, password change, an e-mail reset code, making a lord (each refusal of its
checks), entering the world, a take-over from a second connection, log-out and deletion (the lord
retires); on the service itself: every endpoint, a wrong secret, throttled guesses."""
import asyncio
import glob
import http.client
import json
import os
import re
import subprocess
import sys
import tempfile
import time

import websockets

import wire_common
from wire_common import Proc, check, frame, free_port, kicked, report, until, world_cfg

SERVER, SERVICE = sys.argv[1], sys.argv[2]
SECRET = "a shared secret for the test"
wire_common.TIMEOUT = 10.0


def call(port, method, path, body=None, secret=SECRET):
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    headers = {"Content-Type": "application/json", "Connection": "close"}
    if secret is not None:
        headers["X-KVL-Secret"] = secret
    c.request(method, path, body=None if body is None else json.dumps(body), headers=headers)
    r = c.getresponse()
    data = json.loads(r.read() or b"null")
    c.close()
    return r.status, data


async def ask(ws, msg, answer):
    await ws.send(frame(msg))
    return await until(ws, lambda m: m["t"] == answer)


async def fresh(port):
    ws = await websockets.connect(f"ws://127.0.0.1:{port}/", max_size=None, ping_interval=None, open_timeout=5)
    await ask(ws, {"t": "hello", "proto": 1, "game": "accounts test", "os": "python"}, "hello")
    return ws


ARMS = ["#1e3f8c", "per_pale", "#f2efe6", "stag", "#e5b00e"]


def service_checks(port, folder):
    # A wrong or missing secret opens nothing.
    st, a = call(port, "GET", "/v1/health", secret="wrong")
    check(st == 403 and a["ok"] is False and a["err"] == "secret", "the service refuses a wrong secret")
    st, a = call(port, "GET", "/v1/health", secret=None)
    check(st == 403 and a["err"] == "secret", "the service refuses a request without the secret")
    st, a = call(port, "GET", "/v1/health")
    check(st == 200 and a == {"ok": True, "open": True, "mail": True}, "health answers open and mail")
    # Sign-up rules are the service's own too.
    for body, code in [({"name": "ab", "password": "long enough"}, "bad_name"),
                       ({"name": "sh1thead", "password": "long enough"}, "bad_name"),
                       ({"name": "Hal; DROP TABLE", "password": "long enough"}, "bad_name"),
                       ({"name": "Hal", "password": "short"}, "weak_password"),
                       ({"name": "Hal", "password": "long enough", "email": "not an address"}, "bad_email")]:
        st, a = call(port, "POST", "/v1/signup", dict(body, ip="1.2.3.4"))
        check(a["ok"] is False and a["err"] == code, f"sign-up {body['name']!r} is refused {code}")
    st, a = call(port, "POST", "/v1/signup", {"name": "Hal", "password": "long enough", "ip": "1.2.3.4"})
    check(a["ok"] and isinstance(a["account"], int) and len(a["token"]) >= 32, "a sign-up gives an account and token")
    st, b = call(port, "POST", "/v1/signup", {"name": "hal", "password": "another one", "ip": "1.2.3.4"})
    check(b["ok"] is False and b["err"] == "name_taken", "the same name in other letters is name_taken")
    st, r = call(port, "POST", "/v1/resume", {"token": a["token"], "ip": "1.2.3.4"})
    check(r["ok"] and r["account"] == a["account"] and "token" not in r, "a token resumes")
    st, r = call(port, "POST", "/v1/set_human", {"account": a["account"], "human": "h77"})
    check(r["ok"], "set_human takes a lord")
    st, r = call(port, "POST", "/v1/set_human", {"account": a["account"], "human": "x' OR 1=1"})
    check(r["ok"] is False, "set_human refuses what is no lord id")
    st, r = call(port, "POST", "/v1/login", {"name": "HAL", "password": "long enough", "ip": "1.2.3.4"})
    check(r["ok"] and r["human"] == "h77" and r["token"] != a["token"], "a log-in gives the lord and a new token")
    st, r = call(port, "GET", "/v1/idle?days=0")
    check(r["ok"] and "h77" in r["humans"], "idle lists accounts idle that long")
    st, r = call(port, "GET", "/v1/idle?days=1")
    check(r["ok"] and r["humans"] == [], "an account seen today is not idle for a day")
    # Password guesses are limited per account: past the limit even the right one is refused.
    for _ in range(8):
        call(port, "POST", "/v1/login", {"name": "Hal", "password": "wrong guess", "ip": f"9.9.9.{_}"})
    st, r = call(port, "POST", "/v1/login", {"name": "Hal", "password": "long enough", "ip": "5.5.5.5"})
    check(r["ok"] is False and r["err"] == "rate", "guesses past the limit are refused rate for the account")
    # ... and per address, whatever names it tries.
    for i in range(30):
        call(port, "POST", "/v1/login", {"name": f"nobody{i}", "password": "wrong guess", "ip": "6.6.6.6"})
    st, r = call(port, "POST", "/v1/signup", {"name": "Ivo", "password": "long enough", "ip": "6.6.6.6"})
    st, r = call(port, "POST", "/v1/login", {"name": "Ivo", "password": "long enough", "ip": "6.6.6.6"})
    check(r["ok"] is False and r["err"] == "rate", "guesses past the limit are refused rate for the address")
    # Reset codes: five wrong guesses spend the code, so that even the right one is refused after.
    st, t = call(port, "POST", "/v1/signup", {"name": "Jory", "password": "long enough", "ip": "7.7.7.1",
                                              "email": "jory@example.org"})
    st, r = call(port, "POST", "/v1/reset_ask", {"name": "Jory", "email": "JORY@example.org", "ip": "7.7.7.1"})
    files = glob.glob(os.path.join(folder, "mail", "*.eml"))
    code = re.search(r"code is (\d{6})", open(files[0]).read()).group(1) if files else "?"
    check(r["ok"] and len(files) == 1, "a reset code is mailed to the drop")
    check("good for 15 minutes" in r["msg"] and files and "good for 15 minutes" in open(files[0]).read(),
          "the answer and the mail give the code 15 minutes, as the game's screen does")
    for i in range(5):
        wrong = f"{(int(code) + 1 + i) % 1000000:06d}"
        call(port, "POST", "/v1/reset_do", {"name": "Jory", "code": wrong, "password": "brand new one", "ip": f"7.7.8.{i}"})
    st, r = call(port, "POST", "/v1/reset_do", {"name": "Jory", "code": code, "password": "brand new one", "ip": "7.7.9.9"})
    check(r["ok"] is False and r["err"] in ("rate", "bad_code"), "five wrong codes spend the code")
    st, r = call(port, "POST", "/v1/reset_ask", {"name": "Jory", "email": "someone@else.org", "ip": "7.7.7.1"})
    check(r["ok"] and len(glob.glob(os.path.join(folder, "mail", "*.eml"))) == 1,
          "a wrong e-mail is answered alike, and no mail is written")
    for f in glob.glob(os.path.join(folder, "mail", "*.eml")):
        os.remove(f)
    st, r = call(port, "POST", "/v1/logout", {"token": a["token"]})
    st, r = call(port, "POST", "/v1/resume", {"token": a["token"], "ip": "1.2.3.4"})
    check(r["ok"] is False and r["err"] == "bad_token", "a token logged out no longer resumes")
    st, r = call(port, "POST", "/v1/nothing", {})
    check(r["ok"] is False, "an unknown path is refused")
    # The database keeps no password, token or e-mail in the clear.
    db = open(os.path.join(folder, "svc", "accounts", "accounts.db"), "rb").read()
    check(b"long enough" not in db and a["token"].encode() not in db, "no password or token stands in the database")


async def world(port, mail_dir, srv):
    # Sign-up through the world, a rude name and a bad e-mail first.
    ws = await fresh(port)
    a = await ask(ws, {"t": "signup", "name": "fuckwit", "pass": "long enough"}, "auth")
    check(a["ok"] is False and a["err"] == "bad_name" and a["msg"] == "Please choose another log-in name.",
          "a rude log-in name is refused by the world")
    a = await ask(ws, {"t": "signup", "name": "Ada", "pass": "long enough", "email": 5}, "auth")
    check(a["ok"] is False and a["err"] == "bad_email", "an e-mail that is no text is refused")
    a = await ask(ws, {"t": "signup", "name": "Ada", "pass": "long enough", "email": " ada@example.org "}, "auth")
    check(a["ok"] is True and a["human"] == "" and a["name"] == "Ada" and a["dk"] == "", "a sign-up logs in without a lord")
    token = a["token"]
    # Making a lord: each check refuses in its turn.
    good = {"t": "lord", "female": False, "name": "Alfred", "house": "Ashby", "arms": ARMS, "region": ""}
    for change, code in [({"female": None}, "bad_name"), ({"name": "Agnes"}, "bad_name"),
                         ({"house": "Nowhere"}, "bad_house"), ({"arms": ARMS[:4]}, "bad_arms"),
                         ({"arms": ARMS[:3] + ["dragon", ARMS[4]]}, "bad_arms"),
                         ({"region": "atlantis"}, "bad_region")]:
        m = dict(good, **change)
        if change.get("female", 0) is None:
            del m["female"]
        r = await ask(ws, m, "lord")
        check(r["ok"] is False and r["err"] == code, f"a lord with {change} is refused {code}")
    r = await ask(ws, dict(good, region="devon"), "lord")
    check(r["ok"] is True and r["human"].startswith("h") and r["seat"], "the lord is made")
    human = r["human"]
    begin = await until(ws, lambda m: m["t"] == "v" and m["k"] == "begin")
    check(begin["h"] == human, "the first picture follows the new lord")
    r = await ask(ws, good, "lord")
    check(r["ok"] is False and r["err"] == "has_lord", "a second lord is refused has_lord")

    # Another account: the same name and house is taken, so are the same arms.
    ws2 = await fresh(port)
    b = await ask(ws2, {"t": "signup", "name": "Bede", "pass": "long enough"}, "auth")
    check(b["ok"], "a second account signs up")
    r = await ask(ws2, dict(good, arms=["#b3121f", "plain", "#f2efe6", "lion", "#e5b00e"]), "lord")
    check(r["ok"] is False and r["err"] == "name_taken", "the same name and house is name_taken")
    r = await ask(ws2, dict(good, name="Aldous"), "lord")
    check(r["ok"] is False and r["err"] == "arms_taken", "the same arms are arms_taken")
    r = await ask(ws2, dict(good, name="Aldous", arms=ARMS[:4] + ["#b3121f"]), "lord")
    check(r["ok"] is True, "arms differing in one colour are accepted")
    # A deletion the service accepts retires the lord even when the game has gone meanwhile.
    await ws2.send(frame({"t": "delete_account", "pass": "long enough"}))
    await ws2.close()
    bede = r["human"]

    # A second connection logs in to the first account: the first is taken over.
    ws3 = await fresh(port)
    a3 = await ask(ws3, {"t": "login", "name": "ada", "pass": "long enough"}, "auth")
    k, code = await kicked(ws)
    check(k and k["why"] == "takeover" and code == 1000, "the first game is taken over with 1000")
    check(a3["ok"] and a3["human"] == human, "the second game logs in to the same lord")
    await until(ws3, lambda m: m["t"] == "v" and m["k"] == "me")
    # Password changes: wrong old, weak new, then right.
    r = await ask(ws3, {"t": "password", "old": "not it at all", "new": "a better one"}, "account")
    check(r["ok"] is False and r["err"] == "bad_login", "a wrong old password is refused")
    r = await ask(ws3, {"t": "password", "old": "long enough", "new": "short"}, "account")
    check(r["ok"] is False and r["err"] == "weak_password", "a weak new password is refused")
    r = await ask(ws3, {"t": "password", "old": "long enough", "new": "a better one"}, "account")
    check(r["ok"] is True, "the password is changed")
    r = await ask(ws3, {"t": "email_set", "pass": "a better one", "email": "ada@example.org"}, "account")
    check(r["ok"] is True and r["what"] == "email" and "scrambled" in r["msg"], "the e-mail is set")
    # Resume with the token from another connection.
    ws4 = await fresh(port)
    r = await ask(ws4, {"t": "resume", "token": a3["token"]}, "auth")
    check(r["ok"] and r["human"] == human, "the token resumes on another connection")
    k, code = await kicked(ws3)
    check(k and k["why"] == "takeover", "and takes the game over")
    r = await ask(ws4, {"t": "logout"}, "kick")
    check(r["why"] == "logout", "log-out ends the connection")
    ws5 = await fresh(port)
    r = await ask(ws5, {"t": "resume", "token": a3["token"]}, "auth")
    check(r["ok"] is False and r["err"] == "bad_token", "a logged-out token is refused")

    # A reset code by e-mail, written to the mail drop.
    r = await ask(ws5, {"t": "reset_ask", "name": "Ada", "email": "ada@example.org"}, "reset")
    check(r["ok"] is True and r["step"] == "ask", "a reset code is asked for")
    files = glob.glob(os.path.join(mail_dir, "*.eml"))
    code6 = re.search(r"code is (\d{6})", open(files[0]).read()).group(1) if files else ""
    check(len(files) == 1 and code6, "the mail with the code is in the mail drop")
    wrong = "000000" if code6 != "000000" else "111111"
    r = await ask(ws5, {"t": "reset_do", "name": "Ada", "code": wrong, "pass": "the newest one"}, "reset")
    check(r["ok"] is False and r["err"] == "bad_code", "a wrong code is refused")
    r = await ask(ws5, {"t": "reset_do", "name": "Ada", "code": code6, "pass": "the newest one"}, "reset")
    check(r["ok"] is True and r["msg"] == "Your password is changed. Log in with it now.", "the code sets the password")
    a5 = await ask(ws5, {"t": "login", "name": "Ada", "pass": "the newest one"}, "auth")
    check(a5["ok"] and a5["human"] == human, "the new password logs in")
    await until(ws5, lambda m: m["t"] == "v" and m["k"] == "me")
    # Deletion: a wrong password, then the right one; the lord retires.
    r = await ask(ws5, {"t": "delete_account", "pass": "not it"}, "account")
    check(r["ok"] is False and r["err"] == "bad_login", "deletion with a wrong password is refused")
    r = await ask(ws5, {"t": "delete_account", "pass": "the newest one"}, "account")
    check(r["ok"] is True and r["gone"] is True, "the account is deleted")
    k, code = await kicked(ws5)
    check(k and k["why"] == "gone" and code == 1000, "and the game is closed with gone")
    await asyncio.sleep(0.3)
    check(f"RETIRE human={human} (account deleted)" in srv.log(), "the deleted account's lord retires")
    check(f"RETIRE human={bede} (account deleted)" in srv.log(), "a deletion retires the lord of a game already gone")
    ws6 = await fresh(port)
    r = await ask(ws6, {"t": "login", "name": "Ada", "pass": "the newest one"}, "auth")
    check(r["ok"] is False and r["err"] == "bad_login", "the deleted account no longer logs in")
    # Six refused log-ins end the connection.
    for _ in range(5):
        await ask(ws6, {"t": "login", "name": "Nobody", "pass": "x"}, "auth")
    k, code = await kicked(ws6)
    check(k and k["why"] == "rate", "the sixth refused try ends the connection")


def main():
    with tempfile.TemporaryDirectory() as folder:
        svc_port, port, admin = free_port(), free_port(), free_port()
        cfg = world_cfg(folder, svc_port, SECRET)
        mail = os.path.join(folder, "mail")
        svc = Proc([SERVICE, f"--cfg={cfg}", f"--data={folder}/svc", f"--mail={mail}", "--ops=1", "--mem_mb=8"],
                   " LISTEN ")
        # Without the shared secret neither program starts.
        bare = os.path.join(folder, "bare.cfg")
        open(bare, "w").write(f"[net]\naccounts_port = {free_port()}\n")
        r = subprocess.run([SERVICE, f"--cfg={bare}", f"--data={folder}/bare"], capture_output=True, text=True, timeout=30)
        check(r.returncode == 2 and "secret" in r.stdout, "the service does not start without a secret")
        r = subprocess.run([SERVER, "--server", f"--cfg={bare}", f"--data={folder}/bare", f"--logs={folder}/bare",
                            f"--port={free_port()}", f"--admin_port={free_port()}"], capture_output=True, text=True,
                           timeout=60)
        check(r.returncode == 2 and "[secrets] accounts" in r.stdout, "the world does not start without a secret")
        srv = Proc([SERVER, "--server", f"--cfg={cfg}", f"--data={folder}/data", f"--logs={folder}/logs",
                    f"--port={port}", f"--admin_port={admin}", "--health_every=0.5", "--idle_first=0.5"], " LISTEN ")
        try:
            service_checks(svc_port, folder)
            time.sleep(1.0)
            check("ACCOUNTS the account service is answering" in srv.log(), "the world hears the service's health")
            check("IDLE 0 idle lords retired (of 0 named)" in srv.log(), "the world asks after idle accounts")
            asyncio.run(world(port, mail, srv))
            check(SECRET not in srv.log() + svc.log(), "the secret is never logged")
        finally:
            srv.stop()
            svc.stop()
    report("accounts wire test")


if __name__ == "__main__":
    main()
