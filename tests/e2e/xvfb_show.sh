#!/usr/bin/env bash
# The real program in a virtual X server: Enter in the setup dialog starts the show, S typed
# into the demo window writes shoot.jpg (320 x 240, the default mode), Escape ends the show
# with status 0.
# usage: xvfb_show.sh VIRRASTEL VIRR_DAT   (run inside xvfb-run)
set -u
prog=$1
pack=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
ln -s "$pack" virr.dat
export SDL_AUDIODRIVER=dummy

fail() {
    echo "xvfb_show: $*" >&2
    [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null
    exit 1
}

"$prog" >"$work/stdout.txt" 2>"$work/stderr.txt" &
pid=$!

# The dialog, then Enter (its default button is Start!).
dialog=$(timeout 30 xdotool search --sync --name '^Virrastel by Quelmora 1099$' | head -n1)
[ -n "$dialog" ] || fail "no setup dialog"
sleep 0.5  # let the dialog draw and settle
xdotool windowfocus --sync "$dialog" || fail "cannot focus the dialog"
sleep 0.3
xdotool key Return

# The demo window: the program's one visible window once the dialog has gone (its UTF-8
# title is not matched by xdotool's name search). Then keep typing S until a frame of the
# show has been written.
for _ in $(seq 1 100); do
    xdotool search --name '^Virrastel by Quelmora 1099$' >/dev/null 2>&1 || break
    sleep 0.2
done
demo=$(timeout 30 xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -n1)
[ -n "$demo" ] || fail "no demo window"
for _ in $(seq 1 120); do
    kill -0 "$pid" 2>/dev/null || fail "virrastel ended early: $(cat "$work/stdout.txt" "$work/stderr.txt")"
    xdotool windowfocus --sync "$demo" 2>/dev/null
    xdotool key s
    sleep 0.5
    [ -s shoot.jpg ] && break
done
[ -s shoot.jpg ] || fail "S wrote no shoot.jpg"
size=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 shoot.jpg)
[ "$size" = "320,240" ] || fail "shoot.jpg is $size, not 320,240"

xdotool windowfocus --sync "$demo" 2>/dev/null
xdotool key Escape
for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
done
kill -0 "$pid" 2>/dev/null && fail "Escape did not end the show"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "exit status $status after Escape"
echo "xvfb_show: ok"
