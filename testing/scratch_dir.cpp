/*
 * Gives tests scratch folders, temporary environment settings, whole-file reads and writes, and
 * shell output. Failed setup and file errors throw std::runtime_error, whereas RunCommand reports
 * failure in its returned text and the destructors throw nothing. FilesBelow reads through
 * ReadFileBytes, so one unreadable file makes the whole listing throw.
 */
#include "testing/scratch_dir.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace Orlo::Testing {

ScratchDir::ScratchDir(const std::string& tag, const std::filesystem::path& parent) {
    const std::filesystem::path base = parent.empty() ? std::filesystem::temp_directory_path() : parent;
    std::string pattern = (base / (tag + "-XXXXXX")).string();
    // mkdtemp overwrites the six X's in place, so it needs a writable, null-terminated copy;
    // afterwards the buffer holds the real folder name.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("cannot make scratch folder " + pattern);
    path_ = buf.data();
}

ScratchDir::~ScratchDir() {
    // The error_code overload reports a failed removal without throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

// Only the pointer to the name is kept, so the string must outlive this object.
ScopedEnv::ScopedEnv(const char* name, const std::filesystem::path& value) : name_(name) {
    // An unset variable leaves old_ empty, unlike one set to "", which is restored as "".
    if (const char* old = std::getenv(name)) old_ = old;
    if (setenv(name, value.c_str(), 1) != 0) throw std::runtime_error(std::string("cannot set ") + name);
}

ScopedEnv::~ScopedEnv() {
    if (old_)
        setenv(name_, old_->c_str(), 1);
    else
        unsetenv(name_);
}

std::string ReadFileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::map<std::string, std::string> FilesBelow(const std::filesystem::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& item : std::filesystem::recursive_directory_iterator(root))
        if (item.is_regular_file())
            files[std::filesystem::relative(item.path(), root).string()] = ReadFileBytes(item.path());
    return files;
}

void WriteFileBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::string RunCommand(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return "FAILED:";
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    // pclose returns a wait status, not the plain exit code: exit 3 arrives as 768.
    const int status = ::pclose(pipe);
    return status == 0 ? out : "FAILED:" + out;
}

}  // namespace Orlo::Testing
