#!/usr/bin/env bash
# The layer check (scripts/check-layers.sh) run on a small tree made here. The clean tree keeps its
# order; every other case plants one break in it and expects the check to fail, reporting that one
# break with its file and line and nothing else.
# Usage: tests/tools/check_layers_test.sh CHECK_SCRIPT CASE
set -euo pipefail
check="$1"
case_name="$2"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

write() {
  mkdir -p "$tree/$(dirname "$1")"
  cat >"$tree/$1"
}

# engine/ at the bottom, then game/low/, game/high/, and the setup on top. Words that only contain a
# game noun (shipped, relationship) are no nouns of the game.
clean_tree() {
  write docs/architecture.md <<'EOF'
# Layers

```layers
engine/      the engine
game/low/    a low folder
game/high/   a high folder, built on the low one
game/        the setup
```
EOF
  write engine/core/Base.h <<'EOF'
// Base: what every engine object shares; the relationship between handles as shipped.
#pragma once
EOF
  write engine/core/Thing.h <<'EOF'
// Thing: an engine object.
#pragma once
#include "engine/core/Base.h"
// Keeps its place steady.
EOF
  write engine/core/Thing.cpp <<'EOF'
#include "engine/core/Thing.h"
#include <vector>
EOF
  write game/low/Low.h <<'EOF'
#pragma once
#include "engine/core/Thing.h"
EOF
  write game/low/Low.cpp <<'EOF'
#include "game/low/Low.h"

#include "engine/core/Base.h"
EOF
  write game/high/High.cpp <<'EOF'
#include "game/low/Low.h"
#include "game/high/High.h"
EOF
  write game/high/High.h <<'EOF'
#pragma once
EOF
  write game/GameSetup.cpp <<'EOF'
#include "game/high/High.h"
#include "game/low/Low.h"
EOF
  write app/main.cpp <<'EOF'
#include "game/GameSetup.h"
#include "game/extra/Anything.h"
EOF
}

# Runs the check; sets `out` and `status`.
run_check() {
  set +e
  out=$(bash "$check" "$tree" 2>&1)
  status=$?
  set -e
}

fail() {
  echo "FAILED ($case_name): $1"
  echo "--- the check printed:"
  echo "$out"
  exit 1
}

# The check must fail with exactly one report, the one starting with `expected`.
expect_one_break() {
  local expected="$1"
  run_check
  [ "$status" -eq 1 ] || fail "exit status $status, expected 1"
  grep -qF -- "$expected" <<<"$out" || fail "no report starting with: $expected"
  local reports
  reports=$(grep -cE '^[^ :]+:[0-9]+: ' <<<"$out" || true)
  [ "$reports" -eq 1 ] || fail "$reports reports, expected the planted one only"
}

clean_tree
case "$case_name" in
  ACleanTreePasses)
    run_check
    [ "$status" -eq 0 ] || fail "exit status $status, expected 0"
    grep -qF "layer order kept: 8 files, 9 includes" <<<"$out" || fail "no 'layer order kept' line for the 8 sources and their 9 includes"
    grep -qF "engine names none of the game's nouns" <<<"$out" || fail "no line for the nouns"
    ;;
  ALowerFolderIncludingAHigherOneFails)
    write game/low/Low.cpp <<'EOF'
#include "game/low/Low.h"

#include "game/high/High.h"
EOF
    expect_one_break "game/low/Low.cpp:3: game/low includes game/high (game/high is above game/low)"
    ;;
  TheEngineIncludingTheGameFails)
    write engine/core/Thing.cpp <<'EOF'
#include "engine/core/Thing.h"
  #  include "game/low/Low.h"
EOF
    expect_one_break "engine/core/Thing.cpp:2: engine includes game/low (game/low is above engine)"
    ;;
  TheEngineNamingAGameNounFails)
    write engine/core/Thing.h <<'EOF'
// Thing: an engine object.
#pragma once
#include "engine/core/Base.h"
// Keeps the SHIPS steady.
EOF
    expect_one_break "engine/core/Thing.h:4: engine names a game noun: SHIPS"
    ;;
  IncludingAnUnlistedFolderFails)
    write game/high/High.cpp <<'EOF'
#include "game/low/Low.h"
#include "game/high/High.h"
#include "game/extra/Extra.h"
EOF
    expect_one_break "game/high/High.cpp:3: game/high includes game/extra (game/extra is not in the layer order)"
    ;;
  AnUnlistedFolderIncludingAnyFails)
    write game/extra/Extra.cpp <<'EOF'
// A new folder, not yet given its place.
#include "game/low/Low.h"
EOF
    expect_one_break "game/extra/Extra.cpp:2: game/extra includes game/low (game/extra is not in the layer order)"
    ;;
  ADocumentWithoutTheOrderIsRefused)
    write docs/architecture.md <<'EOF'
# Layers
No block here.
EOF
    run_check
    [ "$status" -eq 2 ] || fail "exit status $status, expected 2"
    grep -qF 'holds no ```layers block' <<<"$out" || fail "no word of the missing block"
    ;;
  *)
    echo "unknown case: $case_name" >&2
    exit 2
    ;;
esac
echo "passed: $case_name"
