#!/usr/bin/env bash
# Installs the Debian packages that are missing, through sudo when not run
# as root.
#
#   scripts/install-deps.sh            what building and running the program
#                                      need (./run.sh)
#   scripts/install-deps.sh --tests    that, and the tools of the tests, the
#                                      install and package checks and the
#                                      fuzzing (./run-tests.sh, ./run-fuzz.sh)
#
# Further package names given after the options are installed too.
set -euo pipefail

# Building the program, its demo playlist, and ./run.sh's screenshot when
# there is no display.
build_packages=(
  build-essential
  cmake
  ninja-build
  pkg-config
  libgtk2.0-dev
  libsqlite3-dev
  libsqlite3-0
  sqlite3
  xvfb
  xdotool
  imagemagick
)

# The tests, the checks of the installed tree and the Debian package, and
# the fuzzing.
test_packages=(
  libgtest-dev
  libbenchmark-dev
  xauth
  x11-utils
  # xmodmap: keys of their own for the characters a test types that the
  # virtual server's keymap lacks.
  x11-xserver-utils
  xclip
  wmctrl
  openbox
  util-linux
  procps
  clang
  libclang-rt-14-dev
  valgrind
  # The formatting check: pinned to Debian 12's clang-format, whose output
  # the checked-in .clang-format was set against.
  clang-format-14
  desktop-file-utils
  appstream
  lintian
  man-db
  # The install check: which GTK resource file the installed program opens.
  strace
  groff-base
  dpkg-dev
  file
  # The screen-reader test: AT-SPI bus and registry, GTK's accessibility
  # modules, pyatspi for Debian's python3, a private D-Bus session.
  at-spi2-core
  libatk-adaptor
  libgail-common
  python3-pyatspi
  dbus
  libatk1.0-dev
  # The speech test: the Orca screen reader and the speech service it talks
  # to (its speech is read from its debug log; no sound is needed).
  orca
  speech-dispatcher
  # A locale whose decimal mark is a comma (de_DE.UTF-8), for the tests that
  # numbers in text never follow the user's locale.
  locales-all
)

packages=("${build_packages[@]}")
if [ "${1:-}" == "--tests" ]; then
  packages+=("${test_packages[@]}")
  shift
fi
packages+=("$@")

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
# Another apt run on the machine holds the package lock for a while: wait
# for it instead of failing.
apt_wait=(-o DPkg::Lock::Timeout=600)
$sudo apt-get "${apt_wait[@]}" update -qq
$sudo apt-get "${apt_wait[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
