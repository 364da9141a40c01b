#!/usr/bin/env bash
# The performance record: builds Release, writes the inputs into a temporary folder and
# measures, side by side in one run on the same files,
#   - tovrik-decode -o /dev/null on a 100 MiB beacon-dense KISS log and a 100 MiB SatNOGS
#     export, beside the bare memchr pass over the KISS log (the floor);
#   - the peer: the KISS frame parser of the npm package utils-for-aprs over the KISS log,
#     and whether it finds as many 47-byte frames as tovrik-decode finds beacons;
#   - decoding into the store in memory (the decoding benchmark, same kind of inputs);
#   - the peak memory of a load of 1,000,000 beacons above the program's idle size, and of
#     the 100 MiB SatNOGS export against an empty one.
# Prints a Markdown table.   bash bench/perf_record.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-5}"
build="${TOVRIK_PERF_BUILD:-build-hard-rel}"
jobs=$(( $(nproc) < 2 ? $(nproc) : 2 ))

bash scripts/install-deps.sh
if ! command -v node > /dev/null || ! command -v npm > /dev/null; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends nodejs npm
fi
if [ ! -d bench/peer/node_modules/utils-for-aprs ]; then
  (cd bench/peer && npm install --no-package-lock --no-audit --no-fund --loglevel=error)
fi

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOVRIK_BUILD_BENCH=ON \
  -DTOVRIK_BUILD_TESTS=OFF -DTOVRIK_BUILD_WINDOW=OFF > /dev/null
cmake --build "$build" -j"$jobs" \
  --target tovrik-decode make_bench_inputs memchr_floor tovrik_decode_bench > /dev/null
bin="$PWD/$build/bin"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
kiss="$work/beacons.kss"
csv="$work/export.csv"
million="$work/million.kss"
"$bin/make_bench_inputs" kiss "$kiss" 100
"$bin/make_bench_inputs" satnogs "$csv" 100
"$bin/make_bench_inputs" beacons "$million" 1000000
: > "$work/empty.kss"
: > "$work/empty.csv"
cat "$kiss" "$csv" "$million" > /dev/null  # into the page cache, for every run alike

# Whole commands, timed by hyperfine: mean seconds of each.
hyperfine --style none --warmup 1 --runs "$runs" --export-csv "$work/times.csv" \
  -n floor "$bin/memchr_floor $kiss" \
  -n kiss "$bin/tovrik-decode -o /dev/null $kiss" \
  -n satnogs "$bin/tovrik-decode -o /dev/null $csv" \
  -n peer "node bench/peer/kiss_peer.js $kiss" > /dev/null
mean() { awk -F, -v n="$1" '$1 == n { print $2 }' "$work/times.csv"; }
stddev() { awk -F, -v n="$1" '$1 == n { print $3 }' "$work/times.csv"; }

# The same frames found: tovrik-decode's beacons against the peer's 47-byte frames (the
# peer keeps the command byte, so a beacon is 47 bytes there as here).
ours=$("$bin/tovrik-decode" -o /dev/null "$kiss" 2>&1 | sed -n 's/.*: \([0-9]*\) beacons$/\1/p')
peer=$(node bench/peer/kiss_peer.js "$kiss")
peerBeacons=$(sed -n 's/.*beacons \([0-9]*\).*/\1/p' <<< "$peer")
peerSeconds=$(sed -n 's/.*seconds \([0-9.]*\).*/\1/p' <<< "$peer")
csvBeacons=$("$bin/tovrik-decode" -o /dev/null "$csv" 2>&1 | sed -n 's/.*: \([0-9]*\) beacons$/\1/p')

# Decoding into the store, in memory (the decoding benchmark).
for name in MemchrFloor KissDecode SatnogsDecode; do  # one at a time: their counters differ
  "$build/bench/tovrik_decode_bench" --benchmark_filter="^BM_$name\$" --benchmark_min_time=2 \
    --benchmark_format=csv 2> /dev/null | grep '^"BM_' >> "$work/bench.csv"
