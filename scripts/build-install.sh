#!/usr/bin/env bash
# Builds every deliverable (Release) and installs the .so files where Linux hosts look for
# VST 2 plug-ins: $VST_DIR, default ~/.vst. JOBS sets how many compile jobs run at once (default:
# one per core).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
build="${BUILD_DIR:-$root/build/release}"
dest="${VST_DIR:-$HOME/.vst}"
mkdir -p "$dest"
dest="$(cd "$dest" && pwd)"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIVO_BUILD_TESTS=OFF \
  -DKIVO_VST_INSTALL_DIR="$dest"
cmake --build "$build" --parallel "${JOBS:-$(nproc)}"
cmake --install "$build"
