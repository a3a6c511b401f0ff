#!/usr/bin/env bash
# Makes a release of the checked-out commit in dist/:
#   dist/orvessa.exe                  the program, fetching its horoscopes
#                                     from http://www.orvessa.ru
#   dist/orvessa-<version>-setup.exe  its installer (per user, Russian, /S)
#   dist/SHA256SUMS                   the checksums of both
# On a fresh Debian machine it first installs what is missing (as root). The
# same commit gives the same bytes wherever and whenever it is built, so a
# second clone's SHA256SUMS is the same (tools/check-reproducible.sh).
#
# BUILD_ROOT (default build/) holds the build tree, build/release.
set -euo pipefail
cd "$(dirname "$0")"
source tools/install-deps.sh

[ $# = 0 ] || { sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
orvessa_install_deps

[ -z "$(git status --porcelain --untracked-files=no)" ] \
  || echo "Note: the checkout has uncommitted changes; this release is not of a commit alone."
# Any tool that wants a date takes the last commit's, never the clock's.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH

build_root=$(mkdir -p "${BUILD_ROOT:-build}" && cd "${BUILD_ROOT:-build}" && pwd)
build=$build_root/release
mkdir -p "$build"
echo "Building the release preset in $build ..."
cmake --preset release -B "$build" >"$build/configure.log" 2>&1 \
  || { cat "$build/configure.log"; exit 1; }
cmake --build "$build" --target orvessa installer -j "$(nproc)" >"$build/build.log" 2>&1 \
  || { tail -n 40 "$build/build.log"; exit 1; }

setup=$(sed -n 's/^ORVESSA_SETUP:INTERNAL=//p' "$build/CMakeCache.txt")
rm -rf dist
mkdir dist
cp "$build/window/orvessa.exe" dist/orvessa.exe
cp "$setup" dist/
(cd dist && sha256sum orvessa.exe "$(basename "$setup")" >SHA256SUMS)

echo "Release of $(git rev-parse --short HEAD):"
for file in dist/orvessa.exe "dist/$(basename "$setup")" dist/SHA256SUMS; do
  echo "  $PWD/$file"
done
