#!/usr/bin/env bash
# Builds a Release folder and makes the Debian package in it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-deb -DCMAKE_BUILD_TYPE=Release -DTOVRIK_BUILD_TESTS=OFF > /dev/null
cmake --build build-deb -j"$(nproc)"
(cd build-deb && cpack)
