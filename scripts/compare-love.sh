#!/usr/bin/env bash
# Frame cost of Quovix against LÖVE 11.4 on the same scenes, same machine,
# same run. See usage() or --help.
set -euo pipefail
export LC_ALL=C

usage() {
    cat <<'EOF'
usage: scripts/compare-love.sh [--quick] [--frames N] [--runs N] [--fps F] [--size WxH]
                               [--build-dir DIR] [--no-build] [--xvfb] [--only SCENE]

Builds Quovix in Release (its own folder, default build-release: only the
program and the demo), installs LÖVE ("love") and GNU time with apt-get when
they are missing (through sudo when not root), stages the scenes of
bench/scenes/ and runs each one in Quovix and its twin of bench/peers/ in
LÖVE, headless in the same way, then prints a table with Quovix/LÖVE ratios.

Scenes: 10,000 animated 2-px sprites (Quovix: looping property animations;
LÖVE: Lua moves them every frame, auto-batched draws), the same 10,000
sprites standing still (LÖVE: once drawn sprite by sprite, once as a static
SpriteBatch), 100 counters in DejaVu Sans at 20 px showing new numbers
every frame (LÖVE: love.graphics.print), an empty scene, about 10,000 live
8-px particles drawn with added light in four fountains (Quovix: one
particle system of four emitters; LÖVE: four love.graphics particle
systems), the same with half-size particles, and the start-up alone (start to first frame,
2-frame runs) of the animated scene with 100,000 sprites. Quovix does not draw a frame that repeats the
presented one, so its static and empty rows measure that skipping (the
table says so), not what drawing those scenes costs.

How both run: SDL's offscreen video driver (Mesa llvmpipe, no X server; if
LÖVE cannot open it, a private Xvfb for both), OpenAL Soft's null output,
a window of --size (default 1280x720) with the 1024 x 768 design area laid
out the same way, vsync off, and the same frame cap: --fps (default 240, the
highest Quovix takes; a heavier frame is followed at once by the next, so
the sprite scenes run as fast as each engine can). Both wait for the next
frame by sleeping and quit by themselves after a number of frames.

Measured per program run (the whole process): wall time, user + system
processor time (all threads), peak memory (max RSS) and start to first frame
(from starting the program to the line each scene prints once its first
frame has been presented; Quovix's comes from the scene's script at the
start of the second frame, so it may be late by up to one frame interval).
Per frame: (long run - 2-frame run) / (frames - 2), which takes start-up and
exit out. Each figure is the median of --runs runs (default 3).

Also printed: the demo at the same size, 300 frames at its own 60 frames
per second (whole process: wall time, frames per second, processor time per
frame), and the empty scene's share of one core at 60 frames per second
(over the whole run, and once running: without the 2-frame run's share).

Options:
  --quick          120 frames, one run, shorter demo and 60 fps runs: to try it
  --frames N       frames of the long runs (default 600)
  --runs N         runs of each measurement, median reported (default 3)
  --fps F          frame cap of the scene runs, both engines (default 240)
  --size WxH       window size (default 1280x720)
  --build-dir DIR  Release build folder (default build-release)
  --no-build       use the program already built in the build folder
  --xvfb           run both on a private Xvfb instead of the offscreen driver
  --only SCENE     only the scenes whose name starts with SCENE (e.g. particles),
                   without the demo and idle lines
Environment: JOBS (build jobs, default 2).
EOF
}

cd "$(dirname "$0")/.."
root="$PWD"
frames=600
runs=3
fps=240
size=1280x720
build="build-release"
do_build=1
use_xvfb=0
only=""
demo_frames=300
idle_frames=600

while [ $# -gt 0 ]; do
    case "$1" in
    --quick) frames=120 runs=1 demo_frames=120 idle_frames=180 ;;
    --frames) frames="${2:?}"; shift ;;
    --runs) runs="${2:?}"; shift ;;
    --fps) fps="${2:?}"; shift ;;
    --size) size="${2:?}"; shift ;;
    --build-dir) build="${2:?}"; shift ;;
    --no-build) do_build=0 ;;
    --xvfb) use_xvfb=1 ;;
    --only) only="${2:?}"; shift ;;
    -h | --help) usage; exit 0 ;;
    *) echo "compare-love: unknown option $1" >&2; usage >&2; exit 2 ;;
    esac
    shift
