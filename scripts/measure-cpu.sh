#!/usr/bin/env bash
# Processor time the demo takes while it runs at its normal 60 frames per
# second: runs the saver headless for SECONDS (default 10) of real time and
# prints user + system time as a share of one core.
#   scripts/measure-cpu.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-release}"
seconds="${2:-10}"
saver="$build/app/quovix-saver"
[ -x "$saver" ] || { echo "no program at $saver (build first)" >&2; exit 1; }
frames=$((seconds * 60))
runtime="$(mktemp -d)"
trap 'rm -rf "$runtime"' EXIT
# A private lock folder: a saver the user runs must not stop the measurement.
out="$(XDG_RUNTIME_DIR="$runtime" /usr/bin/time -f '%U %S %e' "$saver" --headless --frames "$frames" 2>&1 >/dev/null | tail -1)"
read -r user system elapsed <<<"$out"
awk -v u="$user" -v s="$system" -v e="$elapsed" -v f="$frames" 'BEGIN {
    printf "%d frames in %.2f s: user %.2f s, system %.2f s, %.1f%% of one core\n", f, e, u, s, 100 * (u + s) / e }'
