#!/usr/bin/env bash
# The progress window under wine, inside the virtual X display that xvfb-run
# gives this script: runs the window tests, then shows the window at 37 % and
# checks captures of the screen (ImageMagick's import) until the bar's blue
# fill ends where 37 % of its width lies and the status lines and the bar's
# label are drawn. Arguments: the wine loader, a wine prefix for this test
# alone and the test program.
set -euo pipefail
wine=$1
program=$3

# A prefix of its own: its wine server serves this display only, whatever
# other wine tests (without a display) run meanwhile. The server ends with the
# script, as the display does.
export WINEPREFIX=$2
shots=$(mktemp -d)
trap '"${wine%/*}/wineserver" -k 2>/dev/null; rm -rf "$shots"' EXIT
if [ ! -d "$WINEPREFIX" ]; then
  "$wine" wineboot --init >/dev/null 2>&1
fi
# On this display a crash dialog would wait for a click: a crash prints its backtrace and ends.
"$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1

"$wine" "$program"

# The screen case shows the window until a line arrives on its standard input.
mkfifo "$shots/release"
"$wine" "$program" --gtest_also_run_disabled_tests --gtest_filter='*ShowsTextsAndBarUntilReleased' \
  <"$shots/release" >"$shots/output" 2>&1 &
window_pid=$!
exec 3>"$shots/release"
release() {
  echo >&3
  exec 3>&-
  wait "$window_pid"
}

deadline=$((SECONDS + 60))
until placement=$(sed -n 's/^shown \([0-9 ]*\).*/\1/p' "$shots/output") && [ -n "$placement" ]; do
  if [ $SECONDS -gt $deadline ] || ! kill -0 "$window_pid" 2>/dev/null; then
    cat "$shots/output"
    echo "FAILED: the window was not shown"
    exit 1
  fi
  sleep 0.2
done
read -r main_x main_y bar_x bar_y bar_w bar_h <<<"$placement"
filled=$((bar_w * 37 / 100))

# "x y r g b" for every pixel of a rectangle (x, y, width, height) of the last capture.
pixels() {
  convert "$shots/screen.png" -crop "$3x$4+$1+$2" +repage -depth 8 txt:- |
    sed -n 's/^\([0-9]*\),\([0-9]*\): *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3 \4 \5/p'
}
count_blue() { pixels "$@" | awk '$3 == 0 && $4 == 0 && $5 == 255' | wc -l; }
count_dark() { pixels "$@" | awk '$3 < 96 && $4 < 96 && $5 < 96' | wc -l; }
count_white() { pixels "$@" | awk '$3 == 255 && $4 == 255 && $5 == 255' | wc -l; }

# The failed check's name, or nothing when the capture shows everything.
problem() {
  import -window root "$shots/screen.png" || { echo "no capture"; return; }
  # Row 2 of the bar lies above its label: blue inside the rectangle's pen, none after it.
  [ "$(count_blue $((bar_x + 1)) $((bar_y + 2)) $((filled - 2)) 1)" -eq $((filled - 2)) ] ||
    { echo "bar not filled up to $filled of $bar_w"; return; }
  [ "$(count_blue $((bar_x + filled + 1)) $((bar_y + 2)) $((bar_w - filled - 1)) 1)" -eq 0 ] ||
    { echo "bar filled beyond $filled"; return; }
  [ "$(count_dark $((bar_x + bar_w / 2 - 70)) $((bar_y + 8)) 140 $((bar_h - 16)))" -ge 20 ] ||
    { echo "no bar label"; return; }
  [ "$(count_dark $((main_x + 5)) $((main_y + 5)) 250 14)" -ge 20 ] || { echo "no line 0"; return; }
  [ "$(count_dark $((main_x + 5)) $((main_y + 21)) 250 14)" -ge 20 ] || { echo "no line 1"; return; }
  [ "$(count_white $((main_x + 300)) $((main_y + 2)) 90 40)" -eq 3600 ] || { echo "text area not white"; return; }
}

deadline=$((SECONDS + 60))
while failure=$(problem) && [ -n "$failure" ]; do
  if [ $SECONDS -gt $deadline ]; then
    echo "FAILED: $failure"
    cp "$shots/screen.png" progress_window_screen.png 2>/dev/null && echo "capture kept in progress_window_screen.png"
    release || true
    exit 1
  fi
  sleep 0.2
done
echo "capture shows the bar filled to $filled of $bar_w pixels, its label and both status lines"

status=0
release || status=$?
cat "$shots/output"
exit $status
