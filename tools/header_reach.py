#!/usr/bin/env python3
"""Prints how many of the build's objects include a header, directly or through others, read from
the dependency list Ninja keeps for a build folder. A header that reaches most of the build costs
a rebuild of most of the game when one line of it changes.

    python3 tools/header_reach.py BUILD_DIR [HEADER ...]      (default: src/core/game.h)
"""
import subprocess
import sys


def reach(build_dir, headers):
    out = subprocess.run(["ninja", "-C", build_dir, "-t", "deps"], check=True, capture_output=True,
                         text=True).stdout
    objects = 0
    hits = {h: 0 for h in headers}
    libs = {h: 0 for h in headers}
    lib_objects = 0
    seen = set()
    obj = None
    for line in out.splitlines():
        if line and not line[0].isspace():
            obj = line.split(":", 1)[0]
            objects += 1
            in_lib = obj.startswith("CMakeFiles/zz_")
            lib_objects += in_lib
            seen = set()
            continue
        path = line.strip().replace("\\", "/")
        for h in headers:
            if h not in seen and path.endswith("/" + h):
                seen.add(h)
                hits[h] += 1
                libs[h] += obj.startswith("CMakeFiles/zz_")
    return objects, lib_objects, hits, libs


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    headers = argv[2:] or ["src/core/game.h"]
    objects, lib_objects, hits, libs = reach(argv[1], headers)
    for h in headers:
        print(f"{h} reaches {hits[h]} of {objects} objects ({libs[h]} of {lib_objects} library objects)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
