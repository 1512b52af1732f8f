#pragma once
// One X or Y line of the grid the slice viewer has open: its data files and radar parameters from the
// grid file, its position marks, its nine processing levels (raw data to slice values) with their cache
// files in the grid's temp folder, its slice table, and the conversions between sample index, time and
// depth for its antenna and the document's velocity.
//
// Level buffers run trace by trace: axis 0 over the traces, axis 1 over the samples (levels 0 to 5 and 8
// keep each trace's 128-byte header at samples -64..-1), unlike the chain's own layout, so a whole trace
// is one contiguous row and a file reads straight into it. The chain's steps run on views with the two
// axes exchanged.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/slice_viewer/slices/slice_document.h"
#include "gridfile/blocks/jql_data_block_interface.h"
#include "utils/core/units/measure.h"
#include "utils/gpr/clvr_data.h"

namespace Orlo::Kordel {

class CProcessedLineMng;

/// 2 X lines, 3 Y lines (the grid file's line types).
using ELineType = Orlo::ELineType;

class CProcessedGridLine {
public:
    enum EProcessLevel { eRaw, eDewow, eBgrSub, eMigr, eEnvelo, eAmpEq, eReduc, eSlice, eSecGain };
    static constexpr int kLevelCount = 9;
    /// Asking for kForced + n computes level n again even when its cache is valid.
    static constexpr int kForced = 16;

    struct SPosition {
        S2DMeasure position;
        double trace = 0.0;  ///< fractional trace index over the whole line
    };
    struct SSliceInfo {
        S2DMeasure depth;  ///< top, bottom in metres
        S2DMeasure time;   ///< top, bottom in ns after the direct air wave
    };
    struct SProcessLevelInfo {
        EProcessLevel level = eRaw;
        std::string name;
    };
    struct SGPRParam {
        SMeasure leading{0.0, UNIT_TYPE::METER};
        SMeasure stepSize{0.0, UNIT_TYPE::METER};
        int32_t samples = 0;
        double timeZero = 0.0;  ///< in samples, one-based
        SMeasure samplingInterval{0.0, UNIT_TYPE::NANOSECOND};
        SMeasure antennaSeparation{0.0, UNIT_TYPE::METER};
        double frequency = 0.0;  ///< MHz
        double trailing[2] = {0.0, 0.0};
        /// Every field the same bits.
        bool SameAs(const SGPRParam& other) const;
    };

    /// The levels' tags, as cache file names carry them.
    static const char* LevelTag(int level);
    /// The text of a `LoadLineInfo` result (any code without one of its own: "Error Loading Data Set").
    static std::string LoadErrorText(int code);

    CProcessedGridLine(ISliceDocument* document, CProcessedLineMng* manager,
                       const CJqlDataBlockInterface_V110* dataBlock, int gridIndex, int lineIndex,
                       ELineType type);
    ~CProcessedGridLine();
    CProcessedGridLine(const CProcessedGridLine&) = delete;
    CProcessedGridLine& operator=(const CProcessedGridLine&) = delete;

    /// Reads the line's files, parameters and marks: 0, or 1 no such line, 2 a file's information, 3 to 8
    /// a radar parameter (see LoadErrorText), 9 fewer than two position marks.
    int LoadLineInfo(const std::filesystem::path& gridFilePath);

    // Levels and their cache.
    /// A level's buffer from memory, its cache file or computed; null when it cannot be had. `steps`
    /// counts the levels computed on the way; pcd non-zero gives the per-trace values instead.
    ClvrDataPtr* GetLevelCdp(int level, int& steps, int pcd);
    void InvalidateData(EProcessLevel level);
    void DeleteData(EProcessLevel level);
    bool IsInMemory(EProcessLevel level) const { return inMemory_[level]; }
    bool IsCacheValid(EProcessLevel level) const { return cacheValid_[level]; }
    bool RemoveLevelFile(int level);
    bool RemoveAllLevelFiles();
    /// The cache file of a level (or of the companions "AVGTRACE" and "ENVSTATS").
    std::filesystem::path LevelFilePath(const std::string& tag) const;
    /// Whether a level is read from and written to its cache file under the current settings.
    bool IsCached(int level) const;
    /// What a level's cache depends on: the settings up to that level and the line's trace files.
    std::string LevelStamp(int level) const;

