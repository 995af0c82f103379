#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Quovix
# needs. Idempotent: does nothing when all are present.
set -euo pipefail

# xfonts-base: the X core fonts every desktop has, so the tests see what a
# user sees (message boxes show only with them); desktop-file-utils checks
# the installed .desktop file.
packages=(
    build-essential cmake ninja-build pkg-config
    libsdl2-dev libopenal-dev libvorbis-dev libogg-dev libtheora-dev
    liblua5.3-dev libtinyxml2-dev libzip-dev zlib1g-dev libpng-dev libjpeg-dev
    libfreetype-dev fonts-dejavu-core nettle-dev fonts-ipafont-gothic
    libgtest-dev libgmock-dev libbenchmark-dev
    libgl1-mesa-dri libegl-mesa0 libegl-dev libgl-dev libx11-dev
    zip unzip xvfb xauth clang-format
    xscreensaver xsecurelock x11-xserver-utils xserver-xephyr
    xfonts-base desktop-file-utils
)
if [ "${QV_WITH_FUZZ:-0}" = 1 ]; then
    packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
