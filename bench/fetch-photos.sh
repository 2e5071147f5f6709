#!/usr/bin/env bash
# Prepares the benchmark pictures in bench/data/ (git-ignored) from Debian packages only:
#   mate-backgrounds          photographs (GPL-2+ or CC-BY-SA-4.0, per file)
#   lomiri-wallpapers-20.04   photographs and paintings (CC-BY-SA-3.0)
#   ukui-wallpapers           photographs and illustrations (CC-BY-SA-3.0)
#   sway-backgrounds          flat graphics, a portrait one among them (Expat)
#   desktop-base              Debian's theme graphics (GPL-2+)
# and, made here deterministically with netpbm, a darkened and a brightened (clipped) photograph, a
# rotated portrait, a flat chart with text, and a screenshot of X programs under Xvfb.
# Each package's copyright file is kept as data/COPYRIGHT.<package>; data/SOURCES lists every picture.
# Needs netpbm, xvfb and x11-apps; installs them with apt-get when run as root.
set -euo pipefail
cd "$(dirname "$0")"
mkdir -p data
if [ -f data/.complete-2 ]; then exit 0; fi

need=()
command -v pnmcut >/dev/null || need+=(netpbm)
command -v Xvfb >/dev/null || need+=(xvfb)
{ command -v xwd >/dev/null && command -v xclock >/dev/null; } || need+=(x11-apps)
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y "${need[@]}" >/dev/null
  else
    echo "missing: sudo apt-get install ${need[*]}" >&2
    exit 1
  fi
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
packages=(mate-backgrounds lomiri-wallpapers-20.04 ukui-wallpapers sway-backgrounds desktop-base)
(cd "$work" && apt-get download "${packages[@]}" >/dev/null 2>&1) || {
  echo "apt-get download ${packages[*]} failed (run 'apt-get update' first?)" >&2
  exit 1
}
for p in "${packages[@]}"; do
  dpkg-deb -x "$work/${p}"_*.deb "$work/x"
  cp "$work/x/usr/share/doc/$p/copyright" "data/COPYRIGHT.$p"
done
bg="$work/x/usr/share/backgrounds"
: > data/SOURCES
take() {  # take FILE-IN-PACKAGE PACKAGE: copies it as it is
  cp "$1" data/
  echo "$(basename "$1")  from $2 ($1 in the package)" | sed "s|$work/x||" >> data/SOURCES
}
made() {  # made NAME HOW
  echo "$1  made here: $2" >> data/SOURCES
}

for f in GreenMeadow Storm Wood Aqua Dune LadyBird RainDrops TwoWings YellowFlower; do
  take "$bg/mate/nature/$f.jpg" mate-backgrounds
done
take "$bg/mate/abstract/Elephants_5640x3172.jpg" mate-backgrounds
for f in Kleiber_by_Lukas_Baubkus Infinite-Sea_by_Aury88 Painting-Colors_by__herobrine7gamer Fossa_by_Jasper_Roks; do
  take "$bg/$f.jpg" lomiri-wallpapers-20.04
done
for f in string.jpg the-mouse.jpg firstgeneration.jpg 2004default.jpg goldfish.png calla.png; do
  take "$bg/$f" ukui-wallpapers
done
take "$bg/sway/Sway_Wallpaper_Blue_2048x1536_Portrait.png" sway-backgrounds
cp "$work/x/usr/share/desktop-base/softwaves-theme/grub/grub-16x9.png" data/softwaves-grub.png
echo "softwaves-grub.png  from desktop-base (/usr/share/desktop-base/softwaves-theme/grub/grub-16x9.png)" >> data/SOURCES

# A dark evening: Storm at a quarter of its light. Snow-bright: Dune lifted until its sky clips.
jpegtopnm -quiet "$bg/mate/nature/Storm.jpg" | pamfunc -multiplier=0.25 | pnmtopng > data/Storm-dark.png
made Storm-dark.png "mate-backgrounds Storm.jpg, every channel times 0.25"
jpegtopnm -quiet "$bg/mate/nature/Dune.jpg" | pamfunc -multiplier=1.6 | pnmtopng > data/Dune-bright.png
made Dune-bright.png "mate-backgrounds Dune.jpg, every channel times 1.6 (clipped at 255)"
# A portrait with odd sides: Wood turned a quarter and cut to 1917 x 2553.
jpegtopnm -quiet "$bg/mate/nature/Wood.jpg" | pamflip -r90 | pnmcut -left 0 -top 0 -width 1917 -height 2553 | pnmtopng \
  > data/Wood-portrait.png
made Wood-portrait.png "mate-backgrounds Wood.jpg turned 90 degrees, cut to 1917 x 2553"

# Flat graphics: black text on white above bands of pure colours.
pbmtext -builtin fixed "Quarnel benchmark: flat colours, black text on white, pure primaries 0123456789" \
  | pnmenlarge 3 | pnmpad -white -width 1200 -height 300 | ppmtoppm > "$work/text.ppm"
files=("$work/text.ppm")
i=0
for c in red green blue yellow black cyan magenta white; do
  ppmmake "$c" 1200 70 > "$work/band$i.ppm"
  files+=("$work/band$i.ppm")
  i=$((i + 1))
done
pnmcat -tb "${files[@]}" | pnmtopng > data/flat-chart.png
made flat-chart.png "netpbm: text and colour bands, 1200 x 860"

# A screenshot: a clock, a calculator and a logo on an X server with no screen.
display=:$((90 + RANDOM % 9))
Xvfb "$display" -screen 0 1366x768x24 -nolisten tcp >/dev/null 2>&1 &
xpid=$!
sleep 1
DISPLAY=$display xclock -geometry 400x400+20+20 -update 1 >/dev/null 2>&1 &
p1=$!
DISPLAY=$display xcalc -geometry +500+40 >/dev/null 2>&1 &
p2=$!
DISPLAY=$display xlogo -geometry 300x300+900+300 >/dev/null 2>&1 &
p3=$!
sleep 2
DISPLAY=$display xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng > data/screenshot.png
kill $p1 $p2 $p3 $xpid 2>/dev/null || true
made screenshot.png "xclock, xcalc and xlogo under Xvfb at 1366 x 768, saved with xwd"

rm -f data/.complete
touch data/.complete-2
echo "bench/data: $(ls data/*.jpg data/*.png | wc -l) pictures"
