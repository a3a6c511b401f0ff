#!/usr/bin/env bash
# Builds the release of the current commit twice, from two clones in two
# different folders (of different depths), one after the other and in
# different time zones, and compares what ./release.sh writes byte for byte.
#
#   tools/check-reproducible.sh [WORKDIR]   (default build/reproducible)
#
# Only committed work takes part: the clones hold the commit, not the
# checkout's changes. With the signing variables of ./release.sh set, both
# builds are signed with that key, at the commit's time, and compared as
# well without their signatures (the bytes that osslsigncode
# remove-signature gives back, which ./release.sh checks against its own).
set -euo pipefail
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

first=${clones[0]}/dist second=${clones[1]}/dist
status=0
# An OpenPGP signature (SHA256SUMS.asc) carries the time it was made, so
# it is checked with gpg --verify, not compared. Every other file counts,
# the package manager's manifest in dist/winget/ too.
for file in $(cd "$first" && find . -type f ! -name SHA256SUMS.asc | sed 's|^\./||' | sort); do
  if cmp -s "$first/$file" "$second/$file"; then
    echo "same       $file"
  else
    echo "DIFFERENT  $file"
    status=1
  fi
done
# The files as they were before signing, signed or not.
for file in $(cd "${clones[0]}/build/release/ship/unsigned" && ls); do
  if cmp -s "${clones[0]}/build/release/ship/unsigned/$file" "${clones[1]}/build/release/ship/unsigned/$file"; then
    echo "same       $file, unsigned"
  else
    echo "DIFFERENT  $file, unsigned"
    status=1
  fi
done
cat "$first/SHA256SUMS"
exit $status
