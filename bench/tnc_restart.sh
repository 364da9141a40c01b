#!/usr/bin/env bash
# What a TNC restart costs a live session: how many beacons a restarted TNC decodes that
# never reach `tovrik-decode --connect`, and how long after the restart the session is back.
#
# Dire Wolf serves KISS over TCP on a loopback port and demodulates audio made by its
# gen_packets tool: one beacon every INTERVAL seconds, fed in real time on its standard
# input. Every beacon carries its own number in the on-board time bytes, so the beacons
# Dire Wolf printed and the CSV lines of the session can be matched one by one.
#   1. Dire Wolf runs and the session is connected for PHASE1 beacons (a check that nothing
#      is lost while connected).
#   2. Dire Wolf is killed (SIGTERM) and stays down for DOWN seconds; the session keeps
#      retrying on its own schedule.
#   3. Dire Wolf is started again on the same port and fed PHASE2 beacons; afterwards the
#      session is stopped with SIGTERM (a background job of a script ignores SIGINT).
# Printed: Dire Wolf's decoded beacons after the restart against those the session printed,
# the seconds from the restart (process start, and the port listening) to the session's
# reconnect, and the session's connection attempts with their times.
#
# Usage: tnc_restart.sh PATH/TO/tovrik-decode [DOWN_SECONDS] [PHASE2_SECONDS]
# Environment: INTERVAL (2), PHASE1 (8 beacons), KEEP=1 keeps the work folder.
set -euo pipefail
export LC_ALL=C  # Dire Wolf prints bytes above 0x7f as they are: no text to decode
decoder=$(realpath "$1")
down=${2:-40}
phase2_seconds=${3:-60}
interval=${INTERVAL:-2}
phase1=${PHASE1:-8}
phase2=$((phase2_seconds / interval))
rate=44100
for tool in direwolf gen_packets ss timeout date; do
  command -v "$tool" > /dev/null || { echo "$tool is not installed" >&2; exit 77; }
done
[ "${BASH_VERSINFO[0]}" -ge 5 ] || { echo "needs bash 5 (EPOCHREALTIME)" >&2; exit 77; }

