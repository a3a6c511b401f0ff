#!/usr/bin/env bash
# Builds the release of the current commit twice, from two clones in two
# different folders (of different depths), one after the other and in
# different time zones, and compares what ./release.sh writes byte for byte.
#
#   tools/check-reproducible.sh [WORKDIR]   (default build/reproducible)
#   tools/check-reproducible.sh --compare FIRST_CLONE SECOND_CLONE
#
# The second form only compares two clones that have built already (its
# test gives it clones that differ).
#
# Only committed work takes part: the clones hold the commit, not the
# checkout's changes. With the signing variables of ./release.sh set, both
# builds are signed with that key, at the commit's time, and compared as
# well without their signatures (the bytes that osslsigncode
# remove-signature gives back, which ./release.sh checks against its own).
set -euo pipefail

# Every file of either clone's dist/ (and of the files before signing),
# by its path: a file that only one build wrote counts as different too.
# An OpenPGP signature (SHA256SUMS.asc) carries the time it was made, so
# it is checked with gpg --verify, not compared. Every other file counts,
# the package manager's manifest in dist/winget/ too.
compare_clones() {  # FIRST_CLONE SECOND_CLONE
  local status=0 folder suffix file
  for folder in dist build/release/ship/unsigned; do
    [ "$folder" = dist ] && suffix= || suffix=", unsigned"
    for file in $( (cd "$1/$folder" 2>/dev/null && find . -type f ! -name SHA256SUMS.asc
                    cd "$2/$folder" 2>/dev/null && find . -type f ! -name SHA256SUMS.asc) \
                  | sed 's|^\./||' | sort -u); do
      if cmp -s "$1/$folder/$file" "$2/$folder/$file"; then
        echo "same       $file$suffix"
      else
        echo "DIFFERENT  $file$suffix"
        status=1
      fi
    done
  done
  [ -f "$1/dist/SHA256SUMS" ] || { echo "DIFFERENT  (no dist/SHA256SUMS in $1)"; status=1; }
  [ $status -ne 0 ] || cat "$1/dist/SHA256SUMS"
  return $status
}

if [ "${1:-}" = --compare ]; then
  compare_clones "$2" "$3"
  exit
fi

root=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-$root/build/reproducible}
commit=$(git -C "$root" rev-parse HEAD)
[ -z "$(git -C "$root" status --porcelain --untracked-files=no)" ] \
  || echo "Note: uncommitted changes take no part; comparing builds of $commit."

rm -rf "$work"
mkdir -p "$work"
clones=("$work/first" "$work/second/one/level/deeper")
zones=(UTC Asia/Vladivostok)
for i in 0 1; do
  clone=${clones[$i]}
  git clone -q --no-hardlinks "$root" "$clone"
  git -C "$clone" checkout -q --detach "$commit"
  echo "Release build $((i + 1)) in $clone"
  (cd "$clone" && TZ=${zones[$i]} BUILD_ROOT= ./release.sh) >"$work/release-$((i + 1)).log" 2>&1 \
    || { tail -n 30 "$work/release-$((i + 1)).log"; echo "release build $((i + 1)) failed"; exit 1; }
done

compare_clones "${clones[0]}" "${clones[1]}"
