#pragma once
// Included by exactly one source file of each program that shows report pages under the address
// checker of the test builds: the web engine's own code frees some objects through a base of another
// size and keeps its browser context, threads and font cache for the life of the process. Those are
// the engine's, not the program's, so the checker is told not to stop on them.

extern "C" __attribute__((visibility("default"), used)) inline const char* __asan_default_options() {
    return "new_delete_type_mismatch=0";
}

extern "C" __attribute__((visibility("default"), used)) inline const char* __lsan_default_suppressions() {
    return "leak:libQt6WebEngineCore.so\nleak:libfontconfig.so\n";
}
