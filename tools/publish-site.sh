#!/usr/bin/env bash
# Publishes a release of ./release.sh on the site, in the folder that the
# host serves (/srv/orvessa in deploy/horoscope-host.conf), so that at no
# moment do the home page, SHA256SUMS, its signature and the unversioned
# orvessa.exe belong to two releases:
#
#   tools/publish-site.sh [--address https://HOST/] DIST SITE_ROOT
#
#   SITE_ROOT/releases/<version>/  each release as the site shows it: its
#                                  pages and downloads/ (sample-site/lay-release.py)
#   SITE_ROOT/current              a symbolic link to the one served
#   SITE_ROOT/lov/                 the horoscope pages, published apart
#                                  (sample-site/README.md); not touched here
#
# 1. A version names one release for good: when the site holds DIST's
#    version already, with other checksums, nothing is changed and the exit
#    code is 1. The same release again (the same SHA256SUMS) is published
#    as any other; it is all done already when it is the one served.
# 2. The new release's folder is written complete under a temporary name,
#    its files given a modification time later than any older release's
#    (nginx's ETag is that time and the size: a page of the same size
#    written in the same second would otherwise look unchanged to a cache
#    that revalidates), written to disk, and renamed into place.
# 3. The switch: a new link to it renamed over current. rename(2) replaces
#    the link in one step, so every request sees either the old release
#    whole or the new one whole.
# 4. Last, the older releases' files are removed; each keeps its
#    downloads/SHA256SUMS (and signature), the record that step 1 reads.
#
# --address gives the pages' links another host than https://www.orvessa.ru/
# (the tests' loopback server). The script runs from a checkout: the pages
# are made with its sample-site/ (frame, picture, licence), the notes come
# from DIST/CHANGES.md. One publish at a time: it holds a lock on SITE_ROOT.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage() { sed -n '2,33p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
address=()
if [ $# -ge 2 ] && [ "$1" = --address ]; then
  address=(--address "$2")
  shift 2
fi
[ $# = 2 ] || usage
dist=$1 site=$2
fail() { echo "publish-site: $*" >&2; exit 1; }

[ -f "$dist/SHA256SUMS" ] || fail "$dist is not a release of ./release.sh: no SHA256SUMS"
setup=$(sed -n 's/^[0-9a-f]\{64\} [ *]\(orvessa-[0-9.]*-setup\.exe\)$/\1/p' "$dist/SHA256SUMS")
version=${setup#orvessa-}
version=${version%-setup.exe}
[[ "$version" =~ ^[0-9]+(\.[0-9]+){3}$ ]] || fail "$dist/SHA256SUMS names no setup orvessa-<version>-setup.exe"
(cd "$dist" && sha256sum --quiet --strict -c SHA256SUMS) || fail "$dist: the files do not match SHA256SUMS"
mkdir -p "$site"

exec 9<"$site"
flock -n 9 || fail "$site: another publish is under way"

releases=$site/releases
record=$releases/$version/downloads/SHA256SUMS
if [ -e "$releases/$version" ]; then
  if ! cmp -s "$record" "$dist/SHA256SUMS"; then
    {
      echo "publish-site: $site holds $version already, with other checksums; nothing changed."
      echo "On the site:"
      sed 's/^/  /' "$record" 2>/dev/null || echo "  (no SHA256SUMS)"
      echo "In $dist:"
      sed 's/^/  /' "$dist/SHA256SUMS"
      echo "A version names one release: give this one a new version (the top of CMakeLists.txt)"
      echo "and its notes (CHANGES.md), and make it again."
    } >&2
    exit 1
  fi
  if [ "$(readlink "$site/current" 2>/dev/null)" = "releases/$version" ]; then
    echo "$version is published on $site already, the same release: nothing to do."
    exit 0
  fi
fi

mkdir -p "$releases"
new=$releases/.$version.new-$$
old=$releases/.$version.old-$$
link=$site/.current.new-$$
trap 'rm -rf "$new" "$link"' EXIT
"$root/sample-site/lay-release.py" "${address[@]}" "$new" "$dist"
stamp=$(date +%s)
newest=$(find "$releases" -path "$new" -prune -o -type f -printf '%Ts\n' | sort -n | tail -n 1)
[ -z "$newest" ] || [ "$stamp" -gt "$newest" ] || stamp=$((newest + 1))
find "$new" -exec touch -h -d "@$stamp" {} +
sync -f "$new"
# The same release published before and since superseded keeps only its
# record: it is not served, so its folder can be replaced in two steps.
[ ! -e "$releases/$version" ] || mv -T "$releases/$version" "$old"
mv -T "$new" "$releases/$version"
rm -rf "$old"

ln -s "releases/$version" "$link"
mv -T "$link" "$site/current"
sync -f "$site"

for folder in "$releases"/*/; do
  folder=${folder%/}
  [ "$folder" != "$releases/$version" ] || continue
  find "$folder" -mindepth 1 -maxdepth 1 ! -name downloads -exec rm -rf {} +
  [ ! -d "$folder/downloads" ] || find "$folder/downloads" -mindepth 1 -maxdepth 1 ! -name SHA256SUMS ! -name SHA256SUMS.asc -exec rm -rf {} +
done
echo "Published $version on $site: current -> releases/$version."
