#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
# Safe to run any number of times.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ninja-build
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev
  fonts-dejavu-core fonts-dejavu-extra fontconfig libfontconfig-dev
  libsqlite3-dev libcurl4-openssl-dev libzip-dev zlib1g-dev libssl-dev
  libvorbis-dev libogg-dev libicu-dev
  libcpp-httplib-dev libsodium-dev libbrotli-dev
  libespeak-ng-dev espeak-ng-data flite1-dev libasound2-dev
  dict-freedict-eng-spa dict-freedict-eng-rus dict-freedict-eng-fra dict-freedict-eng-por
  dict-freedict-spa-eng dict-freedict-fra-eng dict-freedict-por-eng dict-freedict-fra-rus onboard-data
  mueller7-dict wordnet-base apertium apertium-eng-spa apertium-fr-es apertium-es-pt
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev
  nlohmann-json3-dev
  python3
  xvfb openbox x11-utils
  postgresql-15 libpq-dev haproxy nginx-light wrk curl
)
# Extra packages for one command only (the fuzzers' clang), named by the caller.
if [ -n "${WORDVANE_EXTRA_PACKAGES:-}" ]; then
  read -r -a extra <<<"$WORDVANE_EXTRA_PACKAGES"
  packages=("${extra[@]}")
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}" >&2
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
if ! "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"; then
  "${sudo_cmd[@]}" apt-get update
  "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
