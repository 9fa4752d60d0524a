#!/usr/bin/env bash
# Installs what the SDK's own build needs, builds the demos in the linux-demo
# configuration (release, without tests and benchmarks) and runs them on
# simulated cameras (real ones when attached, on Windows): the camera API's,
# then the legacy library's. A build that fails shows its errors.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh demo
mkdir -p build
log=build/demo-build.log
if ! { cmake --preset linux-demo &&
       cmake --build --preset linux-demo -j "$(nproc)" --target kx_demo oru_legacy_demo; } >"$log" 2>&1; then
  tail -n 80 "$log" >&2
  echo "The demo did not build; the whole log is $log." >&2
  exit 1
fi
build/linux-demo/bin/kx_demo "$@"
echo
echo "=== the legacy library's demo"
exec build/linux-demo/bin/oru_legacy_demo
