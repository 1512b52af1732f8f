#include "apps/slice_viewer/document/gps_import.h"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <unordered_map>

#include "apps/slice_viewer/grid/gps_data.h"
#include "utils/files/path_lookup.h"
#include "utils/files/stored_path.h"

namespace Orlo::Kordel {

namespace fs = std::filesystem;

namespace {

constexpr int kOrder = 2;

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

/// Collects error texts up to the cap, then one closing line, then nothing.
class CReport {
public:
    explicit CReport(const char* closing) : closing_(closing) {}
    void Add(const std::string& text) {
        if (text.empty() || stopped_) return;
        if (count_ == kMaxImportErrors) {
            text_ += closing_;
            stopped_ = true;
            return;
        }
        text_ += text + "\n";
        ++count_;
    }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
    const char* closing_;
    int count_ = 0;
    bool stopped_ = false;
};

/// The file as the grid names it: below the grid's folder, with the folders between.
std::string NameInGrid(const fs::path& folder, const fs::path& file) {
    const fs::path relative = file.lexically_relative(folder);
    if (relative.empty() || *relative.begin() == "..") return file.filename().string();
    return relative.generic_string();
}

}  // namespace

bool SImportFile::IsGpr() const {
    return CJqlDataBlockInterface_V110::IsGPRData(extension);
}

std::vector<SImportLine> ListImportLines(const CJqlDataBlockInterface_V110& block) {
    std::vector<SImportLine> lines;
    for (int set = 0; set < block.GetSetCount(); ++set) {
        const int count = block.GetNumLines(set, -1);
        for (int line = 0; line < count; ++line) {
            SImportLine entry;
            entry.grid = set;
            entry.line = line;
            const int files = block.GetFileCount(line, set, -1, kOrder);
            for (int f = 0; f < files; ++f) {
                CJqlDataBlockInterface::SFileInfo info;
                if (block.GetFileInfo(info, f, line, -1, set, kOrder) <= 0) continue;
                // The grid file may have been written on another system: either separator ends a folder.
                std::string name = info.path;
                std::replace(name.begin(), name.end(), '\\', '/');
                entry.files.push_back({name, info.extension, info.dim2 > 0 ? info.dim2 : info.dim1});
            }
            lines.push_back(std::move(entry));
        }
    }
    return lines;
}

namespace {

/// The grid folder's names, upper-cased, each with the first entry of that name a listing gives: read
/// once for all the lines, since listing the folder for each line's file grows with the square of the
/// lines.
class CFolderNames {
public:
    explicit CFolderNames(fs::path folder) : folder_(std::move(folder)) {}

    /// The file `name`.`extension` below the folder (the grid file names a data file with the folder of its
    /// line, either separator), found ignoring case; never outside the folder, never through a link that
    /// leads out of it, and only a regular file.
    std::optional<fs::path> Resolve(const std::string& name, const std::string& extension) {
        if (!IsStoredNameContained(name) || StoredFileName(name).empty()) return std::nullopt;
        const std::optional<fs::path> joined = CheckedJoin(folder_, name + "." + extension);
        if (!joined) return std::nullopt;
        std::error_code ec;
        std::optional<fs::path> found;
        if (fs::exists(fs::symlink_status(*joined, ec)))
            found = *joined;
        else if (joined->parent_path() == folder_) {
            // A name directly in the grid's folder is looked up in one listing shared by all the lines.
            if (!listed_) List();
            const auto entry = entries_.find(Upper(joined->filename().string()));
            if (entry != entries_.end()) found = entry->second;
        } else {
            found = FindExistingPath(*joined);
        }
        // A link may still lead elsewhere: the file must lie below the folder itself.
        if (!found || !IsInsideFolder(folder_, *found) ||
            !fs::is_regular_file(fs::symlink_status(*found, ec)))
            return std::nullopt;
        return found;
    }

private:
    void List() {
        listed_ = true;
        std::error_code ec;
        for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec))
            entries_.try_emplace(Upper(it->path().filename().string()), it->path());
    }

    fs::path folder_;
    bool listed_ = false;
    std::unordered_map<std::string, fs::path> entries_;
};

}  // namespace

std::optional<fs::path> ResolveInFolder(const fs::path& folder, const std::string& name,
                                        const std::string& extension) {
    return CFolderNames(folder).Resolve(name, extension);
}

std::string ImportLinesGPSData(CGPSData& gps, const std::vector<SImportLine>& lines, const fs::path& folder,
                               int& gpsMode) {
    CReport gpsErrors("\n...\nToo many GPS errors to continue recording.");
    CReport topoErrors("\n...\nToo many Topo errors to continue recording.");
    bool singleFileGps = false;
    CFolderNames names(folder);
    for (const SImportLine& line : lines) {
        for (const SImportFile& file : line.files) {
            gps.AddGPSSample(line.grid, line.line, file.traces, file.name);
            if (line.files.size() < 2) {
                if (gpsMode == 2 && names.Resolve(file.name, "GPS")) singleFileGps = true;
                continue;
            }
            if (!file.IsGpr()) continue;
            for (const SImportFile& other : line.files) {
                if (&other == &file || other.IsGpr()) continue;
                const std::string ext = Upper(other.extension);
                if (ext.find("GPS") != std::string::npos) {
                    const auto path = names.Resolve(file.name, "GPS");
                    if (!path) {
                        gpsErrors.Add("GPS file of " + file.name + " not found in the grid folder.");
                        continue;
                    }
                    std::string error;
                    gps.LoadGPSFile(line.grid, line.line, file.traces, *path, error, false,
                                    NameInGrid(folder, *path));
                    gpsErrors.Add(error);
                } else if (ext.find("CTP") != std::string::npos) {
                    const auto path = names.Resolve(file.name, "CTP");
                    const int result =
                        path ? gps.LoadPositionFile(line.grid, line.line, file.traces, *path, false) : -1;
                    if (result == -1)
                        topoErrors.Add("Topography file of " + file.name + " cannot be read.");
                    else if (result == -2)
                        topoErrors.Add("Topography file of " + file.name + " is not in the expected format.");
                    else if (result == -3)
                        topoErrors.Add("Topography file of " + file.name + " has its traces out of order.");
                }
            }
        }
    }
    if (gpsMode == 2 && !singleFileGps && !gps.HasGPSData()) gpsMode = 0;
    std::string report = gpsErrors.Text();
    if (!report.empty() && !topoErrors.Text().empty()) report += "\n";
    return report + topoErrors.Text();
}

}  // namespace Orlo::Kordel
