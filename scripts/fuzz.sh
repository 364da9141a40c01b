#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default 60), seeded
# from the examples and fuzz/seeds/. Fails when any target finds a crash, a hang or a leak;
# the input that did it is left in build-fuzz/artifacts/ (turn it into a regression test).
#   bash scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
build="${TOVRIK_FUZZ_BUILD:-build-fuzz}"
jobs=$(( $(nproc) < 2 ? $(nproc) : 2 ))

if ! command -v clang++ > /dev/null; then
  echo "fuzz.sh: clang++ is needed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
# The window stays out.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DTOVRIK_BUILD_FUZZ=ON -DTOVRIK_BUILD_TESTS=OFF -DTOVRIK_BUILD_WINDOW=OFF > /dev/null
cmake --build "$build" -j"$jobs" --target fuzz_targets

# Seeds: the examples and the small committed seeds, copied into one corpus folder per
# target inside the build folder (where the corpus grows, out of git).
seed() {  # seed TARGET FILES...
  local corpus="$build/corpus/$1"
  shift
  mkdir -p "$corpus"
  for f in "$@"; do [ -f "$f" ] && cp -- "$f" "$corpus/"; done
  return 0
}
seed kiss_deframer examples/*.kss fuzz/seeds/kiss_deframer/*
seed kiss_reader examples/*.kss fuzz/seeds/kiss_reader/*
seed satnogs_csv examples/*.csv fuzz/seeds/satnogs_csv/*
seed hex_val fuzz/seeds/hex_val/*
seed live_log examples/*.kss fuzz/seeds/kiss_reader/* fuzz/seeds/live_log/*
seed spool fuzz/seeds/spool/*
seed configuration fuzz/seeds/configuration/*
seed satnogs_page fuzz/seeds/satnogs_page/*

mkdir -p "$build/artifacts" "$build/logs"
failed=()
summary=()
for name in kiss_deframer kiss_reader satnogs_csv hex_val live_log spool configuration \
  satnogs_page; do
  target="$build/fuzz/fuzz_$name"
  if [ ! -x "$target" ]; then
    echo "fuzz.sh: no target fuzz_$name" >&2
    failed+=("$name (not built)")
    continue
  fi
  log="$build/logs/$name.log"
  echo "== fuzz_$name for ${seconds}s"
  start=$SECONDS
  # -timeout: an input taking longer than 10 s is a hang; -max_len: room for whole frames.
  if "$target" "$build/corpus/$name" -max_total_time="$seconds" -timeout=10 -max_len=16384 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/artifacts/$name-" \
    > "$log" 2>&1; then
    result="ok"
  else
    result="FAILED"
    failed+=("$name")
    tail -n 40 "$log"
  fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | grep -o '[0-9]*' || echo "?")
  corpus=$(find "$build/corpus/$name" -type f | wc -l)
  summary+=("$(printf '%-15s %-6s %5ss %12s runs  cov %5s  corpus %5s' \
    "$name" "$result" "$((SECONDS - start))" "$runs" "$cov" "$corpus")")
done

echo
printf '%s\n' "${summary[@]}"
passed=0
for line in "${summary[@]}"; do [[ "$line" == *" ok "* ]] && passed=$((passed + 1)); done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz.sh: failures in: ${failed[*]} (inputs in $build/artifacts/, logs in $build/logs/)" >&2
fi
echo "fuzz: $passed passed, ${#failed[@]} failed"
[ ${#failed[@]} -eq 0 ]
