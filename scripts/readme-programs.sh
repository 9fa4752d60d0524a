#!/usr/bin/env bash
# Builds and runs the README's programs of one's own against the libraries of
# one configuration (linux or windows, the latter under wine), taking each
# program and its build line from the README text itself, so that text and
# test cannot drift apart:
#   - the camera API's C program takes ten frames (status 0) and, built with a
#     plug that stalls the simulated camera's stream, gives up (status 1);
#   - the legacy library's C++ program takes ten images (status 0).
set -uo pipefail
cd "$(dirname "$0")/.."
preset=${1:?usage: scripts/readme-programs.sh linux|windows}
work=build/$preset/readme
mkdir -p "$work"

# The README's fenced block of the given language.
program_text() {
  awk -v fence="\`\`\`$1" '$0 == fence {inside = 1; next} inside && /^```/ {exit} inside' README.md
}

# The indented build line after that block that builds into build/<preset>/bin,
# its "\" continuations joined.
build_line() {
  awk -v fence="\`\`\`$1" -v dir="build/$preset/bin/" '
    $0 == fence {state = 1; next}
    state == 1 && /^```/ {state = 2; next}
    state == 2 && /^```/ {exit}
    state == 2 && /^    / {
      line = line substr($0, 5)
      if (line ~ /\\$/) { sub(/\\$/, "", line); next }
      if (index(line, dir)) { print line; exit }
      line = ""
    }' README.md
}

# word_after <word> <line>: the word that follows the given one.
word_after() {
  local previous="" word
  for word in $2; do
    [ "$previous" = "$1" ] && { echo "$word"; return; }
    previous=$word
  done
}

# check <language> <expected status> <label> [extra build arguments]
check() {
  local language=$1 expected=$2 label=$3 extra=${4:-}
  local line source output word status log="$work/$label.log"
  line=$(build_line "$language")
  for word in $line; do case $word in *.c | *.cpp) source=$word; break ;; esac; done
  output=$(word_after -o "$line")
  if [ -z "$line" ] || [ -z "${source:-}" ] || [ -z "$output" ]; then
    echo "README: no $preset build line for the $language program"
    return 1
  fi
  program_text "$language" >"$work/$source"
  if ! eval "${line/"$source"/"$work/$source"} $extra" >"$log" 2>&1; then
    echo "README $label program: the build line failed"
    cat "$log"
    return 1
  fi
  if [ "$preset" = windows ]; then
    timeout 180 /usr/lib/wine/wine64 "$output" >"$log" 2>&1
  else
    timeout 60 "$output" >"$log" 2>&1
  fi
  status=$?
  if [ "$status" -ne "$expected" ]; then
    echo "README $label program: status $status, expected $expected"
    grep -v '^\[USB.DLL\]' "$log" | tail -n 30
    return 1
  fi
  echo "README $label program: status $status as expected ($(grep -cE '^(frame|image) ' "$log") frames or images)"
}

failed=0
check c 0 current || failed=1
check c 1 current-stalled "-Dkx_sim_camera_plug=readme_stalled_plug tests/readme/stalled_plug.c" || failed=1
check cpp 0 legacy || failed=1
exit $failed
