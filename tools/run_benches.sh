#!/usr/bin/env bash
# Runs every built benchmark program of a build folder (default build/release) in turn, stopping at
# the first that fails. The programs of the screens (those linked with Qt's GUI module) need a
# display with GL: one virtual X display (Xvfb, the xvfb package) is started for them all, as the
# GL tests do, and they run there on Qt's xcb platform. Each benchmark is warmed up before it is
# timed, so that one first iteration that builds shaders or fills caches is not what is measured.
# Arguments after the folder go to every program (e.g. --benchmark_filter=Frame).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build/release}
shift || true
[ -d "$dir/bench" ] || { echo "no benchmarks under $dir/bench: build them first" >&2; exit 1; }
command -v xvfb-run >/dev/null || { echo "the screens' benchmarks need xvfb-run (make deps)" >&2; exit 1; }
# The script runs itself again under the virtual display, then runs the programs there.
if [ "${ZZ_BENCH_DISPLAY:-}" != 1 ]; then
    export ZZ_BENCH_DISPLAY=1 DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/zz-no-session-bus
    exec xvfb-run -a -s "-screen 0 1920x1080x24" "$PWD/tools/run_benches.sh" "$dir" "$@"
fi
for b in "$dir"/bench/*_bench; do
    [ -x "$b" ] || continue
    echo "== $b"
    if ldd "$b" | grep -q libQt6Gui; then
        QT_QPA_PLATFORM=xcb "$b" --benchmark_min_time=0.2 --benchmark_min_warmup_time=0.5 "$@"
    else
        "$b" --benchmark_min_time=0.2 --benchmark_min_warmup_time=0.1 "$@"
    fi
done
