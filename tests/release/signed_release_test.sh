#!/usr/bin/env bash
# A signed release as a Windows user checks it, made with a throwaway
# code-signing certificate and OpenPGP key made here:
#  - orvessa.exe, the uninstaller packed into the setup, and the setup carry
#    Authenticode signatures that verify with that certificate as the root;
#  - removing a signature gives the unsigned bytes back: the same as the
#    unsigned release's orvessa.exe, and as the unsigned setup of this run;
#  - SHA256SUMS lists the four files, the zip and the Debian package hold
#    the signed program, and SHA256SUMS.asc is a good signature of
#    SHA256SUMS by that key;
#  - two clones signed with the same key give the same bytes;
#  - ./release.sh --site publishes it in a site folder, the home page listing
#    it with the signing key's fingerprint;
#  - signed again with ORVESSA_SIGN_TIMESTAMP_URL naming a time-stamp server
#    made here (tests/release/timestamp_server.py, RFC 3161 by openssl ts),
#    the three files carry its time stamp, and their signatures still verify
#    at a time after the signing certificate has expired; a file without
#    one does not.
#
#   tests/release/signed_release_test.sh WORKDIR
# WORKDIR is tools/check-reproducible.sh's: its two clones have built the
# unsigned release already, so these builds only sign and pack again.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(cd "$1" && pwd)
clones=("$work/first" "$work/second/one/level/deeper")
keys=$work/signing
rm -rf "$keys"
mkdir -p "$keys/gnupg" "$keys/tsa"
chmod 700 "$keys/gnupg"
export GNUPGHOME=$keys/gnupg
tsa_pid=
stop() {
  gpgconf --kill gpg-agent >/dev/null 2>&1 || true
  [ -z "$tsa_pid" ] || { kill "$tsa_pid" 2>/dev/null; wait "$tsa_pid" 2>/dev/null; } || true
}
trap stop EXIT
source "$root/tests/release/wait_for_start.sh"
fail() { echo "FAIL: $*"; exit 1; }

openssl req -x509 -newkey rsa:3072 -nodes -days 2 -subj "/CN=Orvessa test signer" \
  -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" \
  -keyout "$keys/key.pem" -out "$keys/cert.pem" 2>/dev/null
echo "throwaway password" >"$keys/password"
openssl pkcs12 -export -inkey "$keys/key.pem" -in "$keys/cert.pem" -out "$keys/signer.p12" \
  -passout "file:$keys/password"
gpg --batch --quiet --passphrase '' --quick-gen-key "Orvessa test <release@orvessa.invalid>" \
  ed25519 sign 1d 2>/dev/null
fingerprint=$(gpg --batch --with-colons --list-keys release@orvessa.invalid 2>/dev/null | awk -F: '/^fpr:/ { print $10; exit }')
echo "$fingerprint" >"$keys/fingerprint"  # for the published site's check
# The time-stamping authority: a certificate of its own, for time stamping only.
openssl req -x509 -newkey rsa:3072 -nodes -days 2 -subj "/CN=Orvessa test time-stamping authority" \
  -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=critical,timeStamping" \
  -keyout "$keys/tsa/tsa.key" -out "$keys/tsa/tsa.pem" 2>/dev/null
export ORVESSA_SIGN_PKCS12=$keys/signer.p12 ORVESSA_SIGN_PASSWORD_FILE=$keys/password
export ORVESSA_GPG_KEY=release@orvessa.invalid

first=${clones[0]}
cp "$first/dist/orvessa.exe" "$keys/unsigned-orvessa.exe"
# The first also lays the release into a site folder, as a maker publishes it.
site=$keys/site
for clone in "${clones[@]}"; do
  options=()
  [ "$clone" != "$first" ] || options=(--site "$site")
  (cd "$clone" && BUILD_ROOT= ./release.sh "${options[@]}") >"$clone/signed-release.log" 2>&1 \
    || { tail -n 30 "$clone/signed-release.log"; fail "signed release in $clone"; }
done

dist=$first/dist ship=$first/build/release/ship
setup=$(cd "$dist" && ls orvessa-*-setup.exe)
zip=$(cd "$dist" && ls orvessa-*-portable.zip)
deb=$(cd "$dist" && ls orvessa_*_all.deb)
grep -q "^Signed with Authenticode" "$first/signed-release.log" || fail "release.sh does not say it signed"
grep -q "^Warning: no time stamp" "$first/signed-release.log" \
  || fail "release.sh signed without a time stamp and did not warn"
for file in "$dist/orvessa.exe" "$ship/orvessa-uninstall.exe" "$dist/$setup"; do
  osslsigncode verify -CAfile "$keys/cert.pem" -in "$file" >"$keys/verify.log" 2>&1 \
    || { cat "$keys/verify.log"; fail "$(basename "$file"): the signature does not verify"; }
  grep -q "Subject: .*CN *= *Orvessa test signer" "$keys/verify.log" \
    || fail "$(basename "$file"): signed by someone else"
  echo "ok   $(basename "$file") signed, verifies against the test root"
done
# The setup packs the signed uninstaller and the signed program.
osslsigncode verify -CAfile "$keys/cert.pem" -in "$first/build/release/window/orvessa.exe" \
  >/dev/null 2>&1 && fail "the built program was signed in place"

osslsigncode remove-signature -in "$dist/orvessa.exe" -out "$keys/removed.exe" >/dev/null
cmp "$keys/removed.exe" "$keys/unsigned-orvessa.exe" \
  || fail "orvessa.exe without its signature differs from the unsigned release"
osslsigncode remove-signature -in "$dist/$setup" -out "$keys/removed-setup.exe" >/dev/null
cmp "$keys/removed-setup.exe" "$ship/unsigned/$setup" \
  || fail "$setup without its signature differs from the unsigned setup"
