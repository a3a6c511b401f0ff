# Sourced by ./test.sh and ./run.sh: installs, on Debian, whatever of the
# toolchain is missing, and the Russian locale that Wine runs the program in.
# A second run on the same machine finds everything and installs nothing.

orvessa_packages=(
  cmake g++ make python3 python3-pil locales
  g++-mingw-w64-x86-64 googletest libgtest-dev libbenchmark-dev
  wine wine64 fonts-wine xvfb xauth xdotool imagemagick
  nginx-light clang libclang-rt-14-dev libcurl4-openssl-dev
  llvm-14    # llvm-profdata-14 and llvm-cov-14, for tools/fuzz-coverage.sh
  nsis       # the installer
  osslsigncode openssl gnupg  # signing a release, and the throwaway keys of its test
  python3-jsonschema python3-yaml  # the package manager manifest checked against its schemas
  lintian desktop-file-utils appstream dpkg-dev  # the Debian package's checks (dpkg-parsechangelog)
  stress-ng  # every core busy, for the tests that must hold on a loaded machine
  dnsmasq-base nftables iproute2  # the network bench: a name server, faults, namespaces
)

orvessa_install_deps() {
  local missing=() pkg
  for pkg in "${orvessa_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' \
      || missing+=("$pkg")
  done
  local sudo=()
  [ "$(id -u)" = 0 ] || sudo=(sudo)
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q "${missing[@]}"
  fi
  # Wine's date pickers show 21.06.1980 and its ANSI code page is 1251 only
  # in a Russian locale, as on our users' machines.
  if ! locale -a 2>/dev/null | grep -qix 'ru_RU.utf8'; then
    "${sudo[@]}" localedef -i ru_RU -f UTF-8 ru_RU.UTF-8
  fi
}