done
for n in "$frames" "$runs" "$fps"; do
    [[ $n =~ ^[1-9][0-9]*$ ]] || { echo "compare-love: not a positive number: $n" >&2; exit 2; }
done
[ "$frames" -gt 2 ] || { echo "compare-love: --frames must be above 2" >&2; exit 2; }
[[ $size =~ ^[1-9][0-9]*x[1-9][0-9]*$ ]] || { echo "compare-love: bad --size $size" >&2; exit 2; }

# LÖVE and GNU time, only for this script (not part of the project's set-up).
missing=()
command -v love >/dev/null || missing+=(love)
[ -x /usr/bin/time ] || missing+=(time)
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null ||
        { $sudo apt-get update -qq && $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null; }
fi

if [ "$do_build" = 1 ]; then
    launcher=()
    if command -v ccache >/dev/null; then
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    fi
    echo "Building Release in $build (the program and the demo only) ..."
    mkdir -p "$build"
    if ! { cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" &&
        cmake --build "$build" -j "${JOBS:-2}" --target quovix-saver quovix_demo qvtool; } >"$build/compare-love-build.log" 2>&1; then
        tail -30 "$build/compare-love-build.log" >&2
        echo "compare-love: the build failed (whole output: $build/compare-love-build.log)" >&2
        exit 1
    fi
