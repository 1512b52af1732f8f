#pragma once
#include <filesystem>

// Where a test program finds the build's other programs and the sources' test data. Neither folder is
// compiled into the test objects: an absolute path on the compiler's command line would make a clone
// of the sources at another place miss the compiler cache for every test object.
namespace Orlo::Testing {

/// The folder of the running program: the build's bin/ folder, where every program and library lands.
const std::filesystem::path& ProgramDir();

/// The source tree the build was configured from, as the build records it beside its programs (the file
/// "orlo_source_dir" in ProgramDir()). Throws std::runtime_error, saying what is missing, when it is not
/// there (a test program copied away from its build).
const std::filesystem::path& SourceDir();

#ifdef ORLO_TEST_DATA_DIR
/// The test data of the library whose test program this is: its tests/data/ folder, which the build
/// names relative to the source tree (ORLO_TEST_DATA_DIR).
inline std::filesystem::path TestData() {
    return SourceDir() / ORLO_TEST_DATA_DIR;
}
#endif

}  // namespace Orlo::Testing
