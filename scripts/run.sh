#!/usr/bin/env bash
# Builds the game (release) and starts it; extra arguments go to the game, e.g. --headless --seconds 10.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target broadside
exec ./build/release/broadside "$@"
