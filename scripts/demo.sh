#!/usr/bin/env bash
# Installs what is needed, builds the demos in the release configuration and
# runs them on simulated cameras (real ones when attached, on Windows): the
# camera API's, then the legacy library's. A build that fails shows its errors.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
mkdir -p build
log=build/demo-build.log
if ! { cmake --preset linux-release &&
       cmake --build --preset linux-release -j "$(nproc)" --target kx_demo oru_legacy_demo; } >"$log" 2>&1; then
  tail -n 80 "$log" >&2
  echo "The demo did not build; the whole log is $log." >&2
  exit 1
fi
build/linux-release/bin/kx_demo "$@"
echo
echo "=== the legacy library's demo"
exec build/linux-release/bin/oru_legacy_demo
