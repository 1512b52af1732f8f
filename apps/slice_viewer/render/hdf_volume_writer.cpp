// The HDF volume through the library's scientific data set interface, every call checked.

#include "apps/slice_viewer/render/hdf_volume_writer.h"

#include <fcntl.h>
#include <hdf/mfhdf.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

#include "apps/slice_viewer/render/slice.h"
#include "utils/core/units/numeric.h"

namespace Orlo::Kordel {

namespace {

// Builds an HDF4 volume slice by slice under a temporary name, then renames it over the target.
// The order is Open, CreateVolume, WriteSlice for each index, SetDimensions, Commit; the scales
// that SetDimensions writes are filled by WriteSlice, so it has to follow the slices. Check keeps
// the first failed library call in error_, and Commit does not rename once that is set. Discard
// closes what is open and removes the temporary file for Open, Commit and the destructor.
thread_local CScopedHdfFault* g_fault = nullptr;

}  // namespace

// Works in double because the byte count can exceed an int. For 1000 x 1000 cells a slice takes
// 8,000,000 bytes, so 300 slices come down to 268; at 1024 x 1024, 256 slices are exactly 2^31
// bytes and the answer is 255.
int HdfSlicesWithinLimit(int nx, int ny, int nz) {
    const double perSlice = static_cast<double>(nx) * ny * 8;
    while (nz > 0 && perSlice * nz >= 2147483648.0) --nz;
    return nz;
}

// Nested faults form a chain through outer_, and only the innermost counts calls, so they must end
// in reverse order on the thread that made them.
CScopedHdfFault::CScopedHdfFault(int call) : left_(call), outer_(g_fault) {
    g_fault = this;
}

CScopedHdfFault::~CScopedHdfFault() {
    g_fault = outer_;
}

// With a start of 3 the count goes 2, 1, 0 and the third call fails; at 0 the test stops short, so
// later calls pass.
bool HdfCallMustFail() {
    return g_fault && g_fault->left_ > 0 && --g_fault->left_ == 0;
}

CHdfVolumeWriter::~CHdfVolumeWriter() {
    Discard();
}

// Runs after the library call was made, so a forced failure can leave a valid id behind that the
// caller still has to close.
bool CHdfVolumeWriter::Check(int result, const char* call) {
    if (HdfCallMustFail()) result = FAIL;
    if (result == FAIL && error_.empty()) error_ = std::string(call) + " failed";
    return result != FAIL;
}

bool CHdfVolumeWriter::Open(const std::string& fileName) {
    Discard();
    fileName_ = fileName;
    error_.clear();
    // A fresh name beside the target, so that the rename that puts it in place stays on one file system.
    std::random_device random;
    const std::filesystem::path target(fileName);
    tempName_ =
        (target.parent_path() / ("." + target.filename().string() + "." + std::to_string(random()) + ".part"))
            .string();
    fileId_ = SDstart(tempName_.c_str(), DFACC_CREATE);
    if (!Check(fileId_, "SDstart")) {
        // The id is real here when the failure was forced by Check.
        if (fileId_ != FAIL) SDend(fileId_);
        fileId_ = -1;
        std::error_code ignored;
        std::filesystem::remove(tempName_, ignored);
        tempName_.clear();
        return false;
    }
    return true;
}

bool CHdfVolumeWriter::CreateVolume(const std::string& name, int nx, int ny, int nz, double xOrigin,
                                    double yOrigin, double xStep, double yStep) {
    if (fileId_ == -1 || nx <= 0 || ny <= 0 || nz <= 0) return false;
    nx_ = nx;
    ny_ = ny;
    nz_ = nz;
    xOrigin_ = xOrigin;
    yOrigin_ = yOrigin;
    xStep_ = xStep;
    yStep_ = yStep;
    // One slice buffer serves the whole volume and is overwritten by each WriteSlice.
    slice_.assign(static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny), 0.0);
    xScale_.assign(static_cast<std::size_t>(nx), 0.0);
    yScale_.assign(static_cast<std::size_t>(ny), 0.0);
    zScale_.assign(static_cast<std::size_t>(nz), 0.0);
    int32 dims[3] = {ny, nx, nz};
    datasetId_ = SDcreate(fileId_, name.c_str(), DFNT_FLOAT64, 3, dims);
    if (!Check(datasetId_, "SDcreate")) {
        if (datasetId_ != FAIL) SDendaccess(datasetId_);
        datasetId_ = -1;
        return false;
    }
    return true;
}

