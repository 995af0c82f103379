#!/usr/bin/env bash
# Installs what is missing, builds Release and shows the demo screen saver:
# in a window when a display is there, otherwise headless for a few seconds,
# writing a screenshot.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh

cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF >/dev/null
cmake --build build-release -j "$(nproc)"

saver=build-release/app/quovix-saver
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$saver" --windowed "$@"
fi
shot="$PWD/build-release/quovix-screenshot.png"
echo "No display found: running headless for 5 seconds."
"$saver" --headless --frames 300 --screenshot "$shot" "$@"
echo "Screenshot of the last frame: $shot"
