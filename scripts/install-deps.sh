#!/usr/bin/env bash
# Installs packages on Debian 12, as root. With no argument, or "all": every
# package the build, the tests, the benchmarks and the demo need. With
# "demo": only what a build of the SDK and its demos needs (no tests, no
# benchmarks, no Windows cross-build).
set -euo pipefail
demo_packages=(
  cmake ninja-build g++
  libstb-dev
)
test_packages=(
  pkg-config
  googletest libgtest-dev libbenchmark-dev
  libtiff-tools pngcheck
  libopencv-dev
  g++-mingw-w64-x86-64-posix wine64
  xvfb imagemagick locales
)
case "${1:-all}" in
  demo) packages=("${demo_packages[@]}") ;;
  all) packages=("${demo_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 [demo|all]" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
[ "${1:-all}" = demo ] && exit 0
# A locale with a decimal comma: tests show that table files do not follow the process locale.
if ! locale -a 2>/dev/null | grep -qx 'de_DE.utf8'; then
  localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
