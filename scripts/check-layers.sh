#!/usr/bin/env bash
# Checks the layer order that docs/architecture.md declares in its ```layers block (lowest first):
# - every quoted #include of engine/ or game/ made in engine/ or game/ reaches its own layer or one
#   listed before it; an include from or of a folder the block does not list breaks the order too,
#   so a new folder has to be given its place;
# - engine/ names none of the game's nouns (the list below).
# app/ puts the game together and may include anything; it is not checked.
# Prints "file:line: <folder> includes <folder> (...)" or "file:line: engine names ..." for each
# break and exits 1; exits 0 when the order holds, 2 when the order or the sources are not found.
# Usage: scripts/check-layers.sh [ROOT]   (ROOT: the checkout, default the one holding this script)
set -euo pipefail
root="${1:-$(dirname "$0")/..}"
cd "$root"

doc="docs/architecture.md"
[ -f "$doc" ] || { echo "check-layers: $doc not found under $root" >&2; exit 2; }

# The game's nouns, as whole words in any case with an optional plural s. The engine is meant to
# carry other games too: what needs one of these words belongs in game/, or is worded generically.
nouns='hull|mast|sail|cannon|crate|barrel|coin|island|humanoid|doubloon|goods|skull|ship|captain|pirate|deck|harbou?r|crew|voyage|treasure'

# The order, lowest first: the first word of each line of the block; the rest of a line is its caption.
order=$(awk '/^```layers[[:space:]]*$/ {on = 1; next} on && /^```/ {exit} on && NF && $1 !~ /^#/ {print $1}' "$doc")
[ -n "$order" ] || { echo "check-layers: $doc holds no \`\`\`layers block" >&2; exit 2; }

mapfile -t files < <(find engine game -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.inl' \) \
  2>/dev/null | LC_ALL=C sort)
[ ${#files[@]} -gt 0 ] || { echo "check-layers: no sources under engine/ or game/ in $root" >&2; exit 2; }
engine_files=()
for f in "${files[@]}"; do [[ $f == engine/* ]] && engine_files+=("$f"); done

bad=0

# Includes: one pass over every file. A path's layer is the longest listed folder it lies in; a folder
# that has listed folders below it (game/) holds only the files directly in it.
includes=$(printf '%s\n' "${files[@]}" | xargs -d '\n' grep -Hn -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"' \
  /dev/null || true)
include_report=$(printf '%s\n' "$includes" | awk -v order="$order" -v nfiles="${#files[@]}" '
  BEGIN {
    n = split(order, layer, "\n")
    for (i = 1; i <= n; i++) { sub(/\/*$/, "/", layer[i]); rank[layer[i]] = i }
    for (i = 1; i <= n; i++)
      for (j = 1; j <= n; j++)
        if (i != j && index(layer[j], layer[i]) == 1) holdsFolders[layer[i]] = 1
    bad = 0; checked = 0
  }
  function longest(path,   i, best) {
    best = ""
    for (i = 1; i <= n; i++)
      if (index(path, layer[i]) == 1 && length(layer[i]) > length(best)) best = layer[i]
    return best
  }
  # The listed folder a path lies in, "" when none.
  function layer_of(path,   best) {
    best = longest(path)
    if (best != "" && (best in holdsFolders) && index(substr(path, length(best) + 1), "/")) return ""
    return best
  }
  # How a path is named in a message: its layer without the slash, or its unlisted folder.
  function name_of(path,   best, rest) {
    best = layer_of(path)
    if (best != "") return substr(best, 1, length(best) - 1)
    best = longest(path); rest = substr(path, length(best) + 1)
    sub(/\/.*/, "", rest)
    return best rest
  }
  NF == 0 { next }
  {
    file = $0; sub(/:.*/, "", file)
    rest = substr($0, length(file) + 2); line = rest; sub(/:.*/, "", line)
    match(rest, /"[^"]+"/); target = substr(rest, RSTART + 1, RLENGTH - 2)
    if (target !~ /^(engine|game)\//) next
    checked++
    from = layer_of(file); to = layer_of(target)
    where = file ":" line ": " name_of(file) " includes " name_of(target)
    if (from == "") { print where " (" name_of(file) " is not in the layer order)"; bad++; next }
    if (to == "") { print where " (" name_of(target) " is not in the layer order): " target; bad++; next }
    if (rank[to] > rank[from]) { print where " (" name_of(target) " is above " name_of(file) "): " target; bad++ }
  }
  END { if (!bad) print "layer order kept: " nfiles " files, " checked " includes of engine/ and game/" }')
printf '%s\n' "$include_report"
grep -q '^layer order kept' <<<"$include_report" || bad=1

# Nouns: one line per source line, with the words it names.
if [ ${#engine_files[@]} -gt 0 ]; then
  noun_report=$(printf '%s\n' "${engine_files[@]}" | xargs -d '\n' grep -HnoiE "\\b($nouns)s?\\b" /dev/null |
    awk -F: '{ key = $1 ":" $2; if (!(key in words)) { keys[++n] = key; words[key] = $3 } else words[key] = words[key] ", " $3 }
             END { for (i = 1; i <= n; i++) print keys[i] ": engine names a game noun: " words[keys[i]] }' || true)
  if [ -n "$noun_report" ]; then
    printf '%s\n' "$noun_report"
    bad=1
  else
    echo "engine names none of the game's nouns: ${#engine_files[@]} files"
  fi
fi

if [ "$bad" -ne 0 ]; then
  echo "check-layers: the layer order of docs/architecture.md is broken (see above)" >&2
  exit 1
fi
