#!/usr/bin/env bash
# The command-line decoder against a real TNC: Dire Wolf demodulates audio of three beacon
# frames made by its gen_packets tool and serves them as KISS over TCP on a loopback port.
# Then the same with two radio channels, whose second Dire Wolf sends as TNC port 1
# (command 0x10): live, both channels' beacons come out, the same as from the recorded
# stream read as a log.
# Usage: direwolf_live_test.sh PATH/TO/tovrik-decode
set -euo pipefail
decoder=$1
for tool in direwolf gen_packets timeout od; do
  command -v "$tool" > /dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
trap 'kill $(jobs -p) 2> /dev/null || true; rm -rf "$work"' EXIT

# The worked example beacon with battery voltage bytes 87, 88, 89: its information field
# (frame offsets 16..45) in the monitor form gen_packets reads, one packet per file (a line
# end would become part of the packet). $1: "-2" for the same audio on two channels.
make_audio() {
  local info="000000000000000000000000000000008051010059780402913364000000"
  rm -f "$work/audio.raw"
  for voltage in 57 58 59; do
    local hex=${info:0:40}$voltage${info:42}
    local text="SAT1>CQ:"
    for ((i = 0; i < ${#hex}; i += 2)); do text+="<0x${hex:i:2}>"; done
    printf '%s' "$text" > "$work/packet.txt"
    gen_packets "$@" -o "$work/packet.wav" "$work/packet.txt" > /dev/null 2>&1
    tail -c +45 "$work/packet.wav" >> "$work/audio.raw"  # the samples without the WAV header
  done
}

# Runs Dire Wolf on the audio with $1 channels and the decoder against it; with a second
# argument, also records the KISS stream into that file.
run_live() {
  local channels=$1 record=${2:-}
  port=$((20000 + RANDOM % 20000))
  {
    echo "ADEVICE stdin null"
    echo "ACHANNELS $channels"
    echo "ARATE 44100"
    for ((c = 0; c < channels; c++)); do printf 'CHANNEL %d\nMYCALL N0CALL\nMODEM 1200\n' "$c"; done
    echo "KISSPORT $port"
    echo "AGWPORT 0"
  } > "$work/direwolf.conf"
  # The audio comes once the decoder had time to connect; Dire Wolf ends at its end.
  ( sleep 3; cat "$work/audio.raw"; sleep 4 ) | direwolf -c "$work/direwolf.conf" -t 0 \
    > "$work/direwolf.log" 2>&1 &
  if [ -n "$record" ]; then
    ( sleep 1; timeout 9 bash -c "cat < /dev/tcp/127.0.0.1/$port" > "$record" 2> /dev/null ) &
  fi
  timeout -s INT 10 "$decoder" --connect "127.0.0.1:$port" > "$work/out.csv" \
    2> "$work/err.txt" || true
  wait
}

fail() {
  echo "FAIL: $1"
  echo "--- output"; cat "$work/out.csv"; echo "--- messages"; cat "$work/err.txt"
  echo "--- Dire Wolf"; tail -20 "$work/direwolf.log"
  exit 1
}

make_audio
run_live 1
expected="7.4;120.0;100.0;50.0;21.3;-2.3;10.0;
7.4;120.0;100.0;50.0;21.3;-2.3;10.0;
7.5;120.0;100.0;50.0;21.3;-2.3;10.0;"
got=$(tail -n +2 "$work/out.csv" | tr -d '\r' | cut -d';' -f2-)
[ "$got" = "$expected" ] || fail "the beacons Dire Wolf served were not printed as expected"
grep -q "connected to 127.0.0.1:$port" "$work/err.txt"
head -1 "$work/out.csv" | grep -q "^time;Batt Voltage;"
echo "PASS: 3 beacons from Dire Wolf"

make_audio -2
run_live 2 "$work/stream.kss"
live=$(tail -n +2 "$work/out.csv" | tr -d '\r' | cut -d';' -f2-)
[ "$(wc -l <<< "$live")" -eq 6 ] || fail "not every beacon of both channels was printed"
od -An -tx1 -v "$work/stream.kss" | tr -s ' \n' ' ' | grep -q "c0 10 86 a2" ||
  fail "Dire Wolf sent no frame of its second channel (command 0x10)"
fromLog=$("$decoder" -o - "$work/stream.kss" 2> /dev/null | tail -n +2 | tr -d '\r' | cut -d';' -f2-)
[ "$live" = "$fromLog" ] || fail "live and the recorded stream gave different beacons: $fromLog"
echo "PASS: 6 beacons from two channels of Dire Wolf, the same live as from the stream"
