/*
 * Reads ASCII DXF files back for the tests and runs outside programs on them. ReadPairs turns a
 * file into a flat list of group code and value pairs, and the other readers scan that list for
 * entities or header variables, reading the file anew on each call. Run connects a child process
 * through two pipes and returns its exit status.
 */
#include "drawing/cad/tests/dxf_test_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "testing/child_process.h"

namespace CadTest {

// Takes two lines per pair, so a last line without a partner is dropped. The padding before a code
// is skipped by stoi, which throws if the line holds no number, as this function does if the file
// cannot be opened.
std::vector<std::pair<int, std::string>> ReadPairs(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::vector<std::pair<int, std::string>> pairs;
    std::string code, value;
    while (std::getline(in, code) && std::getline(in, value)) pairs.emplace_back(std::stoi(code), value);
    return pairs;
}

std::vector<SEntity> ReadEntities(const std::filesystem::path& file) {
    const auto pairs = ReadPairs(file);
    std::vector<SEntity> out;
    bool inEntities = false;
    SEntity* current = nullptr;
    for (size_t i = 0; i < pairs.size(); ++i) {
        const auto& [c, v] = pairs[i];
        // The section name counts only directly after its SECTION pair, so the same word elsewhere
        // as a value does not start the section.
        if (c == 2 && v == "ENTITIES" && i > 0 && pairs[i - 1].second == "SECTION") {
            inEntities = true;
            continue;
        }
        if (!inEntities) continue;
        if (c == 0) {
            if (v == "ENDSEC") break;
            out.push_back({v, "", 0, 0, 0, 0, 0, 0});
            // A later push_back may move the elements, but this pointer is set again straight
            // after each one, so it does not dangle.
            current = &out.back();
            continue;
        }
        if (!current) continue;
        // Coordinates lie within codes 10 to 31; values under other codes may be text and are not
        // parsed.
        const double d = (c >= 10 && c <= 31) ? std::strtod(v.c_str(), nullptr) : 0;
        switch (c) {
            case 8:
                current->layer = v;
                break;
            case 10:
                current->x1 = d;
                break;
            case 20:
                current->y1 = d;
                break;
            case 30:
                current->z1 = d;
                break;
            case 11:
                current->x2 = d;
                break;
            case 21:
                current->y2 = d;
                break;
            case 31:
                current->z2 = d;
                break;
            default:
                break;
        }
    }
    return out;
}

std::vector<std::pair<int, std::string>> HeaderVariable(const std::filesystem::path& file,
                                                        const std::string& name) {
    const auto pairs = ReadPairs(file);
    std::vector<std::pair<int, std::string>> out;
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (pairs[i].first != 9 || pairs[i].second != name) continue;
        // Code 9 begins the next variable and code 0 ends the section, so either closes the list
        // of values.
        for (size_t j = i + 1; j < pairs.size() && pairs[j].first != 9 && pairs[j].first != 0; ++j)
            out.push_back(pairs[j]);
        // Stops at the first occurrence; a variable written twice yields just its first set of
        // values.
        break;
    }
    return out;
}

std::vector<std::string> HeaderVariableNames(const std::filesystem::path& file) {
    std::vector<std::string> names;
    for (const auto& [c, v] : ReadPairs(file)) {
        if (c == 0 && v == "ENDSEC") break;
        if (c == 9) names.push_back(v);
    }
    return names;
}

// Standard output and standard error share one pipe. Close-on-exec keeps the child from inheriting
// stray pipe ends, which would hold the pipes open.
int Run(const std::vector<std::string>& argv, std::string& output, const std::string& input) {
    int out[2], in[2];
    if (pipe2(out, O_CLOEXEC) != 0) return -1;
    if (pipe2(in, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return -1;
    }
    const pid_t pid = Orlo::Testing::SpawnProgram(argv, in[0], out[1], out[1]);
    close(in[0]);
    // The parent must give up its copy of the write end, or reading the output would never reach
    // the end of file.
    close(out[1]);
    if (pid >= 0 && !input.empty()) (void)!write(in[1], input.data(), input.size());
    // Closing the write end tells the child that its input is complete; a program that reads to
    // the end would otherwise wait forever.
    close(in[1]);
    output = Orlo::Testing::ReadToEnd(out[0]);
    close(out[0]);
    return Orlo::Testing::WaitForExit(pid);
}

}  // namespace CadTest
