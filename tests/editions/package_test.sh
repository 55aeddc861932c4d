#!/usr/bin/env bash
# The Debian package that cpack makes from a build: its control fields, its files, stripped
# programs, and the programs run from the unpacked tree.
#
# Usage: package_test.sh CPACK BUILD_DIR
set -euo pipefail

cpack=$1
build=$2

# shellcheck source=../lib/xgame.sh
source "$(dirname "$0")/../lib/xgame.sh"

"$cpack" --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
  fail "cpack failed: $(tail -n 20 "$work/cpack.log")"
debs=("$work"/package/graviks_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no graviks_*.deb"
deb=${debs[0]}

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = graviks ] || fail "the package is called $(field Package)"
[ "$(field Version)" = 1.06 ] || fail "the package's version is $(field Version)"
[ "$(field Section)" = games ] || fail "the package's section is $(field Section)"
# Each reader below has the whole text: one that quits at its first match could kill the writer
# with SIGPIPE, and pipefail would count that as a failure.
depends=$(field Depends)
for library in libsdl2-2.0-0 libsdl2-image-2.0-0 libsdl2-ttf-2.0-0 libsdl2-mixer-2.0-0 \
  libsdl2-gfx-1.0-0 libfontconfig1; do
  grep -q "\b$library\b" <<<"$depends" || fail "the package does not depend on $library: $depends"
done

dpkg-deb -c "$deb" | awk '{print $NF}' >"$work/files"
for file in usr/bin/Graviks-Sound usr/bin/Graviks usr/share/graviks/fire.wav \
  usr/share/graviks/hit.wav usr/share/applications/graviks-sound.desktop \
  usr/share/applications/graviks.desktop usr/share/icons/hicolor/scalable/apps/graviks.svg; do
  grep -qx "\./$file" "$work/files" || fail "the package lacks /$file"
done

dpkg-deb -x "$deb" "$work/root"
for program in Graviks-Sound Graviks; do
  sections=$(readelf -S "$work/root/usr/bin/$program")
  ! grep -q '\.debug_info' <<<"$sections" || fail "/usr/bin/$program is not stripped"
done
grep -qx "Graviks Version 1.06" <<<"$("$work/root/usr/bin/Graviks-Sound" --version)" ||
  fail "the packaged Graviks-Sound does not tell its version"
grep -qx "Graviks Version 1.0" <<<"$("$work/root/usr/bin/Graviks" --version)" ||
  fail "the packaged Graviks does not tell its version"
echo "PASS: $(basename "$deb")"