work=$(mktemp -d)
cleanup() {
  for f in "$work"/*.pid; do [ -e "$f" ] && kill "$(cat "$f")" 2> /dev/null; done
  local pids
  pids=$(jobs -p)
  # shellcheck disable=SC2086  # one number per word
  [ -z "$pids" ] || kill $pids 2> /dev/null || true
  if [ "${KEEP:-0}" = 1 ]; then echo "work folder kept: $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

now() { echo "$EPOCHREALTIME"; }
# Prefixes every line of standard input with the wall-clock time (s.us).
stamp() { while IFS= read -r line; do printf '%s %s\n' "$EPOCHREALTIME" "$line"; done; }
# Difference b - a of two s.us times, in seconds with one decimal.
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", b - a }'; }

# Beacon number n goes into the on-board seconds as two bytes 0x01..0x1f (low, high): bytes
# below 0x20 are the ones Dire Wolf prints as <0xNN>, so its output gives the number back.
# The key of a beacon is its on-board seconds count.
key_of() { local n=$1; echo $(( (1 + (n - 1) % 31) + 256 * (1 + (n - 1) / 31) )); }

# One chunk of INTERVAL seconds of audio per beacon: the packet, then silence.
chunk_bytes=$((interval * rate * 2))
make_chunk() {
  local n=$1 k lo hi
  k=$(key_of "$n")
  printf -v lo '%02x' $((k % 256))
  printf -v hi '%02x' $((k / 256))
  local info="000000000000000000000000000000008051010059780402913364000000"
  local hex=${info:0:32}$lo${hi}0000${info:40}
  local text="SAT1>CQ:"
  for ((i = 0; i < ${#hex}; i += 2)); do text+="<0x${hex:i:2}>"; done
  printf '%s' "$text" > "$work/packet.txt"
  gen_packets -r "$rate" -o "$work/packet.wav" "$work/packet.txt" > /dev/null 2>&1
  tail -c +45 "$work/packet.wav" > "$work/chunk-$n.raw"  # the samples without the WAV header
  local size
  size=$(stat -c %s "$work/chunk-$n.raw")
  head -c $((chunk_bytes - size)) /dev/zero >> "$work/chunk-$n.raw"
}
for ((n = 1; n <= phase1; n++)); do make_chunk "$n"; done
for ((n = 101; n < 101 + phase2; n++)); do make_chunk "$n"; done

# Feeds beacons FIRST.. (COUNT of them) in real time after LEAD seconds of silence, logging
# when each went out, then keeps the input open with silence until killed.
feed() {
  local first=$1 count=$2 lead=$3 name=$4
  echo "$BASHPID" > "$work/$name-feed.pid"
  local start k wait_us
  head -c $((lead * rate * 2)) /dev/zero
  sleep "$lead"
  start=${EPOCHREALTIME/./}
  for ((k = 0; k < count; k++)); do
    cat "$work/chunk-$((first + k)).raw"
    echo "$EPOCHREALTIME $((first + k))" >> "$work/fed.txt"
    wait_us=$((start + (k + 1) * interval * 1000000 - ${EPOCHREALTIME/./}))
    ((wait_us > 0)) && sleep "$(awk -v u="$wait_us" 'BEGIN { printf "%.3f", u / 1e6 }')"
  done
  while :; do head -c $((rate * 2)) /dev/zero; sleep 1; done
}

port=$((20000 + RANDOM % 20000))
while ss -Htan "( sport = :$port )" | grep -q .; do port=$((20000 + RANDOM % 20000)); done
cat > "$work/direwolf.conf" << EOF
ADEVICE stdin null
ACHANNELS 1
ARATE $rate
CHANNEL 0
MYCALL N0CALL
MODEM 1200
KISSPORT $port
AGWPORT 0
EOF

listening() { ss -Htln "( sport = :$port )" | grep -q .; }
# Starts Dire Wolf NAME fed from beacon FIRST (COUNT beacons after LEAD s); waits until
# its KISS port listens and records the start and listening times.
start_direwolf() {
  local name=$1 first=$2 count=$3 lead=$4
  now > "$work/$name-start.time"
  direwolf -c "$work/direwolf.conf" -t 0 -q d < <(feed "$first" "$count" "$lead" "$name") \
    > >(stamp > "$work/$name.log") 2>&1 &
  echo $! > "$work/$name.pid"
  for ((i = 0; i < 400; i++)); do
    listening && break
    sleep 0.025
  done
  listening || { echo "Dire Wolf $name did not listen on $port" >&2; exit 1; }
  now > "$work/$name-listen.time"
}
stop_direwolf() {
  local name=$1
  kill "$(cat "$work/$name.pid")" 2> /dev/null || true
  kill "$(cat "$work/$name-feed.pid")" 2> /dev/null || true
  while kill -0 "$(cat "$work/$name.pid")" 2> /dev/null; do sleep 0.05; done
  rm -f "$work/$name.pid" "$work/$name-feed.pid"
}

echo "Dire Wolf on 127.0.0.1:$port; one beacon every $interval s; $phase1 beacons before" \
  "the stop, down $down s, $phase2 beacons after the restart"
start_direwolf first 1 "$phase1" 2
"$decoder" --full --connect "127.0.0.1:$port" > >(stamp > "$work/out.csv") \
  2> >(stamp > "$work/err.txt") &
echo $! > "$work/decoder.pid"
sleep $((2 + phase1 * interval + 1))
kill_time=$(now)
stop_direwolf first
sleep "$down"
start_direwolf second 101 "$phase2" 0
sleep $((phase2 * interval + 2))
kill -TERM "$(cat "$work/decoder.pid")"
for ((i = 0; i < 100; i++)); do
  kill -0 "$(cat "$work/decoder.pid")" 2> /dev/null || break
  sleep 0.05
done
rm -f "$work/decoder.pid"
stop_direwolf second
sleep 0.5  # the stamping readers write their last lines

# The keys of the beacons Dire Wolf decoded, from its monitor lines (bytes 16 and 17 of the
# information field), and of those the session printed (the on-board time column).
direwolf_keys() {
  sed -nE 's/^.* SAT1>CQ:(<0x00>){16}<0x(..)><0x(..)>.*$/\2 \3/p' "$1" |
    while read -r lo hi; do echo $((16#$lo + 256 * 16#$hi)); done
}
epoch2000=$(date -u -d "2000-01-01 12:00:00" +%s)
session_keys() {  # FROM TO: lines stamped in that time span
  awk -v from="$1" -v to="$2" '$1 >= from && $1 < to' "$work/out.csv" | cut -d' ' -f2- |
    grep -v '^time;' | cut -d';' -f3 |
    while read -r obc; do echo $(($(date -u -d "$obc" +%s) - epoch2000)); done
}
direwolf_keys "$work/first.log" | sort -n > "$work/first-decoded.txt"
direwolf_keys "$work/second.log" | sort -n > "$work/second-decoded.txt"
restart=$(cat "$work/second-start.time")
# Dire Wolf says when its port is ready; that line's time is closer than the polling above.
listen=$(awk '/Ready to accept KISS TCP client application 0 / { print $1; exit }' \
  "$work/second.log")
[ -n "$listen" ] || listen=$(cat "$work/second-listen.time")
session_keys 0 "$restart" | sort -n > "$work/first-received.txt"
session_keys "$restart" 1e12 | sort -n > "$work/second-received.txt"

count() { wc -l < "$1" | tr -d ' '; }
reconnect=$(awk -v t="$restart" '$1 >= t && / connected to / { print $1; exit }' "$work/err.txt")
echo
echo "before the stop: Dire Wolf decoded $(count "$work/first-decoded.txt")," \
  "the session printed $(count "$work/first-received.txt")"
echo "after the restart: Dire Wolf decoded $(count "$work/second-decoded.txt")," \
  "the session printed $(count "$work/second-received.txt")," \
  "lost $(comm -23 "$work/second-decoded.txt" "$work/second-received.txt" | wc -l)"
extra=$(comm -13 "$work/second-decoded.txt" "$work/second-received.txt" | wc -l)
[ "$extra" -eq 0 ] || echo "WARNING: $extra printed beacons Dire Wolf did not show"
echo "Dire Wolf listening $(seconds "$restart" "$listen") s after its restart"
if [ -n "$reconnect" ]; then
  echo "reconnected $(seconds "$restart" "$reconnect") s after the restart" \
    "($(seconds "$listen" "$reconnect") s after the port listened," \
    "$(seconds "$kill_time" "$reconnect") s after the stop)"
else
  echo "no reconnect after the restart"
fi
echo
echo "the session's messages (seconds from the stop):"
awk -v t="$kill_time" '{ $1 = sprintf("%+7.1f", $1 - t); print }' "$work/err.txt"
echo "Dire Wolf stopped at +0.0, restarted at +$(seconds "$kill_time" "$restart")," \
  "listening at +$(seconds "$kill_time" "$listen")"
echo
echo "Dire Wolf's beacons after the restart (s after it; * = printed by the session):"
direwolf_line() {  # the decoded beacons of the second Dire Wolf with their times
  sed -nE 's/^([0-9.]+) .* SAT1>CQ:(<0x00>){16}<0x(..)><0x(..)>.*$/\1 \3 \4/p' \
    "$work/second.log" | while read -r t lo hi; do
    k=$((16#$lo + 256 * 16#$hi))
    mark=" "
    grep -qx "$k" "$work/second-received.txt" && mark="*"
    printf '%s%s ' "$(seconds "$restart" "$t")" "$mark"
  done
  echo
}
direwolf_line
grep -i "client application" "$work/second.log" | cut -d' ' -f2- | sort | uniq -c || true
