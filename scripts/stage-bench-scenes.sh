#!/usr/bin/env bash
# Stages the benchmark scenes of bench/scenes/ as runnable game folders:
# copies each scene to OUT_DIR/<scene>, adds the files all scenes share
# (bench/scenes/common) and draws the sprite picture, a 2 x 2
# opaque white PNG, into OUT_DIR/<scene>/assets/gfx/dot.png (and the
# particle picture, the same 8 x 8, into dot8.png). The picture is
# written here, byte by byte (stored deflate block, CRC-32 and Adler-32
# computed in the shell), so staging needs nothing but bash. The text scene
# also needs DejaVu Sans as assets/fonts/sans.qvfnt, which QVTOOL (the
# built tools/qvtool/qvtool) enciphers; without QVTOOL it is not staged.
#   scripts/stage-bench-scenes.sh OUT_DIR [QVTOOL]
# Run a staged scene with:
#   quovix-saver --headless --game-dir OUT_DIR/animated --size 1280x720 --frames 600
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ] || [ "$1" = "--help" ] || [ "$1" = "-h" ]; then
    echo "usage: $0 OUT_DIR [QVTOOL]" >&2
    exit 2
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$1"
qvtool="${2:-}"
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf

crc_table=()
for ((n = 0; n < 256; n++)); do
    c=$n
    for ((k = 0; k < 8; k++)); do
        if ((c & 1)); then c=$(((c >> 1) ^ 0xEDB88320)); else c=$((c >> 1)); fi
    done
    crc_table[n]=$c
done

# CRC-32 of the byte values given as arguments.
crc32() {
    local c=0xFFFFFFFF b
    for b in "$@"; do
        c=$((crc_table[(c ^ b) & 0xFF] ^ (c >> 8)))
    done
    echo $((c ^ 0xFFFFFFFF))
}

# Appends to the array `png` the four big-endian bytes of a 32-bit number.
put32() {
    png+=($((($1 >> 24) & 0xFF)) $((($1 >> 16) & 0xFF)) $((($1 >> 8) & 0xFF)) $(($1 & 0xFF)))
}

# Appends a PNG chunk: length, type, data, CRC over type and data.
put_chunk() {
    local type=$1
    shift
    local -a body=()
    local i
    for ((i = 0; i < 4; i++)); do body+=("$(printf '%d' "'${type:i:1}")"); done
    body+=("$@")
    put32 $#
    png+=("${body[@]}")
    put32 "$(crc32 "${body[@]}")"
}

# Writes a square RGBA picture of side SIZE, every pixel R G B A.
write_png() {
    local file=$1 size=$2 r=$3 g=$4 b=$5 a=$6 x y v
    local -a raw=()
    for ((y = 0; y < size; y++)); do
        raw+=(0) # filter: none
        for ((x = 0; x < size; x++)); do raw+=("$r" "$g" "$b" "$a"); done
    done
    local len=${#raw[@]} s1=1 s2=0
    for v in "${raw[@]}"; do
        s1=$(((s1 + v) % 65521))
        s2=$(((s2 + s1) % 65521))
    done
    png=()
    # Header: size, 8 bits per channel, colour type 6 (RGBA), no interlace.
    put32 "$size"
    put32 "$size"
    local -a header=("${png[@]}" 8 6 0 0 0)
    # zlib: header, one final stored block (length and its complement), the
    # scanlines, Adler-32.
    png=()
    put32 $(((s2 << 16) | s1))
    local -a idat=(0x78 0x01 1 $((len & 0xFF)) $((len >> 8)) $((~len & 0xFF)) $(((~len >> 8) & 0xFF))
        "${raw[@]}" "${png[@]}")
    png=(137 80 78 71 13 10 26 10) # signature
    put_chunk IHDR "${header[@]}"
    put_chunk IDAT "${idat[@]}"
    put_chunk IEND
    local escaped=""
    for v in "${png[@]}"; do escaped+=$(printf '\\x%02x' "$((v))"); done
    printf '%b' "$escaped" >"$file"
}

mkdir -p "$out"
count=0
for scene in "$root"/bench/scenes/*/; do
    name="$(basename "$scene")"
    [ "$name" != common ] || continue # shared by all, copied into each
    rm -rf "${out:?}/$name"
    if [ "$name" = text ] && [ -z "$qvtool" ]; then
        echo "text scene not staged: no QVTOOL to encipher its font" >&2
        continue
    fi
    cp -R "$scene" "$out/$name"
    if [ "$name" = text ]; then
        [ -f "$font" ] || { echo "$0: $font is missing: install fonts-dejavu-core" >&2; exit 1; }
        mkdir -p "$out/$name/assets/fonts"
        "$qvtool" font "$font" "$out/$name/assets/fonts/sans.qvfnt" >/dev/null
    fi
    cp -R "$root/bench/scenes/common/." "$out/$name"
    mkdir -p "$out/$name/assets/gfx"
    write_png "$out/$name/assets/gfx/dot.png" 2 255 255 255 255
    [ "$name" != particles ] || write_png "$out/$name/assets/gfx/dot8.png" 8 255 255 255 255
    count=$((count + 1))
done
# Stages a variant by editing FILE with the sed EXPR; the lines matching
# PATTERN must then number COUNT, or the source changed under the edit and
# staging stops naming WHAT.
edit_checked() {
    local file="$1" expr="$2" pattern="$3" want="$4" what="$5"
    sed -i "$expr" "$file"
    [ "$(grep -c -- "$pattern" "$file")" = "$want" ] || {
        echo "$0: $what not staged" >&2
        exit 1
    }
}
# The animated scene with 100,000 sprites (1,000 rows of the grid), for
# start-up: creating that many objects from a script.
rm -rf "${out:?}/animated100k"
cp -R "$out/animated" "$out/animated100k"
edit_checked "$out/animated100k/assets/scr/mod_bench.lua" \
    's/^public.COLUMNS, public.ROWS = 100, 100$/public.COLUMNS, public.ROWS = 100, 1000/' \
    '^public.COLUMNS, public.ROWS = 100, 1000$' 1 "the grid size line of mod_bench.lua changed; animated100k"
count=$((count + 1))
# The particle scene with particles of half the size.
rm -rf "${out:?}/particles_half"
cp -R "$out/particles" "$out/particles_half"
fountains="$out/particles_half/assets/gfx/fountains.xml"
edit_checked "$fountains" \
    's|<p t="0" v="0.5" mf_v="0.8333333"/><p t="1" v="1.5" mb_v="1.1666667"/>|<p t="0" v="0.25" mf_v="0.4166667"/><p t="1" v="0.75" mb_v="0.5833333"/>|' \
    'v="0.25" mf_v="0.4166667"' 8 "the scale lines of fountains.xml changed; particles_half"
edit_checked "$out/particles_half/assets/scr/mod_scr.lua" \
    's/"\[bench\] particles: four fountains"/"[bench] particles_half: four fountains, half-size particles"/' \
    'particles_half: four fountains' 1 "the start line of the particle scene changed; particles_half"
count=$((count + 1))
echo "staged $count scenes in $out"
