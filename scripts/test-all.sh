#!/usr/bin/env bash
# Installs what is needed, builds every configuration and runs every test.
# Prints CTest's summary per configuration; fails when any test fails.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh all || exit 1

jobs=$(nproc)
export WINEDEBUG=-all
export WINEPREFIX="$PWD/build/wine-prefix"
failed=()
summaries=()

run_configuration() {
  local preset=$1
  echo "=== $preset: configure and build"
  cmake --preset "$preset" >"build/$preset.log" 2>&1 && cmake --build --preset "$preset" -j "$jobs" >>"build/$preset.log" 2>&1
  local built=$?
  if [ $built -ne 0 ]; then
    tail -n 60 "build/$preset.log"
    failed+=("$preset (build)")
    return 1
  fi
  echo "=== $preset: test"
  local log="build/$preset/ctest.log"
  ctest --preset "$preset" -j "$jobs" --output-on-failure 2>&1 | tee "$log"
  if [ "${PIPESTATUS[0]}" -ne 0 ]; then
    failed+=("$preset (tests)")
  fi
  # The names of failed tests go into the summary, which is what stays in view
  # at the end of a long run.
  local failed_tests
  failed_tests=$(sed -n '/The following tests FAILED:/,$p' "$log" | grep -E '^\s+[0-9]+ - ' | sed 's/^\s*//' | paste -sd ';' -)
  summaries+=("$preset: $(grep -E 'tests passed|tests failed' "$log" | tail -n 1)${failed_tests:+ ($failed_tests)}")
}

# The README's demo on the Linux build: it exits 0 only when frames came by
# callback and by polling and none was lost.
demo_smoke_test() {
  echo "=== demo: smoke test on the linux build"
  local log=build/linux/demo.log
  if build/linux/bin/kx_demo >"$log" 2>&1 && grep -q '^demo passed$' "$log"; then
    summaries+=("demo: $(grep -E 'frames received' "$log" | sed 's/^ *//' | paste -sd ';' -)")
  else
    grep -v '^\[USB.DLL\]' "$log" | tail -n 40
    failed+=("demo")
  fi
}

# The legacy library's demo: it exits 0 only when both cameras opened, images
# came by callback, by polling and by trigger, and both files were written.
legacy_demo_smoke_test() {
  echo "=== legacy demo: smoke test on the linux build"
  local log=build/linux/legacy_demo.log
  if build/linux/bin/oru_legacy_demo >"$log" 2>&1 && grep -q '^legacy demo passed$' "$log"; then
    summaries+=("legacy demo: $(grep -E 'images in' "$log" | sed 's/^ *//' | paste -sd ';' -)")
  else
    tail -n 40 "$log"
    failed+=("legacy demo")
  fi
}

# The README's programs of one's own, taken from the README with their build
# lines, built against one configuration and run (under wine for windows).
readme_programs_test() {
  echo "=== README programs: $1"
  if bash scripts/readme-programs.sh "$1"; then
    summaries+=("README programs ($1): passed")
  else
    failed+=("README programs ($1)")
  fi
}

mkdir -p build
if [ ! -d "$WINEPREFIX" ]; then
  # Create the wine prefix once, before parallel tests start wine processes.
  /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
fi
# A program that crashes under test prints its backtrace and ends: wine's
# crash dialog would wait for a click that never comes, until the time-out.
/usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
# One wine server with its system programs for every wine test, started here:
# started by the first test instead, they would hold that test's output open
# until the last wine program ended, and CTest would time (or blame) that test
# for all of them. The server the steps above started ends first, or this one
# would not start.
/usr/lib/wine/wineserver -w
/usr/lib/wine/wineserver -p </dev/null >/dev/null 2>&1
/usr/lib/wine/wine64 wineboot </dev/null >/dev/null 2>&1
trap '/usr/lib/wine/wineserver -k 2>/dev/null' EXIT

for preset in linux linux-asan linux-tsan windows; do
  run_configuration "$preset" || continue
  case $preset in
    linux)
      demo_smoke_test
      legacy_demo_smoke_test
      readme_programs_test linux
      ;;
    windows) readme_programs_test windows ;;
  esac
done

echo "=== benchmarks: build only"
if ! { cmake --preset linux-release >build/linux-release.log 2>&1 && cmake --build --preset linux-release -j "$jobs" >>build/linux-release.log 2>&1; }; then
  tail -n 40 build/linux-release.log
  failed+=("linux-release (benchmark build)")
fi

echo
echo "=== Summary"
for line in "${summaries[@]}"; do echo "$line"; done
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "All configurations passed."
