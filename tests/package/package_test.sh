#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian package that cpack makes from a build, checked as a distribution checks a package.
#
# Usage: package_test.sh build DEB_DIR CPACK BUILD_DIR   makes the package into DEB_DIR
#        package_test.sh contents|lint|manual-pages|hall DEB_DIR
#        package_test.sh links DEB_DIR SITE
#   contents      control fields, the files and where they are, stripped programs that run
#   lint          lintian, hardening-check, desktop-file-validate and appstreamcli, all clean
#   manual-pages  every page renders without a warning and names its programs
#   hall          the hall of fame's package: its fields, files, unit and default options, lintian
#                 clean, and its server, run from the unpacked package, listing a stored game
#   links         every address of the metainfo is on the home page's site, and names a file of
#                 the site as the browser build makes it (SITE, build-web/site): the screenshots
#                 pictures of the window at scale 1
set -euo pipefail

case_name=$1
deb_dir=$2
repository=$(cd "$(dirname "$0")/../.." && pwd)

# shellcheck source=../lib/xgame.sh
source "$(dirname "$0")/../lib/xgame.sh"

if [ "$case_name" = build ]; then
  cpack=$3
  build=$4
  rm -rf "$deb_dir"
  # The contents case checks the times the package gives its files of its own accord.
  unset SOURCE_DATE_EPOCH
  # As package builds should: cpack gives the .deb archive's members the modes its umask leaves
  # them, and scripts/reproducible.sh holds its own build's packages to these.
  umask 022
  "$cpack" --config "$build/CPackConfig.cmake" -B "$deb_dir" >"$work/cpack.log" 2>&1 ||
    fail "cpack failed: $(tail -n 20 "$work/cpack.log")"
  echo "PASS: build"
  exit 0
fi

