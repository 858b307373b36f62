#!/usr/bin/env python3
"""Makes what an update server offers: a key pair, a pack of the game's data folders, and the
signed sheet "latest.json" naming the pack. Needs only Python and the openssl command.

    make_update.py keygen OUTDIR [--rsa BITS]
        OUTDIR/update_key.pem (private: keep it out of the game's tree) and
        OUTDIR/update_key.txt (public: the game's data/update_key.txt). Ed25519 unless --rsa.
    make_update.py pack ROOT OUT.pck [--dirs data,art,fonts,audio,shaders,licences]
        a tar of the named folders under ROOT (plain files and folders only).
    make_update.py sheet KEY.pem PACK.pck VERSION ENGINE OUT.json
        [--min-installed V] [--platform windows] [--note TEXT]... [--full-file NAME]
        the manifest for PACK and the sheet that carries it, signed with KEY.pem.

ENGINE is the build identity of the game executable the pack is for (its project version):
a pack holds data only, and a game of another build refuses it.
"""
import argparse
import base64
import hashlib
import json
import os
import subprocess
import sys
import tarfile
import tempfile

GAME_ID = "st-corvellan-castle"
DIRS = "data,art,fonts,audio,shaders,licences"


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def keygen(a):
    os.makedirs(a.outdir, exist_ok=True)
    priv = os.path.join(a.outdir, "update_key.pem")
    if a.rsa:
        run("openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", f"rsa_keygen_bits:{a.rsa}", "-out", priv)
    else:
        run("openssl", "genpkey", "-algorithm", "ED25519", "-out", priv)
    os.chmod(priv, 0o600)
    run("openssl", "pkey", "-in", priv, "-pubout", "-out", os.path.join(a.outdir, "update_key.txt"))


def pack(a):
    def plain(info):
        if not (info.isfile() or info.isdir()):
            raise SystemExit(f"{info.name}: only plain files and folders go into a pack")
        info.uid = info.gid = 0
        info.uname = info.gname = ""
        info.mtime = 0
        return info

    with tarfile.open(a.out, "w", format=tarfile.USTAR_FORMAT) as tar:
        for d in a.dirs.split(","):
            path = os.path.join(a.root, d)
            if os.path.isdir(path):
                tar.add(path, arcname=d, filter=plain, recursive=True)


def sheet(a):
    with open(a.pack, "rb") as f:
        body = f.read()
    parts = a.version.split(".")
    code = int(parts[0]) * 10000 + int(parts[1]) * 100 + int(parts[2])
    manifest = {
        "format": 1,
        "game": GAME_ID,
        "version": a.version,
        "code": code,
        "engine": a.engine,
        "packs": {a.platform: {"file": os.path.basename(a.pack), "size": len(body),
                               "sha256": hashlib.sha256(body).hexdigest()}},
    }
    if a.min_installed:
        manifest["min_installed"] = a.min_installed
    if a.full_file:
        manifest["full"] = {a.platform: {"file": a.full_file}}
    if a.note:
        manifest["notes"] = a.note
    mbytes = json.dumps(manifest, ensure_ascii=False).encode("utf-8")
    with tempfile.TemporaryDirectory() as tmp:
        mfile, sfile = os.path.join(tmp, "m"), os.path.join(tmp, "s")
        with open(mfile, "wb") as f:
            f.write(mbytes)
        kind = subprocess.run(["openssl", "pkey", "-in", a.key, "-noout", "-text"], check=True,
                              stdout=subprocess.PIPE, text=True).stdout
        if "ED25519" in kind:
            run("openssl", "pkeyutl", "-sign", "-inkey", a.key, "-rawin", "-in", mfile, "-out", sfile)
        else:
            run("openssl", "dgst", "-sha256", "-sign", a.key, "-out", sfile, mfile)
        with open(sfile, "rb") as f:
            sig = f.read()
    out = {"format": 1, "manifest": base64.b64encode(mbytes).decode(), "sig": base64.b64encode(sig).decode()}
    with open(a.out, "w", encoding="utf-8") as f:
        json.dump(out, f)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = p.add_subparsers(dest="cmd", required=True)
    k = sub.add_parser("keygen")
    k.add_argument("outdir")
    k.add_argument("--rsa", type=int, default=0)
    k.set_defaults(go=keygen)
    q = sub.add_parser("pack")
    q.add_argument("root")
    q.add_argument("out")
    q.add_argument("--dirs", default=DIRS)
    q.set_defaults(go=pack)
    s = sub.add_parser("sheet")
    for name in ("key", "pack", "version", "engine", "out"):
        s.add_argument(name)
    s.add_argument("--min-installed", default="")
    s.add_argument("--platform", default="windows")
    s.add_argument("--note", action="append", default=[])
    s.add_argument("--full-file", default="")
    s.set_defaults(go=sheet)
    a = p.parse_args()
    a.go(a)


if __name__ == "__main__":
    sys.exit(main())
