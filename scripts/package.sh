#!/usr/bin/env bash
# Builds the Debian package out/quarnel_VERSION_ARCH.deb: a build of the two programs alone with Debian's
# own compiler and hardening flags, packed by CPack from the install rules. Dependencies are computed from
# the binaries (dpkg-shlibdeps). Check it with scripts/check-package.sh, try it with scripts/try-package.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
# CMake reads no CPPFLAGS; the fortify and other preprocessor flags go with the compiler flags.
export CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS"

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# Build type None: the flags are dpkg-buildflags' alone, as in a Debian build.
cmake -S . -B build-pkg -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
  -DQUARNEL_BUILD_TESTS=OFF -DQUARNEL_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build build-pkg
rm -f build-pkg/package/quarnel_*.deb
(cd build-pkg && cpack -G DEB >/dev/null)
mkdir -p out
rm -f out/quarnel_*.deb
cp build-pkg/package/quarnel_*.deb out/
ls out/quarnel_*.deb
