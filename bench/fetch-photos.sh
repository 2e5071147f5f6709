#!/usr/bin/env bash
# Puts the benchmark photographs into bench/data/: Debian's mate-backgrounds package (GPL-2+ pictures,
# their authors listed in the package's copyright file). Nothing else is downloaded.
set -euo pipefail
cd "$(dirname "$0")"
mkdir -p data
if [ -f data/.complete ]; then exit 0; fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get download mate-backgrounds >/dev/null 2>&1) || {
  echo "apt-get download mate-backgrounds failed (run 'apt-get update' first?)" >&2
  exit 1
}
dpkg-deb -x "$work"/mate-backgrounds_*.deb "$work/x"
src="$work/x/usr/share/backgrounds/mate"
cp "$src"/nature/*.jpg data/
cp "$src"/abstract/Elephants_5640x3172.jpg data/
cp "$work/x/usr/share/doc/mate-backgrounds/copyright" data/COPYRIGHT
touch data/.complete
echo "bench/data: $(ls data/*.jpg | wc -l) pictures"
