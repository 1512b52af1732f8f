// orlo_sample_project <file.qrb>: writes a small project container (a lineset of synthetic lines with
// GPS, a grid, interpretations of every kind) at the path, replacing a file there. Exit status 0 when
// written, 1 with a message on stderr when not, 2 for a wrong command line.

#include <exception>
#include <filesystem>
#include <iostream>

#include "testing/fixture_project/fixture_project.h"

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::cerr << "usage: orlo_sample_project <file.qrb>\n";
        return 2;
    }
    try {
        const auto target = std::filesystem::absolute(argv[1]);
        Orlo::Testing::FixtureProjectOptions options;
        options.gpsSystem = true;
        options.extraLines = 3;
        // The grid as the slice viewer opens it, so that the sample starts every program of the suite.
        options.gridLineSet = true;
        Orlo::Testing::FixtureProject fixture(options);
        Orlo::Testing::PackFixtureProject(fixture, target);
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "orlo_sample_project: " << error.what() << '\n';
        return 1;
    }
}
