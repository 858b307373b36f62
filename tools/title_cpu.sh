#!/usr/bin/env bash
# How much of one core the idle title screen takes: starts the game under a virtual X display with
# an empty user folder, waits for the title, then reads the process's CPU time over SECONDS (10).
# Usage: tools/title_cpu.sh [path/to/zizuze]   (default build/release/zizuze)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build/release/zizuze}
secs=${SECONDS_IDLE:-10}
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
export XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=xcb
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
    "$0" --screen=1920x1080 >/dev/null 2>&1 &
    pid=$!
    sleep 3
    tick=$(getconf CLK_TCK)
    read -r -a a < /proc/$pid/stat
    t0=$(( a[13] + a[14] ))
    sleep "$1"
    read -r -a b < /proc/$pid/stat
    t1=$(( b[13] + b[14] ))
    kill $pid
    awk -v d=$(( t1 - t0 )) -v tick="$tick" -v s="$1" \
        "BEGIN { printf \"idle title: %.1f%% of one core over %d s\n\", 100 * d / tick / s, s }"
' "$bin" "$secs"
