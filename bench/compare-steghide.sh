#!/usr/bin/env bash
# Whole-process hide, side by side in one run: quarnel-cli hide against steghide embed, the same
# 12-megapixel JPEG photograph and the same 1 000-byte file, five alternating runs each, medians.
#
#   bench/compare-steghide.sh [BUILD_DIR] [RUNS]
#
# steghide is installed from Debian when missing (as root); it is never a build dependency. The
# photograph is the 4000 x 3000 top-left of mate-backgrounds' Elephants (bench/fetch-photos.sh),
# saved by netpbm's pnmtojpeg at quality 95.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
runs=${2:-5}
cli="$build/bin/quarnel-cli"
[ -x "$cli" ] || { echo "$cli is missing: build first" >&2; exit 1; }
bash "$here/fetch-photos.sh"
if ! command -v steghide >/dev/null; then
  if [ "$(id -u)" = 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y steghide >/dev/null
  else
    echo "missing: sudo apt-get install steghide" >&2
    exit 1
  fi
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
jpegtopnm -quiet "$here/data/Elephants_5640x3172.jpg" | pnmcut -left 0 -top 0 -width 4000 -height 3000 \
  | pnmtojpeg -quality=95 > "$work/photo.jpg"
head -c 1000 /dev/urandom > "$work/payload.bin"
echo "benchmark password" > "$work/password"

now() { date +%s.%N; }
ours=() theirs=()
for ((i = 0; i < runs; i++)); do
  t0=$(now)
  "$cli" hide "$work/photo.jpg" --file "$work/payload.bin" -o "$work/ours.jpg" --quality 90 \
    --password-file "$work/password" --force --quiet
  t1=$(now)
  steghide embed -q -f -cf "$work/photo.jpg" -ef "$work/payload.bin" -sf "$work/theirs.jpg" -p "benchmark password"
  t2=$(now)
  ours+=("$(echo "$t1 - $t0" | bc -l)")
  theirs+=("$(echo "$t2 - $t1" | bc -l)")
done
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
mo=$(median "${ours[@]}")
mt=$(median "${theirs[@]}")
printf 'runs: %d, photograph 4000x3000 JPEG, payload 1000 bytes\n' "$runs"
printf 'quarnel-cli hide (quality 90): %s s each, median %.3f s\n' "${ours[*]}" "$mo"
printf 'steghide embed:                %s s each, median %.3f s\n' "${theirs[*]}" "$mt"
printf 'ratio quarnel-cli / steghide: %.2f\n' "$(echo "$mo / $mt" | bc -l)"
