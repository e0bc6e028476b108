#!/usr/bin/env bash
# Key to frame in the real window: svplot on a private Xvfb server with
# SVPLOT_TRACE=1, driven by xdotool key presses (A, N and M, KEY_ROUNDS
# times each, a pause after each so that every key gets its own frame).
#
#   bash bench/key_bench.sh SVPLOT FILE...
#
# Prints each key's median of the milliseconds from the key event to the
# frame handed to the window, with its drawing and presenting parts, and as
# its last line the three medians of key A: total, drawing, presenting.
# Prints nothing on its last line when Xvfb or xdotool is missing.
set -uo pipefail
# The figures are of the defaults: no options file of the user's applies.
export SVPLOT_OPTIONS_FILE=/dev/null
SVPLOT=$(realpath "$1"); shift
FILES=()
for f in "$@"; do FILES+=("$(realpath "$f")"); done
ROUNDS=${KEY_ROUNDS:-10}
command -v Xvfb >/dev/null && command -v xdotool >/dev/null ||
  { echo "Xvfb or xdotool missing: key to frame not measured"; echo; exit 0; }
TMP=$(mktemp -d)
XPID=""; SPID=""
cleanup() {
  [ -n "$SPID" ] && kill "$SPID" 2>/dev/null
  [ -n "$XPID" ] && kill "$XPID" 2>/dev/null
  rm -rf "$TMP"
}
trap cleanup EXIT
exec 9>"$TMP/display"
Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp >"$TMP/xvfb.log" 2>&1 &
XPID=$!
for _ in $(seq 1 100); do [ -s "$TMP/display" ] && break; sleep 0.05; done
[ -s "$TMP/display" ] || { echo "Xvfb did not start"; echo; exit 0; }
export DISPLAY=:$(head -n 1 "$TMP/display")
unset SDL_VIDEODRIVER
(cd "$TMP" && SVPLOT_TRACE=1 exec "$SVPLOT" "${FILES[@]}" >"$TMP/out.txt" 2>"$TMP/err.txt") &
SPID=$!
WIN=$(timeout 60 xdotool search --sync --name '^svplot' | head -n 1)
[ -n "$WIN" ] || { echo "no svplot window"; echo; exit 0; }
eval "$(xdotool getwindowgeometry --shell "$WIN")"
# With no window manager the keyboard follows the pointer.
xdotool mousemove $((X + 100)) $((Y + 100)) sleep 0.5
for _ in $(seq 1 "$ROUNDS"); do
  for k in a n m m; do xdotool key "$k" sleep 0.25; done
done
xdotool key q
wait "$SPID" 2>/dev/null; SPID=""
python3 "$(dirname "$0")/trace_summary.py" "$TMP/err.txt" "key a"
