#!/usr/bin/env bash
# Draws a bot report (broadside --bot --report FILE) as a PNG: doubloons and trade goods held at the end
# of each day, and a marker with its name on each day something was bought.
# Usage: scripts/chart.sh REPORT.csv OUT.png [SEED]
# Columns are found by their names in the header, so the report may grow new ones.
set -euo pipefail

usage() {
  echo "usage: scripts/chart.sh REPORT.csv OUT.png [SEED]" >&2
  exit 2
}
[ $# -ge 2 ] && [ $# -le 3 ] || usage
report="$1"
out="$2"
seed="${3:-}"

die() {
  echo "chart.sh: $*" >&2
  exit 1
}
[ -e "$report" ] || die "$report: no such file"
[ -f "$report" ] && [ -r "$report" ] || die "$report: not a readable file"
[ -s "$report" ] || die "$report: empty file"
[ -z "$seed" ] || [[ "$seed" =~ ^[0-9]+$ ]] || die "seed '$seed' is not a whole number"
out_dir=$(dirname -- "$out")
[ -d "$out_dir" ] || die "$out: folder $out_dir does not exist"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One pass checks the file and splits it: the days (day, doubloons, goods) and the purchases (day,
# doubloons, name). A purchase names a pad in CamelCase, several on one day joined by '+'; the chart
# shows "Fishing spot + Cooking spot".
awk -F, -v report="$report" -v days_file="$work/days.dat" -v buys_file="$work/buys.dat" -v count_file="$work/bought" '
  function fail(msg) { printf "chart.sh: %s: %s\n", report, msg > "/dev/stderr"; failed = 1; exit 1 }
  function words(name,   s, i, c, prev) {
    s = ""
    for (i = 1; i <= length(name); ++i) {
      c = substr(name, i, 1)
      if (i > 1 && c ~ /[A-Z]/ && prev ~ /[a-z0-9]/) s = s " " tolower(c); else s = s c
      prev = c
    }
    return s
  }
  { sub(/\r$/, "") }
  NR == 1 {
    columns = NF
    for (i = 1; i <= NF; ++i) col[$i] = i
    n = split("day doubloons goods bought", need, " ")
    for (k = 1; k <= n; ++k) if (!(need[k] in col)) fail("header has no \"" need[k] "\" column (is this a bot report?)")
    next
  }
  /^[[:space:]]*$/ { next }
  {
    if (NF != columns) fail("line " NR " has " NF " fields, the header " columns)
    d = $(col["day"]); m = $(col["doubloons"]); g = $(col["goods"])
    if (d !~ /^[0-9]+$/) fail("line " NR ": day \"" d "\" is not a whole number")
    if (m !~ /^-?[0-9]+$/) fail("line " NR ": doubloons \"" m "\" is not a whole number")
    if (g !~ /^-?[0-9]+$/) fail("line " NR ": goods \"" g "\" is not a whole number")
    print d, m, g > days_file
    rows++
    b = $(col["bought"])
    if (b != "") {
      n = split(b, names, "+"); label = ""; bought += n
      for (i = 1; i <= n; ++i) label = label (i > 1 ? " + " : "") words(names[i])
      gsub(/[^A-Za-z0-9_ +-]/, "", label)
      printf "%s %s \"%s\"\n", d, m, label > buys_file
    }
  }
  END {
    if (failed) exit 1
    if (NR == 0) fail("empty file")
    if (rows == 0) fail("a header but no days")
    print bought + 0 > count_file
  }
' "$report" || exit 1
touch "$work/buys.dat"
command -v gnuplot >/dev/null || die "gnuplot is not installed (bash scripts/install-deps.sh installs it)"

days=$(wc -l <"$work/days.dat")
title="Bot game: ${days} day$([ "$days" -eq 1 ] || echo s)${seed:+, seed $seed}"

# The purchases: a dashed line up the chart at each, its name beside it, stepped down so that names of
# purchases on neighbouring days do not cover each other; the point sits on the doubloons line.
marks="$work/marks.gp"
: >"$marks"
i=0
while read -r day _ label; do
  y=$(awk -v i="$i" 'BEGIN { printf "%.2f", 0.93 - 0.07 * (i % 5) }')
  printf 'set arrow from %s, graph 0 to %s, graph 1 nohead dashtype 2 linecolor rgb "#888888" back\n' "$day" "$day" >>"$marks"
  printf 'set label %s at %s, graph %s offset 0.8, 0 left front boxed textcolor rgb "#553300"\n' "$label" "$day" "$y" >>"$marks"
  i=$((i + 1))
done <"$work/buys.dat"

# A short game gets a point on each day (one day alone would draw no line) and a tic on each day.
style="lines"
xtics=""
[ "$days" -ge 30 ] || style="linespoints pointtype 7 pointsize 1.2"
[ "$days" -gt 12 ] || xtics="set xtics 1"
buys=""
[ ! -s "$work/buys.dat" ] ||
  buys=", \"$work/buys.dat\" using 1:2 axes x1y1 with points pointtype 7 pointsize 1.6 linecolor rgb \"#553300\" title \"bought\""

gnuplot <<EOF || die "gnuplot could not draw $out"
set terminal pngcairo size 1200,600 noenhanced font "DejaVu Sans,16" linewidth 2
set output "$work/chart.png"
set title "$title" font ",19"
set xlabel "day"
set ylabel "doubloons" textcolor rgb "#b8860b"
set y2label "trade goods" textcolor rgb "#1f6fb4"
set ytics nomirror textcolor rgb "#b8860b"
set y2tics textcolor rgb "#1f6fb4"
set yrange [0:*]
set y2range [0:*]
set xrange [$( [ "$days" -gt 1 ] && echo '*:*' || echo '0:2' )]
set grid xtics ytics linewidth 0.5 linecolor rgb "#cccccc" dashtype 1
set key below horizontal samplen 2 width 2
set bmargin 5
set xlabel offset 0, 0.4
set style textbox opaque noborder
set border 11
set xtics nomirror
$xtics
set offsets 0, 0, graph 0.05, 0
load "$marks"
plot "$work/days.dat" using 1:2 axes x1y1 with $style linewidth 1.6 linecolor rgb "#b8860b" title "doubloons", \
     "$work/days.dat" using 1:3 axes x1y2 with $style linewidth 0.6 linecolor rgb "#1f6fb4" title "trade goods"$buys
EOF
[ -s "$work/chart.png" ] || die "gnuplot wrote no picture for $out"
mv -f "$work/chart.png" "$out" || die "cannot write $out"
bought=$(cat "$work/bought")
echo "wrote $out ($days day$([ "$days" -eq 1 ] || echo s), $bought purchase$([ "$bought" -eq 1 ] || echo s))"
