#pragma once
// Synthetic grid project files for tests, benchmarks and fuzz seeds: a grid of parallel straight lines,
// each with its settings block, data files, positions, fiducials and linear reference, written as the
// new-file writer lays a grid file out. Every value is a deterministic function of the options.

#include <filesystem>
#include <string>
#include <vector>

namespace Orlo::Testing {

struct GridFileOptions {
    int lines = 3;
    /// Data files per line (sequence numbers 1..n).
    int filesPerLine = 1;
    /// Positions per line, shared out over its files (the first files take the remainder).
    int positionsPerLine = 2;
    /// Empty: lines stand directly under Data. Otherwise lines are dealt to these linesets in turn.
    std::vector<std::string> lineSets;
    double lineSpacing = 0.5;
    double lineLength = 10.0;
    /// Lines run along Y, spaced in X; false: along X, spaced in Y.
    bool alongY = true;
    /// Each file as a ".hd" and a ".dt1" entry (to be joined by the reader) instead of one "HD+DT1".
    bool splitHdDt1 = false;
    bool withDataSampleCnt = true;
    /// Line files of the grid are named <prefix>C<line>B<sequence>.
    std::string filePrefix = "GRID";
    std::string dataDirPath;
    int samples = 256;
    int traces = 100;
};

/// The base name of the data file of that line and sequence (both from 1).
std::string GridDataFileName(const GridFileOptions& options, int line, int sequence);
/// The grid file's text.
std::string SyntheticGridText(const GridFileOptions& options);
/// Writes the grid file; throws std::runtime_error when it cannot be written.
void WriteSyntheticGrid(const std::filesystem::path& jql, const GridFileOptions& options = {});

}  // namespace Orlo::Testing
