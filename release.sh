#!/usr/bin/env bash
# Makes a release of the checked-out commit in dist/:
#   dist/orvessa.exe                     the program, fetching its horoscopes
#                                        from http://www.orvessa.ru
#   dist/orvessa-<version>-setup.exe     its installer (per user, Russian, /S)
#   dist/orvessa-<version>-portable.zip  the program and a read-me, unpacked
#                                        anywhere, no installation
#   dist/orvessa_<version>_all.deb       the Debian package: the program
#                                        under Debian's Wine, in the menu
#   dist/SHA256SUMS                      the checksums of the four
#   dist/SHA256SUMS.asc                  its OpenPGP signature, when signing,
#   dist/orvessa-signing-key.asc         and the public key that made it
#   dist/CHANGES.md                      the release notes, this version's
#                                        at the top
#   dist/winget/                         the Windows Package Manager manifest
#                                        of the setup and the zip (1.12.0)
#
#   ./release.sh [--site DIR]
# --site DIR publishes the release on the site in folder DIR as well
# (tools/publish-site.sh dist DIR; README, "Publishing").
#
# The version is the one at the top of CMakeLists.txt, and CHANGES.md must
# begin with its notes: without them nothing is built.
#
# Signing, each when its variables are set (README, "Releases"):
#   ORVESSA_SIGN_PKCS12, ORVESSA_SIGN_PASSWORD_FILE  Authenticode signature of
#       orvessa.exe, the uninstaller and the setup (a PKCS#12 file with the
#       code-signing certificate and key, and a file holding its password)
#   ORVESSA_SIGN_TIMESTAMP_URL  a time-stamp server for those signatures
#   ORVESSA_GPG_KEY  the OpenPGP key (as gpg names it) that signs SHA256SUMS
# On a fresh Debian machine it first installs what is missing (as root). The
# same commit gives the same bytes wherever and whenever it is built, so a
# second clone's SHA256SUMS is the same (tools/check-reproducible.sh); a
# signature removed with osslsigncode remove-signature leaves the unsigned
# file's bytes.
#
# BUILD_ROOT (default build/) holds the build tree, build/release.
set -euo pipefail
site=
if [ $# = 2 ] && [ "$1" = --site ] && [ -n "$2" ]; then
  site=$(realpath -m "$2")  # from where this was started
  shift 2
fi
cd "$(dirname "$0")"
root=$PWD
source tools/install-deps.sh

if [ $# -gt 0 ]; then
  sed -n '2,35p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
orvessa_install_deps

version=$(tools/project_settings.py version)
tools/release_notes.py check "$version" \
  || { echo "No release of $version without its notes at the top of CHANGES.md."; exit 1; }

[ -z "$(git status --porcelain --untracked-files=no)" ] \
  || echo "Note: the checkout has uncommitted changes; this release is not of a commit alone."
# Any tool that wants a date takes the last commit's, never the clock's.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH

sign=
if [ -n "${ORVESSA_SIGN_PKCS12:-}" ]; then
  [ -r "$ORVESSA_SIGN_PKCS12" ] && [ -r "${ORVESSA_SIGN_PASSWORD_FILE:-}" ] \
    || { echo "ORVESSA_SIGN_PKCS12 and ORVESSA_SIGN_PASSWORD_FILE must name readable files"; exit 1; }
  export ORVESSA_SIGN_PKCS12 ORVESSA_SIGN_PASSWORD_FILE
  sign=1
fi

build_root=$(mkdir -p "${BUILD_ROOT:-build}" && cd "${BUILD_ROOT:-build}" && pwd)
build=$build_root/release
# What is shipped, before and after signing: unsigned/ holds the bytes that
# a signature's removal must give back.
ship=$build/ship
rm -rf "$ship"
mkdir -p "$build" "$ship/unsigned"
echo "Building the release preset in $build ..."
configure() {  # extra cache settings
  cmake --preset release -B "$build" "$@" >"$build/configure.log" 2>&1 \
    || { cat "$build/configure.log"; exit 1; }
}
configure -DORVESSA_INSTALLER_PAYLOAD= -DORVESSA_SIGN_UNINSTALLER=
cmake --build "$build" --target orvessa -j "$(nproc)" >"$build/build.log" 2>&1 \
  || { tail -n 40 "$build/build.log"; exit 1; }

# The program file as a signature's removal leaves it, then signed.
tools/pe-prepare-for-signing.py "$build/window/orvessa.exe" "$ship/unsigned/orvessa.exe"
if [ -n "$sign" ]; then
  tools/sign-file.sh "$ship/unsigned/orvessa.exe" "$ship/orvessa.exe"
else
  cp "$ship/unsigned/orvessa.exe" "$ship/orvessa.exe"
fi

# The installer packs that file; makensis signs the uninstaller before it
# packs it, and keeps a copy for the checks.
sign_uninstaller=
[ -z "$sign" ] || sign_uninstaller="\"$root/tools/sign-file.sh\" \"%1\" \"%1\" && cp \"%1\" \"$ship/orvessa-uninstall.exe\""
configure -DORVESSA_INSTALLER_PAYLOAD="$ship/orvessa.exe" -DORVESSA_SIGN_UNINSTALLER="$sign_uninstaller"
setup=$(sed -n 's/^ORVESSA_SETUP:INTERNAL=//p' "$build/CMakeCache.txt")
rm -f "$setup"
cmake --build "$build" --target installer -j "$(nproc)" >>"$build/build.log" 2>&1 \
  || { tail -n 40 "$build/build.log"; exit 1; }
setup_name=$(basename "$setup")
tools/pe-prepare-for-signing.py "$setup" "$ship/unsigned/$setup_name"
if [ -n "$sign" ]; then
  tools/sign-file.sh "$ship/unsigned/$setup_name" "$ship/$setup_name"
else
  cp "$ship/unsigned/$setup_name" "$ship/$setup_name"
fi

# A signature removed must leave the unsigned bytes.
if [ -n "$sign" ]; then
  for file in orvessa.exe "$setup_name"; do
    osslsigncode remove-signature -in "$ship/$file" -out "$ship/removed.exe" >/dev/null
    cmp -s "$ship/removed.exe" "$ship/unsigned/$file" \
      || { echo "$file: the signature's removal does not give the unsigned file back"; exit 1; }
    rm "$ship/removed.exe"
  done
fi

[ "$setup_name" = "orvessa-$version-setup.exe" ] || { echo "$setup_name is not of version $version"; exit 1; }
zip_name=orvessa-$version-portable.zip
# The read-me as Windows' Notepad reads it best: UTF-8 with a byte order
# mark, lines ending in CR LF.
{ printf '\357\273\277'; sed 's/$/\r/' installer/portable-readme.txt; } >"$ship/readme.txt"
tools/make-portable-zip.py "$ship/$zip_name" orvessa.exe="$ship/orvessa.exe" readme.txt="$ship/readme.txt"

rm -rf dist
mkdir dist
cp "$ship/orvessa.exe" "$ship/$setup_name" "$ship/$zip_name" CHANGES.md dist/
# The Debian package, for Linux users: the final program file (signed, when
# the release is) under Debian's Wine, with the notes of dist/CHANGES.md.
deb_name=orvessa_${version}_all.deb
tools/make-deb.sh dist
[ -f "dist/$deb_name" ] || { echo "tools/make-deb.sh wrote no dist/$deb_name"; exit 1; }
(cd dist && sha256sum orvessa.exe "$setup_name" "$zip_name" "$deb_name" >SHA256SUMS)
if [ -n "${ORVESSA_GPG_KEY:-}" ]; then
  # The key published beside the signature must be the one that made it.
  [ "$(gpg --batch --with-colons --list-secret-keys "$ORVESSA_GPG_KEY" | grep -c '^sec:')" = 1 ] \
    || { echo "ORVESSA_GPG_KEY must name exactly one secret key"; exit 1; }
  gpg --batch --yes --local-user "$ORVESSA_GPG_KEY" --armor --detach-sign \
    --output dist/SHA256SUMS.asc dist/SHA256SUMS
  gpg --batch --armor --export-options export-minimal --export "$ORVESSA_GPG_KEY" \
    >dist/orvessa-signing-key.asc
fi
tools/write-winget-manifest.py dist/winget dist

echo "Release of $(git rev-parse --short HEAD):"
for file in $(find dist -type f | sort); do
  echo "  $PWD/$file"
done
if [ -n "$sign" ]; then
  echo "Signed with Authenticode: orvessa.exe, the uninstaller and $setup_name."
  [ -n "${ORVESSA_SIGN_TIMESTAMP_URL:-}" ] || echo "Warning: no time stamp (no ORVESSA_SIGN_TIMESTAMP_URL):" \
    "Windows stops accepting these signatures when the certificate expires."
else
  echo "Not signed (no ORVESSA_SIGN_PKCS12): Windows names no publisher for these files."
fi
[ -n "${ORVESSA_GPG_KEY:-}" ] || echo "SHA256SUMS has no signature (no ORVESSA_GPG_KEY)."

if [ -n "$site" ]; then
  tools/publish-site.sh dist "$site"
fi
