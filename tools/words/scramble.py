#!/usr/bin/env python3
"""Writes the name filter's word lists, scrambled with ROT13, into src/sim/words_lists.h.

The lists are kept only in scrambled form, so that nobody reading the source meets them by chance.
To change them: `scramble.py --dump > lists.txt`, edit lists.txt (one list a line, "NAME: words"),
then `scramble.py lists.txt`, and delete lists.txt."""
import codecs
import pathlib
import re
import shutil
import subprocess
import sys

OUT = pathlib.Path(__file__).resolve().parents[2] / "src/sim/words_lists.h"
NAMES = ["_STRONG", "_PREFIX", "_SUFFIX", "_PLAIN", "_PSUFFIX", "_EXACT", "_EMBED", "_EXCL", "_VERBS",
         "_SELVES", "_PHRASES"]


def rot(s):
    return codecs.encode(s, "rot13")


def dump():
    text = OUT.read_text()
    for name in NAMES:
        m = re.search(r"%s =([^;]*);" % re.escape(name), text)
        words = "".join(re.findall(r'"([^"]*)"', m.group(1))) if m else ""
        print(f"{name}: {rot(words)}")


def write(path):
    lists = {}
    for line in pathlib.Path(path).read_text().splitlines():
        if ":" not in line:
            continue
        name, words = line.split(":", 1)
        if name.strip() in NAMES:
            lists[name.strip()] = " ".join(words.split())
    missing = [n for n in NAMES if n not in lists]
    if missing:
        raise SystemExit("missing lists: " + ", ".join(missing))
    out = ["#pragma once",
           "// The name filter's word lists, scrambled with ROT13 (written by tools/words/scramble.py).",
           "#include <string_view>", "", "namespace zz::words_lists {", ""]
    for name in NAMES:
        # Pieces of at most 80 characters, broken after a space, so that the lines stay short.
        text, pieces = rot(lists[name]), []
        while len(text) > 80:
            cut = text.rfind(" ", 0, 80) + 1 or 80
            pieces.append(text[:cut])
            text = text[cut:]
        pieces.append(text)
        out.append(f"inline constexpr std::string_view {name} =")
        out.append("\n".join(f'    "{p}"' for p in pieces) + ";")
    out += ["", "} // namespace zz::words_lists", ""]
    OUT.write_text("\n".join(out))
    if shutil.which("clang-format"):
        subprocess.run(["clang-format", "-i", str(OUT)], check=True)


if __name__ == "__main__":
    if sys.argv[1:] == ["--dump"]:
        dump()
    elif len(sys.argv) == 2:
        write(sys.argv[1])
    else:
        raise SystemExit(__doc__)
