#!/usr/bin/env bash
# Installs the Debian packages that building, testing and benchmarking svplot
# need, when they are missing. As root it runs apt-get; otherwise it names the
# packages in one line and stops.
set -euo pipefail

packages=(g++ cmake ninja-build pkg-config libsdl2-dev libgtest-dev libbenchmark-dev zlib1g-dev
          clang libclang-rt-14-dev ghostscript xvfb xdotool x11-apps hyperfine python3)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
else
  echo "svplot needs these Debian packages: sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
