#!/usr/bin/env bash
# The real program's command line in a virtual X server: the modes it lists, a mode it does
# not offer, and a show started without the dialog in a folder without virr.dat (the
# program copied alone, so it finds no data beside it either).
# usage: xvfb_command_line.sh VIRRASTEL   (run inside xvfb-run, screen 1280x800)
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/empty"
cp "$1" "$work/bin/virrastel"
prog=$work/bin/virrastel
cd "$work/empty"
export SDL_AUDIODRIVER=dummy

fail() {
    echo "xvfb_command_line: $*" >&2
    exit 1
}

modes=$(timeout 30 "$prog" --list-modes) || fail "--list-modes failed"
grep -qx 320x240x32 <<<"$modes" || fail "--list-modes lacks 320x240x32: $modes"
grep -qx 1280x800x32 <<<"$modes" || fail "--list-modes lacks the desktop's size: $modes"

timeout 30 "$prog" --mode 123x45x32 >out.txt 2>err.txt
status=$?
[ "$status" -eq 2 ] || fail "a mode not offered ended with $status"
grep -qx "virrastel: no such display mode: 123x45x32 (see --list-modes)" err.txt ||
    fail "a mode not offered: $(cat err.txt)"

# A dialog would wait for a click: the time limit catches it.
timeout 60 "$prog" --mode 320x240x32 --window >out.txt 2>err.txt
status=$?
[ "$status" -eq 1 ] || fail "without virr.dat the show ended with $status: $(cat out.txt err.txt)"
grep -qx "FILE ERROR: Library file doesn't exist (virr.dat)" out.txt ||
    fail "without virr.dat: $(cat out.txt err.txt)"
echo "xvfb_command_line: ok"
