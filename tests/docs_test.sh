#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The documents hold to the tree they describe:
#   port   docs/HACKING.md's "Adding a platform" names every function of the Port in
#          platform/runner.h, in the header's order and no other, and every public function of
#          GameRunner and of PlayerGame (platform/player_game.h), so that a platform built from it
#          gives and calls all the code asks for
#   paths  every path of the tree that README.md and docs/HACKING.md name between backquotes
#          exists (a glob such as `game/state/form.*` matches something)
# Lists every fault found.
#
# Usage: docs_test.sh port|paths REPOSITORY

# The patterns hold backquotes, as Markdown does, not expansions.
# shellcheck disable=SC2016
set -euo pipefail
case_name=$1
cd "$2"

broken=0
complain() {
  echo "$*"
  broken=1
}

# The lines of class $2 in header $1 from its line matching $3 to its line matching $4.
class_part() {
  sed -n "/^class $2\b/,/^};/p" "$1" | sed -n "/$3/,/$4/p"
}

# The public functions of class $2 in header $1: between its "public:" and its "private:", the
# constructor and the deleted copies aside.
public_functions() {
  class_part "$1" "$2" '^ public:' '^ private:' | grep -vE '^ *//' |
    grep -oE '^ +[a-zA-Z_][^=;{(]* ([a-zA-Z_][a-zA-Z0-9_]*)\(' |
    sed -E 's/.* ([a-zA-Z_][a-zA-Z0-9_]*)\($/\1/' | grep -vx "$2" || true
}

run_port() {
  local section port_names table_names name header_class
  section=$(sed -n '/^## Adding a platform$/,/^## /p' docs/HACKING.md)
  [ -n "$section" ] || complain "docs/HACKING.md has no section '## Adding a platform'"

  # The Port's functions are its virtual ones, the destructor aside.
  port_names=$(class_part platform/runner.h Port '^class' '^};' | grep -oE 'virtual [^(]*\b[a-zA-Z_][a-zA-Z0-9_]*\(' |
    grep -v '~' | sed -E 's/.*\b([a-zA-Z_][a-zA-Z0-9_]*)\($/\1/')
  [ -n "$port_names" ] || complain "no virtual function found in the Port of platform/runner.h"
  # The table's rows: the first column names one function each.
  table_names=$(grep -E '^\| `[^`]*\(' <<<"$section" | cut -d'|' -f2 |
    sed -E 's/^ *`[^(`]*\b([a-zA-Z_][a-zA-Z0-9_]*)\(.*/\1/')
  if [ "$port_names" != "$table_names" ]; then
    complain "the Port's table in docs/HACKING.md does not list the Port's functions in order:"
    # diff tells the difference by its status too.
    { diff <(echo "$port_names") <(echo "$table_names") || true; } |
      sed -n 's|^<|  only in platform/runner.h:|p; s|^>|  only in docs/HACKING.md:|p'
  fi

  local header class names
  for header_class in platform/runner.h:GameRunner platform/player_game.h:PlayerGame; do
    header=${header_class%:*}
    class=${header_class#*:}
    names=$(public_functions "$header" "$class")
    [ -n "$names" ] || complain "no public function found in the $class of $header"
    for name in $names; do
      grep -qE "\`([^\`]*[^a-zA-Z0-9_])?$name\(" <<<"$section" ||
        complain "docs/HACKING.md's 'Adding a platform' does not name $class::$name"
    done
  done
}

run_paths() {
  # The tree's own top folders (build folders aside): a path is the tree's when it starts with one.
  local roots=() root doc word
  for root in */ .ci/; do
    root=${root%/}
    [[ $root == build* ]] || roots+=("$root")
  done
  local pattern
  pattern="^($(IFS='|' && echo "${roots[*]//./\\.}"))/"
  for doc in README.md docs/HACKING.md; do
    # Each word of each text between backquotes that starts with one of the top folders.
    while IFS= read -r word; do
      word=${word%%[,;:)]}
      [[ $word =~ $pattern ]] || continue
      # A part in capitals stands for any name (`platform/NAME/`).
      [[ ! $word =~ /[A-Z_]{3,}(/|$) ]] || continue
      # A glob names what it matches; a name without its ending, the files of that name
      # (`platform/runner`: runner.h and runner.cpp).
      # shellcheck disable=SC2206
      local matches=($word $word.*)
      [ -e "${matches[0]}" ] || [ -e "${matches[-1]}" ] ||
        complain "$doc names $word, which does not exist"
    done < <(grep -oE '`[^`]+`' "$doc" | tr -d '`' | tr ' ' '\n' | sort -u)
  done
}

case "$case_name" in
  port) run_port ;;
  paths) run_paths ;;
  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
exit "$broken"
