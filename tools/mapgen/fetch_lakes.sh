#!/bin/sh
# Write lakes_gshhg.txt: the outlines of the isles' lakes of 4 km² or more (GSHHG level 2, lake
# shores) and of the islands of 0.2 km² or more in them (level 3), at full resolution, as
# "> ... Level N" headers followed by "lon lat" lines. Needs Debian's gmt and gmt-gshhg-full.
# The output is committed, so the map generator itself needs neither.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out="$here/lakes_gshhg.txt"
gmt coast -R-11/2/49.8/61 -Df -M -W2 -A4/2/2 > "$out.tmp"
gmt coast -R-11/2/49.8/61 -Df -M -W3 -A0.2/3/3 >> "$out.tmp"
mv "$out.tmp" "$out"
