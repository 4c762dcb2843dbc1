#!/usr/bin/env bash
# Builds playlistedit the way a packager does and checks what it installs:
# configuration refuses a package build without a database path and a
# relative database path (given with or without a type), a package build
# without a maintainer or with a placeholder one, and reports a missing
# SQLite header; an install of a build whose database lies in the
# builder's home warns when it goes outside that home; a staged install
# holds exactly the program, its
# menu entry, icons, manual page, metadata, the playlist table's definition
# and documents, and each passes its validator; the manual page names the
# files of the prefix it was installed under; the Debian package names its
# run-time dependencies, passes lintian --pedantic with only the one
# accepted informational tag, names the maintainer it was built with (in
# its control file and its changelog) and no placeholder anywhere, and
# carries the MIT (Expat) licence of LICENSE. A first run as the manual
# page tells it: the program extracted from the package, started before its
# database exists, fails and leaves an empty file; README's first-run lines
# for the package, run without $USER in the environment, make the folder
# and the table from the shipped definition; the program then shows its
# window, writes a typed title and ends with status 0 when closed. An install under another prefix reads the GTK
# resource file its manual page names, and the target uninstall removes
# exactly what that install put in place.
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

# CMake makes a relative value given without a type absolute (under the
# current folder) when the cache entry gets its path type; the path must be
# refused as given, typed or not, with the same message.
for given in PLAYLISTEDIT_DATABASE PLAYLISTEDIT_DATABASE:FILEPATH PLAYLISTEDIT_DATABASE:PATH; do
  step "a relative database path is refused (-D$given=srv/music/playlist.db)"
  if cmake -S . -B "$tmp/relative" -G Ninja "-D$given=srv/music/playlist.db" \
       -DPLAYLISTEDIT_TESTS=OFF -DPLAYLISTEDIT_BENCH=OFF >"$tmp/relative.log" 2>&1; then
    die "configuration with -D$given=srv/music/playlist.db succeeded"
  fi
  tr -s ' \n' ' ' <"$tmp/relative.log" |
    grep -qF "PLAYLISTEDIT_DATABASE must be an absolute path: srv/music/playlist.db " ||
    { cat "$tmp/relative.log" >&2; die "-D$given: the error does not name the relative path as given"; }
  rm -rf "$tmp/relative"
done

# A package names its maintainer, who can be reached: none given, or a
# stand-in, stops the configuration. Each case: how it is given (-D, or
# Debian's DEBFULLNAME|DEBEMAIL), the value, the words of the error.
maintainer_cases=(
  "none||needs the package's maintainer"
  "-D|Seed 7e1c6adb maintainers <maintainers@users.noreply.c-seed-7e1c6adb.example>|is a placeholder"
  "-D|playlistedit developers <developers@example.com>|is a placeholder"
  "-D|Somebody <somebody@mail.example.org>|is a placeholder"
  "-D|Somebody <somebody@playlistedit.invalid>|is a placeholder"
  "-D|Somebody <somebody@localhost>|is a placeholder"
  "-D|Maintainer placeholder <somebody@playlistedit.test>|is a placeholder"
  "env|Your Name|your@address|is a placeholder"
  "-D|playlistedit developers|must read \"Name <address>\""
)
for case in "${maintainer_cases[@]}"; do
  IFS='|' read -r how value words <<<"$case"
  given=()
  case $how in
    -D) given=("-DPLAYLISTEDIT_PACKAGE_MAINTAINER=$value") ;;
    env) IFS='|' read -r _ name email words <<<"$case"; value="$name <$email>" ;;
  esac
  step "a package build with the maintainer ${value:-(none)} ($how) is refused"
  if env -u DEBFULLNAME -u DEBEMAIL ${name:+DEBFULLNAME="$name"} ${email:+DEBEMAIL="$email"} \
       cmake -S . -B "$tmp/maintainer" -G Ninja -DPLAYLISTEDIT_PACKAGE=ON -DPLAYLISTEDIT_DATABASE=/srv/music/playlist.db \
       "${given[@]}" -DPLAYLISTEDIT_TESTS=OFF -DPLAYLISTEDIT_BENCH=OFF >"$tmp/maintainer.log" 2>&1; then
    die "configuration with the maintainer ${value:-(none)} ($how) succeeded"
  fi
  tr -s ' \n' ' ' <"$tmp/maintainer.log" | grep -qF "$words" ||
    { cat "$tmp/maintainer.log" >&2; die "the maintainer ${value:-(none)} ($how): the error does not say: $words"; }
  rm -rf "$tmp/maintainer"
  name='' email=''
