// orlo_sample_project <file.qrb> [<grid.jql>]: writes a small project container (a lineset of synthetic
// lines with GPS, a grid, interpretations of every kind) at the path, replacing a file there; with a
// second path, also a survey's grid file there with its lines beside it, for adding with Add Grid. Exit
// status 0 when written, 1 with a message on stderr when not, 2 for a wrong command line.

#include <exception>
#include <filesystem>
#include <iostream>

#include "testing/fixture_project/fixture_project.h"
#include "testing/fixture_project/survey_grid.h"

int main(int argc, char* argv[]) {
    if (argc != 2 && argc != 3) {
        std::cerr << "usage: orlo_sample_project <file.qrb> [<grid.jql>]\n";
        return 2;
    }
    try {
        // Absolute now: the fixture works in a folder of its own.
        const auto target = std::filesystem::absolute(argv[1]);
        const auto survey = argc == 3 ? std::filesystem::absolute(argv[2]) : std::filesystem::path();
        Orlo::Testing::FixtureProjectOptions options;
        options.gpsSystem = true;
        options.extraLines = 3;
        // The grid as the slice viewer opens it, so that the sample starts every program of the suite.
        options.gridLineSet = true;
        Orlo::Testing::FixtureProject fixture(options);
        Orlo::Testing::PackFixtureProject(fixture, target);
        if (!survey.empty()) Orlo::Testing::WriteSurveyGrid(survey);
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "orlo_sample_project: " << error.what() << '\n';
        return 1;
    }
}
