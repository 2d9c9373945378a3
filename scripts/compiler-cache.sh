# The compiler cache that every build of this checkout and of its clones shares (ccache): a clean
# clone, as CI makes, and the sanitizer and fuzz builds compile only what the cache has not seen.
# Objects do not depend on the checkout's folder, only their debugging paths do, so the cache
# hashes paths relative to the checkout and not the build's folder. Sourced by the build scripts
# after they set `root`; CompilerCache holds CMake's options for it (none without ccache).
CompilerCache=()
if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
    export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
    # Four builds of the sources (Linux, Windows, sanitized, fuzzed) with their debugging data.
    export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-20G}"
    CompilerCache=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