done

step "a missing SQLite header is reported by configuration"
mkdir "$tmp/no-header"
if cmake -S . -B "$tmp/no-header/build" -G Ninja -DSQLite3_INCLUDE_DIR="$tmp/no-header" \
     -DPLAYLISTEDIT_TESTS=OFF -DPLAYLISTEDIT_BENCH=OFF >"$tmp/no-header.log" 2>&1; then
  die "configuration without sqlite3.h succeeded"
fi
grep -q "sqlite3.h was not found" "$tmp/no-header.log" ||
  { cat "$tmp/no-header.log" >&2; die "the error does not name sqlite3.h"; }

# --- The package build --------------------------------------------------------
# The package's program opens the test database inside its build folder. Its
# maintainer is the test's own, at the domain kept for tests.
maintainer="playlistedit install check <install-check@playlistedit.test>"
step "building $build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLAYLISTEDIT_PACKAGE=ON \
  -DPLAYLISTEDIT_DATABASE="$PWD/$build/e2e-db/playlist.db" -DPLAYLISTEDIT_TESTS=OFF \
  -DPLAYLISTEDIT_BENCH=OFF -DPLAYLISTEDIT_WERROR=ON -DPLAYLISTEDIT_PACKAGE_MAINTAINER="$maintainer" >/dev/null
cmake --build "$build" -j2
database=$(sed -n 's/^PLAYLISTEDIT_DATABASE:FILEPATH=//p' "$build/CMakeCache.txt")
# What an earlier, interrupted run installed into its temporary prefix.
record="$build/installed_files.txt"
rm -f "$record"

# The one path ending in $2 that the manual page $1 names (every mention the
# same), as a reader sees it.
page_path() {  # manual page, file name
  local paths
  paths=$(LC_ALL=C MANWIDTH=200 man -l "$1" 2>/dev/null | grep -oE "/[^ \"]*/$2" | sort -u)
  [ "$(wc -l <<<"$paths")" == 1 ] || die "the manual page $1 names $2 as: ${paths:-nothing}"
  echo "$paths"
}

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
share/playlistedit/playlist.sql
LIST
)
[ -d "$prefix" ] || die "nothing installed under the prefix /usr/local"
installed=$(cd "$stage" && find . ! -type d | sed 's|^\./usr/local/||' | sort)
[ "$installed" == "$expected" ] ||
  die "installed files differ from the expected ones:$(diff <(echo "$expected") <(echo "$installed") || true)"
