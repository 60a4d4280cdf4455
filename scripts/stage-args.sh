# Sourced by the CI stages (test.sh, test-sanitizers.sh, fuzz.sh): sets `stage_args` to the
# CMake arguments every stage configures with.
# - Warnings in our own code are errors in these stages (a user's plain build only prints them).
# - Compiling goes through ccache when it is installed. The stages build the same JUCE sources
#   with the same flags in different folders (the ASan stage leaves JUCE uninstrumented for
#   exactly that): without the folder in the hash, the later stages reuse the first stage's
#   objects.
stage_args=(-DKIVO_WARNINGS_AS_ERRORS=ON)
if command -v ccache >/dev/null; then
  export CCACHE_NOHASHDIR=1
  stage_args+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
