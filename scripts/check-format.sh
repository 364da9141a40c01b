#!/usr/bin/env bash
# Fails when a C++ source differs from what clang-format (the repository's .clang-format)
# would write; `clang-format -i FILE` mends it.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
echo "format: all C++ sources as clang-format writes them"
