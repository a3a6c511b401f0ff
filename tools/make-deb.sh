#!/usr/bin/env bash
# Writes the Debian package of a release for Linux users (./release.sh calls
# it once DIST/orvessa.exe is final, signed when the release is, and before
# SHA256SUMS, which lists the package):
#
#   tools/make-deb.sh DIST      -> DIST/orvessa_<version>_all.deb
#
# It installs the program file as /usr/lib/orvessa/orvessa.exe, the launcher
# /usr/bin/orvessa (linux/orvessa: Debian's Wine, a prefix of the user's
# own), a desktop entry and AppStream metadata (linux/, completed from the
# top of CMakeLists.txt), the icon at the usual sizes (window/art/setup.ico),
# a manual page, the copyright and a changelog. The changelog's entry and
# the metadata's <release> carry this version's notes from DIST/CHANGES.md
# (tools/deb-release-notes.py), the ones the home page and the manifest
# show. The version is the project()'s in CMakeLists.txt; the dates are
# SOURCE_DATE_EPOCH's, every file's time is that too, and the archive is
# built from a sorted tree owned by root with fixed modes, single-threaded
# xz and gzip -n: the same commit gives the same package.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# = 1 ] && [ -f "$1/orvessa.exe" ] && [ -f "$1/CHANGES.md" ] \
  || { sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
dist=$(cd "$1" && pwd)
: "${SOURCE_DATE_EPOCH:?is the time of the release (./release.sh sets it)}"

app_id=ru.orvessa.Orvessa
settings=$root/tools/project_settings.py
version=$("$settings" version)
description=$("$settings" OrvessaDescription)
company=$("$settings" OrvessaCompany)
homepage=$("$settings" secure-home-page)
maintainer="$company <releases@orvessa.ru>"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree=$work/tree
umask 022

# A template of linux/ with its @NAME@s filled in; the values are escaped
# for XML, which the desktop entry takes as they are too.
fill() {  # TEMPLATE
  local name value script=
  for name in VERSION DATE DESCRIPTION COMPANY HOMEPAGE; do
    case $name in
      VERSION) value=$version ;;
      DATE) value=$(date -u -d "@$SOURCE_DATE_EPOCH" +%Y-%m-%d) ;;
      DESCRIPTION) value=$description ;;
      COMPANY) value=$company ;;
      HOMEPAGE) value=$homepage ;;
    esac
    value=$(printf '%s' "$value" | sed -e 's/&/\&amp;/g; s/</\&lt;/g; s/>/\&gt;/g' -e 's/[\\|&]/\\&/g')
    script+="s|@$name@|$value|g;"
  done
  sed -e "$script" "$root/linux/$1"
}

install -D -m 755 "$root/linux/orvessa" "$tree/usr/bin/orvessa"
install -D -m 644 "$dist/orvessa.exe" "$tree/usr/lib/orvessa/orvessa.exe"
mkdir -p "$tree/usr/share/applications" "$tree/usr/share/metainfo" \
  "$tree/usr/share/doc/orvessa" "$tree/usr/share/man/man1"
fill "$app_id.desktop.in" >"$tree/usr/share/applications/$app_id.desktop"
# The metadata's line @RELEASE_NOTES@ becomes this version's notes, XML
# already and so not a value that fill escapes.
"$root/tools/deb-release-notes.py" metainfo "$dist/CHANGES.md" "$version" >"$work/release-notes.xml"
fill "$app_id.metainfo.xml.in" | sed -e "/@RELEASE_NOTES@/{r $work/release-notes.xml" -e 'd}' \
  >"$tree/usr/share/metainfo/$app_id.metainfo.xml"
/usr/bin/python3 "$root/tools/write-hicolor-icons.py" "$tree"
cp "$root/linux/copyright" "$tree/usr/share/doc/orvessa/copyright"
gzip -n -9 <"$root/linux/orvessa.1" >"$tree/usr/share/man/man1/orvessa.1.gz"
"$root/tools/deb-release-notes.py" changelog "$dist/CHANGES.md" "$version" >"$work/changelog-items"
{
  echo "orvessa ($version) unstable; urgency=medium"
  echo
  cat "$work/changelog-items"
  echo
  echo " -- $maintainer  $(LC_ALL=C date -u -d "@$SOURCE_DATE_EPOCH" -R)"
} | gzip -n -9 >"$tree/usr/share/doc/orvessa/changelog.gz"

# Installed-Size as dpkg-gencontrol counts it: each file's KiB rounded up,
# one for each folder.
installed_size=$(find "$tree" -printf '%y %s\n' \
  | awk '$1 == "f" { kib += int(($2 + 1023) / 1024); next } { kib += 1 } END { print kib }')
mkdir "$tree/DEBIAN"
(cd "$tree" && find usr -type f | LC_ALL=C sort | xargs md5sum) >"$tree/DEBIAN/md5sums"
cat >"$tree/DEBIAN/control" <<CONTROL
Package: orvessa
Version: $version
Architecture: all
Maintainer: $maintainer
Installed-Size: $installed_size
Depends: wine (>= 8.0~), wine64 (>= 8.0~)
Recommends: fonts-wine
Section: misc
Priority: optional
Homepage: $homepage
Description: love forecast and compatibility by name (Windows program, Wine)
 Orvessa is a small Russian-language program that gives a love forecast for
 a couple. Type a first name and a birth date for yourself and for your
 partner and click the round button: it works out both zodiac signs,
 downloads the love horoscope for your sign, shows it, and gives a
 compatibility verdict for the couple.
 .
 The package runs the program's Windows release under Wine, in a Wine
 prefix of each user's own, and puts it in the desktop's menu.
CONTROL

find "$tree" -type d -exec chmod 755 {} +
find "$tree" -type f ! -path "$tree/usr/bin/orvessa" -exec chmod 644 {} +
find "$tree" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
deb=$dist/orvessa_${version}_all.deb
rm -f "$deb"
dpkg-deb --build --root-owner-group -Zxz --threads-max=1 "$tree" "$deb" >/dev/null
