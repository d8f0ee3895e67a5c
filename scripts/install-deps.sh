#!/usr/bin/env bash
# Installs every Debian 12 package needed to build, run and test Sonwright. Safe to run again.
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev qt6-l10n-tools
  libavformat-dev libavcodec-dev libavutil-dev libswresample-dev
  libopenmpt-dev libfluidsynth-dev timgm6mb-soundfont
  libcdio-dev libcdio-paranoia-dev libsdl2-dev libtag1-dev libebur128-dev
  lame vorbis-tools musepack-tools
  libgtest-dev googletest
  ffmpeg sox xvfb xauth x11-apps imagemagick time openbox xdotool mtools dosfstools
  clang libclang-rt-14-dev llvm
  desktop-file-utils appstream lintian librsvg2-bin dpkg-dev file
  python3 ca-certificates at-spi2-core python3-dbus python3-gi dbus mold
  openssh-server parallel
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
