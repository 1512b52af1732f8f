#include "apps/viewer_common/linefiles/raw_gpr_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <system_error>
#include <vector>

#include "utils/files/path_lookup.h"

namespace fs = std::filesystem;

namespace Trevan {
namespace {

/// Writable by the rules a user expects even when running as root (where access() grants everything):
/// the owner's write bit must be set, and access() must agree.
bool Writable(const fs::path& path, const struct stat& st) {
    return (st.st_mode & S_IWUSR) != 0 && ::access(path.c_str(), W_OK) == 0;
}

/// 0 when the folder exists, is a folder and can be written; else -4.
int ProbeFolder(const std::string& name) {
    fs::path folder = fs::path(name).parent_path();
    if (folder.empty()) folder = ".";
    const fs::path found = Orlo::ResolveExistingPath(folder);
    struct stat st {};
    if (::stat(found.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !Writable(found, st)) return -4;
    return 0;
}

/// 0 when the view-settings file can be opened for reading and writing, or is not there yet (its folder
/// was found writable: the first save makes it); else -5. Nothing is created to find out: a probe made
/// under the file's own name and killed before it went would stand there as an empty settings file.
int ProbeSettingsFile(const std::string& name) {
    const fs::path given = name + ".ini";
    const auto found = Orlo::FindExistingPath(given);
    if (!found) {
        // A link whose target is gone is no file to read, and a save through it would land elsewhere.
        struct stat st {};
        return ::lstat(given.c_str(), &st) == 0 ? -5 : 0;
    }
    // Only a regular file: a pipe planted at the name would keep its later reading waiting.
    struct stat st {};
    if (::stat(found->c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !Writable(*found, st)) return -5;
    const int fd = ::open(found->c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -5;
    ::close(fd);
    return 0;
}

constexpr int32_t kHeaderBytes = CDT1File::TRACEHDR_BYTESIZE;

/// Reads the records of traces first1..last1 of a file of `sampleCount` samples a trace straight into
/// their places: each trace's header to `headers` (128 bytes a trace, when given) and its samples
/// first0..last0 to `samples`, trace after trace; what is not kept is read into a scrap piece. 0 read; -1
/// the file ended first; -2 it could not be read.
int ReadRecords(const Orlo::CByteSource& file, int32_t sampleCount, const Clvr3DDataAxis* range,
                char* headers, char* samples) {
    const Clvr3DDataAxis &wanted = range[0], &traces = range[1];
    const std::size_t before = 2 * std::size_t(wanted.first),
                      kept = 2 * std::size_t(wanted.last - wanted.first + 1);
    const std::size_t after = 2 * std::size_t(sampleCount - wanted.last - 1);
    std::vector<char> scrap(std::max<std::size_t>({kHeaderBytes, before, after}));
    const int64_t record = kHeaderBytes + 2 * int64_t(sampleCount);
    // Four pieces a record at most, as many records a call as the system takes pieces.
    constexpr int64_t kRecordsACall = IOV_MAX / 4;
    std::vector<iovec> pieces;
    pieces.reserve(std::size_t(IOV_MAX));
    for (int64_t t = traces.first; t <= traces.last;) {
        const int64_t count = std::min<int64_t>(kRecordsACall, traces.last - t + 1);
        pieces.clear();
        for (int64_t k = t; k < t + count; ++k) {
            const int64_t index = k - traces.first;
            pieces.push_back(
                {headers ? headers + index * kHeaderBytes : scrap.data(), std::size_t(kHeaderBytes)});
            if (before) pieces.push_back({scrap.data(), before});
            pieces.push_back({samples + std::size_t(index) * kept, kept});
            if (after) pieces.push_back({scrap.data(), after});
        }
        const int64_t got = file.ReadAt(t * record, pieces.data(), int(pieces.size()));
        if (got < 0) return -2;
        if (got < count * record) return -1;
        t += count;
    }
    return 0;
}

/// A new buffer for samples first0..last0 of traces first1..last1 (samples on axis 0, traces on axis 1).
bool AllocateSamples(ClvrDataPtr& out, int32_t first0, int32_t last0, int32_t first1, int32_t last1) {
    return CdpAllocate(&out, 2, first0, last0, first1, last1, 0, 0, 0) != 0;
}

}  // namespace

CRawGprLine::CRawGprLine() {
    CdpClear(&loaded_);
}

CRawGprLine::~CRawGprLine() {
    CdpRelease(&loaded_);
}

void CRawGprLine::Unload() {
    path_.clear();
    traces_.ReleaseBuffer();
    traceCount_ = sampleCount_ = 0;
    file_ = Orlo::CByteSource::FromMemory({});
    const std::lock_guard lock(loadedLock_);
    CdpRelease(&loaded_);
}

int CRawGprLine::Load(std::string name) {
    Unload();
    const int h = header_.Load(Orlo::ResolveExistingPath(name + ".hd").string());
    if (h == ENOENT || h == EINVAL) return -1;  // missing, or no file to read (a pipe, a folder)
    if (h != 0) return -2;
    if (const int bad = ProbeFolder(name)) return bad;
    if (const int bad = ProbeSettingsFile(name)) return bad;
    const SHDHeader* hd = header_.GetHeader();
    const std::string tracePath = Orlo::ResolveExistingPath(name + ".dt1").string();
    Orlo::CByteSource source = Orlo::CByteSource::OpenFile(tracePath);
    const int64_t traces = hd->numberOfTraces, samples = hd->pointsPerTrace;
    // The counts are checked against the file before anything is allocated.
    if (const int fit = Orlo::CheckTraceRecords(source, traces, samples); fit != 0)
        return fit == -2 ? -1 : -3;
    if (!traces_.AllocateBuffer(2, int32_t(traces), 0)) return -1;
    ClvrDataPtr read;
    CdpClear(&read);
    if (!AllocateSamples(read, 0, int32_t(samples) - 1, 0, int32_t(traces) - 1)) {
        traces_.ReleaseBuffer();
        return -1;
    }
    const Clvr3DDataAxis all[2] = {{2, 0, int32_t(samples) - 1}, {0, 0, int32_t(traces) - 1}};
    if (const int r = ReadRecords(source, int32_t(samples), all,
                                  static_cast<char*>(traces_.GetRawDataCdpPtr()->block->memory),
                                  static_cast<char*>(read.block->memory));
        r != 0) {
        CdpRelease(&read);
        traces_.ReleaseBuffer();
        return r == -2 ? -1 : -3;
    }
    const std::string warning =
        source.Size() > traces * (kHeaderBytes + 2 * samples) ? Orlo::LongerTraceFileWarning(traces) : "";
    traces_.SetFileName(tracePath);
    traces_.SetLoadWarning(warning);
    traces_.ImportFiducials();
    traceCount_ = int32_t(traces);
    sampleCount_ = int32_t(samples);
    file_ = std::move(source);
    {
        const std::lock_guard lock(loadedLock_);
        loaded_ = read;
    }
    params_.step = Orlo::CMeasure::ConvertTo(hd->stepSize.value, hd->stepSize.units, Orlo::UNIT_TYPE::METER);
    params_.timeZero = hd->timeZeroPoint;
    params_.sampleInterval = hd->sampleInterval;
    params_.frequency = hd->frequency;
    params_.separation = 0;
    path_ = std::move(name);
    return 0;
}

void CRawGprLine::SetTimeZero(double point) {
    header_.SetTimeZeroPoint(point);
    params_.timeZero = point;
}

const ICdpDataSource::SGprParam* CRawGprLine::GprParamPtr() const {
    return path_.empty() ? nullptr : &params_;
}

bool CRawGprLine::GetAvailableRange(Clvr3DDataAxis* axes, int which) const {
    if (path_.empty() || !axes || which >= 3) return false;
    // The ranges of the whole records as the trace file lays them out.
    const int32_t record = kHeaderBytes + 2 * sampleCount_;
    const Clvr3DDataAxis all[3] = {
        {2, -kHeaderBytes / 2, sampleCount_ - 1}, {record, 0, traceCount_ - 1}, {record * traceCount_, 0, 0}};
    if (which < 0)
        std::copy(all, all + 3, axes);
    else
        axes[which] = all[which];
    return true;
}

bool CRawGprLine::ReadSamples(ClvrDataPtr& out, const Clvr3DDataAxis* range) const {
    CdpRelease(&out);
    if (!AllocateSamples(out, range[0].first, range[0].last, range[1].first, range[1].last)) return false;
    if (ReadRecords(file_, sampleCount_, range, nullptr, static_cast<char*>(out.block->memory)) == 0)
        return true;
    CdpRelease(&out);
    return false;
}

int CRawGprLine::GetDataCdp(ClvrDataPtr& out, const Clvr3DDataAxis* requested, const void*) const {
    CdpRelease(&out);
    if (path_.empty()) return -1;
    const Clvr3DDataAxis whole[3] = {{2, 0, sampleCount_ - 1},
                                     {2 * sampleCount_, 0, traceCount_ - 1},
                                     {2 * sampleCount_ * traceCount_, 0, 0}};
    Clvr3DDataAxis wanted[3] = {whole[0], whole[1], whole[2]};
    const int16_t status = requested ? CdpIntersectAxes(wanted, whole, requested, 3) : 0;
    if (status < 0) return -1;
    if (status == 0) {
        // The samples of the load go to the first pull of the whole line, which may then process them
        // in place.
        const std::lock_guard lock(loadedLock_);
        if (loaded_.block) {
            out = loaded_;
            CdpClear(&loaded_);
            return 0;
        }
    }
    // Any other pull reads the samples it asks for again.
    if (!ReadSamples(out, wanted)) return -2;
    return status == 1 ? 0 : status;
}

bool CRawGprLine::RawSample(int16_t& out, int32_t trace, int32_t sample) const {
    if (path_.empty() || trace < 0 || trace >= traceCount_ || sample < 0 || sample >= sampleCount_)
        return false;
    const int64_t at =
        int64_t(trace) * (kHeaderBytes + 2 * int64_t(sampleCount_)) + kHeaderBytes + 2 * sample;
    unsigned char bytes[2];
    if (file_.ReadAt(at, bytes, 2) != 2) return false;
    out = int16_t(uint16_t(bytes[0] | (bytes[1] << 8)));
    return true;
}

bool CRawGprLine::SourceChanged(const void*) const {
    return path_.empty();
}

unsigned int CRawGprLine::EdgeEffect(bool) const {
    return 0;
}

}  // namespace Trevan
