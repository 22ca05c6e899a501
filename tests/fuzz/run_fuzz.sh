#!/usr/bin/env bash
# Builds the envelope fuzz target with clang's libFuzzer (plus AddressSanitizer)
# and runs it for a bounded time on the seed corpus of real envelopes.
#   tests/fuzz/run_fuzz.sh [SECONDS] [WORK_DIR]
set -euo pipefail

seconds=${1:-45}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=${2:-$(mktemp -d)}
mkdir -p "$work/corpus"
cp "$here"/corpus/* "$work/corpus/"

clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root/src/service/include" -I"$root/src/support/include" -I"$root/src/platform/include" \
  -I"$root/src/diag/include" $(pkg-config --cflags jsoncpp libcrypto++) \
  "$here/EnvelopeFuzz.cpp" "$root/src/service/Envelope.cpp" "$root"/src/support/jsondata/*.cpp \
  "$root/src/support/TextConvert.cpp" "$root/src/platform/TextCodec.cpp" \
  $(pkg-config --libs jsoncpp libcrypto++) -o "$work/envelope_fuzz"

cd "$work"
ASAN_OPTIONS=detect_leaks=1 ./envelope_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -max_len=65536 -print_final_stats=1 corpus
