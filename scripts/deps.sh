#!/usr/bin/env bash
# Installs the Debian packages that one use of svplot needs, when they are
# missing. As root it runs apt-get; otherwise it names the packages in one
# line and stops.
#
#   scripts/deps.sh run     building and running svplot
#   scripts/deps.sh test    the above and the test tools
#   scripts/deps.sh bench   the above (run) and the benchmark tools
#   scripts/deps.sh fuzz    the above (run) and clang with libFuzzer
#   scripts/deps.sh deb     the above (run): CPack's DEB generator needs no more
#   scripts/deps.sh         every group
set -euo pipefail

run=(g++ cmake ninja-build pkg-config libsdl2-dev libcairo2-dev zlib1g-dev libzstd-dev
     fonts-dejavu-core)
test=(libgtest-dev ghostscript poppler-utils librsvg2-bin xvfb xdotool x11-apps python3
      clang-format)
bench=(libbenchmark-dev hyperfine python3 zstd)
fuzz=(clang libclang-rt-14-dev)

packages=("${run[@]}")
case "${1:-all}" in
  run | deb) ;;
  test) packages+=("${test[@]}") ;;
  bench) packages+=("${bench[@]}") ;;
  fuzz) packages+=("${fuzz[@]}") ;;
  all) packages+=("${test[@]}" "${bench[@]}" "${fuzz[@]}") ;;
  *)
    echo "usage: scripts/deps.sh [run|test|bench|fuzz|deb]" >&2
    exit 2
    ;;
esac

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