bool CHdfVolumeWriter::WriteSlice(int index, double z, const SCellGrid& grid) {
    if (datasetId_ == -1 || index < 0 || index >= nz_ || grid.nx != nx_ || grid.ny != ny_) return false;
    zScale_[static_cast<std::size_t>(index)] = Orlo::Round(z, 8);
    for (int j = 0; j < ny_; ++j) {
        // Rows are stored upside down: with ny_ = 4, grid row 0 goes to buffer row 3.
        double* row = &slice_[static_cast<std::size_t>(ny_ - 1 - j) * static_cast<std::size_t>(nx_)];
        for (int i = 0; i < nx_; ++i) row[i] = grid.At(i, j);
        yScale_[static_cast<std::size_t>(j)] = Orlo::Round(yStep_ * j + yOrigin_, 8);
    }
    for (int i = 0; i < nx_; ++i)
        xScale_[static_cast<std::size_t>(i)] = Orlo::Round(xStep_ * i + xOrigin_, 8);
    // The slice number is the last dimension, so one write covers all rows and columns at a single
    // depth.
    int32 start[3] = {0, 0, index};
    int32 edge[3] = {ny_, nx_, 1};
    return Check(SDwritedata(datasetId_, start, nullptr, edge, slice_.data()), "SDwritedata");
}

bool CHdfVolumeWriter::SetDimensions() {
    if (datasetId_ == -1) return false;
    struct SDim {
        const char* name;
        int count;
        std::vector<double>* scale;
    };
    // The order must match dims in CreateVolume, since d selects the dimension.
    const SDim dims[] = {{"DimY", ny_, &yScale_}, {"DimX", nx_, &xScale_}, {"DimZ", nz_, &zScale_}};
    for (int d = 0; d < 3; ++d) {
        const int32 dim = SDgetdimid(datasetId_, d);
        if (!Check(dim, "SDgetdimid") || !Check(SDsetdimname(dim, dims[d].name), "SDsetdimname") ||
            !Check(SDsetdimscale(dim, dims[d].count, DFNT_FLOAT64, dims[d].scale->data()), "SDsetdimscale"))
            return false;
    }
    return true;
}

bool CHdfVolumeWriter::Commit() {
    bool ok = error_.empty() && fileId_ != -1 && datasetId_ != -1;
    // The call stands before "&& ok" so that the handle is released even after an earlier failure.
    if (datasetId_ != -1) ok = Check(SDendaccess(datasetId_), "SDendaccess") && ok;
    datasetId_ = -1;
    if (fileId_ != -1) ok = Check(SDend(fileId_), "SDend") && ok;
    fileId_ = -1;
    if (ok) {
        // The volume reaches the disk before it takes the target's name, and the name before we report.
        const int fd = ::open(tempName_.c_str(), O_RDONLY | O_CLOEXEC);
        ok = fd >= 0 && ::fsync(fd) == 0;
        if (fd >= 0) ::close(fd);
        ok = ok && std::rename(tempName_.c_str(), fileName_.c_str()) == 0;
        if (ok) {
            std::string folder = std::filesystem::path(fileName_).parent_path().string();
            // A bare file name has no parent path; its folder is the current one.
            if (folder.empty()) folder = ".";
            const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (dir >= 0) {
                ::fsync(dir);
                ::close(dir);
            }
            tempName_.clear();
        } else if (error_.empty()) {
            error_ = "the file could not be put in place";
        }
    }
    // After success nothing is left to do here; after a failure this removes the temporary file.
    Discard();
    return ok;
}

void CHdfVolumeWriter::Discard() {
    // Access to the data set ends before its file is closed.
    if (datasetId_ != -1) SDendaccess(datasetId_);
    datasetId_ = -1;
    if (fileId_ != -1) SDend(fileId_);
    fileId_ = -1;
    if (!tempName_.empty()) {
        std::error_code ignored;
        std::filesystem::remove(tempName_, ignored);
        tempName_.clear();
    }
}

}  // namespace Orlo::Kordel
