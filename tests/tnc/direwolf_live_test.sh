#!/usr/bin/env bash
# The command-line decoder against a real TNC: Dire Wolf demodulates audio of three beacon
# frames made by its gen_packets tool and serves them as KISS over TCP on a loopback port.
# Usage: direwolf_live_test.sh PATH/TO/tovrik-decode
set -euo pipefail
decoder=$1
for tool in direwolf gen_packets timeout; do
  command -v "$tool" > /dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
trap 'kill $(jobs -p) 2> /dev/null || true; rm -rf "$work"' EXIT
port=$((20000 + RANDOM % 20000))

# The worked example beacon with battery voltage bytes 87, 88, 89: its information field
# (frame offsets 16..45) in the monitor form gen_packets reads, one packet per file (a line
# end would become part of the packet).
info="000000000000000000000000000000008051010059780402913364000000"
for voltage in 57 58 59; do
  hex=${info:0:40}$voltage${info:42}
  text="SAT1>CQ:"
  for ((i = 0; i < ${#hex}; i += 2)); do text+="<0x${hex:i:2}>"; done
  printf '%s' "$text" > "$work/packet.txt"
  gen_packets -o "$work/packet.wav" "$work/packet.txt" > /dev/null 2>&1
  tail -c +45 "$work/packet.wav" >> "$work/audio.raw"  # the samples without the WAV header
done

cat > "$work/direwolf.conf" <<CONF
ADEVICE stdin null
ARATE 44100
CHANNEL 0
MYCALL N0CALL
MODEM 1200
KISSPORT $port
AGWPORT 0
CONF
# The audio comes once the decoder had time to connect; Dire Wolf ends at its end.
( sleep 3; cat "$work/audio.raw"; sleep 4 ) | direwolf -c "$work/direwolf.conf" -t 0 \
  > "$work/direwolf.log" 2>&1 &

timeout -s INT 10 "$decoder" --connect "127.0.0.1:$port" > "$work/out.csv" 2> "$work/err.txt" || true

expected="7.4;120.0;100.0;50.0;21.3;-2.3;10.0;
7.4;120.0;100.0;50.0;21.3;-2.3;10.0;
7.5;120.0;100.0;50.0;21.3;-2.3;10.0;"
got=$(tail -n +2 "$work/out.csv" | tr -d '\r' | cut -d';' -f2-)
if [ "$got" != "$expected" ]; then
  echo "FAIL: the beacons Dire Wolf served were not printed as expected"
  echo "--- output"; cat "$work/out.csv"; echo "--- messages"; cat "$work/err.txt"
  echo "--- Dire Wolf"; tail -20 "$work/direwolf.log"
  exit 1
fi
grep -q "connected to 127.0.0.1:$port" "$work/err.txt"
head -1 "$work/out.csv" | grep -q "^time;Batt Voltage;"
echo "PASS: 3 beacons from Dire Wolf"
