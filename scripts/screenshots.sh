#!/usr/bin/env bash
# Builds the desktop program if needed, starts it under Xvfb and saves a picture of each window into docs/.
# The program grabs its own windows when QUARNEL_SCREENSHOT_DIR is set (a developer aid, not a user feature).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QUARNEL_BUILD_DIR:-build}
out=${1:-docs}

if ! command -v xvfb-run >/dev/null; then
  bash scripts/install-deps.sh
fi
if [ ! -x "$build/bin/quarnel" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target quarnel quarnel_ui_tests -j "$(nproc)"

mkdir -p "$out"
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
chmod 700 "$runtime"
XDG_RUNTIME_DIR="$runtime" QUARNEL_SCREENSHOT_DIR="$(cd "$out" && pwd)" \
  timeout 60 xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bin/quarnel"
# The dialogs at work (a loaded picture, a run under way, a revealed text) come from the window tests,
# which fill them in first; they replace the empty dialogs the program grabbed.
XDG_RUNTIME_DIR="$runtime" QUARNEL_SCREENSHOT_DIR="$(cd "$out" && pwd)" QT_QPA_PLATFORM=offscreen \
  "$build/bin/quarnel_ui_tests" --gtest_filter='*Screenshot*' >/dev/null
ls -l "$out"/form1.png "$out"/form2.png "$out"/form3.png "$out"/form4.png "$out"/form5.png "$out"/about.png