fi
# The build folder as given: relative to the checkout, or absolute.
case "$build" in
/*) build_path="$build" ;;
*) build_path="$root/$build" ;;
esac
saver="$build_path/app/quovix-saver"
[ -x "$saver" ] || { echo "compare-love: no program at $saver" >&2; exit 1; }

work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
# The scenes are staged with the run's other files, outside the build
# folder, and go with them.
scenes="$work/scenes"
qvtool="$build_path/tools/qvtool/qvtool"
[ -x "$qvtool" ] || { echo "compare-love: no qvtool at $qvtool (it enciphers the text scene's font)" >&2; exit 1; }
scripts/stage-bench-scenes.sh "$scenes" "$qvtool" >/dev/null
# Private lock, runtime and save folders: a saver the user runs does not
# stop the measurement, and neither program writes into the user's home.
mkdir -p "$work/runtime" "$work/data" "$work/config"
chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
export SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null
export SDL_VIDEODRIVER=offscreen
quovix_display=(--headless)
probe() { love "$root/bench/peers/empty" --frames 2 >"$work/probe.log" 2>&1; }
if [ "$use_xvfb" = 1 ] || ! probe; then
    [ "$use_xvfb" = 1 ] || echo "LÖVE cannot run on SDL's offscreen driver ($(tail -1 "$work/probe.log")): both run on a private Xvfb."
    exec 5< <(exec Xvfb -displayfd 1 -screen 0 1920x1080x24 -nolisten tcp 2>/dev/null)
    xvfb_pid=$!
    read -r -t 20 display_number <&5 || { echo "compare-love: Xvfb did not start" >&2; exit 1; }
    export DISPLAY=":$display_number" SDL_VIDEODRIVER=x11
    quovix_display=(--windowed)
    probe || { echo "compare-love: LÖVE does not run on Xvfb either:" >&2; tail -5 "$work/probe.log" >&2; exit 1; }
fi

# Runs one program to its end and records wall time, processor time and
# peak memory of the whole process, and the time to its first frame.
# Prints "wall_s cpu_s maxrss_kb first_frame_s" (first frame "-" if none).
measure() {
    local log="$work/run.log" start end first=-
    rm -f "$work/first" "$work/time"
    start=$EPOCHREALTIME
    if ! /usr/bin/time -o "$work/time" -f '%U %S %M' "$@" 2>&1 | while IFS= read -r line; do
        [[ $line == *"[bench] first frame"* ]] && echo "$EPOCHREALTIME" >"$work/first"
        printf '%s\n' "$line"
    done >"$log"; then
        echo "compare-love: this run failed: $*" >&2
        tail -20 "$log" >&2
        exit 1
    fi
    end=$EPOCHREALTIME
    [ -f "$work/first" ] && first=$(awk -v s="$start" -v f="$(cat "$work/first")" 'BEGIN { printf "%.3f", f - s }')
    read -r user system rss <"$work/time"
    awk -v s="$start" -v e="$end" -v u="$user" -v y="$system" -v r="$rss" -v f="$first" \
        'BEGIN { printf "%.4f %.2f %d %s\n", e - s, u + y, r, f }'
}

quovix_run() { # scene frames fps [extra]
    measure "$saver" "${quovix_display[@]}" --game-dir "$scenes/$1" --size "$size" --frames "$2" --fps "$3" \
        --log-stderr "${@:4}"
}
love_run() { # scene frames fps [extra]
    measure love "$root/bench/peers/$1" --frames "$2" --fps "$3" --size "$size" "${@:4}"
}

# Results: one line per run in $work/results: "key frames wall cpu rss first".
record() { # key frames -- command...
    local key=$1 n=$2 out
    shift 3
    out=$("$@")
    echo "$key $n $out" >>"$work/results"
}
median() { # key frames column (3 wall, 4 cpu, 5 rss, 6 first)
    awk -v k="$1" -v n="$2" -v c="$3" '$1 == k && $2 == n && $c != "-" { print $c }' "$work/results" |
        sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# key engine scene [extra LÖVE game arguments]
cases=(
    "quovix_animated quovix animated"
    "love_animated love animated"
    "quovix_static quovix static"
    "love_static love static"
    "love_static_batch love static --spritebatch"
    "quovix_text quovix text"
    "love_text love text"
    "quovix_empty quovix empty"
    "love_empty love empty"
    "quovix_particles quovix particles"
    "love_particles love particles"
    "quovix_particles_half quovix particles_half"
    "love_particles_half love particles --half"
)
# Start-up only (the 2-frame run): 100,000 animated sprites made by the
# scene's script, against LÖVE making its 100,000 sprite tables. That script
# call may take longer than the default 10 s script time limit on a busy
# machine; the limit is not what is measured.
start_cases=(
    "quovix_animated100k quovix animated100k --script-time-limit 120"
    "love_animated100k love animated --rows 1000"
)

echo "Quovix against LÖVE: $frames frames at most $fps per second, $size, median of $runs run(s)"
echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(nproc) processor(s)," \
    "load average $(cut -d' ' -f1-3 /proc/loadavg) at the start"
echo "Renderer: $(grep -m1 '\[bench\] renderer' "$work/probe.log" | sed 's/.*renderer: //')"
: >"$work/results"
for ((r = 1; r <= runs; r++)); do
    for c in "${cases[@]}"; do
        read -r key engine scene extra <<<"$c"
        [[ $scene == "$only"* ]] || continue
        for n in 2 "$frames"; do
            # shellcheck disable=SC2086 # extra is zero or more words
            record "$key" "$n" -- "${engine}_run" "$scene" "$n" "$fps" $extra
        done
    done
    for c in "${start_cases[@]}"; do
        read -r key engine scene extra <<<"$c"
        [[ $scene == "$only"* ]] || continue
        # shellcheck disable=SC2086 # extra is zero or more words
        record "$key" 2 -- "${engine}_run" "$scene" 2 "$fps" $extra
    done
    echo "  run $r of $runs done"
done

# Per-frame figure of a key from column c: (long - short) / (frames - 2), in ms.
per_frame() {
    awk -v a="$(median "$1" "$frames" "$2")" -v b="$(median "$1" 2 "$2")" -v n="$frames" \
        'BEGIN { printf "%.2f", 1000 * (a - b) / (n - 2) }'
}
row() { # label measure quovix_value love_value
    awk -v l="$1" -v m="$2" -v q="$3" -v v="$4" 'BEGIN {
        ratio = (v > 0) ? sprintf("%.2f", q / v) : "-"
        printf "| %s | %s | %s | %s | %s |\n", l, m, q, v, ratio }'
}
scene_rows() { # label quovix_key love_key
    grep -q "^$2 " "$work/results" || return 0 # not measured (--only)
    row "$1" "CPU per frame (ms)" "$(per_frame "$2" 4)" "$(per_frame "$3" 4)"
    row "$1" "wall time per frame (ms)" "$(per_frame "$2" 3)" "$(per_frame "$3" 3)"
    row "$1" "start to first frame (s)" "$(median "$2" 2 6)" "$(median "$3" 2 6)"
    row "$1" "peak memory (MB)" "$(awk -v k="$(median "$2" "$frames" 5)" 'BEGIN { printf "%.0f", k / 1024 }')" \
        "$(awk -v k="$(median "$3" "$frames" 5)" 'BEGIN { printf "%.0f", k / 1024 }')"
}
echo
echo "| Scene | Measure | Quovix | LÖVE | Quovix/LÖVE |"
echo "|---|---|---|---|---|"
scene_rows "10,000 animated sprites" quovix_animated love_animated
# Quovix does not draw a frame that repeats the presented one: its static
# and empty rows measure that skipping, not the cost of drawing the scene.
scene_rows "10,000 static sprites (Quovix: repeated frames skipped)" quovix_static love_static
scene_rows "10,000 static sprites, LÖVE SpriteBatch (Quovix: repeated frames skipped)" quovix_static love_static_batch
scene_rows "100 counters changing every frame (LÖVE: love.graphics.print)" quovix_text love_text
scene_rows "empty scene (Quovix: repeated frames skipped)" quovix_empty love_empty
scene_rows "particles: 4 emitters, ~10k live, 8-px additive, moving, turning, scaling, fading" \
    quovix_particles love_particles
scene_rows "the same with half-size particles" quovix_particles_half love_particles_half
[ -z "$only" ] || { echo "Load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"; exit 0; }
row "100,000 animated sprites" "start to first frame (s)" "$(median quovix_animated100k 2 6)" \
    "$(median love_animated100k 2 6)"
row "100,000 animated sprites" "peak memory at the first frame (MB)" \
    "$(awk -v k="$(median quovix_animated100k 2 5)" 'BEGIN { printf "%.0f", k / 1024 }')" \
    "$(awk -v k="$(median love_animated100k 2 5)" 'BEGIN { printf "%.0f", k / 1024 }')"

# The demo next to the program, at its own 60 frames per second.
echo
demo=$(measure "$saver" "${quovix_display[@]}" --size "$size" --frames "$demo_frames")
read -r wall cpu _ _ <<<"$demo"
awk -v w="$wall" -v c="$cpu" -v n="$demo_frames" -v s="$size" 'BEGIN {
    printf "Demo at %s, %d frames at 60 per second: %.2f s wall (%.1f frames per second), %.2f s processor, %.2f ms per frame, %.0f%% of one core\n",
        s, n, w, n / w, c, 1000 * c / n, 100 * c / w }'

# What an idle scene costs at the usual 60 frames per second: over the whole
# run, and once running (the 2-frame run's wall and processor time taken out).
idle_share() { # engine
    local short long
    short=$("${1}_run" empty 2 60)
    long=$("${1}_run" empty "$idle_frames" 60)
    awk -v s="$short" -v l="$long" 'BEGIN {
        split(s, a, " "); split(l, b, " ")
        printf "%.1f%% of one core over the whole run, %.1f%% once running", 100 * b[2] / b[1], 100 * (b[2] - a[2]) / (b[1] - a[1]) }'
}
quovix_idle=$(idle_share quovix)
love_idle=$(idle_share love)
echo "Empty scene at 60 frames per second, $idle_frames frames: Quovix $quovix_idle; LÖVE $love_idle"
echo "Load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
