#!/usr/bin/env bash
# The browser build's driver (run by node) against the native one: byte for byte the same standard
# output and standard error, and the same exit status, for every driver scenario and fuzz
# regression and a generated corpus of scripts, in both editions, and for the command line's own
# cases. Runs as many cases at once as there are processors.
# usage: driver_equivalence_test.sh NATIVE_DRIVER WASM_DRIVER_JS REPOSITORY [CORPUS_SIZE]
set -uo pipefail

# One case: INPUT (a file for standard input) and the words of the command line. Prints a line
# starting with DIFFERENT, and the difference, when the two drivers disagree.
if [ "${1:-}" = --case ]; then
  native=$2 wasm=$3 input=$4
  shift 4
  out=$(mktemp -d)
  "$native" "$@" <"$input" >"$out/native.out" 2>"$out/native.err"
  native_status=$?
  node "$wasm" "$@" <"$input" >"$out/wasm.out" 2>"$out/wasm.err"
  wasm_status=$?
  if [ "$native_status" != "$wasm_status" ] || ! cmp -s "$out/native.out" "$out/wasm.out" ||
    ! cmp -s "$out/native.err" "$out/wasm.err"; then
    echo "DIFFERENT: $* (exit $native_status natively, $wasm_status in the browser build)"
    diff <(cat "$out/native.out" "$out/native.err") <(cat "$out/wasm.out" "$out/wasm.err") |
      head -c 2000
    echo
  fi
  rm -rf "$out"
  exit 0
fi

native=$1 wasm=$2 repo=$3 size=${4:-200}
if [ ! -f "$wasm" ]; then
  echo "no browser build at $wasm: run scripts/web.sh build first" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$repo/tests/web/make_corpus.py" "$work/corpus" "$size" 14 || exit 1

# Each case is a small script of its own, so that they can run side by side.
mkdir "$work/cases"
n=0
add() {  # INPUT WORDS...
  n=$((n + 1))
  printf 'exec bash %q --case %q %q' "$0" "$native" "$wasm" >"$work/cases/$n"
  printf ' %q' "$@" >>"$work/cases/$n"
}
for script in "$repo"/tests/driver/scenarios/*.script "$repo"/tests/fuzz/regressions/* \
  "$work"/corpus/*.script; do
  for edition in sound silent; do add /dev/null --edition "$edition" "$script"; done
done
for words in --help --version "--edition silent --version" "--edition loud" --edition --bogus \
  "$work/missing.script" "$work/corpus/corpus-000.script $work/corpus/corpus-001.script"; do
  # shellcheck disable=SC2086 # the words are meant to split
  add /dev/null $words
done
add "$work/corpus/corpus-002.script"
add "$work/corpus/corpus-003.script" --edition silent

find "$work/cases" -type f -print0 | xargs -0 -P "$(nproc)" -n1 bash >"$work/report"
differ=$(grep -c '^DIFFERENT' "$work/report")
cat "$work/report"
echo "$n runs, $differ different"
[ "$differ" -eq 0 ]
