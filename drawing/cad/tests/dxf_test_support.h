#pragma once
// Reading back what the DXF writer wrote, and running the outside checkers on it.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace CadTest {

/// The (group code, value) pairs of an ASCII DXF file.
std::vector<std::pair<int, std::string>> ReadPairs(const std::filesystem::path& file);

/// One entity of the ENTITIES section: its type, layer and coordinates by group code.
struct SEntity {
    std::string type;
    std::string layer;
    double x1 = 0, y1 = 0, z1 = 0, x2 = 0, y2 = 0, z2 = 0;
};
std::vector<SEntity> ReadEntities(const std::filesystem::path& file);
/// The value pairs that follow the header variable `name` up to the next variable or section end.
std::vector<std::pair<int, std::string>> HeaderVariable(const std::filesystem::path& file,
                                                        const std::string& name);
/// Every header variable name, in file order.
std::vector<std::string> HeaderVariableNames(const std::filesystem::path& file);

/// Runs a program with an argument vector (no shell), feeding `input` on its standard input; returns its
/// exit status and fills `output` with what it wrote to standard output and standard error.
int Run(const std::vector<std::string>& argv, std::string& output, const std::string& input = "");

}  // namespace CadTest
