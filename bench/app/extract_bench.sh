#!/bin/sh
# Wall time of "svtool extract" against running the same "7z x" directly on a
# large archive made here (about SIZE_MB of partly compressible data).
#
#   bench/app/extract_bench.sh [BIN_DIR] [SIZE_MB] [ROUNDS]
#
# Prints each round and the ratios (svtool / 7z) of the medians and of the best
# rounds. The work folder is under TMPDIR (a tmpfs there takes the disk out of
# the figure).
set -eu

bin_dir=${1:-build/bin}
size_mb=${2:-400}
rounds=${3:-9}
svtool="$bin_dir/svtool"
[ -x "$svtool" ] || { echo "no svtool in $bin_dir" >&2; exit 1; }
command -v 7z >/dev/null || { echo "no 7z on PATH" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/extract-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
mkdir -p "$work/src"

# Half random (stored as is), half repetitive text (real decompression work),
# in a handful of files.
half=$((size_mb / 2))
i=0
while [ $i -lt 4 ]; do
    head -c $((half * 1024 * 1024 / 4)) /dev/urandom > "$work/src/random$i.bin"
    yes "local model weights line $i" | head -c $((half * 1024 * 1024 / 4)) > "$work/src/text$i.txt"
    i=$((i + 1))
done
7z a -mx1 -p731904qx "$work/archive.7z" "$work/src/." > /dev/null
echo "archive: $(du -m "$work/archive.7z" | cut -f1) MB packed, ${size_mb} MB unpacked"

now() { date +%s.%N; }
elapsed() { echo "$2 - $1" | bc; }
# Times one run. It starts with the previous run's writes on disk, so that
# neither pays for the other's writeback.
timed() {
    sync
    t0=$(now)
    "$1" > /dev/null
    t1=$(now)
    elapsed "$t0" "$t1"
}

run_direct() { 7z x "$work/archive.7z" -p731904qx -o"$work/out1/" -bso0 -bsp1 -aoa > /dev/null; }
run_tool() { "$svtool" extract "$work/archive.7z" "$work/out2" --password 731904qx > /dev/null; }

direct_times=""
tool_times=""
r=1
while [ $r -le "$rounds" ]; do
    rm -rf "$work/out1" "$work/out2"
    mkdir -p "$work/out1" "$work/out2"
    sync
    # Alternate the order so that neither run always finds a warmer cache.
    if [ $((r % 2)) -eq 1 ]; then
        d=$(timed run_direct); s=$(timed run_tool)
    else
        s=$(timed run_tool); d=$(timed run_direct)
    fi
    echo "round $r: 7z x ${d}s, svtool extract ${s}s"
    direct_times="$direct_times $d"
    tool_times="$tool_times $s"
    r=$((r + 1))
done

median() { printf '%s\n' $1 | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
minimum() { printf '%s\n' $1 | sort -n | head -1; }
md=$(median "$direct_times")
ms=$(median "$tool_times")
echo "median: 7z x ${md}s, svtool extract ${ms}s, ratio $(echo "scale=3; $ms / $md" | bc)"
nd=$(minimum "$direct_times")
ns=$(minimum "$tool_times")
echo "best:   7z x ${nd}s, svtool extract ${ns}s, ratio $(echo "scale=3; $ns / $nd" | bc)"
