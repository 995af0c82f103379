#!/usr/bin/env bash
# Fails when the sources break a module boundary:
# - a third-party library is called (or its header included) outside the
#   folders that may use it, as the README's layout table says: Lua only in
#   the script host (engine/script/, not its bindings in api/), SDL only in
#   platform/sdl/, OpenGL only in engine/render/gl/, OpenAL and Vorbis only in
#   engine/media/openal/, FreeType and Nettle only in engine/text/, Theora and
#   zlib only in engine/media/video/ (Ogg pages there and in the sound back
#   end), libpng and libjpeg only in engine/render/, libzip only in engine/fs/,
#   tinyxml2 only in the layers that own an XML format. The tools that encode
#   them may too; tests of a back end live in the mirrored tests/ folder and
#   may call it too;
# - an engine file includes a header of its own layer or a higher one in the
#   declared order (cmake/layers.txt): includes point down only.
# Comments and string literals are not code ("SDL_VIDEODRIVER" in a test's
# environment is fine).
# Usage: check-boundaries.sh [source root]   (default: this repository)
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
cd "$root"

# name@pattern (Perl syntax)@allowed path prefixes (space separated)
inc='#\s*include\s*<'
rules=(
    "Lua@\\blua(L|open)?_[A-Za-z]|${inc}(lua5\\.3/)?(lua|lauxlib|lualib)\\.h(pp)?>@engine/script/qV_ tests/script/"
    "SDL@\\bSDL_[A-Za-z]|${inc}(SDL2/)?SDL[a-z_]*\\.h>@platform/sdl/ tests/platform/ tests/support/GlTestContext."
    "OpenGL@\\b(gl|egl)[A-Z][A-Za-z0-9]*\\s*\\(|${inc}(GL|EGL|GLES[23]?)/@engine/render/gl/ tests/render/ tests/support/GlTestContext."
    "OpenAL@\\balc?[A-Z][A-Za-z0-9]*\\s*\\(|${inc}AL/@engine/media/openal/ tests/media/"
    "Vorbis@\\b(ov|vorbis)_[a-z_]+\\s*\\(|${inc}vorbis/@engine/media/openal/ tools/qvsound/"
    "FreeType@\\bFT_[A-Z][A-Za-z0-9_]*\\s*\\(|${inc}(ft2build|freetype/)@engine/text/"
    "Nettle@\\b(nettle|md5)_[a-z0-9_]+\\s*\\(|${inc}nettle/@engine/text/"
    "Theora@\\bth_[a-z_]+\\s*\\(|${inc}theora/@engine/media/video/ tools/qvvideo/"
    "Ogg@\\bogg_[a-z_]+\\s*\\(|${inc}ogg/@engine/media/openal/ engine/media/video/ tools/qvvideo/ tools/qvsound/"
    "zlib@\\b(compress2?|uncompress2?|compressBound|inflate[A-Za-z0-9_]*|deflate[A-Za-z0-9_]*|crc32|adler32|gz(open|dopen|read|write|close|gets|puts))\\s*\\(|${inc}zlib\\.h>@engine/media/video/ tools/qvvideo/"
    "libpng@\\bpng_[a-z_]+\\s*\\(|${inc}(libpng16/)?png\\.h>@engine/render/ tests/render/ tests/support/ tools/qvgen/ tools/image_seeds/"
    "libjpeg@\\bjpeg_[a-z_]+\\s*\\(|${inc}jpeglib\\.h>@engine/render/ tests/support/ tools/image_seeds/"
    "libzip@\\bzip_[a-z_]+\\s*\\(|${inc}zip\\.h>@engine/fs/ tools/qvtool/"
    "tinyxml2@\\btinyxml2::|${inc}tinyxml2\\.h>@engine/data/ engine/render/ engine/scene/ engine/particles/ engine/anim/ engine/script/ tools/qvtool/ tests/ bench/ fuzz/"
)

folders=()
for folder in engine platform app tools bench fuzz tests; do
    [ -d "$folder" ] && folders+=("$folder")
done
layers=cmake/layers.txt
[ -f "$layers" ] || layers=/dev/null

# One Perl pass over every file: a fork per file and rule is minutes on a
# loaded machine.
find "${folders[@]}" -type f \( -name '*.cpp' -o -name '*.h' \) | sort |
    perl -e '
    use strict;
    use warnings;
    my ($layers, @rules) = @ARGV;
    my @parsed;
    for my $rule (@rules) {
        my ($name, $pattern, $allowed) = split /@/, $rule, 3;
        my $re = eval { qr/$pattern/ } or do { print STDERR "check-boundaries: the $name rule does not work\n"; exit 2 };
        push @parsed, [$name, $re, [split " ", $allowed], join(", ", split " ", $allowed)];
    }
    # The declared layers, deepest folders first so engine/render/gl wins
    # over engine/render.
    open(my $lf, "<", $layers) or die;
    my @libs = sort { length($b->[1]) <=> length($a->[1]) }
               map { [split " "] } grep { /^[0-9]/ } <$lf>;
    sub library_of { my $p = shift; for (@libs) { return $_ if index($p, "$_->[1]/") == 0 } return undef }
    my $failed = 0;
    while (my $f = <STDIN>) {
        chomp $f;
        open(my $in, "<", $f) or die "$f: $!";
        my @lines = <$in>;
        close $in;
        my $own = library_of($f);
        for my $rule (@parsed) {
            my ($name, $re, $allowed, $list) = @$rule;
            next if grep { index($f, $_) == 0 } @$allowed;
            for my $n (0 .. $#lines) {
                # Code only: "..." literals and // comments blanked.
                (my $code = $lines[$n]) =~ s/"([^"\\]|\\.)*"/""/g;
                $code =~ s{//.*$}{};
                next unless $code =~ $re;
                printf STDERR "%s:%d: %s call outside its folders (%s)\n", $f, $n + 1, $name, $list;
                $failed = 1;
            }
        }
        next unless $own;
        for my $n (0 .. $#lines) {
            next unless $lines[$n] =~ /^\s*#\s*include\s*"([^"]*)"/;
            my $header = $1;
            my $lib = library_of($header);
            next if !$lib || $lib->[2] eq $own->[2] || $lib->[0] < $own->[0];
            printf STDERR "%s:%d: includes %s of %s (layer %d), not below %s (layer %d)\n",
                $f, $n + 1, $header, $lib->[2], $lib->[0], $own->[2], $own->[0];
            $failed = 1;
        }
    }
    exit $failed;
    ' "$layers" "${rules[@]}"
echo "boundaries: every third-party call sits in its own folder, every include points down"
