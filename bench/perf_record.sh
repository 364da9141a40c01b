#!/usr/bin/env bash
# The performance record: builds Release, writes the inputs into a temporary folder and
# measures, side by side in one run on the same files,
#   - tovrik-decode -o /dev/null on a 100 MiB beacon-dense KISS log and a 100 MiB SatNOGS
#     export, beside the bare memchr pass over the KISS log (the floor);
#   - tovrik-decode --unique against a plain run on a log of 2,000,000 beacons;
#   - the peer: the KISS frame parser of the npm package utils-for-aprs over the KISS log,
#     and whether it finds as many 47-byte frames as tovrik-decode finds beacons;
#   - decoding into the store in memory (the decoding benchmark, same kind of inputs), and
#     formatting its CSV lines and merging its duplicates there, the benchmarks interleaved
#     round by round and the best round of each taken;
#   - the main window at 12,000 and 200,000 records, with the archive off and on (a load, and
#     a channel switch and a scroll step while the archive writes), and the plot over time at
#     1,000,000 and 5,000,000 beacons, plain and with limits, overlay and stations (their
#     benchmarks, offscreen, interleaved the same way);
#   - the peak memory of a load of 1,000,000 beacons above the program's idle size, and of
#     the 100 MiB SatNOGS export and KISS log against empty ones.
# Prints Markdown tables: the goals as ratios measured in this run, then the times, which are
# this machine's.   bash bench/perf_record.sh [RUNS]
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
  -DTOVRIK_BUILD_TESTS=OFF -DTOVRIK_BUILD_WINDOW=ON > /dev/null
cmake --build "$build" -j"$jobs" --target tovrik-decode make_bench_inputs memchr_floor \
  tovrik_decode_bench tovrik_window_bench tovrik_plot_bench > /dev/null
bin="$PWD/$build/bin"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
kiss="$work/beacons.kss"
csv="$work/export.csv"
million="$work/million.kss"
twoMillion="$work/two-million.kss"
"$bin/make_bench_inputs" kiss "$kiss" 100
"$bin/make_bench_inputs" satnogs "$csv" 100
"$bin/make_bench_inputs" beacons "$million" 1000000
"$bin/make_bench_inputs" beacons "$twoMillion" 2000000
: > "$work/empty.kss"
: > "$work/empty.csv"
cat "$kiss" "$csv" "$million" "$twoMillion" > /dev/null  # into the page cache, for all alike

# Whole commands, timed by hyperfine: mean seconds of each.
hyperfine --style none --warmup 1 --runs "$runs" --export-csv "$work/times.csv" \
  -n floor "$bin/memchr_floor $kiss" \
  -n kiss "$bin/tovrik-decode -o /dev/null $kiss" \
  -n satnogs "$bin/tovrik-decode -o /dev/null $csv" \
  -n peer "node bench/peer/kiss_peer.js $kiss" \
  -n plain2m "$bin/tovrik-decode -o /dev/null $twoMillion" \
  -n unique2m "$bin/tovrik-decode --unique -o /dev/null $twoMillion" > /dev/null
mean() { awk -F, -v n="$1" '$1 == n { print $2 }' "$work/times.csv"; }
stddev() { awk -F, -v n="$1" '$1 == n { print $3 }' "$work/times.csv"; }

# The same frames found: tovrik-decode's beacons against the peer's 47-byte frames (the
# peer keeps the command byte, so a beacon is 47 bytes there as here).
ours=$("$bin/tovrik-decode" -o /dev/null "$kiss" 2>&1 | sed -n 's/.*: \([0-9]*\) beacons$/\1/p')
peer=$(node bench/peer/kiss_peer.js "$kiss")
peerBeacons=$(sed -n 's/.*beacons \([0-9]*\).*/\1/p' <<< "$peer")
peerSeconds=$(sed -n 's/.*seconds \([0-9.]*\).*/\1/p' <<< "$peer")
csvBeacons=$("$bin/tovrik-decode" -o /dev/null "$csv" 2>&1 | sed -n 's/.*: \([0-9]*\) beacons$/\1/p')

