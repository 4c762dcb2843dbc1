#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need,
# only those that are missing. Uses sudo when not run as root.
set -euo pipefail
packages=(build-essential cmake ninja-build pkg-config libgtk2.0-dev libsqlite3-dev libsqlite3-0 sqlite3
          libgtest-dev libbenchmark-dev xvfb xauth x11-utils xdotool xclip wmctrl openbox imagemagick
          util-linux procps clang libclang-rt-14-dev valgrind "$@")
# A locale whose decimal mark is a comma (de_DE.UTF-8), for the data test that
# numbers in text never follow the user's locale.
packages+=(locales-all)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
