#include "apps/line_viewer/document/vadro_view_doc.h"

#include <vector>

#include "apps/viewer_common/paint/ini_access.h"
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

CVadro_ViewDoc::~CVadro_ViewDoc() = default;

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
    Orlo::Ui::CDocument::SetTitle(QString::fromStdString(title_));
}

void CVadro_ViewDoc::SetPathName(const QString& path) {
    SetPathName(path.toStdString());
}

void CVadro_ViewDoc::SetTitle(const char* title) {
    if (!title) return;
    title_ = title;
    Orlo::Ui::CDocument::SetTitle(QString::fromStdString(title_));
}

bool CVadro_ViewDoc::LoadSettings(const SViewFileContext& context) {
    if (loaded_) return true;
    context_ = context;
    viewFile_ = linePath_.empty() ? std::string() : linePath_ + ".ini";
    display_.SetDataSource(&rawLine_);
    display_.SetBoxes(context_.boxes);
    const SHDHeader* header = display_.GetSourceLineHDHeader();
    if (viewFile_.empty() || !header) return false;
    settings_.Load(context_, viewFile_, &display_, header->startPosition.Units(), false);
    if (display_.GetSourceLineHeaderFlag()) settings_.settings.bipolarMode = false;
    settings_.LoadProcessing(context_, viewFile_, &display_);
    CViewParam::ComputeLimits(*header, settings_);
    saved_ = settings_;
    loaded_ = true;
    return true;
}

CViewParam CVadro_ViewDoc::SettingsToSave() const {
    CViewParam kept = settings_;
    if (gain_.fileColours) {
        kept.settings.sensitivity = (*gain_.fileColours)[0];
        kept.settings.contrast = (*gain_.fileColours)[1];
    }
    return kept;
}

namespace {

/// The one place the line's settings block is written: what the settings-file layer answers is said
/// through the host.
bool WriteSettingsFile(IDocumentHost& host, const CViewParam& settings, const SViewFileContext& context,
                       const std::string& file) {
    const bool written = settings.Save(context, file) == 1;
    // The settings-file access keeps a failed write for its owner unless a reporter of the program's
    // shows it at once: the document tells its host, in the words of the file's own box.
    const std::vector<Orlo::SIniFailure> failures =
        context.ini ? context.ini->TakeFailures() : std::vector<Orlo::SIniFailure>{};
    for (const Orlo::SIniFailure& failure : failures)
        host.ShowBox(
            {failure.text, failure.title, failure.warning ? EBoxIcon::kWarning : EBoxIcon::kInformation});
    if (written && failures.empty()) return true;
    if (failures.empty())
        host.ShowBox({"Unable to write the line's settings file:\n" + file, "Error", EBoxIcon::kWarning});
    return false;
}

}  // namespace

bool CVadro_ViewDoc::SaveSettings() {
    if (viewFile_.empty()) return true;
    return WriteSettingsFile(host_, SettingsToSave(), context_, viewFile_);
}

void CVadro_ViewDoc::SaveProcessing() {
    if (!viewFile_.empty()) settings_.SaveProcessing(context_, viewFile_);
}

bool CVadro_ViewDoc::SaveSettingsOnClose() {
    if (viewFile_.empty() || !loaded_) return true;
    // The processing section is taken again from the file: it may have been changed for the screen
    // alone (assisted picking), and whatever was kept was written to the file when it was made.
    CViewParam kept = SettingsToSave();
    kept.LoadProcessing(context_, viewFile_, &display_);
    return WriteSettingsFile(host_, kept, context_, viewFile_);
}

bool CVadro_ViewDoc::SettingsChanged() {
    // The reverse-pending mark and the display unit are not changes the user made to keep.
    const bool reversePending = settings_.settings.reverseChanged;
    settings_.settings.reverseChanged = saved_.settings.reverseChanged;
    CViewParam saved = saved_;
    CViewConversions::ConvertFields(&saved, settings_.settings.unitOfMeasure, &display_);
    saved.settings.unitOfMeasure = saved_.settings.unitOfMeasure;
    if (rawLine_.GetDT1File().GetFiducialCount() == 0) {
        // Both marks of both sides: the current text mark is cleared here, and a saved one left on
        // would count as a change on every line without fiducials.
        saved.settings.showFiducials = false;
        saved.settings.showFiducialText = false;
        settings_.settings.showFiducials = false;
        settings_.settings.showFiducialText = false;
    }
    const SProcessingSection& a = settings_.processing;
    const SProcessingSection& b = saved.processing;
    const bool processing = a.dewow != b.dewow || a.backgroundSubtraction != b.backgroundSubtraction ||
                            a.migration != b.migration || a.envelope != b.envelope ||
                            a.processEntry != b.processEntry || a.applyTopo != b.applyTopo;
    CViewParam current = SettingsToSave();
    current.settings.unitOfMeasure = saved.settings.unitOfMeasure;
    const bool changed = CViewParam::IsDifferent(current, saved) != 0 || processing;
    settings_.settings.reverseChanged = reversePending;
    return changed;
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
