/*
 * Each folder is looked up once, on first use, and kept in a function-local static, so later calls
 * return the same object. A lookup that throws leaves its static unset, and the next call tries
 * again. The source folder is read from a record that lies in the program's folder.
 */
#include "testing/test_paths.h"

#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace Orlo::Testing {

const std::filesystem::path& ProgramDir() {
    static const std::filesystem::path dir = [] {
        std::error_code ec;
        const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (ec)
            throw std::runtime_error("cannot read /proc/self/exe to find the program's folder: " +
                                     ec.message());
        return self.parent_path();
    }();
    return dir;
}

const std::filesystem::path& SourceDir() {
    static const std::filesystem::path dir = [] {
        const std::filesystem::path record = ProgramDir() / "orlo_source_dir";
        std::ifstream in(record);
        std::string line;
        // A blank first line still counts as a successful read, so the emptiness test is what
        // keeps an empty path from being returned.
        if (!in || !std::getline(in, line) || line.empty())
            throw std::runtime_error("cannot read the source folder from " + record.string() +
                                     ", which configuring the build writes beside its programs");
        return std::filesystem::path(line);
    }();
    return dir;
}

}  // namespace Orlo::Testing
