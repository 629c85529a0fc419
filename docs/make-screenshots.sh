#!/usr/bin/env bash
# Remakes the screenshots in docs/ from a build with the generated data:
#   docs/make-screenshots.sh BUILD_DIR
# Pictures through `virrtool image`, scenes through `virrtool render` (at frames the show
# reaches), and a strip of the running show through `virrtool capture`.
set -euo pipefail
build=$(cd "${1:?usage: docs/make-screenshots.sh BUILD_DIR}" && pwd)
docs=$(cd "$(dirname "$0")" && pwd)
tool=$build/virrtool
data=$build/data-src/data
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$docs/pictures" "$docs/scenes" "$docs/show"
for p in load natiobak natiofor uber tn1bak tn1for trapbak trapfor tl2bak tl2for gr lightpcx \
         vscrl hscrl superman 1234 virra1 virra2 virra3 theend; do
    "$tool" image "$data/$p.pcx" "$docs/pictures/$p.png"
done

# The render tool reads textures from disk, where names keep their case; the show's pack
# lower-cases every request. A folder that also holds the upper-case name stands in.
cp "$data"/*.pcx "$data"/*.jpg "$work/"
cp "$data/roomwall.pcx" "$work/ROOMWALL.pcx"
"$tool" render "$data/natiobox.3ds" "$docs/scenes/natiobox.png" --frame 560 --mode 2
"$tool" render "$data/tun1.3ds" "$docs/scenes/tun1.png" --frame 300 --mode 16
"$tool" render "$data/tunnel.3ds" "$docs/scenes/tunnel.png" --frame 420 --textures "$work"
"$tool" render "$data/trapp.3ds" "$docs/scenes/trapp.png" --frame 1100 --textures "$work"
"$tool" render "$data/2rom.3ds" "$docs/scenes/2rom.png" --frame 300 --textures "$work"

# The show itself: one frame a second, a few of them kept.
"$tool" capture --size 640x480 --fps 1 --out "$work/show" --end-seconds 2 >/dev/null
frames=("$work"/show/frame_*.png)
keep=(20 47 70 82 90 108 116 124 140 150 164 172 $((${#frames[@]} - 2)))
for i in "${keep[@]}"; do
    [ "$i" -lt "${#frames[@]}" ] && cp "${frames[$i]}" "$docs/show/$(printf 'show_%03d.png' "$i")"
done