echo "ok   removing the signatures gives the unsigned bytes back"

(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match"
[ "$(cut -d' ' -f3 "$dist/SHA256SUMS" | sort | tr '\n' ' ')" = "$(printf '%s\n' orvessa.exe "$setup" "$zip" "$deb" | sort | tr '\n' ' ')" ] \
  || fail "SHA256SUMS lists $(cut -d' ' -f3 "$dist/SHA256SUMS" | tr '\n' ' ')"
dpkg-deb --fsys-tarfile "$dist/$deb" | tar -xOf - ./usr/lib/orvessa/orvessa.exe | cmp -s - "$dist/orvessa.exe" \
  || fail "$deb does not hold the signed program"
python3 - "$dist/$zip" "$dist/orvessa.exe" <<'PY' || fail "the zip does not hold the signed program"
import re, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    assert z.namelist() == ["orvessa.exe", "readme.txt"], z.namelist()
    assert z.read("orvessa.exe") == open(sys.argv[2], "rb").read()
    # The read-me as Notepad reads it: UTF-8 with its mark, CR LF lines.
    readme = z.read("readme.txt")
    assert readme.startswith(b"\xef\xbb\xbf") and b"\r\n" in readme and b"\n" not in readme.replace(b"\r\n", b"")
    assert "переносная версия" in readme.decode("utf-8-sig")
    # Its addresses are the site's over HTTPS.
    addresses = re.findall(r"[a-z]+://[^\s]+", readme.decode("utf-8-sig"))
    assert addresses and all(a.startswith("https://") for a in addresses), addresses
PY
gpg --batch --verify "$dist/SHA256SUMS.asc" "$dist/SHA256SUMS" 2>"$keys/gpg.log" \
  || { cat "$keys/gpg.log"; fail "SHA256SUMS.asc does not verify"; }
echo "ok   SHA256SUMS lists the four files, the packages hold the signed program, and its signature verifies"

[ "$(gpg --batch --with-colons --import-options show-only --import "$dist/orvessa-signing-key.asc" 2>/dev/null \
      | awk -F: '/^fpr:/ { print $10; exit }')" = "$fingerprint" ] \
  || fail "orvessa-signing-key.asc is not the key that signs"
published=$site/current version=${setup#orvessa-}
[ "$(readlink "$published")" = "releases/${version%-setup.exe}" ] \
  || fail "--site: current is $(readlink "$published"), not the release's folder"
for file in $(cut -d' ' -f3 "$dist/SHA256SUMS") SHA256SUMS SHA256SUMS.asc orvessa-signing-key.asc; do
  cmp -s "$dist/$file" "$published/downloads/$file" || fail "--site: downloads/$file is not the release's"
done
grep -q 'href="https://www.orvessa.ru/downloads/SHA256SUMS.asc"' "$published/index.html" || fail "--site: the home page lacks the signature"
grep -q "$(echo "$fingerprint" | sed 's/..../& /g; s/ $//')" "$published/index.html" || fail "--site: the home page lacks the key's fingerprint"
grep -q "$(cut -c1-64 "$dist/SHA256SUMS" | head -n 1)" "$published/index.html" || fail "--site: the home page lacks the checksums"
echo "ok   ./release.sh --site publishes the signed release on the site"

for file in $(cd "$dist" && find . -type f ! -name SHA256SUMS.asc | sed 's|^\./||'); do
  cmp -s "$dist/$file" "${clones[1]}/dist/$file" || fail "signed $file differs between the clones"
done
echo "ok   two clones signed with the same key give the same bytes"

# With a time stamp. Verified at a time after the signing certificate's
# end (two days): only the time stamp's own time can make it pass then.
# osslsigncode verify must say the stamp's signature verified, by this
# authority.
after_expiry=$(( $(date +%s) + 5 * 86400 ))
verify_timestamp() {  # FILE
  osslsigncode verify -CAfile "$keys/cert.pem" -TSA-CAfile "$keys/tsa/tsa.pem" -time "$after_expiry" \
    -in "$1" >"$keys/verify-timestamp.log" 2>&1 \
    && grep -q "^Timestamp Server Signature verification: ok" "$keys/verify-timestamp.log" \
    && grep -q "Subject: .*CN *= *Orvessa test time-stamping authority" "$keys/verify-timestamp.log"
}
# Without one, the same check must fail: the second clone has none.
! verify_timestamp "${clones[1]}/dist/orvessa.exe" || fail "a signature without a time stamp passes the time-stamp check"
python3 "$root/tests/release/timestamp_server.py" "$keys/tsa" 2>"$keys/tsa/server.log" &
tsa_pid=$!
wait_for_start "$tsa_pid" "$keys/tsa/address" "$keys/tsa/server.log" "the time-stamp server"
(cd "$first" && BUILD_ROOT= ORVESSA_SIGN_TIMESTAMP_URL=$(cat "$keys/tsa/address") ./release.sh) \
  >"$first/timestamped-release.log" 2>&1 \
  || { tail -n 30 "$first/timestamped-release.log"; fail "signed release with a time stamp"; }
! grep -q "^Warning: no time stamp" "$first/timestamped-release.log" \
  || fail "release.sh warns of a missing time stamp that it made"
for file in "$dist/orvessa.exe" "$ship/orvessa-uninstall.exe" "$dist/$setup"; do
  verify_timestamp "$file" || { cat "$keys/verify-timestamp.log"; fail "$(basename "$file"): no valid time stamp"; }
  echo "ok   $(basename "$file") time-stamped, verifies after the certificate's end"
done
