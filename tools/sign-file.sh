#!/usr/bin/env bash
# Signs a Windows program file with Authenticode, SHA-256, by osslsigncode:
#
#   tools/sign-file.sh IN OUT       (IN and OUT may be the same file)
#
# The certificate and its key come as a PKCS#12 file, ORVESSA_SIGN_PKCS12,
# its password in the file ORVESSA_SIGN_PASSWORD_FILE. The signing time is
# SOURCE_DATE_EPOCH, so the same file signed with the same key gives the
# same bytes; ORVESSA_SIGN_TIMESTAMP_URL, when set, adds a time-stamp
# server's countersignature (and with it the real time). ./release.sh calls
# this, also from makensis for the uninstaller.
set -euo pipefail
[ $# = 2 ] || { sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
in=$1 out=$2
# osslsigncode writes only a file that is not there yet.
tmp=$out.signing.$$
rm -f "$tmp"
trap 'rm -f "$tmp"' EXIT
timestamp=()
[ -z "${ORVESSA_SIGN_TIMESTAMP_URL:-}" ] || timestamp=(-ts "$ORVESSA_SIGN_TIMESTAMP_URL")
osslsigncode sign -pkcs12 "$ORVESSA_SIGN_PKCS12" -readpass "$ORVESSA_SIGN_PASSWORD_FILE" \
  -h sha256 -n "Orvessa" -i "http://www.orvessa.ru/" -time "${SOURCE_DATE_EPOCH:?}" \
  "${timestamp[@]}" -in "$in" -out "$tmp" >/dev/null
mv -f "$tmp" "$out"
trap - EXIT
