#include "apps/line_viewer/app/app_commands.h"

namespace Trevan {

namespace fs = std::filesystem;

std::vector<fs::path> LinesetSettingsFiles(const fs::path& viewFile, const std::vector<std::string>& labels) {
    const fs::path lineFolder = viewFile.parent_path();
    const fs::path collection = lineFolder.parent_path();
    const std::string a = collection.filename().string();
    const std::string b = lineFolder.filename().string();
    std::vector<fs::path> files;
    if (a.empty()) return files;
    for (const std::string& label : labels) {
        const std::size_t cut = label.find_last_of("\\/");
        if (cut == std::string::npos) continue;
        const std::string folder = label.substr(0, cut);
        const std::string last = label.substr(cut + 1);
        if (folder != a || last == b || last.empty()) continue;
        files.push_back(collection / last / (last + ".ini"));
    }
    return files;
}

void SaveViewSettingsForLines(const fs::path& viewFile, const CViewParam& params,
                              const std::vector<std::string>& labels, const SViewFileContext& context) {
    for (const fs::path& target : LinesetSettingsFiles(viewFile, labels)) {
        CViewParam copy;
        CViewParam::Assign(copy, params, true);
        copy.LoadProcessing(context, target.string(), nullptr);
        copy.Save(context, target.string());
    }
}

}  // namespace Trevan