[ -x "$prefix/bin/playlistedit" ] || die "the installed program is not executable"
[ ! -e "$record" ] || die "a staged install was recorded for uninstall in $record"
for size in 16 32 48 64 128 256; do
  got=$(identify -format '%wx%h' "$prefix/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
  [ "$got" == "${size}x${size}" ] || die "the ${size}x${size} icon is $got"
done

# The install of a build whose database lies in the builder's home warns when
# it goes outside that home, and only then. The builder's home is the HOME the
# build was configured with: here a folder holding the database, or not.
home_warning() {  # HOME at configuration, --prefix: prints the warning, if any
  HOME="$1" cmake -S . -B "$build" >/dev/null
  DESTDIR="$tmp/home-stage" cmake --install "$build" --prefix "$2" 2>&1 >/dev/null | tr -s ' \n' ' ' |
    grep -o "playlistedit installed under .* for every user who runs it" || true
  rm -rf "$tmp/home-stage"
}
step "an install outside the builder's home of a build whose database lies in that home warns"
builder_home=$(dirname "$(dirname "$database")")
warning=$(home_warning "$builder_home" /usr/local)
expected_warning="playlistedit installed under /usr/local opens the database $database, in the home folder $builder_home of whoever configured this build, for every user who runs it"
[ "$warning" == "$expected_warning" ] || die "the install under /usr/local warned: [${warning:-nothing}]"
step "an install into that home, or of a build whose database lies elsewhere, does not warn"
warning=$(home_warning "$builder_home" "$builder_home/.local")
[ -z "$warning" ] || die "the install into the builder's home warned: $warning"
warning=$(home_warning "$tmp/another-home" /usr/local)
[ -z "$warning" ] || die "the install of a build whose database lies outside the builder's home warned: $warning"
cmake -S . -B "$build" >/dev/null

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
grep -q "<project_license>MIT</project_license>" "$metainfo" || die "the metadata names no project licence MIT"

step "man --warnings -l"
manpage="$prefix/share/man/man1/playlistedit.1.gz"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$manpage" 2>&1 >/dev/null)
[ -z "$warnings" ] || die "the manual page renders with warnings:
$warnings"
LC_ALL=C MANWIDTH=200 man -l "$manpage" 2>/dev/null | grep -qF "$database" ||
  die "the manual page does not name the database path $database"
# The build is configured for /usr (a package build); installed under
# /usr/local, the page names the files there.
assert_page_paths() {  # manual page, prefix
  [ "$(page_path "$1" playlistedit.gtkrc)" == "$2/bin/playlistedit.gtkrc" ] ||
    die "the manual page $1 does not name $2/bin/playlistedit.gtkrc"
  [ "$(page_path "$1" playlist.sql)" == "$2/share/playlistedit/playlist.sql" ] ||
    die "the manual page $1 does not name $2/share/playlistedit/playlist.sql"
}
assert_page_paths "$manpage" /usr/local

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

# A placeholder where someone is named by a mail address: the example
# domains, the reserved .example, .invalid and localhost, the word itself,
# README's stand-in left as it is. Prints the lines holding one.
placeholders() {  # file...
  grep -HniE '<[^<> @]+@[^<> ]+>' "$@" |
    grep -iE '@([^ >]*\.)?example\.(com|net|org)>|\.(example|invalid|localhost)>|@localhost>|placeholder|your name <|<your@address>' || true
}
step "the package's maintainer: the one it was built with, no placeholder"
[ "$(dpkg-deb -f "$deb" Maintainer)" == "$maintainer" ] ||
  die "the package's Maintainer is [$(dpkg-deb -f "$deb" Maintainer)], not [$maintainer]"
found=$(dpkg-deb -f "$deb" Maintainer | placeholders -)
[ -z "$found" ] || die "the package's Maintainer is a placeholder: $found"
# Where the project's sources could carry one into a package.
found=$(placeholders dist/copyright dist/changelog dist/*.in dist/CMakeLists.txt CMakeLists.txt)
[ -z "$found" ] || die "a placeholder maintainer or contact in the sources:
$found"

step "lintian --pedantic"
# The one tag kept on purpose (README, Debian package).
accepted=binary-has-unneeded-section
report=$(lintian --pedantic --display-info --fail-on error "$deb") ||
  { echo "$report" >&2; die "lintian reports errors on $deb"; }
[ -z "$report" ] || echo "$report"
unexpected=$(awk '/^[A-Z]: /{print $3}' <<<"$report" | sort -u | grep -vxF "$accepted" || true)
[ -z "$unexpected" ] || die "lintian reports tags beyond $accepted: $unexpected"

dpkg-deb -x "$deb" "$tmp/root"
step "the package's changelog is signed by its maintainer"
signed=$(zcat "$tmp/root/usr/share/doc/playlistedit/changelog.gz" | sed -n 's/^ -- \(.*\)  [A-Z][a-z][a-z], .*/\1/p' | sort -u)
[ "$signed" == "$maintainer" ] || die "the package's changelog is signed by [$signed], not [$maintainer]"
found=$(zcat "$tmp/root/usr/share/doc/playlistedit/changelog.gz" | placeholders - "$tmp/root/usr/share/doc/playlistedit/copyright")
[ -z "$found" ] || die "a placeholder in the package's changelog or copyright file: $found"

step "the licence: LICENSE, the package's copyright file"
grep -qx "MIT License" LICENSE || die "LICENSE is not the MIT licence"
grep -qx "Copyright (c) 2026 The playlistedit developers" LICENSE || die "LICENSE names another copyright holder"
copyright="$tmp/root/usr/share/doc/playlistedit/copyright"
# DEP-5: every file under Expat, and the Expat paragraph holding LICENSE's
# text (lines indented by one blank, an empty line written " .").
awk 'BEGIN{RS=""} /^Files: \*\n/' "$copyright" | grep -qx "Copyright: 2026 The playlistedit developers" ||
  die "the copyright file's Files: * paragraph names another holder"
awk 'BEGIN{RS=""} /^Files: \*\n/' "$copyright" | grep -qx "License: Expat" ||
  die "the copyright file's Files: * paragraph is not under License: Expat"
expat=$(awk 'BEGIN{RS=""; FS="\n"} $1 == "License: Expat" && NF > 1 {
  for (i = 2; i <= NF; i++) { line = substr($i, 2); print (line == "." ? "" : line) } }' "$copyright")
license=$(sed '1,/^Copyright (c)/d' LICENSE | sed '1{/^$/d}')
if [ -z "$expat" ] || [ "$expat" != "$license" ]; then
  die "the copyright file's Expat text differs from LICENSE:$(diff <(echo "$license") <(echo "$expat") || true)"
fi

step "first run: the manual page of the package"
packaged_page="$tmp/root/usr/share/man/man1/playlistedit.1.gz"
assert_page_paths "$packaged_page" /usr
playlist_sql="$tmp/root$(page_path "$packaged_page" playlist.sql)"

# The e2e helpers: display, program start, window and database read-back.
export BUILD_DIR="$build" PLAYLISTEDIT_BIN="$tmp/root/usr/bin/playlistedit"
[ -x "$PLAYLISTEDIT_BIN" ] || die "the package holds no usr/bin/playlistedit"
# shellcheck source-path=SCRIPTDIR source=../e2e/lib.sh
. tests/e2e/lib.sh
trap 'e2e_cleanup; rm -rf "$tmp"' EXIT
e2e_display wm

step "first run: a start before the database exists fails and leaves an empty file"
rm -rf "$(dirname "$E2E_DB")"
mkdir -p "$(dirname "$E2E_DB")"
start_app --debug-log="$E2E_TMP/first-start.log"
wait_window playlistedit >/dev/null
settle 0.5
xdotool key Return
wait_exit
assert_eq 217 "$APP_STATUS" "exit status of a start without the database"
grep -q "SQL Error: " "$E2E_TMP/first-start.log" || fail "no SQL error in the debug log of the failed start"
if [ ! -f "$E2E_DB" ] || [ -s "$E2E_DB" ]; then fail "the failed start left no empty file at $E2E_DB"; fi

step "first run: README's lines for the package, without \$USER in the environment"
# The lines of README's block after "The first run after `apt install`", for
# the database path of README's package command: the folder made yours, the
# database made from the shipped definition, then the program. Here they are
# run for this package's database, with the definition from the extracted
# package, from nothing (the folder removed), in an environment holding PATH
# alone, as a root shell or a container may. A stand-in for `sudo` runs the
# command itself (the test cannot give a password); the command line is
# expanded by the calling shell, before sudo, as it is there.
readme_block() {  # words that come shortly before the block
  awk -v words="$1" 'index($0, words) { found = 1 } found && /^```sh$/ { inside = 1; next }
    inside && /^```$/ { exit } inside { print }' README.md
}
readme_database=$(readme_block "The one command for a package" | grep -o -- '-DPLAYLISTEDIT_DATABASE=[^ ]*' | sed 's/^[^=]*=//')
[ -n "$readme_database" ] || fail "README's package command names no PLAYLISTEDIT_DATABASE"
# shellcheck disable=SC2016 # the words as README writes them, backquotes and all
first_run=$(readme_block 'The first run after `apt install`')
[ "$(tail -n 1 <<<"$first_run")" == "playlistedit" ] || fail "README's first-run lines do not end by starting playlistedit"
grep -qF "$(dirname "$readme_database")" <<<"$first_run" ||
  fail "README's first-run lines do not name the folder of the database $readme_database"
setup=$(head -n -1 <<<"$first_run" | sed -e "s|$(dirname "$readme_database")|$(dirname "$E2E_DB")|g" \
  -e "s|/usr/share/|$tmp/root/usr/share/|g")
mkdir -p "$tmp/sudo"
printf '#!/bin/sh\nexec "$@"\n' >"$tmp/sudo/sudo"
chmod +x "$tmp/sudo/sudo"
rm -rf "$(dirname "$E2E_DB")"
env -i PATH="$tmp/sudo:/usr/sbin:/usr/bin:/sbin:/bin" bash -e -c "$setup" ||
  fail "README's first-run lines failed without \$USER:
$setup"
assert_eq "$(id -un)" "$(stat -c %U "$(dirname "$E2E_DB")")" "the owner of the database's folder"
assert_eq "PLID:INTEGER:1 ATitel:TEXT:0 APfad:TEXT:0 ARegist:TEXT:0 AOpenv:TEXT:0 Af1:TEXT:0 Af2:TEXT:0 Af3:TEXT:0 Af4:TEXT:0 Af5:TEXT:0 Af6:TEXT:0" \
  "$(db_query "SELECT group_concat(name || ':' || type || ':' || pk, ' ') FROM pragma_table_info('PLIst')")" \
  "the columns of the table made from $playlist_sql"
assert_eq 0 "$(db_query "SELECT count(*) FROM PLIst")" "rows of the new table"

# Starts the program $1 under strace, which records the files it opens in
# $2; sets MAIN_WID once its window shows.
start_traced() {  # program, trace file
  PLAYLISTEDIT_BIN=strace start_app -f -e trace=open,openat -o "$2" "$1"
  MAIN_WID=$(wait_window Form1)
  settle 1
}
# The GTK resource files the trace $1 shows opened, one a line.
gtkrc_opened() { sed -n 's/.*open[a-z]*(.*"\([^"]*\.gtkrc\)".*= [0-9][0-9]*$/\1/p' "$1" | sort -u; }

step "first run: the program extracted from the package shows its window and writes a title"
# A resource file (styles) at the path the page names, under the extracted
# tree: the program reads it.
echo 'gtk-cursor-blink = 0' >"$tmp/root/usr/bin/playlistedit.gtkrc"
start_traced "$tmp/root/usr/bin/playlistedit" "$tmp/package.trace"
# The desktop ties the window to the menu entry by its class; the window
# itself sets no icon (the window manager may add one of its own to
# _NET_WM_ICON, but never to the hints the program sets).
xprop -id "$MAIN_WID" WM_CLASS | grep -q '= "playlistedit",' || fail "the window's WM_CLASS is not playlistedit"
if xprop -id "$MAIN_WID" WM_HINTS | grep -qi "icon"; then fail "the window sets an icon"; fi
# On the empty table typing into the edit box starts a new row; leaving the
# box takes the title over, Down writes the row.
xdotool type --delay 30 "First song"
xdotool key Tab Down
settle
assert_running
wmctrl -c Form1
wait_exit
assert_eq 0 "$APP_STATUS" "exit status of the extracted program after closing"
assert_eq "1|First song|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>" "$(db_dump)" \
  "the playlist after the first run"
assert_eq "$tmp/root$(page_path "$packaged_page" playlistedit.gtkrc)" "$(gtkrc_opened "$tmp/package.trace")" \
  "the GTK resource file the extracted program reads"

step "cmake --install --prefix: the manual page names the GTK resource file the program reads"
prefix="$tmp/prefix"
mkdir -p "$prefix/share/applications"
echo "[Desktop Entry]" >"$prefix/share/applications/other.desktop"
cmake --install "$build" --prefix "$prefix" >/dev/null
installed=$(find "$prefix" ! -type d ! -name other.desktop | sed "s|^$prefix/||" | sort)
[ "$installed" == "$expected" ] ||
  die "files installed under --prefix differ from the expected ones:$(diff <(echo "$expected") <(echo "$installed") || true)"
assert_page_paths "$prefix/share/man/man1/playlistedit.1.gz" "$prefix"
echo 'gtk-cursor-blink = 0' >"$prefix/bin/playlistedit.gtkrc"
start_traced "$prefix/bin/playlistedit" "$tmp/prefix.trace"
wmctrl -c Form1
wait_exit
assert_eq 0 "$APP_STATUS" "exit status of the program installed under --prefix"
assert_eq "$prefix/bin/playlistedit.gtkrc" "$(gtkrc_opened "$tmp/prefix.trace")" \
  "the GTK resource file the program installed under --prefix reads"
rm "$prefix/bin/playlistedit.gtkrc"

step "uninstall removes exactly what cmake --install put in place"
expected_under_prefix=$(while read -r file; do echo "$prefix/$file"; done <<<"$expected")
[ "$(sort "$record")" == "$expected_under_prefix" ] ||
  die "the install record differs from the installed files:$(diff <(echo "$expected_under_prefix") <(sort "$record") || true)"
cmake --build "$build" --target uninstall >/dev/null
left=$(cd "$prefix" && find . ! -type d | sed 's|^\./||')
assert_eq "share/applications/other.desktop" "$left" "files left after uninstall"
if [ -e "$prefix/share/playlistedit" ] || [ -e "$prefix/share/doc/playlistedit" ]; then
  fail "the program's own folders are left after uninstall"
fi
[ ! -e "$record" ] || fail "the install record is left after uninstall"
step "ok"
