// The manifest, "settings.json" and the restore-point comment of line headers.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "project/project.h"
#include "project/project_p.h"
#include "utils/core/chelper.h"
#include "utils/core/orlo_error.h"
#include "utils/files/saves/atomic_file.h"
#include "utils/files/stored_path.h"
#include "utils/files/work_folder.h"
#include "utils/gpr/gprparam.h"

namespace fs = std::filesystem;

namespace Orlo {
namespace {

/// The comment that marks a header saved as a restore point.
constexpr std::string_view kRestorePointMark = "= Restore point";

/// False only when the file's bytes do not hold `text`. A header's comments are its lines as written (a
/// CR LF read as LF), so a header without the bytes has no comment holding them; a file that cannot be
/// read here is left to the header's own reading.
bool MayContain(const std::string& file, std::string_view text) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return true;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return in.bad() || bytes.find(text) != std::string::npos;
}

constexpr const char* kManifest = "manifest";

bool IsDatabaseSideFile(const fs::path& relative) {
    const std::string name = relative.string();
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        if (name == std::string(Project::_db_name) + suffix) return true;
    return false;
}

}  // namespace

std::string QuotedPath(const std::string& path) {
    std::string out = "\"";
    for (const char c : path) {
        if (c == '"' || c == '&') out += '&';
        out += c;
    }
    return out + '"';
}

void Project::WriteManifest() const {
    WriteProjectManifest(WorkDir());
}

void WriteProjectManifest(const fs::path& root) {
    std::string text = ";MFEST@@\r\n;VER=0.9.0.0\r\n[File List]\r\n";
    bool listedSelf = false;
    try {
        for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
             ++it) {
            const fs::path relative = it->path().lexically_relative(root);
            // The lock belongs to this process, not to the project, and the open database's side files
            // are gone once it is closed for the archive: neither travels.
            if (relative == CWorkFolder::kLockFile || IsDatabaseSideFile(relative)) continue;
            if (relative == kManifest) listedSelf = true;
            text += QuotedPath(NativeToStored(fs::path(".") / relative)) + "\r\n";
        }
        // The file written here is part of the folder it lists.
        if (!listedSelf) text += QuotedPath(NativeToStored(fs::path(".") / kManifest)) + "\r\n";
    } catch (const fs::filesystem_error& e) {
        throw CError(-1600, std::string("Error writing manifest: ") + e.what(), 5, "project");
    }
    std::error_code ec;
    if (!WriteFileAtomically(root / kManifest, text, &ec))
        throw CError(-1600, "Error writing manifest: " + ec.message(), 5, "project");
}

void Project::UpdateSetting(const std::string& key, const std::string& value) {
    // Always a replacement: the file stays an object with one value per key.
    settingsRef_.SetValue(key, value);
    settings_.JSONWrite(WorkDir() / JSON_SETTINGS_FILE);
}

void Project::UpdateSurveyDate(const std::shared_ptr<DB::CDBCollection>& collection, int lineId) {
    if (!collection) return;
    const std::shared_ptr<DB::CDBGprLine> line = collection->Line(lineId);
    if (!line) return;
    const std::shared_ptr<GprParam> header = line->GetGprParam();
    const auto fields = header ? header->GetGprParam() : nullptr;
    if (!fields) return;
    std::string date;
    if (!CStr::LooksLikeDate(fields->DateLine, &date, true)) date.clear();
    // A line without a date says nothing about the survey; storing its empty text would pin the date.
    if (date.empty()) return;
    const std::string current = GetSurveyDate();
    if (current.empty() || current < date) UpdateSetting(JSON_KEY_SURVEYDATE, date);
}

std::string Project::GetSurveyDate() const {
    return settings_.GetValue(JSON_KEY_SURVEYDATE);
}

void Project::ClearRestorePoint(const std::string& header) {
    // Every copied line passes here, and few carry the mark: a header whose bytes lack it is not parsed.
    if (!MayContain(header, kRestorePointMark)) return;
    GprParam param;
    if (param.Load(header) != 0) return;
    std::string last;
    if (param.FindComments(std::string(kRestorePointMark), &last) == 0) return;
    if (param.DeleteComment(last) != 0 && param.Save(header) != 0)
        throw CError(-1600, "Cannot save the header " + header, 5, "project");
}

}  // namespace Orlo
