#!/usr/bin/env bash
# Builds playlistedit the way a packager does and checks what it installs:
# configuration refuses a package build without a database path and reports
# a missing SQLite header; a staged install holds exactly the program, its
# menu entry, icons, manual page, metadata and documents, and each passes
# its validator; the Debian package names its run-time dependencies, passes
# lintian without an error, and the program extracted from it starts on a
# virtual display, shows its window and ends with status 0 when closed.
#
#   tests/install/check_install.sh [build folder, default build-package-test]
#
# Needs the tools of scripts/install-deps.sh --tests. Any failure ends the
# script with a message and status 1.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-package-test}
app_id=org.playlistedit.playlistedit

step() { echo "== check_install: $*"; }
die() { echo "FAIL: check_install: $*" >&2; exit 1; }

tmp=$(mktemp -d /tmp/playlistedit-install-XXXXXX)
trap 'rm -rf "$tmp"' EXIT

# --- Configuration ----------------------------------------------------------
step "a package build without PLAYLISTEDIT_DATABASE is refused"
if cmake -S . -B "$tmp/no-database" -G Ninja -DPLAYLISTEDIT_PACKAGE=ON \
     -DPLAYLISTEDIT_TESTS=OFF -DPLAYLISTEDIT_BENCH=OFF >"$tmp/no-database.log" 2>&1; then
  die "configuration with PLAYLISTEDIT_PACKAGE=ON and no PLAYLISTEDIT_DATABASE succeeded"
fi
grep -q "PLAYLISTEDIT_PACKAGE=ON needs PLAYLISTEDIT_DATABASE" "$tmp/no-database.log" ||
  { cat "$tmp/no-database.log" >&2; die "the error does not name PLAYLISTEDIT_DATABASE"; }

step "a missing SQLite header is reported by configuration"
mkdir "$tmp/no-header"
if cmake -S . -B "$tmp/no-header/build" -G Ninja -DSQLite3_INCLUDE_DIR="$tmp/no-header" \
     -DPLAYLISTEDIT_TESTS=OFF -DPLAYLISTEDIT_BENCH=OFF >"$tmp/no-header.log" 2>&1; then
  die "configuration without sqlite3.h succeeded"
fi
grep -q "sqlite3.h was not found" "$tmp/no-header.log" ||
  { cat "$tmp/no-header.log" >&2; die "the error does not name sqlite3.h"; }

# --- The package build --------------------------------------------------------
# The package's program opens the test database inside its build folder.
step "building $build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLAYLISTEDIT_PACKAGE=ON \
  -DPLAYLISTEDIT_DATABASE="$PWD/$build/e2e-db/playlist.db" -DPLAYLISTEDIT_TESTS=OFF \
  -DPLAYLISTEDIT_BENCH=OFF -DPLAYLISTEDIT_WERROR=ON >/dev/null
cmake --build "$build" -j2
database=$(sed -n 's/^PLAYLISTEDIT_DATABASE:FILEPATH=//p' "$build/CMakeCache.txt")

# --- Staged install -------------------------------------------------------------
step "staged install (DESTDIR, --prefix /usr/local)"
stage="$tmp/stage"
DESTDIR="$stage" cmake --install "$build" --prefix /usr/local >/dev/null
prefix="$stage/usr/local"
expected=$(sort <<LIST
bin/playlistedit
share/applications/$app_id.desktop
share/doc/playlistedit/changelog.gz
share/doc/playlistedit/copyright
share/icons/hicolor/128x128/apps/$app_id.png
share/icons/hicolor/16x16/apps/$app_id.png
share/icons/hicolor/256x256/apps/$app_id.png
share/icons/hicolor/32x32/apps/$app_id.png
share/icons/hicolor/48x48/apps/$app_id.png
share/icons/hicolor/64x64/apps/$app_id.png
share/icons/hicolor/scalable/apps/$app_id.svg
share/man/man1/playlistedit.1.gz
share/metainfo/$app_id.metainfo.xml
LIST
)
[ -d "$prefix" ] || die "nothing installed under the prefix /usr/local"
installed=$(cd "$stage" && find . ! -type d | sed 's|^\./usr/local/||' | sort)
[ "$installed" == "$expected" ] ||
  die "installed files differ from the expected ones:$(diff <(echo "$expected") <(echo "$installed") || true)"
