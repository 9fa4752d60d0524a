#!/usr/bin/env bash
# Installs every package the build, the tests and the demo need (Debian 12, as root).
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config
  googletest libgtest-dev libbenchmark-dev
  libstb-dev libtiff-tools pngcheck
  libopencv-dev
  g++-mingw-w64-x86-64-posix wine64
  xvfb imagemagick locales
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# A locale with a decimal comma: tests show that table files do not follow the process locale.
if ! locale -a 2>/dev/null | grep -qx 'de_DE.utf8'; then
  localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
