#!/usr/bin/env bash
# scripts/balance.sh playing a stand-in for the game that writes a known day book per seed: one seed plays
# well, one gets stuck (exit code 5), one never buys the galley and has a day that earns nothing. The
# table must say so seed by seed, and its summary rows must hold the median, least and most.
# Usage: tests/tools/balance_test.sh BALANCE_SCRIPT CASE [GAME]
# GAME, the broadside executable, plays a short real game for the table to read.
set -euo pipefail
balance="$1"
case_name="$2"
real_game="${3:-}"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# The stand-in takes the game's options and writes columns in an order of its own, with one the table
# does not use, so that a table reading columns by position goes wrong.
cat >"$dir/game" <<'EOF'
#!/usr/bin/env bash
set -euo pipefail
while [ $# -gt 0 ]; do
  case "$1" in
    --seed) seed="$2"; shift 2 ;;
    --days) days="$2"; shift 2 ;;
    --report) report="$2"; shift 2 ;;
    --save-dir) [ -d "$2" ] || exit 1; shift 2 ;;
    --headless|--bot) shift ;;
    *) exit 2 ;;
  esac
done
last=$days
[ "$seed" -eq 2 ] && last=6
echo "goods,day,memory_kb,bought,doubloons,doubloons_from_island,goods_from_lookout,stuck" >"$report"
for ((d = 1; d <= last; ++d)); do
  bought="" island=10 lookout=2 stuck=0
  case "$seed:$d" in
    1:1) bought=FishingSpot ;;
    1:3) bought=CookingSpot ;;
    2:2) bought=FishingSpot+CookingSpot ;;
    3:5) bought=FishingSpot ;;
    3:4) island=0 lookout=0 ;;
  esac
  [ "$seed" -eq 2 ] && [ "$d" -eq "$last" ] && stuck=1
  echo "$d,$d,2048,$bought,$((seed * 1000 + d * 10)),$island,$lookout,$stuck" >>"$report"
done
[ "$seed" -eq 2 ] && exit 5
exit 0
EOF
chmod +x "$dir/game"

run_balance() {
  set +e
  out=$(BROADSIDE="${player:-$dir/game}" JOBS=2 bash "$balance" "$@" 2>&1)
  status=$?
  set -e
}

fail() {
  echo "FAILED ($case_name): $1"
  echo "--- the table:"
  echo "$out"
  exit 1
}

expect_line() {
  grep -qxF -- "$1" <<<"$out" || fail "no line: $1"
}

case "$case_name" in
  TheTableTellsEachSeed)
    run_balance 3 12
    [ "$status" -eq 0 ] || fail "exit status $status, expected 0"
    expect_line "| seed | fishing spot bought | galley bought | doubloons day 10 | goods day 10 | doubloons day 12 | goods day 12 | stuck | days earning nothing |"
    expect_line "| 1 | 1 | 3 | 1100 | 10 | 1120 | 12 | no | 0 |"
    expect_line "| 2 | 2 | 2 | - | - | 2060 | 6 | **stuck** (day 6) | 0 |"
    expect_line "| 3 | 5 | never | 3100 | 10 | 3120 | 12 | earned nothing on day 4 | 1 |"
    expect_line "| **median** | 2 | 2.5 | 2100 | 10 | 2060 | 12 | 2 of 3 | 0 |"
    expect_line "| **min** | 1 | 2 | 1100 | 10 | 1120 | 6 | | 0 |"
    expect_line "| **max** | 5 | 3 | 3100 | 10 | 3120 | 12 | | 1 |"
    [ "$(grep -c '^| [0-9]' <<<"$out")" -eq 3 ] || fail "not one row per seed"
    ;;
  TheRealGameFillsTheTable)
    # The game's own report and pad names: both pads are bought in the first days on each seed, nobody
    # gets stuck, and every day earns.
    [ -x "$real_game" ] || { echo "FAILED ($case_name): no game executable given"; exit 1; }
    player="$real_game"
    run_balance 2 3
    [ "$status" -eq 0 ] || fail "exit status $status, expected 0"
    for seed in 1 2; do
      grep -qE "^\| $seed \| [1-3] \| [1-3] \| - \| - \| [0-9]+ \| [0-9]+ \| no \| 0 \|$" <<<"$out" ||
        fail "no row for seed $seed with both pads bought by day 3"
    done
    ;;
  CountsThatAreNoCountsAreRefused)
    for args in "0 10" "abc" "5 0" "5 1e3" "1 2 3"; do
      # shellcheck disable=SC2086
      run_balance $args
      [ "$status" -eq 2 ] || fail "exit status $status for '$args', expected 2"
      grep -q "^balance.sh: " <<<"$out" || fail "no balance.sh line for '$args'"
    done
    ;;
  *)
    echo "unknown case: $case_name" >&2
    exit 2
    ;;
esac
echo "passed: $case_name"
