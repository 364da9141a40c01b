#!/usr/bin/env bash
# Builds the programs and starts the window; without a display, decodes the bundled
# example with the command-line decoder instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTOVRIK_BUILD_TESTS=OFF > /dev/null
cmake --build build -j"$(nproc)"
if [ -x build/bin/tovrik-decoder ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  exec build/bin/tovrik-decoder "$@"
fi
echo "No display found: decoding the bundled example with the command-line decoder." >&2
exec build/bin/tovrik-decode --full -o - examples/pass1.kss
