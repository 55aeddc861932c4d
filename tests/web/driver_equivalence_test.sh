#!/usr/bin/env bash
# The browser build's driver (run by node) against the native one: byte for byte the same standard
# output and standard error, and the same exit status, for every driver scenario and fuzz
# regression and a generated corpus of scripts, in both editions, and for the command line's own
# cases.
# usage: driver_equivalence_test.sh NATIVE_DRIVER WASM_DRIVER_JS REPOSITORY [CORPUS_SIZE]
set -uo pipefail
native=$1 wasm=$2 repo=$3 size=${4:-200}
if [ ! -f "$wasm" ]; then
  echo "no browser build at $wasm: run scripts/web.sh build first" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$repo/tests/web/make_corpus.py" "$work/corpus" "$size" 14 || exit 1

runs=0 differ=0
# Runs both drivers with the words given (and the file $input on standard input) and compares.
compare() {
  "$native" "$@" <"$input" >"$work/native.out" 2>"$work/native.err"
  local native_status=$?
  node "$wasm" "$@" <"$input" >"$work/wasm.out" 2>"$work/wasm.err"
  local wasm_status=$?
  runs=$((runs + 1))
  if [ "$native_status" != "$wasm_status" ] || ! cmp -s "$work/native.out" "$work/wasm.out" ||
    ! cmp -s "$work/native.err" "$work/wasm.err"; then
    differ=$((differ + 1))
    echo "DIFFERENT: $* (exit $native_status natively, $wasm_status in the browser build)"
    diff <(cat "$work/native.out" "$work/native.err") <(cat "$work/wasm.out" "$work/wasm.err") |
      head -c 2000
    echo
  fi
}

input=/dev/null
for script in "$repo"/tests/driver/scenarios/*.script "$repo"/tests/fuzz/regressions/* \
  "$work"/corpus/*.script; do
  for edition in sound silent; do compare --edition "$edition" "$script"; done
done
# The command line, and a script on standard input.
compare --help
compare --version
compare --edition silent --version
compare --edition loud
compare --edition
compare --bogus
compare "$work/missing.script"
compare "$work/corpus/corpus-000.script" "$work/corpus/corpus-001.script"
input="$work/corpus/corpus-002.script"
compare
compare --edition silent

echo "$runs runs, $differ different"
[ "$differ" -eq 0 ]
