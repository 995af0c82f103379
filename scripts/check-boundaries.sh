#!/usr/bin/env bash
# Fails when a back end's library is called outside its folder: Lua only in
# the script host (engine/script/, not its bindings in api/), SDL only in
# platform/sdl/, OpenGL only in engine/render/gl/, OpenAL only in
# engine/media/openal/, FreeType only in engine/text/, Theora only in
# engine/media/video/ (and Ogg pages there and in the sound back end); the tools
# that encode them may too. Tests of a back end
# live in the mirrored tests/ folder and may call it too. Comments and string
# literals are not code ("SDL_VIDEODRIVER" in a test's environment is fine).
# Usage: check-boundaries.sh [source root]   (default: this repository)
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
cd "$root"

# name@pattern (Perl syntax)@allowed path prefixes (space separated)
rules=(
    'Lua@\blua(L|open)?_[A-Za-z]@engine/script/qV_ tests/script/'
    'SDL@\bSDL_[A-Za-z]@platform/sdl/ tests/platform/ tests/support/GlTestContext.'
    'OpenGL@\bgl[A-Z][A-Za-z0-9]*\s*\(@engine/render/gl/ tests/render/ tests/support/GlTestContext.'
    'OpenAL@\balc?[A-Z][A-Za-z0-9]*\s*\(@engine/media/openal/ tests/media/'
    'FreeType@\bFT_[A-Z][A-Za-z0-9_]*\s*\(@engine/text/'
    'Theora@\bth_[a-z_]+\s*\(@engine/media/video/ tools/qvvideo/'
    'Ogg@\bogg_[a-z_]+\s*\(@engine/media/openal/ engine/media/video/ tools/qvvideo/ tools/qvsound/'
)

# Code only: // comments and "..." literals blanked, line numbers kept.
code_of() {
    sed -E -e 's/"([^"\\]|\\.)*"/""/g' -e 's://.*$::' "$1"
}

folders=()
for folder in engine platform app tools bench fuzz tests; do
    [ -d "$folder" ] && folders+=("$folder")
done
failed=0
while IFS= read -r f; do
    code=$(code_of "$f")
    for rule in "${rules[@]}"; do
        IFS='@' read -r name pattern allowed <<<"$rule"
        ok=0
        for prefix in $allowed; do
            case "$f" in "$prefix"*) ok=1 ;; esac
        done
        [ $ok -eq 1 ] && continue
        # grep answers 1 for "no match"; anything above is a broken rule.
        status=0
        hits=$(grep -nP "$pattern" <<<"$code") || status=$?
        if [ $status -gt 1 ]; then
            echo "check-boundaries: the $name rule does not work" >&2
            exit 2
        fi
        [ -z "$hits" ] && continue
        while IFS= read -r hit; do
            echo "$f:${hit%%:*}: $name call outside its back end (${allowed// /, })" >&2
        done <<<"$hits"
        failed=1
    done
done < <(find "${folders[@]}" -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
if [ $failed -ne 0 ]; then
    exit 1
fi
echo "boundaries: every back-end call sits in its own folder"
