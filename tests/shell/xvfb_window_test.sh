#!/usr/bin/env bash
# The real window layer under a virtual X server:
#  1. a probe window shows four colours at 32 bits, opened at the largest whole multiple of
#     its size that fits the desktop; a window dump must read them back unchanged, in crisp
#     blocks; Escape typed into the window ends it with status 0, also behind a stream of
#     pointer motion (and s typed before it arrives as a character); the same full screen,
#     where the frame must cover the whole desktop;
#  2. the demo started in an empty folder: Escape leaves the setup dialog open, Enter starts
#     the demo, a window opens, and the missing pack ends it with its message, also in a
#     message box naming the places looked, and after Enter in the box with status 1;
#  3. the toggles look plainly pressed or released (blue or not), both ways round; Exit, the
#     fifth control in tab order, ends the program with status 1 and no window.
# Usage: xvfb_window_test.sh colours|demo VIRRASTEL PROBE X11_WATCH XWD_PIXELS
# (the two halves run as separate tests, each with its own server, so they can run side by side)
set -u
part=$1 virrastel=$2 probe=$3 watch=$4 xwd_pixels=$5

if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null || ! command -v xwd >/dev/null; then
  if [ "$(id -u)" = 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
      xvfb xauth xdotool x11-apps >/dev/null || exit 1
  else
    echo "SKIP: Xvfb, xdotool or xwd missing"; exit 77
  fi
fi

tmp=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  if [ -n "${VIRR_TEST_KEEP:-}" ]; then echo "kept $tmp"; else rm -rf "$tmp"; fi
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; for f in "$tmp"/*.log; do echo "--- $f"; cat "$f"; done; exit 1; }

# Waits up to $2 tenths of a second for the command $1 to succeed.
wait_for() {
  local i
  for ((i = 0; i < $2; i++)); do eval "$1" && return 0; sleep 0.1; done
  return 1
}

# A free display number, chosen by the server itself.
exec 3>"$tmp/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
pids+=($!)
wait_for '[ -s "$tmp/display" ]' 100 || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$tmp/display")"
export SDL_AUDIODRIVER=dummy NO_AT_BRIDGE=1

# Starts the probe with the arguments after the log file and waits for its first frame;
# sets probe_pid and win.
probe_start() {
  local log=$1
  shift
  "$probe" "$@" >"$log" 2>&1 &
  probe_pid=$!
  pids+=($probe_pid)
  wait_for "grep -qs ready '$log'" 150 || fail "the probe ($*) never showed a frame"
  win=$(xdotool search --name '^VIRRASTEL BY Quelmora 1099$' | head -n1)
  [ -n "$win" ] || fail "no probe window ($*)"
}

# Types Escape into the probe's window, which must end it with status 0.
probe_escape() {
  xdotool windowfocus --sync "$win"
  sleep 0.3
  xdotool key Escape
  wait_for '! kill -0 $probe_pid 2>/dev/null' 100 || fail "Escape did not end the probe ($1)"
  wait "$probe_pid"
  local status=$?
  [ "$status" = 0 ] || fail "the probe ($1) ended with $status"
}

if [ "$part" = colours ]; then
# ---- 1. colours at 32 bits ----
probe_start "$tmp/probe.log"
grep -q "^bpp 32$" "$tmp/probe.log" || fail "the probe did not open at 32 bits"
sleep 0.3
xwd -silent -id "$win" -out "$tmp/probe.xwd" || fail "xwd failed"
# The window opens at the largest whole multiple that fits the desktop (16 x 64 x 48), each
# pixel a crisp 16 x 16 block: the quadrants meet at 512, 384 without a blended seam.
"$xwd_pixels" "$tmp/probe.xwd" 5 5 1018 5 5 762 1018 762 511 383 512 383 511 384 512 384 \
  >"$tmp/pixels.log" || fail "cannot read the dump"
expected="size 1024x768
5,5 A5C3E7
1018,5 123456
5,762 FF0000
1018,762 01FE80
511,383 A5C3E7
512,383 123456
511,384 FF0000
512,384 01FE80"
[ "$(cat "$tmp/pixels.log")" = "$expected" ] ||
  fail "colours changed on the way to the window: $(cat "$tmp/pixels.log")"
probe_escape windowed

# ---- 1c. the pointer moving over the window queues nothing in front of Escape ----
probe_start "$tmp/probe-hold.log" hold "$tmp/go"
xdotool windowfocus --sync "$win"
moves=()
for ((i = 0; i < 300; i++)); do moves+=(mousemove --window "$win" $((5 + i % 50)) $((5 + i % 37))); done
xdotool "${moves[@]}" key s Escape
touch "$tmp/go"
wait_for '! kill -0 $probe_pid 2>/dev/null' 100 || fail "the holding probe did not end"
wait "$probe_pid"
status=$?
[ "$status" = 0 ] || fail "Escape waited behind pointer motion: $(cat "$tmp/probe-hold.log")"
grep -qx "char 115" "$tmp/probe-hold.log" || fail "s typed into the window did not arrive as a character"

# ---- 1b. full screen: a 320 x 240 frame scaled to cover the 1024 x 768 desktop, at 32
# bits (exact colours) and at 8 bits (the 3-3-2 palette through the surface's palette) ----
# Arguments: depth, then the expected colours of the four quadrants.
fullscreen_probe() {
  local depth=$1
  local log="$tmp/probe-fs$depth${size:+-$size}.log"  # a log of its own: an old one says ready
  probe_start "$log" fullscreen "$depth" ${size:-}
  grep -q "^bpp $depth$" "$log" || fail "the full-screen probe did not open at $depth bits"
  sleep 0.3
  xwd -silent -root -out "$tmp/screen.xwd" || fail "xwd failed"
  "$xwd_pixels" "$tmp/screen.xwd" 1 1 1022 1 1 766 1022 766 256 192 768 576 >"$tmp/screen-pixels.log" ||
    fail "cannot read the screen dump"
  expected="size 1024x768
1,1 $2
1022,1 $3
1,766 $4
1022,766 $5
256,192 $2
768,576 $5"
  [ "$(cat "$tmp/screen-pixels.log")" = "$expected" ] ||
    fail "the $depth-bit full-screen frame is not what was presented: $(cat "$tmp/screen-pixels.log")"
  if [ -n "${size:-}" ]; then
    "$xwd_pixels" "$tmp/screen.xwd" 511 383 512 383 511 384 512 384 >"$tmp/seam.log" ||
      fail "cannot read the screen dump"
    [ "$(tail -n4 "$tmp/seam.log" | tr '\n' ' ')" = "511,383 $2 512,383 $3 511,384 $4 512,384 $5 " ] ||
      fail "the $size frame was not shown unscaled: $(cat "$tmp/seam.log")"
  fi
  probe_escape "full screen, $depth bits"
}
fullscreen_probe 32 A5C3E7 123456 FF0000 01FE80
# 3-3-2 indices BF, 02, E0, 1C; their 6-bit entries (40,48,56), (0,0,16), (56,0,0), (0,48,32)
# shown as v << 2 | v >> 4.
fullscreen_probe 8 A2C3E3 000041 E30000 00C382
# The desktop's own size goes into the window surface unscaled: the quadrants meet at the
# exact middle.
size=1024x768 fullscreen_probe 32 A5C3E7 123456 FF0000 01FE80

fi

if [ "$part" = demo ]; then
# ---- 2. the demo without its pack ----
"$watch" >>"$tmp/watch.log" 2>&1 &
pids+=($!)
wait_for 'grep -qs watching "$tmp/watch.log"' 50 || fail "window watcher did not start"
mkdir "$tmp/run"
cp "$virrastel" "$tmp/run/virrastel"
(cd "$tmp/run" && exec ./virrastel >"$tmp/demo.log" 2>"$tmp/demo-err.log") &
demo_pid=$!
pids+=($demo_pid)
wait_for 'xdotool search --name "^Virrastel by Quelmora 1099\$" >"$tmp/dialog" 2>/dev/null' 150 ||
  fail "the setup dialog did not appear"
dialog=$(head -n1 "$tmp/dialog")
sleep 0.5  # let the dialog draw and settle
xdotool windowfocus --sync "$dialog"
sleep 0.3
xdotool key Escape  # does not close the dialog
sleep 0.5
kill -0 $demo_pid 2>/dev/null || fail "Escape closed the setup dialog"
echo "-- return" >>"$tmp/watch.log"
xdotool key Return
# The demo window opens, then goes, and the message box takes its place; it says where the
# pack was looked for and waits for Enter.
wait_for '[ "$(sed -n "/^-- return$/,\$p" "$tmp/watch.log" | grep -c "^map ")" -ge 2 ]' 150 ||
  fail "no window and message box after Start!"
box=$(sed -n '/^-- return$/,$p' "$tmp/watch.log" | grep '^map ' | sed -n 2p | cut -d' ' -f2)
kill -0 $demo_pid 2>/dev/null || fail "the demo ended without waiting for its message box"
grep -qx "FILE ERROR: Library file doesn't exist (virr.dat)" "$tmp/demo.log" ||
  fail "no pack message"
grep -q "^VIRRASTEL BY Quelmora 1099: FILE ERROR: Library file doesn't exist (virr.dat)$" \
  "$tmp/demo-err.log" || fail "the message box does not show the pack message"
grep -qx "$tmp/run/virr.dat" "$tmp/demo-err.log" && grep -qx "$tmp/share/virrastel/virr.dat" \
  "$tmp/demo-err.log" || fail "the message box does not name the places looked"
sleep 0.5
xdotool windowfocus --sync "$box"
sleep 0.3
xdotool key Return
wait_for '! kill -0 $demo_pid 2>/dev/null' 100 || fail "Enter did not close the message box"
wait "$demo_pid"
status=$?
[ "$status" = 1 ] || fail "demo ended with $status, not 1"

# ---- 3. the toggles' looks; Exit, reached with Tab: status 1, no demo window ----
(cd "$tmp/run" && exec ./virrastel >"$tmp/exit.log" 2>&1) &
demo_pid=$!
pids+=($demo_pid)
wait_for 'xdotool search --name "^Virrastel by Quelmora 1099\$" >"$tmp/dialog" 2>/dev/null' 150 ||
  fail "the setup dialog did not appear again"
dialog=$(head -n1 "$tmp/dialog")
sleep 0.5
xdotool windowfocus --sync "$dialog"
sleep 0.3
# The two toggles, pressed and released, must look plainly different: a pressed one is
# blue. Fullscreen starts pressed, Always on top released; Space on each swaps that.
toggles_look() {
  xwd -silent -id "$dialog" -out "$tmp/dialog.xwd" || fail "xwd of the dialog failed"
  local px fs top
  px=$("$xwd_pixels" "$tmp/dialog.xwd" 40 316 40 355) || fail "cannot read the dialog dump"
  fs=$(echo "$px" | sed -n 's/^40,316 //p')
  top=$(echo "$px" | sed -n 's/^40,355 //p')
  echo "$(is_blue "$fs") $(is_blue "$top")"
}
is_blue() {
  local r=$((16#${1:0:2})) g=$((16#${1:2:2})) b=$((16#${1:4:2}))
  if ((b > r + 80 && b > g + 40)); then echo pressed; else echo released; fi
}
[ "$(toggles_look)" = "pressed released" ] || fail "toggles at start look $(toggles_look)"
xdotool key space shift+Tab space  # Fullscreen off, then back to Always on top, on
sleep 0.5
[ "$(toggles_look)" = "released pressed" ] || fail "swapped toggles look $(toggles_look)"
echo "-- exit" >>"$tmp/watch.log"
# From Always on top round to Fullscreen, list, SoundConfig, Start!, Exit
xdotool key Tab Tab Tab Tab Tab Return
wait_for '! kill -0 $demo_pid 2>/dev/null' 100 || fail "Exit did not end the program"
wait "$demo_pid"
status=$?
sleep 0.3
[ "$status" = 1 ] || fail "Exit ended with $status, not 1"
grep -q "FILE ERROR" "$tmp/exit.log" && fail "Exit started the demo"
sed -n '/^-- exit$/,$p' "$tmp/watch.log" | grep -q '^map ' && fail "a window opened after Exit"
fi

echo "PASS"
