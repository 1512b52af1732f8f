#pragma once
// A volume of slices in an HDF4 scientific data set file, written slice by slice through one buffer of
// doubles: one rank-3 set of 64-bit floats (rows, columns, slices) with a named scale per dimension. The
// file is built under a temporary name beside the target and put in place only when every call of the
// HDF library succeeded; otherwise nothing is left.

#include <cstdint>
#include <string>
#include <vector>

namespace Orlo::Kordel {

struct SCellGrid;

/// How many of `nz` slices of nx x ny doubles a volume holds while it stays below 2^31 bytes; 0 when not
/// even one does.
int HdfSlicesWithinLimit(int nx, int ny, int nz);

class CHdfVolumeWriter {
public:
    CHdfVolumeWriter() = default;
    /// Ends the access and closes; a volume not committed is removed.
    ~CHdfVolumeWriter();
    CHdfVolumeWriter(const CHdfVolumeWriter&) = delete;
    CHdfVolumeWriter& operator=(const CHdfVolumeWriter&) = delete;

    /// Starts the file for `fileName`; false when it cannot be created.
    bool Open(const std::string& fileName);
    /// The data set `name` of ny x nx x nz values, with the positions of the first cell and the steps.
    bool CreateVolume(const std::string& name, int nx, int ny, int nz, double xOrigin, double yOrigin,
                      double xStep, double yStep);
    /// Slice `index` at height `z` from the area's cells of `grid`, the largest y in the first row.
    bool WriteSlice(int index, double z, const SCellGrid& grid);
    /// Names the dimensions "DimY", "DimX", "DimZ" and gives them their scales.
    bool SetDimensions();
    /// Ends the access, closes the file and puts it in place; false when any step failed before or now.
    bool Commit();
    /// What failed, empty while nothing has.
    const std::string& Error() const { return error_; }

private:
    bool Check(int result, const char* call);
    void Discard();

    int32_t fileId_ = -1;
    int32_t datasetId_ = -1;
    std::string fileName_;
    std::string tempName_;
    int nx_ = 0, ny_ = 0, nz_ = 0;
    double xOrigin_ = 0, yOrigin_ = 0, xStep_ = 0, yStep_ = 0;
    std::vector<double> slice_, xScale_, yScale_, zScale_;
    std::string error_;
};

/// While it lives, the `call`-th checked call of the HDF library on this thread (from 1) fails, as a full
/// disk or a library fault would make it.
class CScopedHdfFault {
public:
    explicit CScopedHdfFault(int call);
    ~CScopedHdfFault();
    CScopedHdfFault(const CScopedHdfFault&) = delete;
    CScopedHdfFault& operator=(const CScopedHdfFault&) = delete;

private:
    friend bool HdfCallMustFail();
    int left_;
    CScopedHdfFault* outer_;
};

}  // namespace Orlo::Kordel
