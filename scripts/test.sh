#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Every include keeps the layer order of docs/architecture.md, and the engine names no game noun.
bash scripts/check-layers.sh
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$(nproc)"
ctest --preset dev -j "$(nproc)"
# The optimised game that scripts/run.sh starts must build too: an optimised link finds missing
# definitions a debug build may not.
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target broadside
