#pragma once
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace Orlo::Testing {

/// A fresh, empty folder under the temporary folder, removed with everything in it when the object goes.
class ScratchDir {
public:
    /// Below `parent` when given, else below the temporary folder.
    explicit ScratchDir(const std::string& tag = "orlo-test", const std::filesystem::path& parent = {});
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

/// Sets an environment variable for the life of the object and puts back what was there (or unsets it),
/// so that a test's folders never leak into the next test of the same process.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::filesystem::path& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

/// Whole content of a file as bytes; throws std::runtime_error when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& file);
/// Writes bytes to a file (binary), replacing it; throws std::runtime_error on failure.
void WriteFileBytes(const std::filesystem::path& file, const std::string& bytes);
/// Every regular file below root (hidden ones too), by path relative to root, with its bytes.
std::map<std::string, std::string> FilesBelow(const std::filesystem::path& root);
/// What a shell command writes to its standard output; prefixed with "FAILED:" when it cannot be started
/// or exits with a status other than 0, so that a comparison with the expected output fails visibly.
std::string RunCommand(const std::string& command);

}  // namespace Orlo::Testing
