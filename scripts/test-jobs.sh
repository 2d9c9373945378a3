# How many tests CTest runs side by side: one more than the cores, and at least three, since most
# tests that take long wait (for the reading time, a window, a server) rather than compute.
# Sourced by the test scripts; TARVELIN_TEST_JOBS overrides it.
TestJobs() {
    local jobs=$(($(nproc) + 1))
    if [ "$jobs" -lt 3 ]; then
        jobs=3
    fi
    echo "${TARVELIN_TEST_JOBS:-$jobs}"
}
