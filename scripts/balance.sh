#!/usr/bin/env bash
# Plays the bot on seeds 1..SEEDS for DAYS days each, each from a fresh save, several games at once,
# and prints a markdown table: when the two pads were bought, what the bot holds at day 10 and at the
# end, whether it got stuck, and how many days earned nothing at all.
# Usage: scripts/balance.sh [SEEDS] [DAYS]      (defaults: 20 seeds, 100 days)
# BROADSIDE=path plays that executable instead of building the release one; JOBS=N plays at most N
# games at once (default: the number of cores).
# Columns are read by their names in the report's header, so the report may grow new ones.
set -euo pipefail
game="${BROADSIDE:-}"
[ -z "$game" ] || [[ "$game" == /* ]] || game="$PWD/$game"
cd "$(dirname "$0")/.."

seeds="${1:-20}"
days="${2:-100}"
die() {
  echo "balance.sh: $*" >&2
  exit 2
}
[ $# -le 2 ] || die "usage: scripts/balance.sh [SEEDS] [DAYS]"
[[ "$seeds" =~ ^[0-9]+$ ]] && [ "$seeds" -ge 1 ] && [ "$seeds" -le 10000 ] || die "SEEDS '$seeds' is not a count from 1 to 10000"
[[ "$days" =~ ^[0-9]+$ ]] && [ "$days" -ge 1 ] && [ "$days" -le 10000 ] || die "DAYS '$days' is not a count from 1 to 10000"

jobs="${JOBS:-$(nproc)}"
[[ "$jobs" =~ ^[0-9]+$ ]] && [ "$jobs" -ge 1 ] || die "JOBS '$jobs' is not a count of 1 or more"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ -z "$game" ]; then
  game=build/release/broadside
  { cmake --preset release && cmake --build --preset release -j "$jobs" --target broadside; } >"$work/build.log" 2>&1 ||
    { tail -20 "$work/build.log" >&2; die "the release build failed"; }
fi
[ -x "$game" ] || die "$game: no such executable"

# One game: its report and its exit code (5 when the bot got stuck) in the work folder.
play() {
  local seed="$1"
  mkdir -p "$work/save-$seed"
  set +e
  "$game" --headless --bot --days "$days" --seed "$seed" --save-dir "$work/save-$seed" \
    --report "$work/report-$seed.csv" >/dev/null 2>&1
  echo $? >"$work/exit-$seed"
}
export -f play
export game days work
seq 1 "$seeds" | xargs -P "$jobs" -I{} bash -c 'play {}'

# One row per seed, tab-separated: seed, fishing day, galley day, doubloons and goods at day 10 and at
# the end, stuck, days that earned nothing.
rows="$work/rows.tsv"
for seed in $(seq 1 "$seeds"); do
  code=$(cat "$work/exit-$seed")
  report="$work/report-$seed.csv"
  [ -s "$report" ] || { printf '%s\t-\t-\t-\t-\t-\t-\tno report (exit %s)\t-\n' "$seed" "$code" >>"$rows"; continue; }
  awk -F, -v seed="$seed" -v code="$code" -v last="$days" '
    NR == 1 {
      for (i = 1; i <= NF; ++i) {
        col[$i] = i
        if ($i ~ /^(doubloons|goods)_from_/) earn[++earns] = i
      }
      fish = galley = "never"; m10 = g10 = mEnd = gEnd = "-"; idle = 0; stuck = 0; seen = 0
      next
    }
    {
      d = $(col["day"]); seen = d
      if (fish == "never" && $(col["bought"]) ~ /(^|\+)FishingSpot(\+|$)/) fish = d
      if (galley == "never" && $(col["bought"]) ~ /(^|\+)CookingSpot(\+|$)/) galley = d
      if (d == 10) { m10 = $(col["doubloons"]); g10 = $(col["goods"]) }
      mEnd = $(col["doubloons"]); gEnd = $(col["goods"])
      if ("stuck" in col && $(col["stuck"]) == 1) stuck = 1
      today = 0
      for (k = 1; k <= earns; ++k) today += $(earn[k])
      if (today == 0 && !idle++) firstIdle = d
    }
    END {
      verdict = "no"
      if (code == 5 || stuck) verdict = "**stuck** (day " seen ")"
      else if (code != 0) verdict = "failed (exit " code ")"
      else if (seen != last) verdict = "ended at day " seen
      else if (idle) verdict = "earned nothing on day " firstIdle
      printf "%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%d\n", seed, fish, galley, m10, g10, mEnd, gEnd, verdict, idle
    }
  ' "$report" >>"$rows"
done

echo "| seed | fishing spot bought | galley bought | doubloons day 10 | goods day 10 | doubloons day $days | goods day $days | stuck | days earning nothing |"
echo "|---:|---:|---:|---:|---:|---:|---:|:---|---:|"
awk -F'\t' '{ printf "| %s |\n", $1 " | " $2 " | " $3 " | " $4 " | " $5 " | " $6 " | " $7 " | " $8 " | " $9 }' "$rows"

# The median, least and most of each number column over the seeds that have it.
awk -F'\t' -v n="$seeds" '
  function sortn(a, k,   i, j, t) {
    for (i = 2; i <= k; ++i) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; --j) a[j + 1] = a[j]; a[j + 1] = t }
  }
  {
    for (c = 2; c <= 9; ++c) if (c != 8 && $c ~ /^-?[0-9]+$/) v[c, ++cnt[c]] = $c + 0
    if ($8 != "no") troubled++
  }
  END {
    split("median min max", what, " ")
    for (w = 1; w <= 3; ++w) {
      line = "| **" what[w] "** |"
      for (c = 2; c <= 9; ++c) {
        if (c == 8) { line = line (w == 1 ? " " (troubled + 0) " of " n " |" : " |"); continue }
        k = cnt[c] + 0
        if (k == 0) { line = line " - |"; continue }
        for (i = 1; i <= k; ++i) s[i] = v[c, i]
        sortn(s, k)
        x = w == 2 ? s[1] : w == 3 ? s[k] : (k % 2 ? s[(k + 1) / 2] : (s[k / 2] + s[k / 2 + 1]) / 2)
        line = line " " (x == int(x) ? sprintf("%d", x) : sprintf("%.1f", x)) " |"
      }
      print line
    }
  }
' "$rows"
