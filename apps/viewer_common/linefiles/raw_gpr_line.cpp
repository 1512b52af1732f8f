#include "apps/viewer_common/linefiles/raw_gpr_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "utils/files/path_lookup.h"
#include "utils/gpr/line_sample_server.h"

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

}  // namespace

int CRawGprLine::Load(std::string name) {
    path_.clear();
    const int h = header_.Load(Orlo::ResolveExistingPath(name + ".hd").string());
    if (h == ENOENT || h == EINVAL) return -1;  // missing, or no file to read (a pipe, a folder)
    if (h != 0) return -2;
    if (const int bad = ProbeFolder(name)) return bad;
    if (const int bad = ProbeSettingsFile(name)) return bad;
    const SHDHeader* hd = header_.GetHeader();
    const int t = traces_.Load(Orlo::ResolveExistingPath(name + ".dt1").c_str(), hd->numberOfTraces,
                               hd->pointsPerTrace);
    if (t == -2) return -1;
    if (t != 0) return -3;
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
    return !path_.empty() && Orlo::LineAvailableRange(traces_, axes, which);
}

int CRawGprLine::GetDataCdp(ClvrDataPtr& out, const Clvr3DDataAxis* requested, const void*) const {
    if (path_.empty()) return -1;
    return Orlo::ServeLineSamples(traces_, out, requested);
}

bool CRawGprLine::SourceChanged(const void*) const {
    return path_.empty();
}

unsigned int CRawGprLine::EdgeEffect(bool) const {
    return 0;
}

}  // namespace Trevan
