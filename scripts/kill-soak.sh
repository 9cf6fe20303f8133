#!/usr/bin/env bash
# Pulls the plug on the game again and again while the bot plays: SIGKILL at a random moment (0.05 to
# 1.5 s of wall time after the launch, seeded), KILLS times in one save folder. After each kill: the
# store passes SQLite's integrity check; nothing a player would notice is lost (a pad's level never goes
# down, a found coin stays found, the day never goes back, and the doubloons held plus those paid into
# pads never shrink: a batch paid leaves the counter in the same save); a launch on the store shows
# exactly what it holds; and the bot goes on from there in the next round, finishing days. The folder
# starts a new game every SEASON kills, so kills keep landing in the first days, where the pads are
# bought; each new game's first kill is aimed at the moment its store shows a pad part paid.
#   scripts/kill-soak.sh [KILLS] [SEED]   (default 200 kills, seed 1; SEASON=10; JOBS=3; KEEP=1 keeps the runs)
set -euo pipefail
cd "$(dirname "$0")/.."

kills=${1:-200}
seed=${2:-1}
season=${SEASON:-10}
jobs=${JOBS:-3}
work=$(mktemp -d "${TMPDIR:-/tmp}/broadside_kill_soak_XXXXXX")
if [ "${KEEP:-0}" = 1 ]; then echo "runs kept in $work"; else trap 'rm -rf "$work"' EXIT; fi
export SDL_VIDEODRIVER=offscreen LC_ALL=C
command -v sqlite3 >/dev/null || { echo "sqlite3 is missing: scripts/install-deps.sh installs it" >&2; exit 1; }

cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs" --target broadside >"$work/build.log" 2>&1 ||
  { tail -20 "$work/build.log"; echo "the release build failed" >&2; exit 1; }
bin=./build/release/broadside
save=$work/save

