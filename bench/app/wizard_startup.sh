#!/usr/bin/env bash
# Start-up figures of the wizard against svservice on loopback, without an
# installation, on an X display (a private Xvfb when DISPLAY is not set):
#   - process start to the first wizard frame (target under 150 ms),
#   - process start to the catalogue rows on screen (target under 300 ms),
#   - resident memory on the list page.
# Medians of N runs, each in a fresh home (settings, XDG folders, temp).
# Usage: bench/app/wizard_startup.sh [build dir] [runs]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-10}
bin="$build/bin"
for p in WizardStartup svservice ollama; do
  [ -x "$bin/$p" ] || { echo "no $bin/$p: build WizardStartup, svservice and ollama first" >&2; exit 1; }
done
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build" "$runs"
fi
cd "$(dirname "$0")/../.."

work=$(mktemp -d)
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
scripts/make-demo-data "$work/service" "http://127.0.0.1:$port" "$bin" >/dev/null
"$bin/svservice" --listen "127.0.0.1:$port" --data "$work/service" --lifetime 600 > "$work/svservice.log" 2>&1 &
service=$!
trap 'kill $service 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 100); do grep -q listening "$work/svservice.log" && break; sleep 0.1; done
export SVASSISTANT_SERVICE="127.0.0.1:$port"
# Nothing answers here: no runtime is asked about (no installation anyway).
export OLLAMA_HOST="127.0.0.1:9"

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
first=() rows=() rss=()
for i in $(seq "$runs"); do
  home="$work/home$i"
  mkdir -p "$home"/{registry,config,data,state,tmp} && mkdir -m 700 "$home/run"
  out=$(SVASSISTANT_REGISTRY="$home/registry" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
        XDG_STATE_HOME="$home/state" TMPDIR="$home/tmp" XDG_RUNTIME_DIR="$home/run" "$bin/WizardStartup")
  first+=("$(awk '/first-frame-ms/ {print $2}' <<<"$out")")
  rows+=("$(awk '/rows-ms/ {print $2}' <<<"$out")")
  rss+=("$(awk '/rss-kib/ {print $2}' <<<"$out")")
done
echo "first wizard frame:   median $(printf '%s\n' "${first[@]}" | median) ms (all: ${first[*]})"
echo "catalogue rows shown: median $(printf '%s\n' "${rows[@]}" | median) ms (all: ${rows[*]})"
echo "resident memory on the list page: median $(printf '%s\n' "${rss[@]}" | median) KiB"
