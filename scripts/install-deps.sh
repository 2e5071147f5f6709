#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Quarnel need (locales: the locale
# sources a command-line test compiles a KOI8-R locale from).
# As root it runs apt-get; otherwise it prints the command to run.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libjpeg62-turbo-dev libpng-dev libgif-dev zlib1g-dev
  qt6-base-dev qt6-svg-dev libqt6svg6 qt6-translations-l10n libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-apps fonts-dejavu-core
  locales
)
# Only for checking the Debian package (scripts/check-package.sh); building it needs none of them.
if [ "${QUARNEL_WITH_PACKAGING:-0}" = 1 ]; then
  packages+=(lintian desktop-file-utils appstream dpkg-dev file)
fi
if [ "${QUARNEL_WITH_FORMAT:-0}" = 1 ]; then
  packages+=(clang-format)
fi
if [ "${QUARNEL_WITH_FUZZ:-0}" = 1 ]; then
  packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Missing packages. Run:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
