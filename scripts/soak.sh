#!/usr/bin/env bash
# The bot's long runs, as a player's long season: DAYS days under AddressSanitizer and UBSan with any
# report fatal; DAYS days in release with the memory held at each day's end, which must stay flat after
# day 5 (within 10 %); the store's size after them; and one more day launched from that store, which
# must go on where the last one ended. Prints its figures; exits non-zero when any check fails.
#   scripts/soak.sh [DAYS] [SEED]        (default 100 days, seed 1; JOBS=3 build jobs; KEEP=1 keeps the runs)
set -euo pipefail
cd "$(dirname "$0")/.."

days=${1:-100}
seed=${2:-1}
jobs=${JOBS:-3}
work=$(mktemp -d "${TMPDIR:-/tmp}/broadside_soak_XXXXXX")
if [ "${KEEP:-0}" = 1 ]; then echo "runs kept in $work"; else trap 'rm -rf "$work"' EXIT; fi
export SDL_VIDEODRIVER=offscreen LC_ALL=C
failed=0

build() {
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs" --target broadside >"$work/build-$1.log" 2>&1 ||
    { tail -20 "$work/build-$1.log"; echo "the $1 build failed" >&2; exit 1; }
}

# col FILE NAME [LINE]: the value of column NAME on data line LINE (1 = the first day; default the last).
col() {
  awk -F, -v name="$2" -v want="${3:-0}" '
    NR == 1 { for (i = 1; i <= NF; i++) if ($i == name) c = i; next }
    { last = $c; if (NR - 1 == want) { print $c; found = 1; exit } }
    END { if (!found && want == 0) print last }' "$1"
}

# The stored keys of a progress file, "key=value" a line, sorted.
stored() {
  sqlite3 "$1" "SELECT key || '=' || coalesce(ival, printf('%.9g', fval), sval, '') FROM kv ORDER BY key"
}

verdict() {  # verdict OK|FAIL TEXT...
  echo "  [$1] ${*:2}"
  [ "$1" = OK ] || failed=1
}

# (a) Sanitizers: the first report ends the run (abort), so a clean end means none was made.
echo "== $days days under AddressSanitizer + UBSan (seed $seed)"
build asan
mkdir -p "$work/asan"
set +e
ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ./build/asan/broadside --headless --bot --days "$days" --seed "$seed" --save-dir "$work/asan/save" \
  --report "$work/asan/report.csv" >"$work/asan/log.txt" 2>&1
code=$?
set -e
asan_days=$(($(wc -l <"$work/asan/report.csv") - 1))
reports=$(grep -cE 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$work/asan/log.txt" || true)
if [ "$code" -eq 0 ] && [ "$reports" -eq 0 ] && [ "$asan_days" -eq "$days" ]; then
  verdict OK "clean: exit 0, $asan_days days, no sanitizer report"
else
  verdict FAIL "exit $code after $asan_days days, $reports sanitizer report(s):"
  grep -m1 -A25 -E 'ERROR: |runtime error:' "$work/asan/log.txt" || tail -20 "$work/asan/log.txt"
fi

# (b) Memory: the peak resident set at each day's end.
echo "== $days days in release (seed $seed): resident memory at each day's end"
build release
mkdir -p "$work/release"
set +e
./build/release/broadside --headless --bot --days "$days" --seed "$seed" --save-dir "$work/release/save" \
  --report "$work/release/report.csv" --state-out "$work/release/state.txt" >"$work/release/log.txt" 2>&1
code=$?
set -e
report=$work/release/report.csv
played=$(($(wc -l <"$report") - 1))
[ "$code" -eq 0 ] && [ "$played" -eq "$days" ] || verdict FAIL "the release run: exit $code after $played days"
echo "  day: peak kB (current kB)"
awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) { if ($i == "day") d = i; if ($i == "rss_kb") r = i;
                                               if ($i == "peak_rss_kb") p = i } next }
         { printf "  %4d: %7s (%s)%s", $d, $p, $r, ((NR - 1) % 5 == 0 ? "\n" : "") } END { print "" }' "$report" |
  sed '/^$/d'
if [ "$played" -ge 5 ]; then
  day5=$(col "$report" peak_rss_kb 5)
  max=$(awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) if ($i == "peak_rss_kb") p = i; next }
                 NR - 1 >= 5 && $p > m { m = $p } END { print m + 0 }' "$report")
  rss5=$(col "$report" rss_kb 5)
  rss_last=$(col "$report" rss_kb)
  growth=$(awk -v a="$day5" -v b="$max" 'BEGIN { printf "%.1f", (b - a) * 100 / a }')
  line="peak RSS day 5 $day5 kB, max after it $max kB (+$growth %); current RSS day 5 $rss5 kB, day $played $rss_last kB"
  if awk -v a="$day5" -v b="$max" 'BEGIN { exit !(b <= a * 1.10) }'; then verdict OK "flat: $line"
  else verdict FAIL "grows: $line"; fi
