#!/usr/bin/env bash
# Builds every deliverable (Release) and installs the .so files where Linux hosts look for
# VST 2 plug-ins: $VST_DIR, default ~/.vst.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
build="${BUILD_DIR:-$root/build/release}"
dest="${VST_DIR:-$HOME/.vst}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIVO_BUILD_TESTS=OFF
cmake --build "$build" --parallel "$(nproc)"
mkdir -p "$dest"
for so in "$build"/plugins/Kivo*.so; do
  install -m 0755 "$so" "$dest/"
  echo "installed $dest/$(basename "$so")"
done
