#!/usr/bin/env bash
# Installs the Debian packages the project needs; idempotent (does nothing when all are there).
#   scripts/setup.sh          packages to build the plug-ins
#   scripts/setup.sh --test   also what the test suite, benchmarks and fuzzers use
set -euo pipefail

build_pkgs=(cmake g++ make ninja-build pkg-config ccache
  juce-modules-source librtmidi-dev
  libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev
  libfreetype-dev libfontconfig1-dev libpng-dev libjpeg-dev zlib1g-dev
  fontconfig fonts-dejavu-core)
test_pkgs=(xvfb x11-utils libxtst-dev libgtest-dev libgmock-dev libbenchmark-dev
  amsynth dpf-plugins-vst clang clang-format libclang-rt-14-dev python3)

pkgs=("${build_pkgs[@]}")
[ "${1:-}" = "--test" ] && pkgs+=("${test_pkgs[@]}")

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# librtmidi-dev goes in on its own terms: jackd2 would replace the JACK library it pulls in.
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
