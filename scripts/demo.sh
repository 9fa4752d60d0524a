#!/usr/bin/env bash
# Installs what is needed, builds the Linux configuration and runs the demos on
# simulated cameras: the camera API's, then the legacy library's.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset linux >/dev/null
cmake --build --preset linux -j "$(nproc)" --target kx_demo oru_legacy_demo >/dev/null
build/linux/bin/kx_demo "$@"
echo
echo "legacy SDK demo"
build/linux/bin/oru_legacy_demo