# Each pad's price per level, from the content: "Name 40 100 ...".
declare -A costs
while read -r name list; do costs[$name]=$list; done < <(
  grep -ho '"saveName": *"[A-Za-z0-9]*", *"upgradeCosts": *\[[0-9, ]*\]' content/prefabs/*.json |
    sed -E 's/"saveName": *"([A-Za-z0-9]*)", *"upgradeCosts": *\[([0-9, ]*)\]/\1 \2/; s/,/ /g')
[ ${#costs[@]} -gt 0 ] || { echo "no pad prices found in content/prefabs" >&2; exit 1; }

# The stored keys a player would notice, "key=value" a line, sorted.
noticed() { grep -E '^(n_[A-Za-z]+_count|vm_cumulativeVoyages|.*_(currentLevel|resourceNeeded|collected))=' || true; }
value() { grep -m1 "^$2=" "$1" | cut -d= -f2 || true; }  # value FILE KEY

# worth FILE: the doubloons held plus every doubloon paid into a pad so far (a price per level bought,
# and what the level being bought has been paid); "bad TEXT" when a pad's stored purchase is impossible.
worth() {
  local f=$1 total key ship pad level needed n i paid
  total=$(value "$f" n_Doubloon_count)
  total=${total:-0}
  while IFS='=' read -r key level; do
    ship=${key%%_*}
    pad=${key#"${ship}"_}
    pad=${pad%_currentLevel}
    [ -n "${costs[$pad]:-}" ] || continue
    read -ra price <<<"${costs[$pad]}"
    n=${#price[@]}
    needed=$(value "$f" "${ship}_${pad}_resourceNeeded")
    [ -n "$needed" ] || needed=$([ "$level" -lt "$n" ] && echo "${price[$level]}" || echo 0)
    paid=0
    for ((i = 0; i < level && i < n; i++)); do paid=$((paid + price[i])); done
    if [ "$level" -lt "$n" ]; then
      [ "$needed" -ge 1 ] && [ "$needed" -le "${price[$level]}" ] ||
        { echo "bad ${ship}_${pad}: level $level owes $needed of ${price[$level]}"; return; }
      paid=$((paid + price[level] - needed))
    else
      [ "$needed" -le 0 ] || { echo "bad ${ship}_${pad}: bought, yet owes $needed"; return; }
      paid=$((paid - needed))
    fi
    total=$((total + paid))
  done < <(grep '_currentLevel=' "$f")
  echo "$total"
}

# snapshot OUT: checks the store as a kill left it, on a copy (the next launch must find it untouched),
# and writes its noticed keys to OUT; prints the integrity check's answer.
snapshot() {
  rm -rf "$work/copy" && mkdir -p "$work/copy"
  cp "$save/progress.db" "$work/copy/"
  [ -f "$save/progress.db-wal" ] && cp "$save/progress.db-wal" "$work/copy/"
  sqlite3 "$work/copy/progress.db" 'PRAGMA integrity_check' 2>&1 | tr '\n' ' ' | sed 's/ $//'
  sqlite3 "$work/copy/progress.db" "SELECT key || '=' || coalesce(ival, printf('%.9g', fval), sval, '') FROM kv ORDER BY key" \
    2>/dev/null | noticed >"$1" || true
}
# Whether the copy snapshot made holds the table of keys (a kill during the first launch's opening may
# leave a file without it, which the next launch creates).
has_table() { [ "$(sqlite3 "$work/copy/progress.db" "SELECT count(*) FROM sqlite_master WHERE name = 'kv'")" = 1 ]; }

failures=0 no_store=0 purchasing=0 at_sea=0 in_harbor=0 loading=0 relaunches=0 max_day=0 seasons=0
aimed=0 aimed_hits=0 stalled=0 label=
fail() {
  echo "  kill $label: FAIL $*"
  failures=$((failures + 1))
}

# A pad part paid in the live store: a price being paid in batches, read beside the game as it plays.
mid_purchase() {
  sqlite3 -readonly "$save/progress.db" ".timeout 50" \
    "SELECT count(*) FROM kv n LEFT JOIN kv l ON l.key = replace(n.key, '_resourceNeeded', '_currentLevel')
     WHERE n.key LIKE '%_resourceNeeded' AND n.ival > 0 AND coalesce(l.ival, 0) = 0" 2>/dev/null || echo 0
}

live_keys() {
  sqlite3 -readonly "$save/progress.db" ".timeout 50" \
    "SELECT key || '=' || coalesce(ival, printf('%.9g', fval), sval, '') FROM kv ORDER BY key" 2>/dev/null | noticed
}

# One round: a launch on the save folder with the bot going on, killed at a random moment ("random") or
# as the store shows a pad part paid ("purchase": on a slowed frame time, so the purchase spans several
# looks at the store); then every check on what the kill left, and a launch on it.
round() {
  local mode=$1 pid code check key was now before after day delay_ms=0 started
  if [ "$mode" = random ]; then
    delay_ms=$((50 + RANDOM % 1451))
    "$bin" --headless --bot --days 10000 --seed $((seed * 1000 + k)) --save-dir "$save" >"$work/run.log" 2>&1 &
    pid=$!
    sleep "$(printf '%d.%03d' $((delay_ms / 1000)) $((delay_ms % 1000)))"
  else
    aimed=$((aimed + 1))
    "$bin" --headless --bot --days 10000 --frame-time 0.001 --seed $((seed * 1000 + k)) --save-dir "$save" \
      >"$work/run.log" 2>&1 &
    pid=$!
    started=$SECONDS
    : >"$work/live.txt"
    while kill -0 "$pid" 2>/dev/null && [ $((SECONDS - started)) -lt 30 ]; do
      if [ "$(mid_purchase)" -gt 0 ]; then
        live_keys >"$work/live.txt"
        break
      fi
    done
  fi
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null || true
  else
    code=0
    wait "$pid" || code=$?
    fail "the run ended by itself before the kill, exit $code: $(tail -2 "$work/run.log" | tr '\n' ' ')"
    return
  fi
  # Where the kill landed, as the run's own log and the store tell it.
  case "$(grep -oE 'Level(Started|Passed)' "$work/run.log" | tail -1)" in
    LevelStarted) at_sea=$((at_sea + 1)) ;;
    LevelPassed) in_harbor=$((in_harbor + 1)) ;;
    *) loading=$((loading + 1)) ;;
  esac
  if [ ! -f "$save/progress.db" ]; then
    no_store=$((no_store + 1))
    return
  fi

  check=$(snapshot "$work/after.txt")
  [ "$check" = ok ] || fail "integrity check: $check"
  if ! has_table; then
    no_store=$((no_store + 1))
    [ -s "$work/prev.txt" ] && fail "the store lost its table of keys"
    return
  fi
  # Nothing the kill may take: what the round started from, against what it left.
  while IFS='=' read -r key was; do
    now=$(value "$work/after.txt" "$key")
    case $key in
      *_currentLevel | vm_cumulativeVoyages)
        [ -n "$now" ] && [ "$now" -ge "$was" ] || fail "$key went from $was to '${now}'" ;;
      *_collected)
        [ "$was" != 1 ] || [ "$now" = 1 ] || fail "$key was found, is '${now}' now" ;;
    esac
  done <"$work/prev.txt"
  before=$(worth "$work/prev.txt") after=$(worth "$work/after.txt")
  case "$after" in bad*) fail "$after" ;; esac
  if [[ $before =~ ^[0-9]+$ && $after =~ ^[0-9]+$ ]] && [ "$after" -lt "$before" ]; then
    fail "doubloons held and paid fell from $before to $after"
  fi
  if grep '_resourceNeeded=' "$work/after.txt" | while IFS='=' read -r key now; do
    was=$(value "$work/after.txt" "${key%_resourceNeeded}_currentLevel")
    [ "${was:-0}" -eq 0 ] && [ "$now" -gt 0 ] && echo mid
  done | grep -q mid; then
    purchasing=$((purchasing + 1))
    [ "$mode" = purchase ] && aimed_hits=$((aimed_hits + 1))
  fi
  # The purchase the kill was aimed at: with nothing earned since the store was seen part paid (the counter
  # only fell), every doubloon that left the counter is in a pad and none came from nowhere.
  if [ "$mode" = purchase ] && [ -s "$work/live.txt" ]; then
    was=$(value "$work/live.txt" n_Doubloon_count) now=$(value "$work/after.txt" n_Doubloon_count)
    before=$(worth "$work/live.txt")
    if [ "${now:-0}" -le "${was:-0}" ] && [ "$after" != "$before" ]; then
      fail "the purchase changed doubloons held and paid from $before to $after:" \
        "$(grep -E '_resourceNeeded|_currentLevel|n_Doubloon' "$work/live.txt" | tr '\n' ' ')->" \
        "$(grep -E '_resourceNeeded|_currentLevel|n_Doubloon' "$work/after.txt" | tr '\n' ' ')"
    fi
  fi
  day=$(value "$work/after.txt" vm_cumulativeVoyages)
  [ "${day:-0}" -gt "$max_day" ] && max_day=$day
  # A second and more of play finishes days: a bot that made no headway from the stored game is stuck.
  if [ "$delay_ms" -ge 1000 ] && [ "${day:-0}" -le "$(value "$work/prev.txt" vm_cumulativeVoyages | sed 's/^$/0/')" ]; then
    stalled=$((stalled + 1))
    fail "no day finished in $delay_ms ms of play from day ${day:-0}"
  fi

  # A launch on that store, stopped cleanly after a few frames, shows and keeps exactly what it held.
  code=0
  "$bin" --headless --bot --frames 3 --seed $((seed * 1000 + k)) --save-dir "$save" \
    --state-out "$work/state.txt" >"$work/relaunch.log" 2>&1 || code=$?
  relaunches=$((relaunches + 1))
  [ "$code" -eq 0 ] || fail "the launch after the kill ended with $code: $(tail -2 "$work/relaunch.log")"
  sed -n '/^stored$/,$p' "$work/state.txt" | sed '1d; s/ = /=/; s/"//g' | noticed | sort >"$work/shown.txt"
  diff -q "$work/after.txt" "$work/shown.txt" >/dev/null ||
    fail "the launch shows other progress than the store held: $(diff "$work/after.txt" "$work/shown.txt" | tr '\n' ' ')"
  snapshot "$work/prev.txt" >/dev/null
  diff -q "$work/after.txt" "$work/prev.txt" >/dev/null ||
    fail "the clean stop stored other progress: $(diff "$work/after.txt" "$work/prev.txt" | tr '\n' ' ')"
}

RANDOM=$seed
for ((k = 1; k <= kills; k++)); do
  if [ $(((k - 1) % season)) -eq 0 ]; then
    # A new game, whose first kill is aimed at its first purchase.
    rm -rf "$save" && : >"$work/prev.txt"
    seasons=$((seasons + 1))
    label="$k (aimed)"
    round purchase
  fi
  label=$k
  round random
done

# The bot goes on from the last store to whole days of its own, and the day book counts from it.
code=0
"$bin" --headless --bot --days 2 --seed "$seed" --save-dir "$save" --report "$work/last.csv" >"$work/last.log" 2>&1 ||
  code=$?
last_days=$(($(wc -l <"$work/last.csv") - 1))
[ "$code" -eq 0 ] && [ "$last_days" -eq 2 ] || { label=end; fail "the last run: exit $code after $last_days days"; }

echo "kill soak: $kills kills at random moments (seed $seed) in $seasons games of up to $season, and $aimed aimed at" \
  "a game's first purchase ($aimed_hits landed with the pad part paid); a launch on the store after $relaunches"
echo "  where they landed: $loading loading or on the title, $at_sea at sea or ashore, $in_harbor in harbor;" \
  "$purchasing with a pad part paid in all; $no_store before the store was first written"
echo "  furthest day stored: $max_day; the last launch played $last_days more days (exit $code)"
echo "  failures: $failures"
[ "$failures" -eq 0 ]
