#!/usr/bin/env bash
# Installs every Debian package that building, playing and testing the game needs.
# Idempotent and non-interactive: packages already present are left alone.
set -euo pipefail

packages=(
  build-essential cmake pkg-config clang-format
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev libsdl2-gfx-dev
  libfontconfig-dev libx11-dev libwayland-dev fonts-dejavu-core libjpeg-dev libpng-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev clang-14 libclang-rt-14-dev
  xvfb xdotool x11-utils x11-apps imagemagick openbox desktop-file-utils
  librsvg2-dev dpkg-dev gzip lintian devscripts appstream man-db groff-base
  weston libdecor-0-plugin-1-cairo
  emscripten node-acorn libfmt-dev libfast-float-dev chromium chromium-driver python3-selenium
  python3-pil
)

missing=()
for p in "${packages[@]}"; do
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
