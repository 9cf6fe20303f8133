#!/usr/bin/env bash
# scripts/chart.sh on small day books made here. Good books must come out as a PNG picture; a book the
# chart cannot read must be refused with one line saying what is wrong, and no picture left behind.
# Drawing needs gnuplot: without it the drawing cases are skipped (exit 77), the refusals still run.
# Usage: tests/tools/chart_test.sh CHART_SCRIPT CASE [GAME]
# GAME, the broadside executable, plays the short bot game whose own report is drawn.
set -euo pipefail
chart="$1"
case_name="$2"
game="${3:-}"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

header="day,ship,doubloons,goods,doubloons_from_treasure,goods_from_fishing,bought,stuck,frame_us_median"
# Days 1 to $1, bought on day 2; doubloons grow and goods swing as in a real game.
book() {
  echo "$header"
  for ((d = 1; d <= $1; ++d)); do
    bought=""
    [ "$d" -eq 2 ] && bought="FishingSpot+CookingSpot"
    echo "$d,Sloop,$((d * d * 40)),$(((d * 37) % 50)),$((d * 100)),$((d % 7)),$bought,0,9.5"
  done
}

run_chart() {
  set +e
  out=$(bash "$chart" "$@" 2>&1)
  status=$?
  set -e
}

fail() {
  echo "FAILED ($case_name): $1"
  echo "--- the chart printed:"
  echo "$out"
  exit 1
}

need_gnuplot() {
  command -v gnuplot >/dev/null || { echo "skipped: gnuplot is not installed"; exit 77; }
}

# A picture: the PNG signature and more than a blank canvas's few bytes.
expect_picture() {
  [ "$status" -eq 0 ] || fail "exit status $status, expected 0"
  [ -f "$dir/out.png" ] || fail "no picture written"
  [ "$(head -c 8 "$dir/out.png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "out.png is not a PNG"
  local size
  size=$(wc -c <"$dir/out.png")
  [ "$size" -gt 20000 ] || fail "out.png holds only $size bytes: no chart drawn"
}

# Refused: a non-zero exit, one line containing `expected`, and no picture.
expect_refusal() {
  local expected="$1"
  [ "$status" -ne 0 ] || fail "exit status 0 for a book the chart cannot read"
  [ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || fail "more than one line of complaint"
  grep -qF -- "$expected" <<<"$out" || fail "no line saying: $expected"
  [ ! -e "$dir/out.png" ] || fail "a picture was written anyway"
}

case "$case_name" in
  ALongGameMakesAPicture)
    need_gnuplot
    book 100 >"$dir/report.csv"
    run_chart "$dir/report.csv" "$dir/out.png" 1
    expect_picture
    grep -qF "(100 days, 2 purchases)" <<<"$out" || fail "not the 100 days and the 2 purchases drawn"
    ;;
  ColumnsAreFoundByName)
    # Shuffled columns and one the chart does not know: read by position, 'ship' would be the doubloons.
    need_gnuplot
    book 30 | awk -F, -v OFS=, '{ print $9, $4, $2, $7, $1, $3, $8, $5, $6, ($1 == "day" ? "memory_kb" : 1024) }' \
      >"$dir/report.csv"
    run_chart "$dir/report.csv" "$dir/out.png"
    expect_picture
    ;;
  ABookWithoutPurchasesOrOfOneDayDraws)
    need_gnuplot
    book 1 >"$dir/report.csv"
    run_chart "$dir/report.csv" "$dir/out.png"
    expect_picture
    grep -qF "(1 day, 0 purchases)" <<<"$out" || fail "not the one day drawn"
    rm "$dir/out.png"
    book 12 | sed 's/FishingSpot+CookingSpot//' >"$dir/report.csv"
    run_chart "$dir/report.csv" "$dir/out.png" 7
    expect_picture
    grep -qF "(12 days, 0 purchases)" <<<"$out" || fail "not the 12 days drawn"
    ;;
  TheGamesOwnReportDraws)
    # The report's real header: a column renamed in the game must show here, not in a stale chart.
    need_gnuplot
    [ -x "$game" ] || { echo "FAILED ($case_name): no game executable given"; exit 1; }
    mkdir "$dir/save"
    set +e
    "$game" --headless --bot --days 3 --seed 7 --save-dir "$dir/save" --report "$dir/report.csv" >"$dir/game.log" 2>&1
    status=$?
    set -e
    [ "$status" -eq 0 ] || { out=$(tail -5 "$dir/game.log"); fail "the bot game ended with exit code $status"; }
    run_chart "$dir/report.csv" "$dir/out.png" 7
    expect_picture
    # The bot buys the five pads (fishing, galley, the two deck guns, the hull hatches) in its first days;
    # the chart must find them.
    grep -qF "(3 days, 5 purchases)" <<<"$out" || fail "not the 3 days and the five pads drawn"
    ;;
  AMissingFileIsRefused)
    run_chart "$dir/none.csv" "$dir/out.png"
    expect_refusal "none.csv: no such file"
    ;;
  AnEmptyFileIsRefused)
    : >"$dir/report.csv"
    run_chart "$dir/report.csv" "$dir/out.png"
    expect_refusal "report.csv: empty file"
    ;;
  AHeaderWithoutDaysIsRefused)
    echo "$header" >"$dir/report.csv"
    run_chart "$dir/report.csv" "$dir/out.png"
    expect_refusal "a header but no days"
    ;;
  AFileThatIsNoReportIsRefused)
    printf 'name,price\nrope,3\n' >"$dir/report.csv"
    run_chart "$dir/report.csv" "$dir/out.png"
    expect_refusal "header has no \"day\" column"
    ;;
  ACutLineIsRefused)
    book 5 | sed '4s/,Sloop,.*//' >"$dir/report.csv"
    run_chart "$dir/report.csv" "$dir/out.png"
    expect_refusal "line 4 has 1 fields, the header 9"
    ;;
  AWordForANumberIsRefused)
    book 5 | sed '3s/,Sloop,[0-9]*,/,Sloop,plenty,/' >"$dir/report.csv"
    run_chart "$dir/report.csv" "$dir/out.png"
    expect_refusal "line 3: doubloons \"plenty\" is not a whole number"
    ;;
  AnOutputFolderThatIsMissingIsRefused)
    book 5 >"$dir/report.csv"
    run_chart "$dir/report.csv" "$dir/nowhere/out.png"
    [ ! -e "$dir/nowhere" ] || fail "the folder was made"
    expect_refusal "folder $dir/nowhere does not exist"
    ;;
  *)
    echo "unknown case: $case_name" >&2
    exit 2
    ;;
esac
echo "passed: $case_name"
