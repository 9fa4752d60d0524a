#!/usr/bin/env bash
# Installs what is needed, builds the Linux configuration and runs the demo on
# the simulated camera.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset linux >/dev/null
cmake --build --preset linux -j "$(nproc)" --target kx_demo >/dev/null
exec build/linux/bin/kx_demo "$@"
