#!/usr/bin/env bash
# How much of one core the game screen takes at rest: starts a new game (Cornwall) under a virtual
# X display with an empty user folder in the scripted run mode at SCREEN (1280x720), waits WARM seconds
# (12) for the map to settle, then reads the process's CPU time (every thread, llvmpipe's too) and
# resident memory over SECONDS_IDLE (10). The clock runs; with PAUSED=1 the game is paused first.
# Usage: tools/game_cpu.sh [path/to/zizuze]   (default build/release/zizuze)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build/release/zizuze}
secs=${SECONDS_IDLE:-10}
warm=${WARM:-12}
screen=${SCREEN:-1280x720}
extra=()
[ "${PAUSED:-0}" = 1 ] && extra+=(--paused)
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
export XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=xcb
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/zz-no-session-bus
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
    "$0" --test=game --frames=-1 --screen="$3" "${@:4}" >"$HOME/out.txt" 2>&1 &
    pid=$!
    sleep "$2"
    tick=$(getconf CLK_TCK)
    read -r -a a < /proc/$pid/stat
    t0=$(( a[13] + a[14] ))
    sleep "$1"
    read -r -a b < /proc/$pid/stat
    t1=$(( b[13] + b[14] ))
    rss=$(awk "/VmRSS/ { print \$2 }" /proc/$pid/status)
    kill $pid
    grep -q "the map is drawn flat" "$HOME/out.txt" && map=flat || map=shaded
    awk -v d=$(( t1 - t0 )) -v tick="$tick" -v s="$1" -v rss="$rss" -v map="$map" -v screen="$3" \
        "BEGIN { printf \"game screen at rest (%s map, %s): %.1f%% of one core over %d s, %d MB resident\n\", map, screen, 100 * d / tick / s, s, rss / 1024 }"
' "$bin" "$secs" "$warm" "$screen" "${extra[@]}"
