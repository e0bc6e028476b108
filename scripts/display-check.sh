#!/usr/bin/env bash
# Before `make run` opens a window: with no display to open it on (no
# DISPLAY, WAYLAND_DISPLAY or SDL_VIDEODRIVER), one line says so and names
# the batch form, which needs none, and the status is 1.
#
#   scripts/display-check.sh PROGRAM FILE
set -euo pipefail
program=${1:?usage: scripts/display-check.sh PROGRAM FILE}
file=${2:?usage: scripts/display-check.sh PROGRAM FILE}
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${SDL_VIDEODRIVER:-}" ]; then
  exit 0
fi
echo "No display to open a window on (DISPLAY is not set); without one, draw to a file: svplot -QUIT --png out.png FILE, here $program -QUIT --png out.png $file" >&2
exit 1
