// The web engine's own code frees some objects through a base of another size; that is inside the
// engine, not in the program, so the address checker of the test builds is told not to stop there.

extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
    return "new_delete_type_mismatch=0";
}

// What the engine keeps for the life of the process (its browser context and threads) is not a leak
// of the program's.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libQt6WebEngineCore.so\n";
}