done
benchRate() {  # bytes per second of benchmark $1, in MB/s
  awk -F, -v n="\"BM_$1\"" '$1 == n { printf "%.0f", $6 / 1e6 }' "$work/bench.csv"
}
benchTime() {  # milliseconds of benchmark $1
  awk -F, -v n="\"BM_$1\"" '$1 == n { printf "%.1f", $3 }' "$work/bench.csv"
}

# Peak memory: a load of 1,000,000 beacons against the same program on an empty file.
maxRss() {  # kilobytes
  /usr/bin/time -v "$bin/tovrik-decode" -o /dev/null "$1" 2>&1 >/dev/null |
    sed -n 's/.*Maximum resident set size (kbytes): *//p'
}
idle=$(maxRss "$work/empty.kss")
loaded=$(maxRss "$million")
idleCsv=$(maxRss "$work/empty.csv")
loadedCsv=$(maxRss "$csv")

size() { stat -c %s "$1"; }
rate() { awk -v b="$1" -v s="$2" 'BEGIN { printf "%.0f", b / s / 1e6 }'; }
ms() { awk -v s="$1" 'BEGIN { printf "%.1f", s * 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a / b }'; }
kissBytes=$(size "$kiss")
csvBytes=$(size "$csv")

echo "Inputs: KISS log $kissBytes bytes ($ours beacons), SatNOGS export $csvBytes bytes" \
  "($csvBeacons beacons); mean of $runs runs after a warm-up, files in the page cache."
echo
echo "| measurement | time | throughput | against the floor |"
echo "|---|---|---|---|"
echo "| memchr pass over the KISS log file (the floor) | $(ms "$(mean floor)") ms ± $(ms "$(stddev floor)") |" \
  "$(rate "$kissBytes" "$(mean floor)") MB/s | 1x |"
echo "| \`tovrik-decode -o /dev/null\`, KISS log | $(ms "$(mean kiss)") ms ± $(ms "$(stddev kiss)") |" \
  "$(rate "$kissBytes" "$(mean kiss)") MB/s | $(ratio "$(mean kiss)" "$(mean floor)")x |"
echo "| \`tovrik-decode -o /dev/null\`, SatNOGS export | $(ms "$(mean satnogs)") ms ± $(ms "$(stddev satnogs)") |" \
  "$(rate "$csvBytes" "$(mean satnogs)") MB/s | |"
echo "| peer: utils-for-aprs \`tncFrameParser\` (node), KISS log | $(ms "$(mean peer)") ms ± $(ms "$(stddev peer)") |" \
  "$(rate "$kissBytes" "$(mean peer)") MB/s | $(ratio "$(mean peer)" "$(mean floor)")x |"
echo "| in memory: memchr pass (the floor) | $(benchTime MemchrFloor) ms | $(benchRate MemchrFloor) MB/s | 1x |"
echo "| in memory: KISS log into the store | $(benchTime KissDecode) ms | $(benchRate KissDecode) MB/s |" \
  "$(awk -v a="$(benchRate MemchrFloor)" -v b="$(benchRate KissDecode)" 'BEGIN { printf "%.1f", a / b }')x |"
echo "| in memory: SatNOGS export into the store | $(benchTime SatnogsDecode) ms | $(benchRate SatnogsDecode) MB/s | |"
echo
echo "Peer: $(ratio "$(mean peer)" "$(mean kiss)")x the time of tovrik-decode on the same log" \
  "(its parsing alone, without starting node: ${peerSeconds} s);" \
  "47-byte frames: peer $peerBeacons, tovrik-decode $ours beacons:" \
  "$([ "$peerBeacons" = "$ours" ] && echo "the same" || echo "DIFFERENT")."
echo "Memory: peak $loaded kB for 1,000,000 beacons, $idle kB idle (an empty file):" \
  "$(awk -v l="$loaded" -v i="$idle" 'BEGIN { printf "%.0f", (l - i) * 1024 / 1000000 }') bytes per beacon."
echo "Memory, SatNOGS export: peak $loadedCsv kB for the $csvBytes-byte export," \
  "$idleCsv kB on an empty export."
[ "$peerBeacons" = "$ours" ]
