#include "apps/line_viewer/document/vadro_view_doc.h"

#include "container/qrb.h"
#include "utils/core/orlo_error.h"
#include "utils/files/stored_path.h"

namespace Trevan {

namespace {

constexpr const char* kDatabaseName = "INTERP.SDB";

/// The text formatted with one name in place of its "%s".
std::string WithName(const char* format, const std::string& name) {
    std::string text = format;
    if (const std::size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, name);
    return text;
}

}  // namespace

double CVadro_ViewDoc::MemoryEstimate(int32_t traces, int32_t points) {
    return ((static_cast<double>(points) + 128.0) * 2.0 * static_cast<double>(traces) + 4000000.0) * 6.0;
}

std::string CVadro_ViewDoc::LoadFailureText(int code, const std::string& name) {
    switch (code) {
        case -1:
            return WithName(
                "Unable to access HD and/or DT1 file:\n%s\nOperation stopped.\n\nPlease check file name and "
                "path.",
                name);
        case -2:
            return WithName("Unable to load HD file:\n%s.hd\nOperation stopped.\n\nFile may be corrupted.",
                            name);
        case -3:
            return WithName("Unable to load DT1 file:\n%s.dt1\nOperation stopped.\n\nFile may be corrupted.",
                            name);
        case -4:
            return WithName(
                "Unable to load DT1 file:\n%s.dt1\nOperation stopped.\n\nDirectory may not be read-only.",
                name);
        case -5:
            return WithName(
                "Unable to load configuration file file:\n%s.ini\nOperation stopped.\n\nFile may not be "
                "read-only.",
                name);
        case -6:
            return WithName("Unabale to load DT1 file:\n%s.dt1\nFile\nPath must have a valid drive.", name);
        default:
            return WithName("Unknown problem, unable to load:\n%s\nOperation stopped.", name);
    }
}

bool CVadro_ViewDoc::OnOpenDocument(const std::string& path) {
    std::string line = path;
    if (Orlo::QRB::is_hd(line)) line = line.substr(0, line.rfind('.'));
    dropped_ = false;
    linePath_ = line;
    SetPathName(line);
    const std::string name = Orlo::StoredFileName(line);
    const int code = LoadData(line);
    if (code == 0 && !ReserveMemory(line)) return false;
    if (code != 0) {
        host_.ShowBox({LoadFailureText(code, name), "", EBoxIcon::kWarning});
        return false;
    }
    // A line opened while no project is loaded (its work folder failed to open) has no database to use.
    const std::optional<std::string> root = host_.ProjectRoot();
    if (!root) return true;
    try {
        host_.OpenInterpDatabase(std::filesystem::path(*root) / kDatabaseName);
    } catch (const Orlo::CError& e) {
        host_.ShowBox({e.what(), "Error", EBoxIcon::kWarning});
        return false;
    }
    return true;
}

int CVadro_ViewDoc::LoadData(const std::string& linePath) {
    host_.EnableMainWindow(false);
    const int code = rawLine_.Load(linePath);
    host_.EnableMainWindow(true);
    return code;
}

bool CVadro_ViewDoc::ReserveMemory(const std::string& linePath) {
    const SHDHeader* header = rawLine_.GetHDFile().GetHeader();
    if (!header) return true;
    const double estimate = MemoryEstimate(header->numberOfTraces, header->pointsPerTrace);
    memoryReserve_ += estimate;
    if (host_.CheckMemoryBudget()) return true;
    memoryReserve_ -= estimate;
    host_.ShowBox(
        {WithName("Unable to load DT1 file:\n%s.dt1\nOperation stopped.\n\nInsufficient memory, too many "
                  "data Lines displayed.\nPlease select fewer Lines to show or close data windows to free "
                  "memory.\n\nClick OK for Trevan to open as many lines as possiable with the memory "
                  "available.",
                  linePath),
         "Error", EBoxIcon::kInformation});
    return false;
}

void CVadro_ViewDoc::SetPathName(const std::string& /*name*/, bool /*addToRecent*/) {
    // Whatever name the caller has, the document is known by its line.
    title_ = Orlo::StoredFileName(linePath_);
}

void CVadro_ViewDoc::SetTitle(const char* title) {
    if (title) title_ = title;
}

std::string CVadro_ViewDoc::GetDisplayTitle(int mode) const {
    switch (mode) {
        case 1:
            return host_.ProjectName() + "\\" + host_.GetLineLabel(linePath_);
        case 2:
            return host_.GetLineLabel(linePath_);
        case 3:
            return title_;
        default:
            return {};
    }
}

}  // namespace Trevan
