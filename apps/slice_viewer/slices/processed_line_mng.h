#pragma once
// The owner of every processed line of the grid the document has open: one line per X and Y line of the
// chosen line set, and the answers that span the whole grid (counts, finest resolution, greatest depth,
// the slices every line has, the grid's average trace, the automatic gains, the levels on offer), and
// the invalidation of levels when the processing settings change.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "apps/slice_viewer/slices/level_cache_manifest.h"
#include "apps/slice_viewer/slices/processed_grid_line.h"

namespace Orlo::Kordel {

class CProcessedLineMng {
public:
    /// dataBlock may be null (LoadDataSet then fails with its reason).
    CProcessedLineMng(ISliceDocument* document, const CJqlDataBlockInterface_V110* dataBlock,
                      int lineSetIndex);
    /// Removes the cache files unless the user keeps them, then deletes every line.
    ~CProcessedLineMng();
    CProcessedLineMng(const CProcessedLineMng&) = delete;
    CProcessedLineMng& operator=(const CProcessedLineMng&) = delete;

    bool LoadDataSet(const std::filesystem::path& gridFilePath, std::string& errorText);
    void DoInitialSetup();
    void DetermineProcessingLevels(const SProcessParams* params);
    void GetAvailableSlices();
    void UpdateParameters();

    int GetLineCount(ELineType type) const;
    CProcessedGridLine* GetProcessedLine(int index, ELineType type) const;
    const CProcessedGridLine::SGPRParam* GetGPRParam() const;
    SMeasure GetMaxResolution() const;
    SMeasure GetMaxDepth(double velocity);
    SMeasure GetMaxTime() const;
    int GetMaxSamples() const;
    ClvrDataPtr* GetAvgTrace(int& steps);
    void AutoSetLineGain(int& steps);
    void AutoSetSliceGain(int& steps);
    void SetSliceAutoGainDone(bool done) { sliceAutoGainDone_ = done; }
    bool IsSliceAutoGainDone() const { return sliceAutoGainDone_; }
    bool IsLineAutoGainDone() const { return lineAutoGainDone_; }
    ClvrDataPtr* GetSampleStatistics() { return &sampleStats_; }
    bool IsRangeAvailable() const { return rangeAvailable_; }
    void GetDataRange(int& minimum, int& maximum) const;
    int GetLineSetIndex() const { return lineSetIndex_; }
    bool RemoveTempFiles();
    /// The grid has opened: from now on its cache files are the program's to clean up on exit (as the
    /// settings say). A grid that was refused leaves the cache folder as it found it.
    void SetOpened() { opened_ = true; }
    /// True when some line's raw data cannot be read.
    bool ReportLoadErrors();
    /// True the first time a line of the grid finds its data unreadable: the grid says so once, since
    /// one unreadable line stops it whichever lines follow.
    bool FirstUnreadableLine() { return !std::exchange(unreadableSaid_, true); }

    const std::vector<CProcessedGridLine::SProcessLevelInfo>& Levels() const { return levels_; }
    const std::vector<CProcessedGridLine::SSliceInfo>& Slices() const { return slices_; }
    /// The record of what the grid's cache files were made from.
    CLevelCacheManifest& CacheManifest() { return manifest_; }
    /// Whether a file of that name, its case aside, is in its folder as the folder was listed first during
    /// this load (each folder is read once).
    bool ListedIgnoringCase(const std::filesystem::path& file);
    /// A digest of every line's trace files (sizes and times), taken at load.
    const std::string& GridDataStamp() const { return gridDataStamp_; }

private:
    template <class F>
    void ForEachLine(F f) const;
    void InvalidateAll(CProcessedGridLine::EProcessLevel level);
    void AutoSetGain(int level, int& steps, bool line);
    /// The automatic gains (line: the cross-sections', else the slices') as a cache record: its name, and
    /// a digest of what they are worked out from.
    std::string GainEntryName(bool line) const;
    std::string GainSourceStamp(bool line) const;
    /// Takes a recorded gain whose sources are as they were; false when there is none.
    bool RestoreAutoGain(bool line);
    /// Restores the automatic gains the settings ask for, where recorded.
    void RestoreAutoGains();
    /// Hands the gain to the document and invalidates the levels made with another.
    void ApplyAutoGain(bool line, double attenuation, double startGain, double maxGain);

    std::vector<CProcessedGridLine::SProcessLevelInfo> levels_;
    std::vector<CProcessedGridLine::SSliceInfo> slices_;
    std::vector<std::unique_ptr<CProcessedGridLine>> xLines_;
    std::vector<std::unique_ptr<CProcessedGridLine>> yLines_;
    ISliceDocument* document_;
    // The grid's depth for the velocity it was last worked out for: reading it takes every line's raw
    // data, which a view's layout must not do again each time it asks.
    struct SMaxDepth {
        double velocity;
        SMeasure documentVelocity;
        SMeasure depth;
    };
    std::optional<SMaxDepth> maxDepth_;
    SProcessParams applied_;
    const CJqlDataBlockInterface_V110* dataBlock_;
    int lineSetIndex_;
    ClvrDataPtr avgTrace_{};
    ClvrDataPtr sampleStats_{};
    bool lineAutoGainDone_ = false;
    bool sliceAutoGainDone_ = false;
    bool rangeAvailable_ = false;
    bool opened_ = false;
    bool unreadableSaid_ = false;
    int pcdMin_ = 2147483647;
    int pcdMax_ = 0;
    CLevelCacheManifest manifest_;
    std::string gridDataStamp_;
    /// The folders listed during the load: their file names in upper case.
    std::map<std::filesystem::path, std::set<std::string>> listings_;
};

}  // namespace Orlo::Kordel
