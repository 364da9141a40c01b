#!/usr/bin/env bash
# Checks that the rooms of src/ and tools/ depend only downward: a file may include its own
# room and the rooms below it, never one above. With every room ranked, no cycle can form.
set -euo pipefail
cd "$(dirname "$0")/.."

# Bottom first; rooms of one rank know nothing of each other.
declare -A rank=(
  [base]=0 [config]=1 [net]=1 [decoding]=2 [export]=3 [share]=4 [archive]=5
  [download]=6 [session]=7 [tools]=7 [layout]=8 [about]=9 [window/dialog]=9 [window/qcp]=9
  [window/plot]=10 [window]=11 [app]=12
)

room_of() {  # the room of a path below src/ (or tools/), its longest ranked prefix
  local path=$1 room=""
  for r in "${!rank[@]}"; do
    if [[ $path == "$r"/* && ${#r} -gt ${#room} ]]; then room=$r; fi
  done
  echo "$room"
}

bad=0
while IFS= read -r file; do
  from=$(room_of "${file#src/}")
  [ -n "$from" ] || { echo "$file: in no known room"; bad=1; continue; }
  while IFS= read -r included; do
    to=$(room_of "$included")
    [ -n "$to" ] || continue  # the room's own headers in tools/, generated ones
    if [ "$to" != "$from" ] && [ "${rank[$to]}" -ge "${rank[$from]}" ]; then
      echo "$file: $from includes $included, which is not below it"
      bad=1
    fi
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done < <(git ls-files 'src/*.h' 'src/*.cpp' 'tools/*.h' 'tools/*.cpp')

if [ "$bad" -ne 0 ]; then
  echo "layers: a room reaches up"
  exit 1
fi
echo "layers: every room depends only on the rooms below it"
