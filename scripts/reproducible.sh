#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian packages twice, from two copies of the sources in folders of different names,
# with different time zones and locales, and checks that each package is the same bit for bit in
# both. Both builds compile everything afresh: a compiler cache would hand the second build the
# first one's objects and hide any difference. Both run with umask 022, as package builds should:
# cpack gives the three members of the .deb archive the modes its umask leaves them.
#
# Usage: scripts/reproducible.sh [DEB_DIR]
#
# Given DEB_DIR, the packages that another build made afresh from these sources (the test
# command's build/, which the package tests pack into build/tests/package/deb), it builds once,
# here, and holds that build's packages to those: the two builds differ in their folders, time
# zones and locales, and in the rest of their options (tests and benchmarks built or not).
set -euo pipefail
cd "$(dirname "$0")/.."

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Both copies are taken before either build starts: tracked files and new ones not yet committed,
# as they are in the work tree.
first=$work/a/graviks
second=$work/second-copy/graviks-sources
mkdir -p "$first" "$(dirname "$second")"
git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$first"
cp -a "$first" "$second"

# build FOLDER TZ LOCALE: builds only what the package needs and makes the package in
# FOLDER/build.
build() {
  local folder=$1
  (
    umask 022
    export TZ=$2 LC_ALL=$3 CCACHE_DISABLE=1
    unset CMAKE_CXX_COMPILER_LAUNCHER SOURCE_DATE_EPOCH
    cmake -S "$folder" -B "$folder/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRAVIKS_TESTS=OFF \
      -DGRAVIKS_BENCH=OFF -DGRAVIKS_WERROR=ON >"$folder.log"
    cmake --build "$folder/build" -j"$(nproc)" >>"$folder.log"
    cd "$folder/build" && cpack >>"$folder.log" 2>&1
  ) || {
    tail -n 30 "$folder.log" >&2
    echo "reproducible: the build in $folder failed" >&2
    exit 1
  }
}

if [ $# -gt 0 ]; then
  firsts=$(cd "$1" && pwd)
else
  build "$first" UTC C.UTF-8
  firsts=$first/build
fi
build "$second" Pacific/Auckland C
# The game's package and the hall of fame's.
for package in graviks graviks-hall; do
  debs=("$firsts"/"$package"_*.deb "$second"/build/"$package"_*.deb)
  if ! cmp "${debs[0]}" "${debs[1]}"; then
    # What differs: the archive's members, the files' list with modes and times, each file's
    # checksum.
    diff <(ar tv "${debs[0]}") <(ar tv "${debs[1]}") || true
    diff <(dpkg-deb -c "${debs[0]}") <(dpkg-deb -c "${debs[1]}") || true
    diff <(dpkg-deb -I "${debs[0]}" md5sums) <(dpkg-deb -I "${debs[1]}" md5sums) || true
    echo "reproducible: two builds of the same sources gave different packages" >&2
    exit 1
  fi
  echo "reproducible: two builds gave the same $(basename "${debs[0]}")"
done
