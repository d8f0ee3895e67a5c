#!/usr/bin/env bash
# Installs Sonwright into a fresh prefix and checks it as a user would meet it there:
#   installed_program.sh SOURCE_DIR BUILD_DIR VERSION APP_ID
# - every file of the install rules is there, the icons at their sizes;
# - desktop-file-validate and appstreamcli pass on the desktop entry and the AppStream data;
# - --help, --version and an unknown option work with no display at all;
# - the installed binary converts with --lang Deutsch.ini and prints the German status, with
#   the source and build trees hidden (a private mount namespace lays an empty tmpfs over them).
set -euo pipefail
SRC=$(cd "$1" && pwd); BUILD=$(cd "$2" && pwd); VERSION=$3; APP_ID=$4
WORK=$(mktemp -d /tmp/sw-install-test-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
PREFIX=$WORK/prefix
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$BUILD" --prefix "$PREFIX" >/dev/null

for f in bin/sonwright share/sonwright/Help.html share/sonwright/Lang/English.ini \
         share/sonwright/Lang/Deutsch.ini share/sonwright/Lang/Deutsch.bmp \
         "share/applications/$APP_ID.desktop" "share/metainfo/$APP_ID.metainfo.xml" \
         "share/icons/hicolor/scalable/apps/$APP_ID.svg" share/man/man1/sonwright.1; do
  [ -f "$PREFIX/$f" ] || fail "not installed: $f"
done
for size in 16 32 48 64 128 256; do
  png="$PREFIX/share/icons/hicolor/${size}x${size}/apps/$APP_ID.png"
  [ -f "$png" ] || fail "no ${size} px icon"
  file -b "$png" | grep -q "PNG image data, $size x $size," || fail "$png: $(file -b "$png")"
done
[ "$(ls "$PREFIX/share/sonwright/Lang" | wc -l)" = "$(ls "$SRC/Lang" | wc -l)" ] || fail "language files missing"

desktop-file-validate "$PREFIX/share/applications/$APP_ID.desktop" || fail "desktop-file-validate"
grep -q "^Exec=sonwright %F$" "$PREFIX/share/applications/$APP_ID.desktop" || fail "Exec line"
grep -q "^Icon=$APP_ID$" "$PREFIX/share/applications/$APP_ID.desktop" || fail "Icon line"
appstreamcli validate --no-net "$PREFIX/share/metainfo/$APP_ID.metainfo.xml" || fail "appstreamcli validate"
grep -q "<id>$APP_ID</id>" "$PREFIX/share/metainfo/$APP_ID.metainfo.xml" || fail "metainfo id"
man -l "$PREFIX/share/man/man1/sonwright.1" 2>/dev/null | grep -q -- "--mp3-bitrate" || fail "man page"

# No display of any kind: these must print and end without touching the window system.
nodisplay() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_CONFIG_HOME="$WORK/config" "$@"; }
out=$(nodisplay "$PREFIX/bin/sonwright" --help) || fail "--help exited $?"
echo "$out" | head -1 | grep -q "^Usage: sonwright" || fail "--help printed: $out"
echo "$out" | grep -q -- "--convert" || fail "--help does not point to --convert"
out=$(nodisplay "$PREFIX/bin/sonwright" --version) || fail "--version exited $?"
[ "$out" = "Sonwright $VERSION" ] || fail "--version printed: $out"
set +e
nodisplay "$PREFIX/bin/sonwright" --no-such-option song.flac >"$WORK/out" 2>"$WORK/err"
status=$?
set -e
[ "$status" = 2 ] || fail "unknown option exited $status"
[ ! -s "$WORK/out" ] || fail "unknown option printed on standard output"
[ "$(wc -l <"$WORK/err")" = 1 ] || fail "unknown option: $(cat "$WORK/err")"
grep -q -- "--no-such-option" "$WORK/err" || fail "unknown option not named"

# Converting from the install prefix alone.
mkdir -p "$WORK/in" "$WORK/config" "$WORK/data"
ffmpeg -loglevel error -y -f lavfi -i "sine=frequency=440:duration=1" "$WORK/in/ton.flac"
convert_cmd=(env XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data"
  "$PREFIX/bin/sonwright" --convert --format wav --out "$WORK/out-dir" --lang Deutsch.ini "$WORK/in/ton.flac")
hide='mount -t tmpfs sw-hidden "$1" && mount -t tmpfs sw-hidden "$2" && shift 2 && cd / && exec "$@"'
if unshare --mount --propagation private true 2>/dev/null; then
  # The build tree first: it may lie inside the source tree.
  unshare --mount --propagation private sh -c "$hide" sh "$BUILD" "$SRC" "${convert_cmd[@]}" >"$WORK/conv" \
    || fail "installed --convert exited $?: $(cat "$WORK/conv")"
  unshare --mount --propagation private sh -c "$hide" sh "$BUILD" "$SRC" ls "$SRC" >"$WORK/ls"
  [ ! -s "$WORK/ls" ] || fail "the source tree was not hidden"
else
  echo "note: no private mount namespace here; the trees stay visible, the folder is /" >&2
  (cd / && "${convert_cmd[@]}") >"$WORK/conv" || fail "installed --convert exited $?"
fi
printf 'Fertig\t%s\t%s\t\n' "$WORK/out-dir/ton.wav" "$WORK/in/ton.flac" | cmp -s - "$WORK/conv" \
  || fail "status line: $(cat "$WORK/conv")"
[ -s "$WORK/out-dir/ton.wav" ] || fail "no output"

# The language folder it looked in is the prefix's.
set +e
err=$(env XDG_CONFIG_HOME="$WORK/config" "$PREFIX/bin/sonwright" --convert --lang Nope.ini x 2>&1)
set -e
echo "$err" | grep -qF "$PREFIX/share/sonwright/Lang" || fail "language folder: $err"
echo "installed program OK"
