#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The browser build's driver (run by node) against the native one: byte for byte the same standard
# output and standard error, and the same exit status, for every driver scenario and fuzz
# regression and a generated corpus of scripts, in both editions, for the command line's own
# cases, and for scripts and standard streams that cannot be read or written, or that are pipes.
# Runs as many cases at once as there are processors.
# usage: driver_equivalence_test.sh NATIVE_DRIVER WASM_DRIVER_JS REPOSITORY [CORPUS_SIZE]
set -uo pipefail

# One case: INPUT, OUTPUT and the words of the command line. INPUT is a file for standard input,
# `closed`, or `pipe:FILE` (FILE through a pipe); OUTPUT is `file` (a file the case compares) or
# `closed`. A word `fifo:FILE` becomes a FIFO that FILE is written into. Prints a line starting
# with DIFFERENT, and the difference, when the two drivers disagree.
if [ "${1:-}" = --case ]; then
  native=$2 wasm=$3 input=$4 output=$5
  shift 5
  out=$(mktemp -d)
  # run NAME COMMAND...: one driver's run into $out/NAME.out and .err; its status in $status.
  run() {
    local name=$1 words=() word
    shift
    for word in "$@"; do
      if [[ $word == fifo:* ]]; then
        rm -f "$out/fifo"
        mkfifo "$out/fifo"
        cat "${word#fifo:}" >"$out/fifo" &
        word=$out/fifo
      fi
      words+=("$word")
    done
    : >"$out/$name.out"
    # A stream is closed after the others are opened, so that none of them takes its descriptor.
    case "$input:$output" in
      closed:file) "${words[@]}" >"$out/$name.out" 2>"$out/$name.err" <&- ;;
      pipe:*:file) "${words[@]}" < <(cat "${input#pipe:}") >"$out/$name.out" 2>"$out/$name.err" ;;
      *:closed) "${words[@]}" <"$input" 2>"$out/$name.err" >&- ;;
      *) "${words[@]}" <"$input" >"$out/$name.out" 2>"$out/$name.err" ;;
    esac
    status=$?
    wait
  }
  run native "$native" "$@"
  native_status=$status
  run wasm node "$wasm" "$@"
  wasm_status=$status
  if [ "$native_status" != "$wasm_status" ] || ! cmp -s "$out/native.out" "$out/wasm.out" ||
    ! cmp -s "$out/native.err" "$out/wasm.err"; then
    echo "DIFFERENT: $input > $output: $* (exit $native_status natively, $wasm_status in the browser build)"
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
add() {  # INPUT OUTPUT WORDS...
  n=$((n + 1))
  printf 'exec bash %q --case %q %q' "$0" "$native" "$wasm" >"$work/cases/$n"
  printf ' %q' "$@" >>"$work/cases/$n"
}
for script in "$repo"/tests/driver/scenarios/*.script "$repo"/tests/fuzz/regressions/* \
  "$work"/corpus/*.script; do
  for edition in sound silent; do add /dev/null file --edition "$edition" "$script"; done
done
for words in --help --version "--edition silent --version" "--edition loud" --edition --bogus \
  "$work/missing.script" "$work/corpus/corpus-000.script $work/corpus/corpus-001.script"; do
  # shellcheck disable=SC2086 # the words are meant to split
  add /dev/null file $words
done
add "$work/corpus/corpus-002.script" file
add "$work/corpus/corpus-003.script" file --edition silent

# Scripts and standard streams that cannot be read or written: the same message and status.
script=$work/corpus/corpus-004.script
add /dev/null file "$work"                     # a folder as the script
add /dev/null file /proc/self/mem              # a read error (EIO) on the script
add closed file                                # standard input closed
add closed file --version                      # ... and not needed
add "$work" file --edition silent              # standard input a folder
add "$script" closed                           # standard output closed
add /dev/null closed "$script"                 # ... with a script file
add /dev/null closed --help                    # ... for the usage
# Pipes and FIFOs: the script read whole, as from a file.
add "pipe:$script" file                        # standard input a pipe
add "pipe:$script" file /dev/stdin             # a pipe named as the script
add "$script" file /dev/stdin                  # a file named through /dev/stdin
add "pipe:$script" file /proc/self/fd/0        # ... and through /proc
add /dev/null file "fifo:$script"              # a FIFO as the script
add /dev/null file --edition silent "fifo:$script"

find "$work/cases" -type f -print0 | xargs -0 -P "$(nproc)" -n1 bash >"$work/report"
differ=$(grep -c '^DIFFERENT' "$work/report")
cat "$work/report"
echo "$n runs, $differ different"
[ "$differ" -eq 0 ]
