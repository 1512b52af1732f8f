#pragma once
// A project as the project manager hands it to the line viewer: a work folder (with its lock) with the
// lineset "set1" of small synthetic lines, and the arguments it starts the viewer with.

#include <QString>
#include <QStringList>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/synthetic/synthetic_line.h"
#include "utils/files/work_folder.h"

namespace Trevan::Testing {

/// The lineset's folder in a project of the current layout: right in the work folder, where a database
/// the viewer makes for itself finds the lines' files (older releases kept collections in "linesets").
inline constexpr char kCurrentLayout[] = "set1";

/// Writes `lines` into `home`/work/`folder` (the lineset "set1"), laid out as the project manager lays
/// out its work folders; the work folder.
inline std::filesystem::path WriteLinesetProject(const std::filesystem::path& home,
                                                 const std::vector<std::string>& lines,
                                                 const std::string& folder = "linesets/set1") {
    const std::filesystem::path work = home / "work";
    std::filesystem::create_directories(work / folder);
    Orlo::Testing::SyntheticLineOptions options;
    options.traces = 12;
    options.samples = 16;
    for (const std::string& line : lines) Orlo::Testing::WriteSyntheticLine(work / folder / line, options);
    // The work-folder lock of the project manager that made the folder.
    std::ofstream(work / Orlo::CWorkFolder::kLockFile);
    return work;
}

/// The project manager's arguments for `lines` of that lineset in `folder`, the project being
/// `home`/P.qrb.
inline QStringList LinesetArguments(const std::filesystem::path& home, const std::filesystem::path& work,
                                    const std::vector<std::string>& lines,
                                    const std::string& folder = "linesets/set1") {
    QStringList arguments{"-units=m",
                          QString::fromStdString("-project=" + (home / "P.qrb").string()),
                          QString::fromStdString("-workdir=" + work.string()),
                          "-project=P",
                          "-collection=set1",
                          QString::fromStdString("-coldir=" + folder)};
    for (const std::string& line : lines)
        arguments << QString::fromStdString("-line=" + line) << QString::fromStdString("-lf=" + line + ".HD");
    return arguments;
}

}  // namespace Trevan::Testing