else
  verdict FAIL "fewer than 5 days played"
fi

# (c) The store after the season.
db=$work/release/save/progress.db
echo "== the store after $played days"
size=$(stat -c %s "$db")
wal=$(stat -c %s "$db-wal" 2>/dev/null || echo 0)
echo "  progress.db $size bytes (log beside it: $wal bytes), $(sqlite3 "$db" 'SELECT count(*) FROM kv') keys;" \
  "services.jsonl $(stat -c %s "$work/release/save/services.jsonl" 2>/dev/null || echo 0) bytes"

# What the run held as it quit is what the store kept.
sed -n '/^stored$/,$p' "$work/release/state.txt" | sed '1d; s/ = /=/; s/"//g' | LC_ALL=C sort >"$work/held.txt"
stored "$db" >"$work/kept.txt"
if diff -q "$work/held.txt" "$work/kept.txt" >/dev/null; then verdict OK "the store holds every key the run held as it quit"
else verdict FAIL "the run held other keys than the store kept: $(diff "$work/held.txt" "$work/kept.txt" | tr '\n' ' ')"; fi

# (d) One more day from that store: the day number goes on, the counters and the pads carry over.
echo "== one more day launched from the store of day $played"
stored "$db" >"$work/before.txt"
set +e
./build/release/broadside --headless --bot --days 1 --seed "$((seed + 1))" --save-dir "$work/release/save" \
  --report "$work/relaunch.csv" >"$work/relaunch-log.txt" 2>&1
code=$?
set -e
stored "$db" >"$work/after.txt"
next=$(col "$work/relaunch.csv" day 1)
if [ "$code" -eq 0 ] && [ "$next" -eq "$((played + 1))" ]; then
  verdict OK "day $(col "$report" day) then day $next"
else
  verdict FAIL "exit $code, the relaunch's first day is '$next' after day $(col "$report" day)"
fi
# What the relaunched day book accounts for, start to end, must begin at the counters day 100 left.
sum_cols() {  # sum_cols FILE LINE NAME...
  local f=$1 l=$2 total=0 v
  shift 2
  for c in "$@"; do v=$(col "$f" "$c" "$l"); total=$((total + ${v:-0})); done
  echo $total
}
earned_d=$(sum_cols "$work/relaunch.csv" 1 doubloons_from_deck doubloons_from_island doubloons_from_treasure \
  doubloons_from_stall doubloons_from_other)
earned_g=$(sum_cols "$work/relaunch.csv" 1 goods_from_island goods_from_lookout goods_from_fishing \
  goods_from_cooking goods_from_other)
spent=$(sum_cols "$work/relaunch.csv" 1 doubloons_to_pads goods_to_stall spent_other)
start=$(($(col "$work/relaunch.csv" doubloons 1) + $(col "$work/relaunch.csv" goods 1) - earned_d - earned_g + spent))
left=$(($(col "$report" doubloons) + $(col "$report" goods)))
if [ "$start" -eq "$left" ]; then
  verdict OK "counters carried over: day $played ended with $(col "$report" doubloons) doubloons and" \
    "$(col "$report" goods) goods; day $next began with the same $left in all"
else
  verdict FAIL "day $played ended with $left doubloons and goods, day $next began with $start"
fi
for key in n_Doubloon_count n_TradeGoods_count; do
  want=$(grep "^$key=" "$work/before.txt" | cut -d= -f2)
  [ "$want" = "$(col "$report" "$([ $key = n_Doubloon_count ] && echo doubloons || echo goods)")" ] ||
    verdict FAIL "stored $key $want is not what day $played's line shows"
done
lost=0
while IFS='=' read -r key level; do
  now=$(grep "^$key=" "$work/after.txt" | cut -d= -f2)
  if [ -z "$now" ] || [ "$now" -lt "$level" ]; then
    verdict FAIL "$key was $level, is '${now}' after the relaunch"
    lost=1
  fi
done < <(grep '_currentLevel=' "$work/before.txt")
[ "$lost" -eq 0 ] && verdict OK "every pad kept its level: $(grep -c '_currentLevel=' "$work/before.txt") pad(s)" \
  "($(grep '_currentLevel=' "$work/before.txt" | sed 's/_currentLevel//' | tr '\n' ' '))"

[ "$failed" -eq 0 ] && echo "soak: all checks passed" || echo "soak: FAILED"
exit "$failed"
