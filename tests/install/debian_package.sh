#!/usr/bin/env bash
# Builds the Debian package from the build tree, checks it with lintian (no error allowed), then,
# as root, installs it with apt-get, converts a file with /usr/bin/sonwright and removes it,
# checking that nothing of it is left.
#   debian_package.sh BUILD_DIR
# Exit 77 (skipped) for the install part when not root.
set -euo pipefail
BUILD=$(cd "$1" && pwd)
WORK=$(mktemp -d /tmp/sw-deb-test-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$WORK/pkg" >"$WORK/cpack.log" 2>&1 \
  || { cat "$WORK/cpack.log"; fail "cpack"; }
debs=("$WORK"/pkg/sonwright_*_*.deb)
[ -f "${debs[0]}" ] || fail "no sonwright_<version>_<arch>.deb in $WORK/pkg"
DEB=${debs[0]}
echo "package: $(basename "$DEB")"
deps=$(dpkg-deb -f "$DEB" Depends)
for d in lame vorbis-tools timgm6mb-soundfont libavcodec libqt6widgets6; do
  echo "$deps" | grep -q "$d" || fail "Depends lacks $d: $deps"
done
[ "$(dpkg-deb -f "$DEB" Section)" = sound ] || fail "section"

lintian --allow-root "$DEB" >"$WORK/lintian" 2>&1 || true
cat "$WORK/lintian"
! grep -q '^E:' "$WORK/lintian" || fail "lintian reports errors"

if [ "$(id -u)" != 0 ]; then
  echo "skipped: installing the package needs root" >&2
  exit 77
fi
if dpkg-query -W -f='${Status}' sonwright 2>/dev/null | grep -q "install ok installed"; then
  echo "skipped: a sonwright package is already installed on this machine" >&2
  exit 77
fi
# Other checkouts may run this test at the same time: one package operation at a time. The lock
# sits where only root can create files (never a fixed name in a folder everyone may write to).
exec 9>>/run/sonwright-deb-test.lock
flock 9
export DEBIAN_FRONTEND=noninteractive
apt_get() { apt-get -o DPkg::Lock::Timeout=300 -y -qq --no-install-recommends "$@"; }
cleanup() { apt_get purge sonwright >/dev/null 2>&1 || true; rm -rf "$WORK"; }
trap cleanup EXIT
apt_get install "$DEB" >"$WORK/apt.log" 2>&1 || { cat "$WORK/apt.log"; fail "apt-get install"; }

mkdir -p "$WORK/in" "$WORK/home"
ffmpeg -loglevel error -y -f lavfi -i "sine=frequency=440:duration=1" "$WORK/in/tone.wav"
(cd / && env HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/config" XDG_DATA_HOME="$WORK/home/data" \
  /usr/bin/sonwright --convert --format mp3 --lang English --out "$WORK/out" "$WORK/in/tone.wav") >"$WORK/conv" \
  || fail "/usr/bin/sonwright --convert exited $?: $(cat "$WORK/conv")"
grep -q "^Complete	$WORK/out/tone.mp3	" "$WORK/conv" || fail "status: $(cat "$WORK/conv")"
[ -s "$WORK/out/tone.mp3" ] || fail "no MP3 written"
man -w sonwright >/dev/null || fail "man sonwright"

apt_get purge sonwright >"$WORK/apt.log" 2>&1 || { cat "$WORK/apt.log"; fail "apt-get purge"; }
for p in /usr/bin/sonwright /usr/share/sonwright /usr/share/doc/sonwright \
         /usr/share/man/man1/sonwright.1.gz /usr/share/applications/io.github.sonwright.Sonwright.desktop; do
  [ ! -e "$p" ] || fail "left behind: $p"
done
[ -z "$(find /usr -name '*onwright*' -not -path '/usr/src/*' 2>/dev/null | grep -v "^$BUILD")" ] \
  || fail "left behind: $(find /usr -name '*onwright*' 2>/dev/null)"
echo "Debian package OK"
