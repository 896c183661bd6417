// Loaded by the library tests: one export with a known answer.
extern "C" __attribute__((visibility("default"))) int vornProbeAnswer() {
    return 42;
}
