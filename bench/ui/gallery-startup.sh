#!/usr/bin/env bash
# Start-up and idle figures of svgallery on an X display (a private Xvfb when
# DISPLAY is not set):
#   - time from process start to the first frame on screen (median of N runs),
#   - resident memory once the window is up,
#   - CPU time used over 10 s of idling with the window open (target: 0).
# Usage: bench/ui/gallery-startup.sh [build dir] [runs]
set -euo pipefail
build=${1:-build}
runs=${2:-10}
bin="$build/bin/svgallery"
[ -x "$bin" ] || { echo "no $bin: build svgallery first" >&2; exit 1; }

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime

times=()
for _ in $(seq "$runs"); do
  t=$("$bin" --first-frame-exit | awk '/first-frame-ms/ {print $2}')
  times+=("$t")
done
median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}')
echo "first frame: median ${median} ms over ${runs} runs (all: ${times[*]})"

"$bin" &
pid=$!
for _ in $(seq 200); do
  ls "$runtime"/svassistant-ui-"$pid"-*.sock >/dev/null 2>&1 && break
  sleep 0.05
done
sleep 1
rss=$(awk '/VmRSS/ {print $2, $3}' "/proc/$pid/status")
echo "resident memory after start: $rss"

ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
before=$(ticks)
sleep 10
after=$(ticks)
echo "CPU over 10 s idle: $(( (after - before) * 1000 / hz )) ms ($((after - before)) ticks)"
kill "$pid"
wait "$pid" 2>/dev/null || true
