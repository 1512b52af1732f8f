#pragma once
// The line statistics plots: the average trace amplitude of each line against time, and the average
// amplitude spectrum of each line against frequency. Each line runs through a small recipe (dewow
// unless the line is dewowed already, then the statistics process); the statistics of the result are
// drawn as one series a line, or written as one CSV file a line.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "processing/analysis/slicer.h"

namespace Orlo {

class IMessenger;
class IXYPlot;
class Project;

namespace Processing {
class IRecipe;
}
namespace Corvel4 {
class LineStats;
}

/// The name a line is shown and reported by: "collection/line". The line's own Name(true) when it has
/// one; for a line loaded as "collection/LINE.HD" (how the document loads them) that is empty, and the
/// collection folder and the file's stem serve.
std::string LineDisplayName(const IGprLineData& line);

/// A numbered set of lines (ids 1, 2, 3, ...; a gap ends every walk) that plots or reports them.
class ILineDataGraph : public CrudManager<std::shared_ptr<IGprLineData>, int> {
public:
    virtual ~ILineDataGraph() = default;
    /// True when at least one series was added.
    virtual bool Plot(IXYPlot& plot) = 0;
    /// True when every file was written. False when `overwrite` is false and a target exists (nothing is
    /// written then), or when a file could not be written.
    virtual bool WriteCsv(const std::string& folder, bool overwrite) = 0;
};

/// What tells the two plots apart.
struct SLineStatsKind {
    const char* process;    ///< the statistics process of the catalogue
    const char* progress;   ///< the progress title of a plot
    const char* axisLabel;  ///< horizontal axis; null: the statistics' own
    const char* axisUnits;
    double amplitudeTop;       ///< top of the logarithmic amplitude axis, mV
    const char* suffix;        ///< appended to the line's name in the CSV file name
    const char* firstHeading;  ///< first CSV column title; null: the statistics' own
};

/// The shared body of the two plots. Statistics are kept per line id until that line is replaced or
/// removed, so a report after a plot of the same lines processes nothing again.
class CLineStatsGraph : public ILineDataGraph {
public:
    int Add(const std::shared_ptr<IGprLineData>& line, const int& id) override;
    bool Update(const std::shared_ptr<IGprLineData>& line, const int& id) override;
    bool Delete(const int& id) override;

    bool Plot(IXYPlot& plot) override;
    bool WriteCsv(const std::string& folder, bool overwrite) override;

    /// The CSV file of a line below `folder`: its display name (each part made a valid file name) with
    /// the suffix and ".csv" appended; nothing when the name cannot be a file below the folder.
    std::optional<std::filesystem::path> CsvPath(const std::filesystem::path& folder,
                                                 const IGprLineData& line) const;
    /// After WriteCsv: whether it stopped because a target exists, and the files that failed with why.
    bool TargetsExisted() const { return targetsExisted_; }
    const std::vector<std::string>& Failures() const { return failures_; }
    /// How many lines were run through a recipe so far.
    int Runs() const { return runs_; }
    const SLineStatsKind& Kind() const { return kind_; }

protected:
    CLineStatsGraph(const SLineStatsKind& kind, std::shared_ptr<Project> project,
                    std::shared_ptr<IMessenger> messenger);

private:
    void BuildRecipes();
    /// The statistics of the line, computed once; null when its recipe fails.
    std::shared_ptr<const Corvel4::LineStats> StatsOf(int id, const IGprLineData& line,
                                                      const std::shared_ptr<IMessenger>& messenger,
                                                      std::string* why);

    SLineStatsKind kind_;
    std::shared_ptr<Project> project_;
    std::shared_ptr<IMessenger> messenger_;
    std::shared_ptr<Processing::IRecipe> dewowed_;
    std::shared_ptr<Processing::IRecipe> raw_;
    std::map<int, std::shared_ptr<const Corvel4::LineStats>> stats_;
    int runs_ = 0;
    bool targetsExisted_ = false;
    std::vector<std::string> failures_;
};

/// The average trace amplitude plot (ATA): the rectified line's average against time.
class CAtaPlotView : public CLineStatsGraph {
public:
    static const SLineStatsKind kKind;
    CAtaPlotView(std::shared_ptr<Project> project, std::shared_ptr<IMessenger> messenger)
        : CLineStatsGraph(kKind, std::move(project), std::move(messenger)) {}
};

/// The average frequency spectrum plot (AFS): the average of the traces' amplitude spectra.
class CAasPlotView : public CLineStatsGraph {
public:
    static const SLineStatsKind kKind;
    CAasPlotView(std::shared_ptr<Project> project, std::shared_ptr<IMessenger> messenger)
        : CLineStatsGraph(kKind, std::move(project), std::move(messenger)) {}
};

}  // namespace Orlo