debs=("$deb_dir"/graviks_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single graviks_*.deb in $deb_dir"
deb=${debs[0]}
dpkg-deb -x "$deb" "$work/root"
root=$work/root
programs=(Graviks-Sound Graviks graviks-headless)

run_contents() {
  field() { dpkg-deb -f "$deb" "$1"; }
  local version
  version=$(dpkg-parsechangelog -l "$repository/packaging/changelog" -S Version)
  [ "$(field Package)" = graviks ] || fail "the package is called $(field Package)"
  [ "$(field Version)" = "$version" ] ||
    fail "the package's version is $(field Version), the changelog's $version"
  [ "$(field Section)" = games ] || fail "the package's section is $(field Section)"
  [ "$(field Recommends)" = "fonts-dejavu-core, ca-certificates" ] ||
    fail "the package recommends '$(field Recommends)', not the font and the certificates"
  # Each reader below has the whole text: one that quits at its first match could kill the writer
  # with SIGPIPE, and pipefail would count that as a failure.
  local depends library
  depends=$(field Depends)
  for library in libsdl2-2.0-0 libjpeg62-turbo libpng16-16 libsdl2-ttf-2.0-0 libasound2 \
    libsdl2-gfx-1.0-0 libfontconfig1 libcurl4; do
    grep -q "\b$library\b" <<<"$depends" || fail "the package does not depend on $library: $depends"
  done
  # The sound edition mixes its sounds itself on SDL's own audio.
  ! grep -q "libsdl2-mixer" <<<"$depends" || fail "the package still depends on SDL2_mixer: $depends"

  local file size
  local files=(usr/share/graviks/fire.wav usr/share/graviks/hit.wav
    usr/share/applications/graviks-sound.desktop usr/share/applications/graviks.desktop
    usr/share/metainfo/org.graviks.graviks.metainfo.xml
    usr/share/icons/hicolor/scalable/apps/graviks.svg
    usr/share/man/man6/Graviks-Sound.6.gz usr/share/man/man6/graviks-headless.6.gz
    usr/share/doc/graviks/copyright usr/share/doc/graviks/changelog.gz)
  for file in "${programs[@]}"; do files+=("usr/games/$file"); done
  for size in 16 22 24 32 48 64 128 192 256 512; do
    files+=("usr/share/icons/hicolor/${size}x$size/apps/graviks.png")
    [ "$(identify -format '%wx%h' "$root/usr/share/icons/hicolor/${size}x$size/apps/graviks.png")" \
      = "${size}x$size" ] || fail "the ${size}x$size icon has another size"
  done
  for file in "${files[@]}"; do
    [ -f "$root/$file" ] || fail "the package lacks /$file"
  done
  [ "$(readlink "$root/usr/share/man/man6/Graviks.6.gz")" = Graviks-Sound.6.gz ] ||
    fail "Graviks(6) does not lead to the page of both editions"
  [ ! -e "$root/usr/bin" ] || fail "the package installs into /usr/bin: $(ls "$root/usr/bin")"

  # Every file carries the time of the newest changelog entry, which cpack was not told.
  local epoch times
  epoch=$(dpkg-parsechangelog -l "$repository/packaging/changelog" -S Timestamp)
  times=$(dpkg-deb --fsys-tarfile "$deb" | tar -t --full-time -v | awk '{print $4 "T" $5}' |
    sort -u)
  [ "$times" = "$(date -u -d "@$epoch" +%FT%T)" ] ||
    fail "the files' times are not all the changelog's ($epoch): $times"

  local program sections
  for program in "${programs[@]}"; do
    sections=$(readelf -S "$root/usr/games/$program")
    ! grep -q '\.debug_info' <<<"$sections" || fail "/usr/games/$program is not stripped"
  done
  grep -qx "Graviks Version $version" <<<"$("$root/usr/games/Graviks-Sound" --version)" ||
    fail "the packaged Graviks-Sound does not tell the package's version"
  grep -qx "Graviks Version 1.0" <<<"$("$root/usr/games/Graviks" --version)" ||
    fail "the packaged Graviks does not tell its version"
  printf 'dump\n' | "$root/usr/games/graviks-headless" >"$work/dump" ||
    fail "the packaged graviks-headless failed"
  grep -q '^{"edition":"sound"' "$work/dump" || fail "graviks-headless printed $(cat "$work/dump")"
}

run_lint() {
  # Overrides, should the package ever need one, travel in the package itself with their reasons.
  lintian --tag-display-limit 0 --display-info "$deb" >"$work/lintian" 2>&1 ||
    fail "lintian failed: $(cat "$work/lintian")"
  ! grep -E '^[EW]:' "$work/lintian" ||
    fail "lintian reports errors or warnings (above); all it said: $(cat "$work/lintian")"

  # hardening-check says "yes" to every protection, with two exceptions that the tool cannot see
  # through, each allowed only while the reason holds:
  # - it knows stack-clash probes only in their loop form; GCC writes the probes of a frame of
  #   known size out one by one (a page down, then a touch), so their presence is checked here;
  # - the linker marks a program as fit for control-flow protection only when every object in it
  #   is. Debian 12's C library start files are not marked (their _init lacks the landing
  #   instruction, so marking the program by force would be false), whereas the compiled code is:
  #   its functions begin with endbr64.
  # And the driver's only calls that _FORTIFY_SOURCE could check are the standard library's
  # copies of buffers whose size is not known when compiled, so it has no checked calls to show.
  local start_files_marked=no program disassembly probes
  if grep -q 'IBT, SHSTK' <<<"$(readelf -n "$(gcc -print-file-name=Scrt1.o)")"; then
    start_files_marked=yes
  fi
  for program in "${programs[@]}"; do
    hardening-check "$root/usr/games/$program" >"$work/hardening" 2>&1 || true
    disassembly=$(objdump -d --no-show-raw-insn -M intel "$root/usr/games/$program")
    probes=$(grep -A1 'sub    rsp,0x1000$' <<<"$disassembly")
    if grep -q '^ Stack clash protection: unknown' "$work/hardening" &&
      grep -q 'or     QWORD PTR \[rsp\],0x0$' <<<"$probes"; then
      sed -i '/^ Stack clash protection:/d' "$work/hardening"
    fi
    if [ "$start_files_marked" = no ] && grep -q '^ Control flow integrity: no' "$work/hardening" &&
      grep -q 'endbr64' <<<"$disassembly"; then
      sed -i '/^ Control flow integrity:/d' "$work/hardening"
    fi
    if [ "$program" = graviks-headless ]; then
      sed -i '/^ Fortify Source functions: no, only unprotected functions/d' "$work/hardening"
    fi
    ! grep -Ev '^[^ ]|: yes( \(.*\))?$' "$work/hardening" ||
      fail "hardening-check: not every protection in /usr/games/$program: $(cat "$work/hardening")"
  done

  local entry
  for entry in "$root"/usr/share/applications/*.desktop; do
    desktop-file-validate "$entry" >"$work/desktop" 2>&1 && [ ! -s "$work/desktop" ] ||
      fail "$(basename "$entry"): $(cat "$work/desktop")"
  done
  appstreamcli validate --no-net --pedantic --explain \
    "$root"/usr/share/metainfo/*.metainfo.xml >"$work/appstream" 2>&1 ||
    fail "appstreamcli: $(cat "$work/appstream")"
  ! grep -E '^[EWIP]:' "$work/appstream" || fail "appstreamcli has remarks (above)"
  # The metainfo names both licences the programs are under, and the desktop entries' keywords.
  local metainfo keywords
  metainfo=$(cat "$root"/usr/share/metainfo/*.metainfo.xml)
  grep -q '<project_license>MIT AND LGPL-2.1-or-later</project_license>' <<<"$metainfo" ||
    fail "the metainfo's project_license is not MIT AND LGPL-2.1-or-later"
  for entry in "$root"/usr/share/applications/*.desktop; do
    keywords=$(sed -n 's/^Keywords=//p' "$entry" | tr ';' '\n' | sed '/^$/d')
    [ "$keywords" = "$(sed -n 's|^ *<keyword>\(.*\)</keyword>$|\1|p' <<<"$metainfo")" ] ||
      fail "the metainfo's keywords are not those of $(basename "$entry")"
  done
}

run_manual_pages() {
  local page
  for page in "$root"/usr/share/man/man6/*.6.gz; do
    # As lintian reads them: man's own warnings, and groff's every warning.
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" \
      >/dev/null 2>"$work/man" && [ ! -s "$work/man" ] ||
      fail "man warns about $(basename "$page"): $(cat "$work/man")"
    zcat "$page" | groff -ww -z -man 2>"$work/groff" && [ ! -s "$work/groff" ] ||
      fail "groff warns about $(basename "$page"): $(cat "$work/groff")"
    lexgrog "$page" >"$work/names" || fail "lexgrog finds no name in $(basename "$page")"
  done
  # Each program's page tells of it by name, and its section is that of games.
  local program
  for program in "${programs[@]}"; do
    page=$root/usr/share/man/man6/$program.6.gz
    grep -q ": \"$program - " <<<"$(lexgrog "$page")" || fail "$program(6) does not name $program"
    grep -q '^\.TH [^ ]* 6 ' <<<"$(zcat "$page")" || fail "$program(6) is not in section 6"
  done
}

run_links() {
  local site=$1 metainfo home url path
  [ -d "$site" ] || fail "no site in $site: make it first (scripts/web.sh build)"
  metainfo=$(cat "$root"/usr/share/metainfo/*.metainfo.xml)
  home=$(sed -n 's|^ *<url type="homepage">\(.*\)</url>$|\1|p' <<<"$metainfo")
  [[ $home == https://*/ ]] || fail "the metainfo's home page is '$home'"
  local urls
  urls=$(grep -oE 'https?://[^<>" ]+' <<<"$metainfo")
  grep -q '/screenshots/' <<<"$urls" || fail "the metainfo shows no screenshot"
  for url in $urls; do
    [[ $url == "$home"* ]] || fail "the metainfo's $url is not on the home page's site, $home"
    path=${url#"$home"}
    [ -n "$path" ] && [[ $path != */ ]] || path+=index.html
    [ -f "$site/$path" ] || fail "the metainfo names $url, and the site has no $path"
  done
  # The software centres show the screenshots as pictures of the window, at the window's size.
  local picture
  for url in $(grep -oE 'https?://[^<>" ]+' <<<"$(grep '<image' <<<"$metainfo")"); do
    picture=$site/${url#"$home"}
    [ "$(identify -format '%m %wx%h' "$picture")" = "PNG 916x615" ] ||
      fail "${url#"$home"} is not a PNG picture of 916 x 615 pixels: $(identify "$picture")"
  done
}

run_hall() {
  local halls=("$deb_dir"/graviks-hall_*.deb)
  [ ${#halls[@]} -eq 1 ] && [ -f "${halls[0]}" ] || fail "no single graviks-hall_*.deb in $deb_dir"
  local hall=${halls[0]} hroot=$work/hall-root
  dpkg-deb -x "$hall" "$hroot"
  [ "$(dpkg-deb -f "$hall" Package)" = graviks-hall ] || fail "the hall's package is $(dpkg-deb -f "$hall" Package)"
  [ "$(dpkg-deb -f "$hall" Section)" = net ] || fail "the hall's section is $(dpkg-deb -f "$hall" Section)"
  local depends library file
  depends=$(dpkg-deb -f "$hall" Depends)
  for library in libsqlite3-0 libpq5 libssl3 libunistring2 zlib1g; do
    grep -q "\b$library\b" <<<"$depends" || fail "the hall does not depend on $library: $depends"
  done
  ! grep -q "libsdl2" <<<"$depends" || fail "the hall depends on SDL: $depends"
  for file in usr/bin/graviks-hall usr/libexec/graviks-hall/graviks-hall-replay \
    lib/systemd/system/graviks-hall.service etc/default/graviks-hall \
    usr/share/man/man8/graviks-hall.8.gz usr/share/doc/graviks-hall/copyright \
    usr/share/doc/graviks-hall/changelog.gz; do
    [ -f "$hroot/$file" ] || fail "the hall's package lacks /$file"
  done
  [ "$(dpkg-deb -I "$hall" conffiles)" = /etc/default/graviks-hall ] ||
    fail "the default options are not a conffile: $(dpkg-deb -I "$hall" conffiles 2>&1)"
  # The unit starts the installed server, as a user of its own, with its state folder.
  local unit=$hroot/lib/systemd/system/graviks-hall.service
  grep -q '^ExecStart=/usr/bin/graviks-hall ' "$unit" || fail "the unit starts another program"
  for line in DynamicUser=yes StateDirectory=graviks-hall NoNewPrivileges=yes ProtectSystem=strict; do
    grep -qx "$line" "$unit" || fail "the unit lacks $line"
  done
  grep -q ": \"graviks-hall - " <<<"$(lexgrog "$hroot/usr/share/man/man8/graviks-hall.8.gz")" ||
    fail "graviks-hall(8) does not name graviks-hall"
  lintian --tag-display-limit 0 --display-info "$hall" >"$work/hall-lintian" 2>&1 ||
    fail "lintian failed: $(cat "$work/hall-lintian")"
  ! grep -E '^[EW]:' "$work/hall-lintian" ||
    fail "lintian reports errors or warnings on the hall (above): $(cat "$work/hall-lintian")"

  # The packaged server finds its packaged replay program and lists a real game.
  # (As game_pid, the cleanup ends it should the test fail first.)
  "$hroot/usr/bin/graviks-hall" --listen 127.0.0.1:0 --state "$work/hall-state" 2>"$work/hall.log" &
  game_pid=$!
  wait_for 20 grep -q 'listening on' "$work/hall.log" || fail "the packaged hall did not start: $(cat "$work/hall.log")"
  local port
  port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/hall.log")
  /usr/bin/python3 "$repository/tests/lib/send_to_hall.py" "$port" "$repository/tests/hall/stored/sound-window.rec" ||
    fail "the packaged hall did not list a stored game"
  kill -TERM "$game_pid"
  local status=0
  wait "$game_pid" || status=$?
  game_pid=
  [ "$status" -eq 0 ] ||
    fail "the packaged hall ended with status $status on SIGTERM: $(tail -n 5 "$work/hall.log")"
}

case "$case_name" in
  hall) run_hall ;;
  contents) run_contents ;;
  lint) run_lint ;;
  manual-pages) run_manual_pages ;;
  links) run_links "$3" ;;
  *) fail "unknown case $case_name" ;;
esac
echo "PASS: $case_name"
