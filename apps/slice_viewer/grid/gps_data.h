#pragma once
// The GPS positions of every trace of the open grid's lines, read from the lines' GPS files (NMEA
// sentences tied to traces) and position files, all projected into one UTM zone; their extents; and the
// local-to-world record that ties the grid's local coordinates to the world.

#include <cfloat>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "apps/slice_viewer/grid/gps_settings.h"
#include "utils/gps/ll2utm.h"

namespace Orlo {
class GprParam;
}

namespace Orlo::Kordel {

/// One position of a trace.
struct SGpsBlock {
    double x = 0;       ///< easting or local x
    double y = 0;       ///< northing or local y
    double z = 0;       ///< altitude
    int16_t valid = 0;  ///< 0 none, 2 valid, 3 valid and left alone by re-projection
    int32_t zone = 0;
    char letter = 0;
    double topo = DBL_MAX;  ///< topographic value; DBL_MAX: none
};

/// The positions of one trace: 0 local, 1 shown (fixes and the values between them), 2 raw fix.
struct SGpsSample {
    SGpsBlock blocks[3];
    int32_t reserved[6] = {};
    std::string sentence;
    std::string text;
    int32_t trace = 0;  ///< from 1
    bool excluded = false;
};

/// The four bounds of a set of positions.
struct SGpsExtent {
    double minY = 0, maxY = 0, minX = 0, maxX = 0;
    bool set = false;
    void Add(double x, double y);
};

/// One line of a grid.
struct SGpsLine {
    int32_t line = 0;
    int32_t traceCount = 0;
    int32_t lastFixTrace = 0;
    double localStartX = 0, localEndX = 0;  ///< metres
    double localStartY = 0, localEndY = 0;
    SGpsExtent extent;
    std::string dataFile;
    std::vector<SGpsSample> samples;  ///< sample i belongs to trace i + 1
};

/// The plan view's grid-to-world transform as its GPS overlay holds it: its angle (radians), its X and Y
/// offsets, and the world position (UTM metres) of a local one (metres).
struct SGridTransform {
    double angle = 0;
    double offsetX = 0, offsetY = 0;
    std::function<void(double localX, double localY, double& worldX, double& worldY)> inverse;
};

class CGPSData {
public:
    explicit CGPSData(int owner = 0) : owner_(owner) {}
    ~CGPSData() { Clear(); }
    CGPSData(const CGPSData&) = delete;
    CGPSData& operator=(const CGPSData&) = delete;

    void Clear();
    std::map<int32_t, SGpsLine>& GetOrAddEntry(int grid);
    /// The line, created when missing; a larger trace count appends cleared samples.
    SGpsLine& GetLineSamples(int grid, int line, int traceCount = -1);
    SGpsSample* GetSample(int grid, int line, int trace);
    SGpsBlock* GetSampleBlock(int grid, int line, int trace, int block);
    void AddGPSSample(int grid, int line, int traceCount, const std::string& dataFile);

    /// Reads a GPS file: fixes go to block 1 with `raw`, else block 2, and every trace gets a shown
    /// position. The number of usable fixes, or -1 when the file cannot be opened (`error` says why;
    /// sentences with a field lost or a failed checksum are listed there and skipped). The messages name
    /// the file `shownName` (its name in the grid), or its path when that is empty.
    int LoadGPSFile(int grid, int line, int traceCount, const std::filesystem::path& path, std::string& error,
                    bool raw, const std::string& shownName = {});
    /// Reads a position file of "trace,value" lines: 0, -1 cannot open, -2 format, -3 traces out of order.
    int LoadPositionFile(int grid, int line, int traceCount, const std::filesystem::path& path, bool raw);
    /// Positions for a line's traces: from its trace headers when its header says they hold positions
    /// (geographic ones projected into the working zone), else from its GPS file when one is given (as
    /// raw fixes), else the fixes read before become the shown positions. The traces given a position,
    /// or -1 (`error` says why) when a file cannot be read.
    int LoadLineGPS(const GprParam& header, int grid, int line, int traceCount,
                    const std::filesystem::path* gpsFile, std::string& error);
    /// Projects a fix into the record's zone (the first fix's, unless a zone is stated).
    void ProjectToFixedZone(const SLatLong& ll, SUTM& utm);
    void ReprojectToZone(int zone, char letter);
    /// The extent of a block's positions (block 2: of the fixes), or the local extent without fixes.
    SGpsExtent ComputeExtents(int block);
    void Refresh() { ComputeExtents(2); }

    /// Keeps the document's record and a copy of it with the points in the working zone and in metres.
    void SetLocalWorldSettings(SLocalWorldSettings* record);
    void ResetLocalWorldSettings(int mode);
    /// Derives the record from the plan view's transform: the working zone stated, rotation and shift
    /// from the transform, the control points at the grid's local origin and at its far corner.
    void FitLocalWorldToGrid(SLocalWorldSettings& record, const SGridTransform& transform) const;

    /// Writes the shown positions of the line into the trace headers of its trace file `name` inside
    /// `gridFolder`, replacing the file only once it is whole. False with `error` set otherwise.
    bool WritePositionsToDT1(const std::filesystem::path& gridFolder, const std::string& name,
                             int64_t samples, int grid, int line, std::string& error);

    SLocalWorldSettings* GetLocalWorldSettings() const { return document_; }
    const SLocalWorldSettings& LocalCopy() const { return copy_; }
    int GetGPSFormatValue() const { return Record().ellipsoid; }
    int GetUtmZone(int stated) const { return stated ? Record().statedZone : Record().workingZone; }
    char GetUtmZoneLetter(int stated) const {
        return stated ? Record().statedZoneLetter : Record().workingZoneLetter;
    }
    void SetUtmZone(int stated, int zone) { (stated ? Record().statedZone : Record().workingZone) = zone; }
    void SetUtmZoneLetter(int stated, char letter) {
        (stated ? Record().statedZoneLetter : Record().workingZoneLetter) = letter;
    }
    bool HasGPSData() const { return gpsPresent_; }
    void SetHasGPSData(bool v) { gpsPresent_ = v; }
    bool HasTopoData() const { return topoPresent_; }
    void SetHasTopoData(bool v) { topoPresent_ = v; }
    bool GetStatus() const { return changed_; }
    void SetStatus(bool v) { changed_ = v; }
    double MeanX() const { return meanX_; }
    double MeanY() const { return meanY_; }
    int Owner() const { return owner_; }

private:
    SLocalWorldSettings& Record() { return document_ ? *document_ : copy_; }
    const SLocalWorldSettings& Record() const { return document_ ? *document_ : copy_; }

    int owner_;
    bool changed_ = false;
    bool gpsPresent_ = false;
    bool topoPresent_ = false;
    std::map<int32_t, std::map<int32_t, SGpsLine>> grids_;
    SLocalWorldSettings* document_ = nullptr;
    SLocalWorldSettings copy_;
    SGpsExtent extents_[3];
    SGpsExtent localExtent_;  ///< of the lines' local starts and ends, from the last extent computed
    double meanX_ = 0, meanY_ = 0;
    double meanLocalX_ = 0, meanLocalY_ = 0;
};

}  // namespace Orlo::Kordel
