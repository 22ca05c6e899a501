#!/bin/sh
# Wall time of a whole "svtool install" (catalogue, record, the four steps,
# events sent) against the same three downloads and unpacks done directly with
# curl and 7z, both from svservice on loopback.
#
#   bench/app/install_bench.sh [BIN_DIR] [MODEL_MB] [ROUNDS]
#
# The model package holds MODEL_MB of random data (stored, as model weights
# hardly compress) in the runtime's layout, with the model password; the
# runtime package is the stand-in ollama, the chat client package 20 MB.
# Prints each round and the ratios (svtool / direct) of the medians and of the
# best rounds. The work folder is under TMPDIR.
set -eu

bin_dir=$(cd "${1:-build/bin}" && pwd)
model_mb=${2:-300}
rounds=${3:-5}
svtool="$bin_dir/svtool"
for program in svtool svservice ollama; do
    [ -x "$bin_dir/$program" ] || { echo "no $program in $bin_dir" >&2; exit 1; }
done
command -v 7z >/dev/null || { echo "no 7z on PATH" >&2; exit 1; }
command -v curl >/dev/null || { echo "no curl on PATH" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/install-bench-XXXXXX")
service_pid=
cleanup() {
    [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM
data="$work/service"
mkdir -p "$data/files" "$data/models" "$work/pack/runtime" "$work/pack/chat/Chatbox" \
    "$work/pack/model/models/blobs" "$work/pack/model/models/manifests/registry.ollama.ai/library/bench"

cp "$bin_dir/ollama" "$work/pack/runtime/ollama"
(cd "$work/pack/runtime" && 7z a -bd -y "$data/files/ollama-linux.7z" ollama > /dev/null)
head -c $((model_mb * 1024 * 1024)) /dev/urandom > "$work/pack/model/models/blobs/sha256-bench"
echo '{"schemaVersion":2}' > "$work/pack/model/models/manifests/registry.ollama.ai/library/bench/1b"
(cd "$work/pack/model" && 7z a -bd -y -mx0 -p731904qx -mhe=on "$data/files/bench-1b.7z" models > /dev/null)
head -c $((20 * 1024 * 1024)) /dev/urandom > "$work/pack/chat/Chatbox/resources.bin"
printf '#!/bin/sh\necho chat\n' > "$work/pack/chat/Chatbox/Chatbox" && chmod +x "$work/pack/chat/Chatbox/Chatbox"
(cd "$work/pack/chat" && 7z a -bd -y -mx0 "$data/files/Chatbox-linux.7z" Chatbox > /dev/null)
rm -rf "$work/pack"

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
base="http://127.0.0.1:$port"
package() { # name -> the record's url, size, sha256
    printf '"url": "%s/files/%s", "size": %s, "sha256": "%s"' "$base" "$1" "$(stat -c %s "$data/files/$1")" \
        "$(sha256sum "$data/files/$1" | cut -d' ' -f1)"
}
echo '{"model": [{"value": "bench:1b", "label": "Bench", "text": "b"}]}' > "$data/catalogue.json"
cat > "$data/models/bench:1b.json" <<JSON
{ "model": { $(package ollama-linux.7z), "model_id": 1,
             "llm": { "label": "Bench", $(package bench-1b.7z) } },
  "chatbox": { $(package Chatbox-linux.7z) } }
JSON
echo "packages: $(du -m "$data/files" | cut -f1) MB"

"$bin_dir/svservice" --listen "127.0.0.1:$port" --data "$data" --lifetime 3600 > "$work/svservice.log" 2>&1 &
service_pid=$!
i=0
while ! grep -q listening "$work/svservice.log" 2>/dev/null; do
    i=$((i + 1)); [ $i -lt 100 ] || { echo "svservice did not start" >&2; exit 1; }; sleep 0.1
done

export SVASSISTANT_SERVICE="127.0.0.1:$port" SVASSISTANT_REGISTRY="$work/registry"
export XDG_DATA_HOME="$work/xdg/data" XDG_CONFIG_HOME="$work/xdg/config" XDG_STATE_HOME="$work/xdg/state"
# The report queue lives in the temp folder: a queue left there by other runs
# would be sent by the first install and counted in its time.
export TMPDIR="$work/tmp"
mkdir -p "$SVASSISTANT_REGISTRY" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_STATE_HOME" "$TMPDIR"

now() { date +%s.%N; }
timed() {
    sync
    t0=$(now)
    "$1" > /dev/null
    t1=$(now)
    echo "$t1 - $t0" | bc
}

run_tool() {
    rm -rf "$work/tool" "$SVASSISTANT_REGISTRY"/*
    "$svtool" install bench:1b --folder "$work/tool"
}
run_direct() {
    rm -rf "$work/direct" && mkdir -p "$work/direct/download" "$work/direct/ollama"
    d="$work/direct"
    curl -sf -o "$d/download/ollama-linux.7z" "$base/files/ollama-linux.7z"
    7z x "$d/download/ollama-linux.7z" -o"$d/ollama/" -bso0 -bsp1 -aoa
    curl -sf -o "$d/download/bench-1b.7z" "$base/files/bench-1b.7z"
    7z x "$d/download/bench-1b.7z" -p731904qx -o"$d/" -bso0 -bsp1 -aoa
    curl -sf -o "$d/download/Chatbox-linux.7z" "$base/files/Chatbox-linux.7z"
    7z x "$d/download/Chatbox-linux.7z" -o"$d/" -bso0 -bsp1 -aoa
}

direct_times=""
tool_times=""
r=1
while [ "$r" -le "$rounds" ]; do
    # Alternate the order so that neither run always finds a warmer cache.
    if [ $((r % 2)) -eq 1 ]; then
        d=$(timed run_direct); s=$(timed run_tool)
    else
        s=$(timed run_tool); d=$(timed run_direct)
    fi
    [ -x "$work/tool/Chatbox/Chatbox" ] || { echo "svtool install did not complete" >&2; exit 1; }
    echo "round $r: curl + 7z ${d}s, svtool install ${s}s"
    direct_times="$direct_times $d"
    tool_times="$tool_times $s"
    r=$((r + 1))
done

median() { printf '%s\n' $1 | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
minimum() { printf '%s\n' $1 | sort -n | head -1; }
md=$(median "$direct_times")
ms=$(median "$tool_times")
echo "median: curl + 7z ${md}s, svtool install ${ms}s, ratio $(echo "scale=3; $ms / $md" | bc)"
nd=$(minimum "$direct_times")
ns=$(minimum "$tool_times")
echo "best:   curl + 7z ${nd}s, svtool install ${ns}s, ratio $(echo "scale=3; $ns / $nd" | bc)"
