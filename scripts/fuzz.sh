#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, AddressSanitizer + UndefinedBehaviorSanitizer) and runs one
# fuzzer for SECONDS seconds on its seed corpus:  scripts/fuzz.sh content|store|store_rows SECONDS [libFuzzer flags]
# New corpus entries go to build/fuzz/corpus/TARGET, findings to build/fuzz/findings/TARGET; the repo's
# seeds stay as they are. Other runs of the same target may share those folders.
set -euo pipefail
cd "$(dirname "$0")/.."

target="${1:-}"
seconds="${2:-}"
case "$target" in
  content | store | store_rows) ;;
  *) echo "usage: scripts/fuzz.sh content|store|store_rows SECONDS [libFuzzer flags]" >&2; exit 2 ;;
esac
[[ "$seconds" =~ ^[0-9]+$ ]] || { echo "SECONDS must be a whole number" >&2; exit 2; }
shift 2

# clang and libFuzzer's runtime, only for this script: the normal build and tests need gcc alone.
missing=()
for p in clang libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
bash scripts/install-deps.sh

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${FUZZ_BUILD_JOBS:-3}" >/dev/null

build=build/fuzz
corpus="$build/corpus/$target"
findings="$build/findings/$target"
mkdir -p "$corpus" "$findings"
# The seeds, and the reduced findings of tests/data/fuzz so a fixed one stays fixed.
seeds=("fuzz/corpus/$target")
[ -d "tests/data/fuzz/$target" ] && seeds+=("tests/data/fuzz/$target")
dict=()
[ "$target" = content ] && dict=(-dict=fuzz/content.dict)
log="$build/fuzz-$target.log"

# Fork mode keeps going past a finding, so one run reports all it found in the time given.
set +e
"$build/fuzz_$target" "$corpus" "${seeds[@]}" "${dict[@]}" \
  -fork="${FUZZ_JOBS:-1}" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  -artifact_prefix="$findings/" -print_final_stats=1 "$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
set -e

runs=$(grep -oE '^#[0-9]+' "$log" | tail -1 | tr -d '#')
echo "fuzz_$target: ${runs:-0} runs in ${seconds} s; findings in $findings:"
ls -1 "$findings" | sed 's/^/  /'
exit "$status"
