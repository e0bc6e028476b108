#!/usr/bin/env bash
# Renders the README's pictures: the first screen of the bundled example, dumped
# to PostScript by svplot itself and turned into a PNG with Ghostscript; and
# the same day with the time axis, gaps, legend and labels, as svplot's own PNG.
set -euo pipefail
# The pictures show the options given here: no options file of the user's applies.
export SVPLOT_OPTIONS_FILE=/dev/null
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$top/examples/day30s.cmp" .
"$top/build/svplot" -QUIT -DUMP day30s.cmp > /dev/null 2>&1
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r110 -sOutputFile=page.png morlen.ps
# The page is landscape on portrait paper; turn it upright and trim the margin.
convert page.png -strip -rotate 90 -trim +repage -bordercolor white -border 12 "$top/docs/example.png"
"$top/build/svplot" -QUIT --png "$top/docs/timeaxis.png" --interval 30 --gaps --legend --labels \
  -ALL day30s.cmp > /dev/null 2>&1
