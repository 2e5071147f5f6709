#!/usr/bin/env bash
# Installs out/quarnel_*.deb on this machine (as root, with apt so that its dependencies come along) and
# runs the installed programs: the versions, a hide/reveal round trip through the shipped key file, and one
# through a personal key made with keygen --install. The configuration folder is a temporary one, so a key
# of the user's own is neither used nor touched.
set -euo pipefail
cd "$(dirname "$0")/.."
deb=$(realpath "${1:-$(ls out/quarnel_*.deb | tail -n 1)}")
if [ "$(id -u)" -ne 0 ]; then
  echo "Run as root: it installs $deb with apt-get." >&2
  exit 1
fi
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" >/dev/null
picture=$(realpath tests/data/photos/ladybird.jpg)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
cd "$work"
cli=/usr/bin/quarnel-cli

"$cli" --version
# The desktop program answers --version without a display.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM /usr/bin/quarnel --version
test -f /usr/share/man/ru/man1/quarnel-cli.1.gz
"$cli" key | grep -q '^Файл ключей: /usr/share/quarnel/secret.key$'

text='Встреча в пять у старого моста'
"$cli" hide "$picture" --text "$text" -o shared.jpg --no-password --quiet
[ "$("$cli" reveal shared.jpg --no-password)" = "$text" ]
echo "round trip with the shipped key: ok"

"$cli" keygen --install >/dev/null
"$cli" key | grep -q 'личный'
[ "$(stat -c %a "$XDG_CONFIG_HOME/quarnel/secret.key")" = 600 ]
"$cli" hide "$picture" --text "$text" -o personal.jpg --no-password --quiet
[ "$("$cli" reveal personal.jpg --no-password)" = "$text" ]
# The other key cannot read what the first one hid.
if "$cli" reveal shared.jpg --no-password >/dev/null 2>&1; then
  echo "a picture made with the shipped key opened with the personal one" >&2
  exit 1
fi
echo "round trip with a personal key: ok"
