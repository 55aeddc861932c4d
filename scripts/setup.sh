#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages the game needs. `setup.sh play` installs what building and playing
# the desktop programs take; `setup.sh hall` adds what the hall of fame's server takes;
# `setup.sh` (or `setup.sh test`) adds everything the tests, the browser build, the benchmarks and
# the package checks use.
# Idempotent and non-interactive: packages already present are left alone.
set -euo pipefail

play_packages=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-ttf-dev libsdl2-gfx-dev libasound2-dev
  libfontconfig-dev libx11-dev libwayland-dev fonts-dejavu-core libjpeg-dev libpng-dev
  librsvg2-dev dpkg-dev gzip
  # Sending games to a hall of fame: HTTP and HTTPS, checked against the system's certificates,
  # the games gzipped, and the hall's JSON answers.
  libcurl4-openssl-dev ca-certificates zlib1g-dev nlohmann-json3-dev
)
test_packages=(
  clang-format libsdl2-image-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev clang-14 libclang-rt-14-dev
  xvfb xdotool x11-utils x11-apps x11-xserver-utils imagemagick openbox desktop-file-utils
  lintian devscripts appstream man-db groff-base
  weston libdecor-0-plugin-1-cairo
  emscripten node-acorn libfmt-dev libfast-float-dev chromium chromium-driver python3-selenium
  python3-pil fonttools python3-brotli
  # libboost1.81-dev (below) replaces Boost 1.74's headers, which fonttools would otherwise pull in
  # through scipy: python3-munkres satisfies fonttools without them.
  python3-munkres
  # The hall of fame's tests: a throwaway PostgreSQL cluster (pg_virtualenv).
  postgresql-common postgresql
)
# The hall of fame's server: Beast and Asio (header-only), SQLite, PostgreSQL's client, zlib,
# OpenSSL's hashes, libunistring for players' names, nlohmann's JSON.
hall_packages=(
  libboost1.81-dev libsqlite3-dev libpq-dev zlib1g-dev libssl-dev libunistring-dev
  nlohmann-json3-dev
)

case "${1:-test}" in
  play) wanted=("${play_packages[@]}") ;;
  hall) wanted=("${play_packages[@]}" "${hall_packages[@]}") ;;
  test) wanted=("${play_packages[@]}" "${hall_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 [play|hall|test]" >&2; exit 2 ;;
esac

missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} > 0)); then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