# The benchmarks, interleaved: each runs once per round, so that the machine's load falls on
# all alike; the best round of each counts (Google Benchmark's CSV: name, iterations,
# real_time, cpu_time, time_unit, bytes_per_second, ...).
rounds=$(( runs < 3 ? 3 : runs ))
benchRound() {  # BINARY NAME...: one run of each named benchmark, appended to bench.csv
  local binary="$1"
  shift
  for name in "$@"; do
    QT_QPA_PLATFORM=offscreen "$binary" --benchmark_filter="^$name\$" --benchmark_min_time=1 \
      --benchmark_format=csv 2> /dev/null | grep '^"BM_' >> "$work/bench.csv"
  done
}
decodeNames=(BM_MemchrFloor BM_KissDecode BM_SatnogsDecode BM_KissDecodeAndFormatCsv BM_MergeDuplicates)
windowNames=(BM_ChannelSwitch/12000/0 BM_ChannelSwitch/200000/0 BM_BarToggle/12000
  BM_BarToggle/200000 BM_LoadUntilChartDrawn/12000/0 BM_LoadUntilChartDrawn/200000/0
  BM_ScrollStep/12000/0 BM_ScrollStep/200000/0 BM_ChannelSwitch/200000/1 BM_ScrollStep/200000/1)
# The loads with the archive on (1) and off with the same pauses between loads (2).
for load in 12000/1 12000/2 200000/1 200000/2; do
  windowNames+=("BM_LoadUntilChartDrawn/$load/iterations:20")
done
plotNames=(BM_ZoomStep/1000000/0 BM_ZoomStep/5000000/0 BM_PanStep/1000000/0 BM_PanStep/5000000/0
  BM_ZoomStep/1000000/1 BM_ZoomStep/5000000/1 BM_PanStep/1000000/1 BM_PanStep/5000000/1
  BM_RangeStatistics/5000000/0 BM_RangeStatistics/5000000/1)
for ((round = 0; round < rounds; ++round)); do
  benchRound "$build/bench/tovrik_decode_bench" "${decodeNames[@]}"
  benchRound "$bin/tovrik_window_bench" "${windowNames[@]}"
  benchRound "$bin/tovrik_plot_bench" "${plotNames[@]}"
done
# Opening the plot window takes seconds at five million beacons: runs of its own.
QT_QPA_PLATFORM=offscreen "$bin/tovrik_plot_bench" --benchmark_filter='^BM_OpenWindow/' \
  --benchmark_format=csv 2> /dev/null | grep '^"BM_' >> "$work/bench.csv"
