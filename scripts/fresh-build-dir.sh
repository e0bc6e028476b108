#!/usr/bin/env bash
# A build folder configured for another source folder (a copied or moved
# tree) cannot be reused: CMake stops with "CMakeCache.txt directory ... is
# different". This removes such a folder so that the next configure starts
# afresh; a folder of this tree, or none, is left alone.
#
#   scripts/fresh-build-dir.sh build
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:?usage: scripts/fresh-build-dir.sh FOLDER}
cache=$dir/CMakeCache.txt
[ -f "$cache" ] || exit 0
home=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$cache")
if [ -n "$home" ] && [ "$(cd "$home" 2>/dev/null && pwd -P)" != "$(pwd -P)" ]; then
  echo "$dir/ was configured for $home, not for this tree: removing it to build afresh" >&2
  rm -rf "$dir"
fi
