# Sourced by the build scripts: sets `launcher` to the CMake arguments that compile through
# ccache when it is installed. The stages build the same JUCE sources with the same flags in
# different folders (the ASan stage leaves JUCE uninstrumented for exactly that): without the
# folder in the hash, the later stages reuse the first stage's objects.
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
