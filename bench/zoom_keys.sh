#!/usr/bin/env bash
# Zoom and pan keys to frame in the real window: svplot on a private Xvfb
# server with SVPLOT_TRACE=1, every SV on (key A), then KEY_ROUNDS rounds of
# + > < - (zoom in, pan later, pan earlier, zoom out), a pause after each
# key so that every key gets its own frame.
#
#   bash bench/zoom_keys.sh SVPLOT FILE...
#
# Prints each key's median of the milliseconds from the key event to the
# frame handed to the window, with its drawing and presenting parts. Prints
# a note instead when Xvfb or xdotool is missing.
set -uo pipefail
# The figures are of the defaults: no options file of the user's applies.
export SVPLOT_OPTIONS_FILE=/dev/null
SVPLOT=$(realpath "$1"); shift
FILES=()
for f in "$@"; do FILES+=("$(realpath "$f")"); done
ROUNDS=${KEY_ROUNDS:-10}
command -v Xvfb >/dev/null && command -v xdotool >/dev/null ||
  { echo "Xvfb or xdotool missing: zoom keys not measured"; exit 0; }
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
[ -s "$TMP/display" ] || { echo "Xvfb did not start"; exit 0; }
export DISPLAY=:$(head -n 1 "$TMP/display")
unset SDL_VIDEODRIVER
(cd "$TMP" && SVPLOT_TRACE=1 exec "$SVPLOT" "${FILES[@]}" >"$TMP/out.txt" 2>"$TMP/err.txt") &
SPID=$!
WIN=$(timeout 60 xdotool search --sync --name '^svplot' | head -n 1)
[ -n "$WIN" ] || { echo "no svplot window"; exit 0; }
eval "$(xdotool getwindowgeometry --shell "$WIN")"
# With no window manager the keyboard follows the pointer; keep it off the
# panels' plot areas so that no readout is worked out between the keys.
xdotool mousemove $((X + 4)) $((Y + 4)) sleep 0.5 key a sleep 1
for _ in $(seq 1 "$ROUNDS"); do
  for k in plus greater less minus; do xdotool key "$k" sleep 0.3; done
done
xdotool key q
wait "$SPID" 2>/dev/null; SPID=""
python3 "$(dirname "$0")/trace_summary.py" "$TMP/err.txt"
