#!/usr/bin/env bash
# The real program's command line in a virtual X server: the modes it lists, a mode it does
# not offer, and a show started without the dialog in a folder without virr.dat (the
# program copied alone, so it finds no data beside it either).
# usage: xvfb_command_line.sh VIRRASTEL X11_WATCH   (run inside xvfb-run, screen 1280x800)
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/empty"
cp "$1" "$work/bin/virrastel"
prog=$work/bin/virrastel
watch=$2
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

# No setup dialog: the fatal line is printed and, since the window exists, shown in a message
# box, which Return closes. The box is the second window mapped (after the demo window).
"$watch" >watch.log 2>&1 &
watch_pid=$!
for _ in $(seq 1 50); do grep -qs watching watch.log && break; sleep 0.1; done
timeout -s KILL 60 "$prog" --mode 320x240x32 --window >out.txt 2>err.txt &
pid=$!
for _ in $(seq 1 150); do
    [ "$(grep -c '^map ' watch.log)" -ge 2 ] && break
    sleep 0.2
done
box=$(grep '^map ' watch.log | sed -n 2p | cut -d' ' -f2)
[ -n "$box" ] || fail "no message box: $(cat out.txt err.txt)"
sleep 0.5
xdotool windowfocus --sync "$box"
sleep 0.3
xdotool key Return
wait "$pid"
status=$?
kill "$watch_pid" 2>/dev/null
[ "$status" -eq 1 ] || fail "without virr.dat the show ended with $status: $(cat out.txt err.txt)"
grep -qx "FILE ERROR: Library file doesn't exist (virr.dat)" out.txt ||
    fail "without virr.dat: $(cat out.txt err.txt)"
echo "xvfb_command_line: ok"
