# How many tests CTest runs side by side: two for each core and one more, since most tests that
# take long wait (for the reading time, a window, a server) rather than compute. Sourced by the
# test scripts; TARVELIN_TEST_JOBS overrides it.
TestJobs() {
    echo "${TARVELIN_TEST_JOBS:-$((2 * $(nproc) + 1))}"
}