    // Slices.
    /// The slices the settings ask for; null computes the count only.
    int GetAvailableSlices(std::vector<SSliceInfo>* table) const;
    /// One value per slice and reduced trace from level 6 into level 7.
    bool Slice(const ClvrDataPtr* source, ClvrDataPtr* target) const;

    // Geometry and conversions.
    void GetStartEndPositions(double& start, double& end, double& cross, bool reduced) const;
    /// Traces after reduction to the slice resolution; 0 without a resolution above 0.
    int ReducedTraceCount() const;
    SMeasure GetMaxResolution() const;
    SMeasure GetMaxDepth(double velocity) const;
    void GetTimeRange(double* lastTime, double* firstTime) const;
    double Depth2SampleIdx(double depth, double velocity) const;
    double SampleIdx2Depth(double index, double velocity) const;
    double Depth2Time(double depth, double velocity) const;
    double Time2Depth(double time, double velocity) const;
    double SampleIdx2Time(double index) const;
    double Time2SampleIdx(double time) const;
    CJqlDataBlockInterface::SLineInfo GetLineInfo() const;
    /// The first data file of the line, without extension, inside the grid folder; empty when its
    /// name would lead outside it.
    std::string GetDataFilePath() const;
    const SGPRParam* GetGPRParam() const { return &param_; }
    const std::vector<SPosition>& Positions() const { return positions_; }
    bool IsReversed() const { return reversed_; }
    int TraceCount() const { return traceCount_; }
    ELineType LineType() const { return lineType_; }
    /// Sizes and times of the line's trace files at load.
    const std::string& DataStamp() const { return dataStamp_; }
    int LineIndex() const { return lineIndex_; }

    // Per-trace values.
    bool HasPcdData() const { return pcd_.view.data != nullptr; }
    void LoadPcdData();
    bool BuildReducedPcd();
    void GetPcdRange(int& minimum, int& maximum) const;
    ClvrDataPtr* GetAverageTrace() { return &avgTrace_; }

private:
    int SaveParameters(const CJqlDataBlockInterface::SFileInfo& info);
    static SMeasure CalculateAntennaSepatation(const CJqlSettingsBlock_V110* settings);
    void SetupTempDir(const std::filesystem::path& gridFilePath);
    /// zeroFill false for a buffer that a read fills whole at once.
    bool AllocateData(EProcessLevel level, bool zeroFill = true);
    bool ProcessData(EProcessLevel level, int& steps);
    bool LoadLevelData(int level);
    bool LoadRawData();
    bool SaveLevelData(int level);
    void ReverseLine();
    void ReverseLinePoints();
    /// The file of a data file named `stored` (its folder and name) in the grid file with `extension`,
    /// below the grid folder whatever its case; empty when the name would lead elsewhere.
    std::filesystem::path DataFile(const std::string& stored, const char* extension) const;
    double VelocityOrDocument(double velocity) const;
    const SProcessParams& Params() const { return document_->Settings().process; }

    std::vector<SPosition> positions_;
    ISliceDocument* document_;
    CProcessedLineMng* manager_;
    std::array<ClvrDataPtr, kLevelCount> levels_{};
    ClvrDataPtr avgTrace_{};
    std::array<bool, kLevelCount> cacheValid_{};
    std::array<bool, kLevelCount> inMemory_{};
    const CJqlDataBlockInterface_V110* dataBlock_;
    SGPRParam param_;
    int lineIndex_;
    int gridIndex_;
    ELineType lineType_;
    int traceCount_ = 0;
    int fileCount_ = 0;
    std::filesystem::path gridFolder_;
    std::string gridStem_;
    std::filesystem::path tempFolder_;
    bool reversed_ = false;
    // Raw data that could not be read has been reported once; the opening asks for it several times.
    bool rawUnreadable_ = false;
    std::array<bool, kLevelCount> keepFile_{};
    int tempFiles_ = 3;
    ClvrDataPtr pcd_{};
    ClvrDataPtr reducedPcd_{};
    int pcdMin_ = 0;
    int pcdMax_ = 0;
    /// Size and time of the line's trace files, taken at load.
    std::string dataStamp_;
};

}  // namespace Orlo::Kordel
