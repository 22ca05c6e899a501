#!/usr/bin/env bash
# CPU used by svgallery after a fling of its long list has come to rest (target:
# 0): the list is flung with xdotool (press, a quick 150-pixel move up,
# release), the animation is given 3 s to stop (it needs well under 1 s), and
# the process's CPU time is read from /proc over the next 10 s. The CPU of the
# 3 s that include the fling is printed too, for comparison.
# Usage: bench/ui/fling-idle-cpu.sh [build dir]
set -euo pipefail
build=${1:-build}
bin="$build/bin/svgallery"
[ -x "$bin" ] || { echo "no $bin: build svgallery first" >&2; exit 1; }
command -v xdotool >/dev/null || { echo "xdotool is needed" >&2; exit 1; }

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime

"$bin" --dpi 96 --pos 100,100 &
pid=$!
for _ in $(seq 200); do
  ls "$runtime"/svassistant-ui-"$pid"-*.sock >/dev/null 2>&1 && break
  sleep 0.05
done
sleep 1

# The list sits at (540, 390) - (756, 630) in the window (96 DPI).
eval "$(xdotool search --onlyvisible --pid "$pid" | head -1 | xargs xdotool getwindowgeometry --shell)"
x=$((X + 640)); y=$((Y + 560))

ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)

start=$(ticks)
xdotool mousemove --sync "$x" "$y" mousedown 1
for step in 1 2 3; do xdotool mousemove --sync "$x" $((y - step * 50)); done
xdotool mouseup 1
sleep 3
settled=$(ticks)
sleep 10
after=$(ticks)
echo "CPU over the 3 s with the fling: $(( (settled - start) * 1000 / hz )) ms ($((settled - start)) ticks)"
echo "CPU over 10 s after the fling stopped: $(( (after - settled) * 1000 / hz )) ms ($((after - settled)) ticks)"
kill "$pid"
wait "$pid" 2>/dev/null || true
