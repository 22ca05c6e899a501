#!/usr/bin/env bash
# Download throughput and CPU cost: "svtool download" with 1 and 2 segments
# against "curl -o" and "aria2c -x2 -s2", all fetching the same large file from
# one loopback server (the tests' fixture server) in the same run.
#
#   bench/net/download-bench.sh [BIN_DIR] [SIZE_MIB] [ROUNDS]
#
# The tools take turns round by round, so a machine whose load changes during
# the run treats them alike. For each tool it prints the median wall time, the
# throughput that gives, and CPU seconds (user + system) per GiB; then our
# 2-segment throughput against the best peer and our CPU per GiB against curl's.
# The work folder is on a tmpfs (/dev/shm unless TMPDIR says otherwise), so
# the disk is not part of the figures.
set -euo pipefail

bin_dir=${1:-build/bin}
size_mib=${2:-512}
rounds=${3:-5}
svtool="$bin_dir/svtool"
server="$bin_dir/netfixtureserver"
for program in "$svtool" "$server"; do
    [ -x "$program" ] || { echo "missing $program (build svtool and netfixtureserver)" >&2; exit 1; }
done
for tool in curl aria2c /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done

base=${TMPDIR:-/dev/shm}
work=$(mktemp -d "$base/download-bench-XXXXXX")
server_pid=
cleanup() {
    exec 3>&- 2>/dev/null || true
    [ -n "$server_pid" ] && wait "$server_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

head -c $((size_mib * 1024 * 1024)) /dev/urandom > "$work/served.bin"
size=$(stat -c %s "$work/served.bin")

# The server ends when our end of its stdin (descriptor 3) closes.
mkfifo "$work/server.in"
"$server" --file "$work/served.bin" --watch-stdin --lifetime 3600 < "$work/server.in" > "$work/server.out" &
server_pid=$!
exec 3> "$work/server.in"
for _ in $(seq 50); do
    [ -s "$work/server.out" ] && break
    sleep 0.1
done
port=$(awk '/^port/ {print $2}' "$work/server.out")
[ -n "$port" ] || { echo "fixture server did not start" >&2; exit 1; }
url="http://127.0.0.1:$port/file"

tools=(svtool-1 svtool-2 curl aria2c)
run_tool() {
    local out="$work/out.bin"
    rm -f "$out"
    case "$1" in
    svtool-1) "$svtool" download "$url" "$out" > /dev/null ;;
    svtool-2) "$svtool" download "$url" "$out" --segments 2 > /dev/null ;;
    curl) curl -s -o "$out" "$url" ;;
    aria2c) aria2c -q -x2 -s2 --file-allocation=none --allow-overwrite=true -d "$work" -o out.bin "$url" ;;
    esac
}

declare -A walls cpus
echo "file: $size_mib MiB from $url, $rounds rounds"
for round in $(seq "$rounds"); do
    for tool in "${tools[@]}"; do
        /usr/bin/time -f "%e %U %S" -o "$work/time.txt" bash -c "$(declare -f run_tool); work='$work' url='$url' svtool='$svtool' run_tool $tool"
        cmp -s "$work/out.bin" "$work/served.bin" || { echo "$tool: downloaded file differs" >&2; exit 1; }
        read -r wall user sys < "$work/time.txt"
        walls[$tool]+="$wall "
        cpus[$tool]+="$(echo "$user + $sys" | bc) "
        printf "round %d %-9s %6.2f s wall %5.2f s cpu\n" "$round" "$tool" "$wall" "$(echo "$user + $sys" | bc)"
    done
done

median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
gib=$(echo "scale=6; $size / 1073741824" | bc)
mib=$(echo "scale=6; $size / 1048576" | bc)

echo
printf "%-9s %10s %12s %14s\n" tool "wall (s)" "MiB/s" "CPU s per GiB"
declare -A speed cpu_per_gib
for tool in "${tools[@]}"; do
    wall=$(echo "${walls[$tool]}" | median)
    cpu=$(echo "${cpus[$tool]}" | median)
    speed[$tool]=$(echo "scale=2; $mib / $wall" | bc)
    cpu_per_gib[$tool]=$(echo "scale=3; $cpu / $gib" | bc)
    printf "%-9s %10.2f %12.1f %14.3f\n" "$tool" "$wall" "${speed[$tool]}" "${cpu_per_gib[$tool]}"
done

best_peer=curl
if (( $(echo "${speed[aria2c]} > ${speed[curl]}" | bc) )); then best_peer=aria2c; fi
ratio=$(echo "scale=3; ${speed[svtool-2]} / ${speed[$best_peer]}" | bc)
cpu_ratio=$(echo "scale=3; ${cpu_per_gib[svtool-2]} / ${cpu_per_gib[curl]}" | bc)
echo
echo "svtool 2 segments / best peer ($best_peer) throughput: $ratio (target >= 1.0)"
echo "svtool 2 segments / curl CPU per GiB: $cpu_ratio (target <= 1.0)"
