#!/usr/bin/env bash
# Frame rate and processor share of each demo scene as a saver runs it:
# headless at SIZE (default 1920x1080), paced at 60 frames per second, for
# FRAMES frames (default 600), ROUNDS times each (default 3, the scenes
# taking turns so a change in the machine's load reaches all of them). From
# "--profile": frames per second, the processor share (all threads, since
# the first frame) and from both the processor time per frame, which a
# loaded machine changes least; at 60 frames per second a scene takes
# 6 % of one core per millisecond of it. Also the share of the screen's
# pixels drawn a frame (partial redraw); OPTIONS (e.g. "--partial-redraw") go to the program as they are.
#   scripts/measure-scenes.sh [BUILD_DIR] [ROUNDS] [FRAMES] [SIZE] [OPTIONS]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-release}"
rounds="${2:-3}"
frames="${3:-600}"
size="${4:-1920x1080}"
read -r -a extra <<<"${5:-}"
saver="$build/app/quovix-saver"
[ -x "$saver" ] || { echo "no program at $saver (build first)" >&2; exit 1; }
runtime="$(mktemp -d)"
trap 'rm -rf "$runtime"' EXIT
for round in $(seq "$rounds"); do
    for scene in evening harbour snowfall; do
        dir="$build/app"
        [ "$scene" = evening ] || dir="$build/app/scenes/$scene"
        load="$(cut -d' ' -f1 /proc/loadavg)"
        # A private lock folder: a saver the user runs must not stop the measurement.
        XDG_RUNTIME_DIR="$runtime" "$saver" --game-dir "$dir" --headless --seed 1 --size "$size" \
            --frames "$frames" --profile ${extra[@]+"${extra[@]}"} 2>/dev/null |
            awk -v scene="$scene" -v round="$round" -v load="$load" -v frames="$frames" '
                / frames\/s / { fps = $2 }
                / processor / { share = $2; seconds = $(NF - 1) }
                / redrawn / { redrawn = $2 }
                END { printf "%-9s round %d (load %s): %5.1f frames/s, %5.1f %% of one core, %5.1f ms processor per frame, %5.1f %% of the pixels drawn\n",
                             scene, round, load, fps, share, 10 * share * seconds / frames, redrawn }'
    done
done