# Processor time: on a shared machine the wall clock also counts the other programs' turns.
benchBest() {  # the best processor time of benchmark $1, in its unit (ms)
  awk -F, -v n="\"$1\"" '$1 == n && (best == "" || $4 < best) { best = $4 }
    END { printf "%.2f", best }' "$work/bench.csv"
}
benchRate() {  # the best bytes per second of benchmark $1 (by processor time), in MB/s
  awk -F, -v n="\"BM_$1\"" '$1 == n && $6 > best { best = $6 } END { printf "%.0f", best / 1e6 }' \
    "$work/bench.csv"
}
benchTime() {  # the best milliseconds of benchmark $1
  benchBest "BM_$1"
}
benchRatio() {  # best time of $1 over that of $2, unrounded: microseconds print as 0.00 ms
  awk -F, -v a="\"$1\"" -v b="\"$2\"" '$1 == a && (x == "" || $4 < x) { x = $4 }
    $1 == b && (y == "" || $4 < y) { y = $4 } END { printf "%.2f", x / y }' "$work/bench.csv"
}
# Wall time, where another thread's work is what is asked about: with the archive on, its
# writing runs on a thread of its own, which the processor time of the window's thread misses.
benchBestWall() {  # the best wall time of benchmark $1, in its unit (ms)
  awk -F, -v n="\"$1\"" '$1 == n && (best == "" || $3 < best) { best = $3 }
    END { printf "%.2f", best }' "$work/bench.csv"
}
benchRatioWall() {  # best wall time of $1 over that of $2
  awk -F, -v a="\"$1\"" -v b="\"$2\"" '$1 == a && (x == "" || $3 < x) { x = $3 }
    $1 == b && (y == "" || $3 < y) { y = $3 } END { printf "%.2f", x / y }' "$work/bench.csv"
}
archiveMs() {  # how long the archive wrote a load of benchmark $1 after it was shown, least
  # of the rounds: its first counter column, archive_ms (the counters come in name order)
  awk -F, -v n="\"$1\"" '$1 == n && (best == "" || $11 < best) { best = $11 }
    END { printf "%.0f", best }' "$work/bench.csv"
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
loadedKiss=$(maxRss "$kiss")

size() { stat -c %s "$1"; }
rate() { awk -v b="$1" -v s="$2" 'BEGIN { printf "%.0f", b / s / 1e6 }'; }
ms() { awk -v s="$1" 'BEGIN { printf "%.1f", s * 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a / b }'; }
kissBytes=$(size "$kiss")
csvBytes=$(size "$csv")

echo "Inputs: KISS log $kissBytes bytes ($ours beacons), SatNOGS export $csvBytes bytes" \
  "($csvBeacons beacons), a log of 2,000,000 beacons; commands: mean of $runs runs after a" \
  "warm-up, files in the page cache; benchmarks: best of $rounds interleaved rounds."
echo
echo "| goal | measured in this run | goal |"
echo "|---|---|---|"
echo "| in memory: KISS log into the store, against the floor | $(benchRatio BM_KissDecode BM_MemchrFloor)x | at most 2x |"
echo "| in memory: SatNOGS export into the store, against the floor | $(benchRatio BM_SatnogsDecode BM_MemchrFloor)x | at most 3x |"
echo "| \`--unique\` against a plain run, 2,000,000 beacons | $(ratio "$(mean unique2m)" "$(mean plain2m)")x | at most 2x |"
echo "| main window: channel switch, 200,000 against 12,000 records | $(benchRatio BM_ChannelSwitch/200000/0 BM_ChannelSwitch/12000/0)x | at most 3x |"
echo "| main window: \"B\" toggle, 200,000 against 12,000 records | $(benchRatio BM_BarToggle/200000 BM_BarToggle/12000)x | at most 3x |"
echo "| main window: load of 200,000 records with the archive on, against off (wall time) | $(benchRatioWall BM_LoadUntilChartDrawn/200000/1/iterations:20 BM_LoadUntilChartDrawn/200000/2/iterations:20)x | about 1x |"
echo "| plot over time: zoom step, 5,000,000 beacons | $(benchBest BM_ZoomStep/5000000/0) ms | at most 20 ms |"
echo "| plot over time: pan step, 5,000,000 beacons | $(benchBest BM_PanStep/5000000/0) ms | at most 20 ms |"
echo "| plot over time: opening, 5,000,000 beacons | $(benchBest BM_OpenWindow/5000000/0/iterations:5) ms | under 1,000 ms |"
echo "| plot over time with limits, overlay, stations: zoom step, 5,000,000 beacons | $(benchBest BM_ZoomStep/5000000/1) ms | at most 20 ms |"
echo "| plot over time with limits, overlay, stations: pan step, 5,000,000 beacons | $(benchBest BM_PanStep/5000000/1) ms | at most 20 ms |"
echo "| plot over time with limits, overlay, stations: opening, 5,000,000 beacons | $(benchBest BM_OpenWindow/5000000/1/iterations:5) ms | under 1,000 ms |"
echo "| statistics of a range of 5,000,000 points: scan against block summaries | $(benchRatio BM_RangeStatistics/5000000/0 BM_RangeStatistics/5000000/1)x | |"
echo "| peak memory of a plain decode, 100 MiB SatNOGS export / KISS log | $loadedCsv kB / $loadedKiss kB | under 8,000 kB |"
echo
echo "| measurement | time | throughput | against the floor |"
echo "|---|---|---|---|"
echo "| memchr pass over the KISS log file (the floor) | $(ms "$(mean floor)") ms ± $(ms "$(stddev floor)") |" \
  "$(rate "$kissBytes" "$(mean floor)") MB/s | 1x |"
echo "| \`tovrik-decode -o /dev/null\`, KISS log | $(ms "$(mean kiss)") ms ± $(ms "$(stddev kiss)") |" \
  "$(rate "$kissBytes" "$(mean kiss)") MB/s | $(ratio "$(mean kiss)" "$(mean floor)")x |"
echo "| \`tovrik-decode -o /dev/null\`, SatNOGS export | $(ms "$(mean satnogs)") ms ± $(ms "$(stddev satnogs)") |" \
  "$(rate "$csvBytes" "$(mean satnogs)") MB/s | |"
echo "| \`tovrik-decode -o /dev/null\`, 2,000,000 beacons | $(ms "$(mean plain2m)") ms ± $(ms "$(stddev plain2m)") | | |"
echo "| \`tovrik-decode --unique -o /dev/null\`, the same | $(ms "$(mean unique2m)") ms ± $(ms "$(stddev unique2m)") | | |"
echo "| peer: utils-for-aprs \`tncFrameParser\` (node), KISS log | $(ms "$(mean peer)") ms ± $(ms "$(stddev peer)") |" \
  "$(rate "$kissBytes" "$(mean peer)") MB/s | $(ratio "$(mean peer)" "$(mean floor)")x |"
echo "| in memory: memchr pass (the floor) | $(benchTime MemchrFloor) ms | $(benchRate MemchrFloor) MB/s | 1x |"
echo "| in memory: KISS log into the store | $(benchTime KissDecode) ms | $(benchRate KissDecode) MB/s |" \
  "$(benchRatio BM_KissDecode BM_MemchrFloor)x |"
echo "| in memory: SatNOGS export into the store | $(benchTime SatnogsDecode) ms | $(benchRate SatnogsDecode) MB/s |" \
  "$(benchRatio BM_SatnogsDecode BM_MemchrFloor)x |"
echo "| in memory: KISS log into the store, then formatted as CSV lines | $(benchTime KissDecodeAndFormatCsv) ms |" \
  "$(benchRate KissDecodeAndFormatCsv) MB/s | $(benchRatio BM_KissDecodeAndFormatCsv BM_MemchrFloor)x |"
echo "| in memory: merging the duplicates of the KISS log's store (none repeats) | $(benchTime MergeDuplicates) ms | | |"
echo
echo "| main window | 12,000 records | 200,000 records | ratio |"
echo "|---|---|---|---|"
for step in LoadUntilChartDrawn/%/0 ChannelSwitch/%/0 BarToggle/% ScrollStep/%/0; do
  small="BM_${step/\%/12000}"
  big="BM_${step/\%/200000}"
  echo "| ${step%%/*} | $(benchBest "$small") ms | $(benchBest "$big") ms |" \
    "$(benchRatio "$big" "$small")x |"
done
echo
echo "| main window, wall time | archive off | archive on | ratio |"
echo "|---|---|---|---|"
for records in 12000 200000; do
  off="BM_LoadUntilChartDrawn/$records/2/iterations:20"
  on="BM_LoadUntilChartDrawn/$records/1/iterations:20"
  echo "| load of $records records | $(benchBestWall "$off") ms | $(benchBestWall "$on") ms |" \
    "$(benchRatioWall "$on" "$off")x |"
done
for step in ChannelSwitch ScrollStep; do
  echo "| $step, 200,000 records | $(benchBestWall "BM_$step/200000/0") ms |" \
    "$(benchBestWall "BM_$step/200000/1") ms | $(benchRatioWall "BM_$step/200000/1" "BM_$step/200000/0")x |"
done
echo "The archive wrote a load of 200,000 records in" \
  "$(archiveMs BM_LoadUntilChartDrawn/200000/1/iterations:20) ms after it was shown" \
  "($(archiveMs BM_LoadUntilChartDrawn/12000/1/iterations:20) ms at 12,000); the loads with it" \
  "off paused as long between loads; the channel switch and scroll step with it on ran while" \
  "it wrote."
echo
echo "| plot over time | 1,000,000 beacons | 5,000,000 beacons |"
echo "|---|---|---|"
echo "| opening | $(benchBest BM_OpenWindow/1000000/0/iterations:5) ms | $(benchBest BM_OpenWindow/5000000/0/iterations:5) ms |"
echo "| zoom step | $(benchBest BM_ZoomStep/1000000/0) ms | $(benchBest BM_ZoomStep/5000000/0) ms |"
echo "| pan step | $(benchBest BM_PanStep/1000000/0) ms | $(benchBest BM_PanStep/5000000/0) ms |"
echo "| opening, limits, overlay, stations | $(benchBest BM_OpenWindow/1000000/1/iterations:5) ms | $(benchBest BM_OpenWindow/5000000/1/iterations:5) ms |"
echo "| zoom step, limits, overlay, stations | $(benchBest BM_ZoomStep/1000000/1) ms | $(benchBest BM_ZoomStep/5000000/1) ms |"
echo "| pan step, limits, overlay, stations | $(benchBest BM_PanStep/1000000/1) ms | $(benchBest BM_PanStep/5000000/1) ms |"
echo
echo "Peer: $(ratio "$(mean peer)" "$(mean kiss)")x the time of tovrik-decode on the same log" \
  "(its parsing alone, without starting node: ${peerSeconds} s);" \
  "47-byte frames: peer $peerBeacons, tovrik-decode $ours beacons:" \
  "$([ "$peerBeacons" = "$ours" ] && echo "the same" || echo "DIFFERENT")."
echo "Memory: peak $loaded kB for 1,000,000 beacons, $idle kB idle (an empty file):" \
  "$(awk -v l="$loaded" -v i="$idle" 'BEGIN { printf "%.0f", (l - i) * 1024 / 1000000 }') bytes per beacon."
echo "Memory, plain decode: peak $loadedCsv kB for the $csvBytes-byte export ($idleCsv kB on an" \
  "empty one), $loadedKiss kB for the $kissBytes-byte KISS log."
[ "$peerBeacons" = "$ours" ]