[ -x "$prefix/bin/playlistedit" ] || die "the installed program is not executable"
for size in 16 32 48 64 128 256; do
  got=$(identify -format '%wx%h' "$prefix/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
  [ "$got" == "${size}x${size}" ] || die "the ${size}x${size} icon is $got"
done

step "desktop-file-validate"
desktop="$prefix/share/applications/$app_id.desktop"
desktop-file-validate "$desktop" || die "desktop-file-validate found errors in $desktop"
entry() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(entry Exec)" == "playlistedit" ] || die "the menu entry does not start the installed program"
[ "$(entry Icon)" == "$app_id" ] || die "the menu entry names the icon $(entry Icon)"
[ "$(entry StartupWMClass)" == "playlistedit" ] || die "the menu entry's StartupWMClass is not playlistedit"
[ "$(entry Terminal)" == "false" ] || die "the menu entry runs in a terminal"

step "appstreamcli validate --no-net"
metainfo="$prefix/share/metainfo/$app_id.metainfo.xml"
appstreamcli validate --no-net "$metainfo" || die "appstreamcli found problems in $metainfo"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
  die "the metadata does not launch the menu entry $app_id.desktop"

step "man --warnings -l"
manpage="$prefix/share/man/man1/playlistedit.1.gz"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$manpage" 2>&1 >/dev/null)
[ -z "$warnings" ] || die "the manual page renders with warnings:
$warnings"
LC_ALL=C MANWIDTH=200 man -l "$manpage" 2>/dev/null | grep -qF "$database" ||
  die "the manual page does not name the database path $database"

# --- The Debian package -----------------------------------------------------------
step "cpack -G DEB"
rm -f "$build"/playlistedit_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/playlistedit_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then die "cpack made no single playlistedit package"; fi
deb=${debs[0]}

step "the package holds the same files under /usr"
packaged=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | sed 's|^\./usr/||' | sort)
[ "$packaged" == "$expected" ] ||
  die "packaged files differ from the expected ones:$(diff <(echo "$expected") <(echo "$packaged") || true)"

step "dpkg-deb -I: Depends"
depends=$(dpkg-deb -I "$deb" control | sed -n 's/^Depends: //p')
echo "Depends: $depends"
for needed in libgtk2.0-0 libsqlite3-0; do
  grep -Eq "(^|, )$needed( |,|$)" <<<"$depends" || die "the package does not depend on $needed"
done

step "lintian"
lintian --fail-on error "$deb" || die "lintian reports errors on $deb"

step "the program extracted from the package shows its window"
dpkg-deb -x "$deb" "$tmp/root"
export BUILD_DIR="$build" PLAYLISTEDIT_BIN="$tmp/root/usr/bin/playlistedit"
[ -x "$PLAYLISTEDIT_BIN" ] || die "the package holds no usr/bin/playlistedit"
# shellcheck source-path=SCRIPTDIR source=../e2e/lib.sh
. tests/e2e/lib.sh
trap 'e2e_cleanup; rm -rf "$tmp"' EXIT
start_on_playlist 3
# The desktop ties the window to the menu entry by its class; the window
# itself sets no icon (the window manager may add one of its own to
# _NET_WM_ICON, but never to the hints the program sets).
xprop -id "$MAIN_WID" WM_CLASS | grep -q '= "playlistedit",' || fail "the window's WM_CLASS is not playlistedit"
if xprop -id "$MAIN_WID" WM_HINTS | grep -qi "icon"; then fail "the window sets an icon"; fi
wmctrl -c Form1
wait_exit
assert_eq 0 "$APP_STATUS" "exit status of the extracted program after closing"
step "ok"
