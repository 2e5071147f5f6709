#!/usr/bin/env bash
# The package's checks: lintian without an error, the desktop entry and the AppStream metadata valid.
# Usage: scripts/check-package.sh [PACKAGE.deb] (default: the one in out/). Needs the packaging tools
# (QUARNEL_WITH_PACKAGING=1 bash scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
deb=${1:-$(ls out/quarnel_*.deb | tail -n 1)}

# Kept warnings, each with its reason in README.md ("Install the package").
lintian --fail-on error --allow-root --tag-display-limit 0 "$deb"

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
dpkg-deb -x "$deb" "$tree"
desktop-file-validate "$tree/usr/share/applications/quarnel.desktop"
appstreamcli validate --no-net "$tree/usr/share/metainfo/example.quarnel.Quarnel.metainfo.xml"
echo "package checks passed: $deb"
